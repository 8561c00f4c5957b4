// The tour's runner: the queued visits and actions, one after the other,
// and the look at each panel they open.
#include "app/desktop/RoadDriver.h"
#include "app/desktop/TourLog.h"
#include "app/desktop/TourNodes.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/base/CCArray.h"
#include "engine/base/CCCommon.h"
#include "engine/base/CCString.h"
#include "engine/base/CCTime.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenu.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/network/CCHttpClient.h"
#include "engine/platform/desktop/CCEGLView.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScene.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/transitions/CCTransition.h"
#include "engine/ui/CCControlButton.h"
#include "engine/ui/CCLayerPanZoom.h"
#include "game/arena/CMArenaMain.h"
#include "game/arena/CMArenaTitle.h"
#include "game/battle/hud/BMResult.h"
#include "game/battle/levels/CMLevelList.h"
#include "game/battle/map/CMLevelMain.h"
#include "game/battle/map/CMStart.h"
#include "game/battle/map/LevelLayer.h"
#include "game/battle/map/LevelScene.h"
#include "game/battle/scene/BattleScene.h"
#include "game/city/hud/CMMain.h"
#include "game/city/hud/CityHud.h"
#include "game/city/map/BuildingUnit.h"
#include "game/city/scene/CityCore.h"
#include "game/flow/account/LoginLayer.h"
#include "game/flow/account/LoginStyleLayer.h"
#include "game/flow/account/ServerListLayer.h"
#include "game/flow/account/UpgradeLayer.h"
#include "game/flow/boot/SplashScene.h"
#include "game/flow/boot/StoryScene.h"
#include "game/flow/boot/TitleLayer.h"
#include "game/flow/boot/TitleScene.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/navigation/SceneFactories.h"
#include "game/rewards/CMDailyFlipCards.h"
#include "game/rewards/CMFeedbackReward.h"
#include "game/shop/CMGiftPackage.h"
#include "game/social/info/CMInfoMain.h"
#include "game/social/rankings/CMLeaderboard.h"
#include "game/social/rankings/CMLeaderboardSub.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/dialogs/NUIAlertView.h"
#include "game/ui/lists/HGHList.h"
#include "game/ui/lists/HGHPages.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/NUIHud.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelCheck.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/panels/PanelLooks.h"

using namespace engine;

using tour::bindingOf;
using tour::boundButton;
using tour::childIdsOf;
using tour::classOf;
using tour::closeButtonOf;
using tour::drag;
using tour::eachChild;
using tour::findFirst;
using tour::gameSeconds;
using tour::isLoadingOverlay;
using tour::logSince;
using tour::logSize;
using tour::newChild;
using tour::runningScene;
using tour::shown;
using tour::shownAlert;
using tour::shownAlertText;
using tour::tap;

namespace {

// A name for a file: letters and digits, the rest as dashes.
std::string fileNameOf(const std::string& name)
{
    // Each run of other characters becomes one dash, none at the start: "login style
    // (LoginStyleLayer)" gives "login-style-LoginStyleLayer", the dash left by the closing bracket
    // being cut off below.
    std::string file;
    // Read as unsigned char, since std::isalnum is undefined for negative values, which the bytes
    // of UTF-8 text would be where char is signed.
    for (unsigned char c : name) {
        if (std::isalnum(c))
            file += static_cast<char>(c);
        else if (!file.empty() && file.back() != '-')
            file += '-';
    }
    while (!file.empty() && file.back() == '-')
        file.pop_back();
    // A name without a letter or digit would leave the file with nothing but its number.
    return file.empty() ? "panel" : file;
}

}  // namespace

