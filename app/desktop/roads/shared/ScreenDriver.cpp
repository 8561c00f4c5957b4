#include "app/desktop/roads/shared/ScreenDriver.h"
#include "app/desktop/roadkit/LedgerWatch.h"
#include "app/desktop/roadkit/SceneNodes.h"
#include "app/desktop/roadkit/TapPictures.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScene.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/transitions/CCTransition.h"
#include "game/foundation/navigation/SceneFactories.h"
#include "game/ui/dialogs/NUIAlert.h"

using namespace engine;

using roadkit::findFirst;
using roadkit::gameSeconds;
using roadkit::shown;
using roadkit::tap;

ScreenDriver::ScreenDriver()
{
    roadkit::watchTaps(&m_taps);
}

ScreenDriver::~ScreenDriver()
{
    roadkit::unwatchTaps(&m_taps);
}

void ScreenDriver::takeNoPictures()
{
    roadkit::unwatchTaps(&m_taps);
}

double ScreenDriver::secondsSinceStart() const
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
}

std::string ScreenDriver::moment() const
{
    char text[160];
    if (m_countsLeaps)
        std::snprintf(text, sizeof text,
            "(%.3f s, waits leapt %.2f s, drawn in them %.3f s, drawn to take replies %.3f s)",
            secondsSinceStart(), m_leapt, m_drawnInLeaps, m_drawnForReplies);
    else
        std::snprintf(text, sizeof text, "(%.3f s)", secondsSinceStart());
    return text;
}

void ScreenDriver::at(const char* step, CCNode* screen)
{
    if (m_step != step) {
        m_step = step;
        std::printf("road: %s %s\n", step, moment().c_str());
        std::fflush(stdout);
        // A step counts once, when first reached: a road that goes back
        // and forth between two screens moves on no further.
        if (std::find(m_stepsReached.begin(), m_stepsReached.end(), m_step) == m_stepsReached.end()) {
            m_stepsReached.push_back(m_step);
            m_progress.note(RoadProgress::Event::kStepReached, m_step);
        }
    }
    if (screen != m_screen) {
        m_screen = screen;
        m_screenSince = gameSeconds();
    }
}

double ScreenDriver::screenSeconds() const
{
    return gameSeconds() - m_screenSince;
}

void ScreenDriver::tapWhenSettled(CCNode* node)
{
    const double now = gameSeconds();
    if (!node || now - m_screenSince < settleSeconds())
        return;
    // The picture wanted is taken of the screen as the road saw it: the tap
    // waits for the next frame.
    if (!m_shotDue.empty())
        return;
    if (node == m_lastTapped && now - m_tappedAt < kRetapSeconds)
        return;
    tap(node);
    m_lastTapped = node;
    m_tappedAt = now;
}

void ScreenDriver::fail(const std::string& why)
{
    m_failure = why;
    m_failed = true;
    m_done = true;
}

bool ScreenDriver::tapOrFail(CCNode* button, const std::string& missing)
{
    if (!button) {
        fail(missing);
        return false;
    }
    tapWhenSettled(button);
    return true;
}

bool ScreenDriver::failOnMessage(CCNode* screen)
{
    NUIAlert* alert = findFirst<NUIAlert>(screen);
    if (!alert || !shown(alert))
        return false;
    const char* text = alert->getLabelText() ? alert->getLabelText()->getString() : "";
    fail("a message at the " + m_step + " step: " + text);
    return true;
}

std::string ScreenDriver::takeShot()
{
    std::string name;
    name.swap(m_shotDue);
    if (!name.empty()) {
        m_shotsTaken.push_back(name);
        const std::string fault = holdPicture();
        if (!fault.empty())
            pictureFault("picture of the " + name, fault);
    }
    return name;
}

void ScreenDriver::lastPicture()
{
    const std::string fault = holdPicture();
    if (!fault.empty())
        pictureFault("last picture", fault);
}

std::string ScreenDriver::holdPicture(bool judged)
{
    if (!m_taps.tappedSinceLook())
        return "";
    if (!judged) {
        m_taps.forget();
        return "";
    }
    return m_taps.judge(roadkit::pictureDigest());
}

void ScreenDriver::pictureFault(const std::string& name, const std::string& fault)
{
    fail("the " + name + ": " + fault);
}

void ScreenDriver::wantShot(const char* name)
{
    if (m_shotDue.empty() && std::find(m_shotsTaken.begin(), m_shotsTaken.end(), name) == m_shotsTaken.end())
        m_shotDue = name;
}

void ScreenDriver::afterFrame()
{
    if (m_done)
        return;
    CCScene* running = CCDirector::sharedDirector()->getRunningScene();
    checkStill(secondsSinceStart());
    if (m_done)
        return;
    if (!running || dynamic_cast<CCTransitionScene*>(running))
        return;
    if (!m_ledger)
        m_ledger = std::make_shared<LedgerWatch>();
    m_ledger->afterFrame(running, m_step, m_replyTaken);
    m_replyTaken = false;
    noteRecordMoved();

    if (playAhead(running))
        return;
    if (isSceneOfKind(running, SceneKind::City)) {
        playCityScene(running);
        return;
    }
    if (playOtherScreen(running))
        return;
    playStart(running);
}

void ScreenDriver::noteRecordMoved()
{
    // The ledger compares after the replies of a step (and when a road
    // asks it to): a record that changed since the last comparison is what
    // a reply the road waited for did. A request the game keeps sending
    // that changes nothing is no progress.
    const int comparisons = runLedger().comparisons();
    if (comparisons == m_comparisonsSeen)
        return;
    m_comparisonsSeen = comparisons;
    m_progress.noteComparison(m_ledger->lastRecord().toCompactString(), m_step);
}

void ScreenDriver::playCityScene(CCScene* running)
{
    // The dialogs the city opens on entry are closed first, as a player
    // closes them; the city counts as shown once none is left. A road's
    // own panels on the HUD (holdsHud) take the dialogs' place: they are
    // the road's to close.
    if (!holdsHud() && closeEntryDialog(running))
        return;
    at("city", running);
    if (m_cityFrames++ == 0) {
        std::printf("road: the city is shown %s\n", moment().c_str());
        std::fflush(stdout);
        cityShown(running);
    }
    playCity(running);
}
