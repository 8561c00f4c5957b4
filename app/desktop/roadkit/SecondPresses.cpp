#include "app/desktop/roadkit/SecondPresses.h"

#include <utility>

#include "app/desktop/roadkit/PressableButtons.h"
#include "app/desktop/roadkit/SceneNodes.h"
#include "app/desktop/roadkit/TapPictures.h"
#include "engine/network/CCHttpClient.h"
#include "game/foundation/net/NetModule.h"
#include "game/ui/panels/WindowHold.h"

using namespace engine;

namespace roadkit {

SecondPresses::SecondPresses(std::function<std::string()> place) : m_place(std::move(place))
{
    watchPresses(this);
}

SecondPresses::~SecondPresses()
{
    unwatchPresses(this);
}

void SecondPresses::beforePress(const CCPoint& at)
{
    if (m_pressing)
        return;
    if (m_checking)
        closeCheck();
    m_beforeTap = NetModule::sentRequests();
    m_tappedPanel = holdingPanelName(buttonAt(runningScene(), at));
}

void SecondPresses::afterPress(const CCPoint& at)
{
    if (m_pressing)
        return;
    SentCounts sent;
    for (const auto& [name, count] : NetModule::sentRequests()) {
        const auto before = m_beforeTap.find(name);
        const unsigned earlier = before == m_beforeTap.end() ? 0 : before->second;
        if (count > earlier)
            sent[name] = count - earlier;
    }
    if (sent.empty())
        return;
    m_checking = true;
    m_at = at;
    m_panel = m_tappedPanel;
    m_pressPlace = m_place ? m_place() : std::string();
    m_beforePress = m_beforeTap;
    m_sentByPress = sent;
    m_frames = 0;
    m_since = gameSeconds();
    ++m_actions;
    // A double click: the second press comes before any frame does.
    pressAgain();
}

void SecondPresses::pressAgain()
{
    UnwatchedTaps unwatched("a press again during an action's reveal: it must change nothing");
    m_pressing = true;
    tapAt(m_at);
    m_pressing = false;
}

void SecondPresses::afterFrame()
{
    if (!m_checking)
        return;
    ++m_frames;
    if (m_frames == kRevealFrames && windowHeld()) {
        pressAgain();
        ++m_revealPresses;
    }
    const bool revealOver = !windowHeld() && extension::CCHttpClient::pendingCount() == 0;
    if ((m_frames >= kRevealFrames && revealOver) || gameSeconds() - m_since > kRevealSeconds)
        closeCheck();
}

void SecondPresses::closeCheck()
{
    m_checking = false;
    const SentCounts& now = NetModule::sentRequests();
    for (const auto& [name, byPress] : m_sentByPress) {
        const auto before = m_beforePress.find(name);
        const auto after = now.find(name);
        const unsigned earlier = before == m_beforePress.end() ? 0 : before->second;
        const unsigned since = after == now.end() ? 0 : after->second - earlier;
        if (since > byPress)
            m_faults.push_back({m_pressPlace,
                m_panel + ": a second press during the action's reveal sent " + name + " again"});
    }
}

std::vector<SecondPresses::Fault> SecondPresses::takeFaults()
{
    std::vector<Fault> faults;
    faults.swap(m_faults);
    return faults;
}

std::string SecondPresses::summary(const std::string& prefix) const
{
    return prefix + "presses again: " + std::to_string(m_actions) + " actions pressed twice at once, " +
        std::to_string(m_revealPresses) + " of them again during their reveal";
}

}  // namespace roadkit