// Gathers the faults of one panel from several sources into a single record: its layout, its
// looks, the log since `logFrom`, an error box, the HUD's notices and the map under the HUD. The
// record is printed and stored once it is complete; a fault found later has to go through
// addVisitFault.
void RoadDriver::lookAt(const std::string& name, CCNode* panel, std::size_t logFrom)
{
    TourPanel record;
    record.name = name;
    for (const PanelFault& fault : checkPanel(panel, panelDesignSize(), tour::checkOptions()))
        record.faults.push_back(describeFault(fault));
    // A screen (the title, the battle) and the city's HUD lie under the
    // panels; every other panel lies over what it was opened from.
    PanelLookOptions looks;
    looks.modal = !dynamic_cast<CCScene*>(panel) && !dynamic_cast<CityHud*>(panel);
    for (const PanelFault& fault : checkPanelLooks(panel, panelDesignSize(), looks))
        record.faults.push_back(describeFault(fault));
    // A visit passes the log's position from before its tap, so that what was logged while the
    // panel opened counts against it; lookAtOnce passes m_passLog.
    for (const std::string& fault : faultsInLog(logSince(logFrom)))
        record.faults.push_back(fault);
    const std::string alert = shownAlertText(CCDirector::sharedDirector()->getRunningScene());
    if (!alert.empty())
        record.faults.push_back("error box: " + alert);
    // "(no text)" stands for a box without text; it is turned back into an empty string so that
    // the placeholder itself is not checked as if the game had written it.
    if (!alert.empty())
        for (const PanelFault& fault :
            checkAlertText(alert == "(no text)" ? "" : alert, tour::checkOptions().latinWords))
            record.faults.push_back(describeFault(fault));
    for (const std::string& fault : tour::noticeFaults())
        record.faults.push_back(fault);
    // Nothing of the city's map lies over the main form's counters, badge
    // and buttons.
    if (CityCore* core = findFirst<CityCore>(runningScene()))
        for (const PanelFault& fault : checkMapUnderHud(
                 core->getChildByTag(CityCore::kMapTag), findFirst<CMMain>(core), panelDesignSize()))
            record.faults.push_back(describeFault(fault));
    // Comes before the printing, so that a picture that could not be written is among the printed
    // faults, and before the push, as the picture's number is taken from the records stored so
    // far.
    takePicture(record);
    // The log up to here is now accounted for; without this the next lookAtOnce would report the
    // same lines against another panel.
    m_passLog = logSize();
    std::fputs(tourPanelLines(record).c_str(), stdout);
    std::fflush(stdout);
    m_tourPanels.push_back(record);
}

// Writes the screen to a numbered file and notes its path in the record, or a fault if the write
// fails. Call it before the record is pushed: with two records stored, "server list" becomes
// "03-server-list.png". Skipped visits are records too, so the numbers of the files can have gaps.
void RoadDriver::takePicture(TourPanel& record)
{
    // Without a screenshot function the run goes on with no pictures, which is no fault.
    if (!m_screenshot)
        return;
    char number[8];
    std::snprintf(number, sizeof number, "%02zu-", m_tourPanels.size() + 1);
    const std::string path = m_tourFolder + "/" + number + fileNameOf(record.name) + ".png";
    if (m_screenshot(path))
        record.screenshot = path;
    else
        record.faults.push_back("no screenshot could be written to " + path);
}

void RoadDriver::lookAtOnce(const std::string& name, CCNode* panel)
{
    // The name is inserted last: a call from another road or with a null panel stops before it,
    // and so does not use up the one look that name gets.
    if ((m_road != Road::kTour && m_road != Road::kDays) || !panel || !m_seen.insert(name).second)
        return;
    lookAt(name, panel, m_passLog);
}

// Records a screen without running the panel checks; an empty `fault` means nothing is wrong.
// m_passLog stays where it was, so lines logged up to now still count at the next lookAtOnce.
void RoadDriver::noteScreen(const std::string& name, const std::string& fault)
{
    TourPanel record;
    record.name = name;
    if (!fault.empty())
        record.faults.push_back(fault);
    takePicture(record);
    std::fputs(tourPanelLines(record).c_str(), stdout);
    std::fflush(stdout);
    m_tourPanels.push_back(record);
}

// Stores a record with a reason and no faults or picture. The log's mark moves on, so that what
// was logged during the failed opening is not held against the next panel passed by.
void RoadDriver::noteSkipped(const std::string& name, const std::string& why)
{
    TourPanel record;
    record.name = name;
    record.skipped = why;
    m_passLog = logSize();
    std::fputs(tourPanelLines(record).c_str(), stdout);
    std::fflush(stdout);
    m_tourPanels.push_back(record);
}

