/*
 * Repeats a tap that sent requests to the server, and records a fault for each kind of request the
 * repeat sends. The watch's call before the tap notes the request counts and the button under the
 * finger; the call after it compares them and presses the same point again at once. The frame
 * calls then press once more if the window is still held, and end the check. Faults gather until
 * they are taken.
 */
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

namespace {

// The requests sent since `before`, each with how many went out.
std::map<std::string, unsigned> sentSince(const std::map<std::string, unsigned>& before)
{
    std::map<std::string, unsigned> sent;
    for (const auto& [name, count] : NetModule::sentRequests()) {
        const auto earlier = before.find(name);
        // A name not counted before starts from 0; one that went from 2 to 3 gives 1.
        const unsigned was = earlier == before.end() ? 0 : earlier->second;
        if (count > was)
            sent[name] = count - was;
    }
    return sent;
}

}  // namespace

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
    // The repeat goes through tapAt, which calls this watch too: without the flag it would
    // overwrite the counts and press again without end.
    if (m_pressing)
        return;
    m_checking = false;
    m_beforeTap = NetModule::sentRequests();
    CCNode* button = buttonAt(runningScene(), at);
    // The id, not the pointer, is kept: the tap may free the button, and ids are never reused. 0
    // stands for no button.
    m_tappedButton = button ? button->m_uID : 0;
    m_tappedPanel = holdingPanelName(button);
}

void SecondPresses::afterPress(const CCPoint& at)
{
    if (m_pressing)
        return;
    const SentCounts sent = sentSince(m_beforeTap);
    if (sent.empty())
        return;
    const std::string place = m_place ? m_place() : std::string();
    CCNode* now = buttonAt(runningScene(), at);
    // With the window held, the repeat is made even if the button has gone. Otherwise a different
    // button there is a fault, an empty spot is only counted, and neither is pressed.
    if (!windowHeld() && !(now && now->m_uID == m_tappedButton)) {
        ++m_buttonsGone;
        if (now)
            m_faults.push_back({place,
                m_tappedPanel + ": nothing held the window during the action's reveal (it sent " +
                    sent.begin()->first + "): a second press would reach " + holdingPanelName(now) +
                    "'s button"});
        return;
    }
    m_checking = true;
    m_at = at;
    m_panel = m_tappedPanel;
    m_pressPlace = place;
    m_frames = 0;
    m_since = gameSeconds();
    ++m_actions;
    // A double click: the second press comes before any frame does.
    pressAgain();
}

void SecondPresses::pressAgain()
{
    // What the press itself sends is what it set off: the action's own
    // result may read more once it shows (a board that asks for its text).
    const SentCounts before = NetModule::sentRequests();
    {
        UnwatchedTaps unwatched("a press again during an action's reveal: it must change nothing");
        m_pressing = true;
        tapAt(m_at);
        m_pressing = false;
    }
    for (const auto& sent : sentSince(before))
        m_faults.push_back({m_pressPlace,
            m_panel + ": a second press during the action's reveal sent " + sent.first + " again"});
}

void SecondPresses::afterFrame()
{
    if (!m_checking)
        return;
    ++m_frames;
    // Equality, so this press comes at most once per action.
    if (m_frames == kRevealFrames && windowHeld()) {
        pressAgain();
        ++m_revealPresses;
    }
    const bool revealOver = !windowHeld() && extension::CCHttpClient::pendingCount() == 0;
    // The time limit ends the check even if a request stays pending.
    if ((m_frames >= kRevealFrames && revealOver) || gameSeconds() - m_since > kRevealSeconds)
        m_checking = false;
}

std::vector<SecondPresses::Fault> SecondPresses::takeFaults()
{
    std::vector<Fault> faults;
    // The swap leaves the member empty, so no fault is handed out twice.
    faults.swap(m_faults);
    return faults;
}

std::string SecondPresses::summary(const std::string& prefix) const
{
    return prefix + "presses again: " + std::to_string(m_actions) + " actions pressed twice at once, " +
        std::to_string(m_revealPresses) + " of them again during their reveal; " +
        std::to_string(m_buttonsGone) + " not pressed again, their button gone";
}

}  // namespace roadkit