// Gives a reason to the visits of this name that are queued already; one queued later is not
// affected. `why` must hold a function, as it is called unchecked. It is asked when the visit
// opens, not now, and returns "" while the panel can be reached.
void RoadDriver::markUnreachable(const std::string& name, std::function<std::string()> why)
{
    for (TourVisit& visit : m_visits) {
        if (visit.name != name)
            continue;
        // A reason the visit gives itself (a disabled button) still counts.
        std::function<std::string()> own = visit.unreachable;
        // Both functions are captured by copy, as `own` is about to be overwritten in the visit.
        // Marking the same name twice therefore chains them: the reason added last is asked first,
        // and the earlier ones follow when it returns "".
        visit.unreachable = [why, own] {
            const std::string reason = why();
            return reason.empty() && own ? own() : reason;
        };
    }
}

// Takes the front visit one step further in each frame: kStart, kOpening, kWaiting, kClosing.
// Returns false once the queue is empty, so the caller knows the frame was not used.
bool RoadDriver::runVisits()
{
    if (m_visits.empty())
        return false;
    // The reference points into m_visits, and finishVisit erases the front. The steps below
    // therefore return right after finishing a visit and do not touch it again.
    TourVisit& visit = m_visits.front();
    CCNode* container = visit.container ? visit.container() : nullptr;
    switch (m_phase) {
    case VisitPhase::kStart:
        m_visitLog = logSize();
        // The children present before the tap are noted here; newChild later finds the opened
        // panel as the one that is not among them.
        m_before = childIdsOf(container);
        m_phase = VisitPhase::kOpening;
        m_phaseSince = gameSeconds();
        return true;
    case VisitPhase::kOpening:
        openVisit(visit, container);
        return true;
    case VisitPhase::kWaiting:
        waitForVisit(visit, container);
        return true;
    case VisitPhase::kClosing:
        closeVisit();
        return true;
    }
    return true;
}

// Ends the front visit and readies the runner for the next. The release matches the reference
// m_visited owns. m_kept and m_keptMissing are left alone, as they have to outlive the visit that
// set them.
void RoadDriver::finishVisit()
{
    if (m_visited)
        m_visited->release();
    m_visited = nullptr;
    m_closingLeftOver = false;
    m_candidate = nullptr;
    m_phase = VisitPhase::kStart;
    m_visits.erase(m_visits.begin());
    ++m_visitsDone;
}

// Adds a fault to the newest record, so it must follow the look it belongs to. That record was
// printed already, hence the line of its own with the record's name.
void RoadDriver::addVisitFault(const std::string& fault)
{
    if (m_tourPanels.empty())
        return;
    TourPanel& record = m_tourPanels.back();
    record.faults.push_back(fault);
    std::printf("        - %s (%s)\n", fault.c_str(), record.name.c_str());
    std::fflush(stdout);
}

// Ends a visit that reached no panel of its own. Whatever it left open is closed first through the
// closing phase, or it would cover the next visit's taps; with nothing open, or no close button on
// it, the visit ends at once.
void RoadDriver::closeLeftOver(const TourVisit& visit, CCNode* left)
{
    if (!left || !closeButtonOf(left)) {
        finishVisit();
        return;
    }
    if (m_visited)
        m_visited->release();
    left->retain();
    m_visited = left;
    m_visitedName = visit.name;
    // Keeps closeVisit from recording a fault if this panel has no close button or stays open: the
    // visit's outcome has been recorded already.
    m_closingLeftOver = true;
    m_phase = VisitPhase::kClosing;
    m_phaseSince = gameSeconds();
    // Zero means not tapped yet, so closeVisit taps on its first frame instead of waiting out
    // kRetapSeconds.
    m_tappedAt = 0;
}

void RoadDriver::openVisit(TourVisit& visit, CCNode* container)
{
    const double now = gameSeconds();
    if (now - m_phaseSince < kSettleSeconds)
        return;
    // An action is polled once a frame until it returns true. No time limit applies here, so the
    // action has to end itself.
    if (visit.act) {
        if (visit.act())
            finishVisit();
        return;
    }
    if (visit.closesKept) {
        // The kept panel's span ends here; a name left standing would make the actions queued
        // after it skip themselves.
        m_keptMissing.clear();
        // A successor is asked for only when the kept panel is missing or has left its parent, as
        // when the game replaced it with another.
        CCNode* successor = visit.adopt && (!m_kept || !m_kept->getParent()) ? visit.adopt() : nullptr;
        if (successor) {
            successor->retain();
            if (m_kept)
                m_kept->release();
            m_kept = successor;
        }
        // The reference passes from m_kept to m_visited without a retain or release; finishVisit
        // gives it back.
        m_visited = m_kept;
        m_kept = nullptr;
        if (!m_visited) {
            finishVisit();
            return;
        }
        m_visitedName = visit.name;
        m_phase = VisitPhase::kClosing;
        m_phaseSince = now;
        m_tappedAt = 0;
        return;
    }
    const std::string unreachable = visit.unreachable ? visit.unreachable() : "";
    // With a reason at hand, open() is not called and nothing is tapped. A kNotYet is asked again
    // each frame until 6 seconds after the phase began, and then counts as no control.
    const TourVisit::Open opened = unreachable.empty() && visit.open ? visit.open() : TourVisit::kNoControl;
    if (opened == TourVisit::kNotYet && now - m_phaseSince < kOpenSeconds)
        return;
    if (opened != TourVisit::kTapped) {
        noteSkipped(visit.name, unreachable.empty() ? "nothing to tap to open it" : unreachable);
        if (visit.keepsOpen)
            m_keptMissing = visit.name;
        closeLeftOver(visit, newChild(container, m_before));
        return;
    }
    // Should the log have become shorter since the visit began, the mark is drawn back to its end:
    // a mark of 40 in a log now 10 long becomes 10.
    m_visitLog = std::min(m_visitLog, logSize());
    m_phase = VisitPhase::kWaiting;
    m_phaseSince = now;
}

namespace {

// The text of the passing notice the HUD `container` shows, "" when none.
std::string passingNotice(CCNode* container)
{
    if (!dynamic_cast<NUIHud*>(container))
        return "";
    CCNode* notices = container->getChildByTag(NUIHud::kMessageStackTag);
    return notices && tour::shown(notices) ? tour::longestText(notices) : "";
}

}  // namespace

// Waits for the tapped panel to appear and settle, then looks at it and decides who closes it. If
// nothing settles within kOpenSeconds, the log decides between a skipped visit and a fault.
void RoadDriver::waitForVisit(TourVisit& visit, CCNode* container)
{
    const double now = gameSeconds();
    CCNode* panel = newChild(container, m_before);
    const bool busy = extension::CCHttpClient::pendingCount() > 0 ||
        isLoadingOverlay(CCDirector::sharedDirector()->getRunningScene());
    // A panel settles from when it last waited for the server, for a time
    // and for some frames: what the reply brings may fill it a step a
    // frame (rows on a timer), however far the clock leaps.
    if (panel != m_candidate || busy) {
        m_candidate = panel;
        m_candidateSince = now;
        m_candidateFrames = 0;
    }
    // The frame that resets the count already makes it 1, so more than 6 means six quiet frames
    // after it. If the clock leaps 3 seconds in one frame, the 0.8 seconds are over but the count
    // is only 2, and the wait goes on.
    ++m_candidateFrames;
    if (panel && !busy && now - m_candidateSince >= kPanelSettleSeconds &&
        m_candidateFrames > kPanelSettleFrames) {
        const std::string className = classOf(panel);
        const std::string name = visit.name + (className.empty() ? "" : " (" + className + ")");
        const std::string other = visit.seen ? visit.seen(panel) : std::string();
        // No panel of its own, and the game said why in a passing notice:
        // the player cannot reach it now, which is no fault.
        const std::string notice = other.empty() ? std::string() : passingNotice(container);
        if (!notice.empty()) {
            noteSkipped(visit.name, "the game says: " + notice);
            if (visit.keepsOpen)
                m_keptMissing = visit.name;
            closeLeftOver(visit, panel);
            return;
        }
        // The look comes before addVisitFault, which writes to the newest record and would
        // otherwise blame the previous panel.
        lookAt(name, panel, m_visitLog);
        if (!other.empty())
            addVisitFault(kNotSeenFault + other);
        if (visit.closedWithKept) {
            finishVisit();
            return;
        }
        // This one reference goes either to m_kept or to m_visited. It is taken before the old
        // m_kept is released, so the panel survives even if both are the same node.
        panel->retain();
        if (visit.keepsOpen) {
            if (m_kept)
                m_kept->release();
            m_kept = panel;
            finishVisit();
            return;
        }
        m_visited = panel;
        m_visitedName = name;
        m_phase = VisitPhase::kClosing;
        m_phaseSince = now;
        m_tappedAt = 0;
        return;
    }
    if (now - m_phaseSince < kOpenSeconds)
        return;
    // Nothing opened. A panel whose class, or the feature whose link
    // opens it, the game does not hold yet is not looked at; anything
    // else is a fault of the control tapped.
    const std::vector<std::string> lines = logSince(m_visitLog);
    // The notice must end the line. In "panel loaders: Foo is not available" it starts at 18 and
    // is 17 long, which meets the line's 35; the name is the 3 characters after the 15 of the
    // prefix, "Foo". Without the prefix the text before the notice is taken as a link.
    for (const std::string& line : lines) {
        static const std::string kLoaders = "panel loaders: ";
        static const std::string kUnavailable = " is not available";
        const std::size_t end = line.rfind(kUnavailable);
        if (end == std::string::npos || end + kUnavailable.size() != line.size())
            continue;
        const std::size_t loaders = line.find(kLoaders);
        const std::string what = loaders != std::string::npos
            ? line.substr(loaders + kLoaders.size(), end - loaders - kLoaders.size())
            : "the link " + line.substr(0, end);
        noteSkipped(visit.name, what + " is not in the game yet");
        if (visit.keepsOpen)
            m_keptMissing = visit.name;
        closeLeftOver(visit, newChild(container, m_before));
        return;
    }
    TourPanel record;
    record.name = visit.name;
    record.faults = faultsInLog(lines);
    record.faults.push_back("nothing opened on the tap");
    std::fputs(tourPanelLines(record).c_str(), stdout);
    std::fflush(stdout);
    m_tourPanels.push_back(record);
    // These lines were reported in the record above and must not count again for the next panel.
    m_passLog = logSize();
    if (visit.keepsOpen)
        m_keptMissing = visit.name;
    closeLeftOver(visit, newChild(container, m_before));
    return;
}

// Runs each frame until the panel is gone. The reference held in m_visited keeps the node valid
// after the game has removed it, so its parent can still be asked for.
void RoadDriver::closeVisit()
{
    const double now = gameSeconds();
    if (!m_visited->getParent() || !m_visited->isRunning()) {
        finishVisit();
        return;
    }
    // Counted from the start of the phase, not from the last tap. The panel is then removed by
    // force, so that one that will not close cannot hold up the tour.
    if (now - m_phaseSince > kCloseSeconds) {
        if (!m_closingLeftOver)
            addVisitFault("stays open after its close button was tapped");
        m_visited->removeFromParentAndCleanup(true);
        finishVisit();
        return;
    }
    // A message box over the panel is answered first, as a player must.
    CCNode* alert = nullptr;
    shownAlertText(CCDirector::sharedDirector()->getRunningScene(), &alert);
    CCNode* button = nullptr;
    if (alert) {
        button = tour::firstButton(alert);
    } else {
        button = closeButtonOf(m_visited);
    }
    if (!button) {
        if (!alert && !m_closingLeftOver)
            addVisitFault("no close button");
        // Taken away as the game's own close would, for the tour to go on.
        if (alert)
            alert->removeFromParentAndCleanup(true);
        else
            m_visited->removeFromParentAndCleanup(true);
        // With a box removed, the visit stays in this phase, and the next frame turns to the
        // panel's own close button.
        if (!alert)
            finishVisit();
        return;
    }
    // The box and the panel share this time, so after a tap on a box the panel's button waits 3
    // seconds too. Within the 4 second limit that leaves room for two taps.
    if (m_tappedAt == 0 || now - m_tappedAt >= kRetapSeconds) {
        tap(button);
        m_tappedAt = now;
    }
}

// Wraps an action as a visit, so that it runs in its turn among the panels' visits.
void RoadDriver::queueAction(const std::shared_ptr<TourAction>& action)
{
    TourVisit visit;
    visit.name = action->what();
    // The city's panels before the action: what a failed or skipped one
    // leaves open would cover the next action's taps.
    auto before = std::make_shared<std::vector<CCNode*>>();
    // Shared pointers, because the visit is copied into the queue and its function with it: the
    // copies must see the same flag and the same list.
    auto started = std::make_shared<bool>(false);
    visit.act = [this, action, before, started] {
        CityHud* hud = findFirst<CityHud>(runningScene());
        if (!*started) {
            *started = true;
            // Noted before the first poll, while the action has opened nothing yet. The pointers
            // are not retained and serve for comparison only.
            eachChild(hud, [&](CCNode* child) { before->push_back(child); });
            if (!m_keptMissing.empty())
                action->skipWith("its panel did not open (" + m_keptMissing + ")");
        }
        if (!action->poll(gameSeconds()))
            return false;
        // Reported before the panels are cleared away, so that a failed action's picture still
        // shows the screen it failed on.
        reportAction(*action);
        if (action->failed() || action->skipped()) {
            // Collected first and removed afterwards, as removing a child during the walk would
            // change the list being walked.
            std::vector<CCNode*> left;
            eachChild(hud, [&](CCNode* child) {
                if (child->isVisible() && !dynamic_cast<CMMain*>(child) &&
                    std::find(before->begin(), before->end(), child) == before->end())
                    left.push_back(child);
            });
            for (CCNode* panel : left)
                panel->removeFromParentAndCleanup(true);
        }
        return true;
    };
    m_visits.push_back(visit);
}

void RoadDriver::reportAction(const TourAction& action)
{
    std::fputs(tourActionLine(action).c_str(), stdout);
    std::fflush(stdout);
    ++m_actionsEnded;
    // What the action told the player in the HUD's notices.
    const std::vector<std::string> notices = tour::noticeFaults();
    // Notices get a record of their own even when the action succeeded, so their faults still
    // count in the run.
    if (!notices.empty()) {
        TourPanel record;
        record.name = "notices after " + action.what();
        record.faults = notices;
        std::fputs(tourPanelLines(record).c_str(), stdout);
        m_tourPanels.push_back(record);
    }
    if (!action.failed())
        return;
    TourPanel record;
    record.name = "action " + action.what();
    record.faults.push_back("action failed: " + action.why());
    // The screen the action failed on, for the one who mends it.
    takePicture(record);
    m_tourPanels.push_back(record);
    // A message box the action left is closed for the tour to go on.
    if (CCNode* alert = shownAlert())
        alert->removeFromParentAndCleanup(true);
}
// For an action told by its values before and after, such as "12" and "15", shown as "12 -> 15".
// An empty `failure` means success and leaves no record; a failure is recorded without a picture.
void RoadDriver::reportAction(
    const std::string& what, const std::string& before, const std::string& after, const std::string& failure)
{
    std::fputs(tourActionLine(what, before + " -> " + after, failure).c_str(), stdout);
    std::fflush(stdout);
    ++m_actionsEnded;
    if (failure.empty())
        return;
    // A failed action counts as a fault of the run.
    TourPanel record;
    record.name = "action: " + what;
    record.faults.push_back(failure);
    m_tourPanels.push_back(record);
}

// Makes `panel` the kept one, or lets go of the old one when it is null. Retaining the new panel
// before releasing the old keeps it alive if the old one held its last reference.
void RoadDriver::keep(CCNode* panel)
{
    if (panel == m_kept)
        return;
    if (panel)
        panel->retain();
    if (m_kept)
        m_kept->release();
    m_kept = panel;
}
