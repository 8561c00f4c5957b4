// The tour's other screens: the info screen and the arena opened from the
// main form, and a battle report's replay from the messages.
#include "app/desktop/RoadDriver.h"
#include "app/desktop/TourActions.h"
#include "app/desktop/TourLog.h"
#include "app/desktop/TourNodes.h"
#include "app/desktop/tour/TourScripts.h"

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
#include "game/battle/map/CMResult.h"
#include "game/battle/map/CMStart.h"
#include "game/battle/map/LevelLayer.h"
#include "game/battle/map/LevelScene.h"
#include "game/battle/replay/BattleCore.h"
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
#include "game/foundation/data/TimeFormats.h"
#include "game/foundation/navigation/SceneFactories.h"
#include "game/rewards/CMAchievement.h"
#include "game/rewards/CMDailyFlipCards.h"
#include "game/rewards/CMFeedbackReward.h"
#include "game/rewards/MPushReward.h"
#include "game/rewards/MRewards.h"
#include "game/shop/CMGiftPackage.h"
#include "game/social/info/CMInfoMain.h"
#include "game/social/mail/CMMessage.h"
#include "game/social/rankings/CMLeaderboard.h"
#include "game/social/rankings/CMLeaderboardSub.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/dialogs/NUIAlertView.h"
#include "game/ui/lists/HGHList.h"
#include "game/ui/lists/HGHPages.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelCheck.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/panels/PanelLooks.h"
#include "game/ui/scenes/TransitionScene.h"

using namespace engine;

using tour::bindingOf;
using tour::boundButton;
using tour::drag;
using tour::eachChild;
using tour::findFirst;
using tour::gameSeconds;
using tour::isLoadingOverlay;
using tour::replyPending;
using tour::shown;
using tour::shownItemWithHandler;
using tour::tap;
using tour::tapFormButton;

namespace {

// The most a scene takes to come after the one before it ends.
constexpr double kOpenSecondsForScene = 15.0;

// The gift code the tour redeems, one of the development server's, and an
// item it grants.
constexpr const char* kTourGiftCode = "VASTMEREL";
constexpr const char* kTourGiftItem = "7002";

}  // namespace

// Gives openScreen the info screen's own timestamps and flag, so an attempt on the arena, made
// through the same method, cannot disturb them. The swipe counter is a member that both screens
// share.
void RoadDriver::openInfo(CCScene* city)
{
    openScreen(city, "onButtonInfo", "main form info", "no Info button", m_infoTappedAt, m_infoSwipedAt,
        m_infoToured);
}

void RoadDriver::openArena(CCScene* city)
{
    openScreen(city, "onButtonArena", "main form arena", "no Arena button", m_arenaTappedAt, m_arenaSwipedAt,
        m_arenaToured);
}

// Meant to be called again and again while the city runs; a call makes at most one move: wait,
// swipe or tap. A negative tappedAt or swipedAt means it has not happened yet. toured becomes true
// here only for a skip or a fault. After a tap that works it stays false until tourInfo or
// tourArena has finished with the opened screen.
void RoadDriver::openScreen(CCScene* city, const char* selector, const char* name, const char* missing,
    double& tappedAt, double& swipedAt, bool& toured)
{
    CMMain* form = findFirst<CMMain>(city);
    CCNode* button = form ? boundButton(form, selector) : nullptr;
    const double now = gameSeconds();
    // The lock is asked about before the button is judged, so a feature the player has not
    // unlocked is recorded as skipped and not as a missing button.
    const std::string locked = tour::lockedFor(form, selector);
    if (!locked.empty()) {
        noteSkipped(name, locked);
        toured = true;
        return;
    }
    // The city's HUD, and the main form with it, comes a step after the
    // city itself: a city just back from another screen is given time.
    if ((!button || !shown(button)) && tappedAt < 0 && now - m_screenSince <= kOpenSeconds)
        return;
    // Two cases end here: no usable button after the time allowed above, or a tap older than
    // kOpenSeconds with the city still running. Both are recorded as a fault and set toured, so
    // the tour moves on and does not try for ever.
    if (!button || !shown(button) || (tappedAt >= 0 && now - tappedAt > kOpenSeconds)) {
        TourPanel record;
        record.name = name;
        record.faults.push_back(button ? "nothing opened on the tap" : missing);
        std::fputs(tourPanelLines(record).c_str(), stdout);
        std::fflush(stdout);
        m_tourPanels.push_back(record);
        toured = true;
        return;
    }
    // After a tap there is nothing to do but wait for the scene to change. After a swipe a second
    // must pass, so that the button's position is read again once the pages have had time to move.
    if (tappedAt >= 0 || (swipedAt >= 0 && now - swipedAt < 1.0))
        return;
    // On another page of the menu, the pages are swiped towards it first.
    HGHPages* pages = form->getPages();
    bool onPages = false;
    // Climbs from the button through its parents to learn whether it sits inside the pages. A
    // button elsewhere on the form needs no swipe and is tapped directly; if there are no pages
    // the walk simply ends with false.
    for (CCNode* n = button; n && !onPages; n = n->getParent())
        onPages = n == pages;
    if (onPages) {
        const CCPoint origin = pages->convertToWorldSpace(CCPoint(0, 0));
        const CCSize size = pages->getContentSize();
        const CCPoint at = tour::centreOf(button);
        // Only the button's horizontal centre counts. With the pages' left edge at 100 and a width
        // of 400, a centre at 650 lies past the right edge at 500, so the drag runs from the
        // middle at 300 to 60, which is 0.6 of the width to the left.
        if (at.x < origin.x || at.x > origin.x + size.width) {
            const CCPoint middle(origin.x + size.width * 0.5f, origin.y + size.height * 0.5f);
            // Pages that do not move (a panel left over them) end it as a fault.
            if (++m_screenSwipes > kMostPageSwipes) {
                TourPanel record;
                record.name = name;
                record.faults.push_back("the button never came into view");
                std::fputs(tourPanelLines(record).c_str(), stdout);
                std::fflush(stdout);
                m_tourPanels.push_back(record);
                toured = true;
                // The counter has just passed the limit; left so, it would make the other screen
                // give up on its first swipe.
                m_screenSwipes = 0;
                return;
            }
            // The finger moves away from the side the button is on: leftwards for a button on the
            // right, rightwards for one on the left.
            drag(middle,
                CCPoint(middle.x + (at.x > origin.x + size.width ? -0.6f : 0.6f) * size.width, middle.y));
            swipedAt = now;
            return;
        }
    }
    tap(button);
    tappedAt = now;
}

// Works in two phases over many calls. First it waits for the arena to come to rest, looks at it
// and queues its visits; then it lets runVisits work until that returns false, and leaves by the
// back button.
void RoadDriver::tourArena(CCScene* arena)
{
    CMArenaMain* main = findFirst<CMArenaMain>(arena);
    if (!m_arenaLooked) {
        // A picture taken during a request or under the loading overlay would show a half-filled
        // panel, so all three conditions must clear before the one look.
        const bool busy = extension::CCHttpClient::pendingCount() > 0 || isLoadingOverlay(arena);
        if (!main || busy || gameSeconds() - m_screenSince < kPanelSettleSeconds)
            return;
        // The main panel stands over the chooser: each is looked at on the arena's screen.
        lookAtOnce("arena main panel (CMArenaMain)", main);
        lookAtOnce("arena mode chooser (CMArenaTitle)", findFirst<CMArenaTitle>(arena));
        queueArenaVisits(*this);
        // Set only after the visits are queued, so they are queued once and later calls go
        // straight to running them.
        m_arenaLooked = true;
        return;
    }
    if (runVisits())
        return;
    // Back at the arena's top level leads to the city again.
    m_arenaToured = true;
    // Later calls reach this line again for as long as the arena stays the running scene and no
    // visit is left.
    tapWhenSettled(main ? boundButton(main, "onButtonBack") : nullptr);
}

// Follows the same two phases as tourArena, with the gift code redeemed between the last visit and
// the way back.
void RoadDriver::tourInfo(CCScene* info)
{
    CMInfoMain* hub = findFirst<CMInfoMain>(info);
    if (!m_infoQueued) {
        const bool busy = extension::CCHttpClient::pendingCount() > 0 || isLoadingOverlay(info);
        if (!hub || busy || gameSeconds() - m_screenSince < kPanelSettleSeconds)
            return;
        lookAtOnce("info screen (CMInfoMain)", hub);
        m_infoQueued = true;
        queueInfoVisits(*this);
        return;
    }
    // The order matters: redeemGiftCode is not called until runVisits returns false, so the gift
    // panel is not opened in the middle of a visit. Both must return false before the info screen
    // is left.
    if (runVisits() || redeemGiftCode(info))
        return;
    m_infoToured = true;
    tapWhenSettled(hub ? boundButton(hub, "onButtonBack") : nullptr);
}

// A small state machine kept in m_giftStep: 0 opens the panel, 1 enters the code, 2 reads the
// answer and 4 is the end. It returns true while it still needs calls and false once done, or when
// the hub is not there to start from.
bool RoadDriver::redeemGiftCode(CCScene* info)
{
    CMInfoMain* hub = findFirst<CMInfoMain>(info);
    CMGiftPackage* gift = findFirst<CMGiftPackage>(info);
    const double now = gameSeconds();
    // Shared ending for success and failure, where an empty fault means success. The picture has
    // to be taken before the panel is removed, or it would show the bare info screen.
    auto finish = [&](const std::string& fault) {
        TourPanel record;
        record.name = std::string("info: gift code ") + kTourGiftCode + " redeemed";
        if (!fault.empty())
            record.faults.push_back(fault);
        // The screen as the code's answer (or the lack of one) left it.
        takePicture(record);
        std::fputs(tourPanelLines(record).c_str(), stdout);
        std::fflush(stdout);
        m_tourPanels.push_back(record);
        if (gift)
            gift->removeFromParentAndCleanup(true);
        // Sends the next call to the default branch, whose false lets tourInfo go on to the back
        // button.
        m_giftStep = 4;
    };
    switch (m_giftStep) {
    case 0:
        if (!hub)
            return false;
        tap(boundButton(hub, "onButtonGift"));
        m_giftStep = 1;
        m_giftStepSince = now;
        return true;
    case 1:
        if (!gift || !gift->getCodeField()) {
            if (now - m_giftStepSince > kOpenSeconds)
                finish("the gift panel did not open");
            return true;
        }
        // The time counts from the tap that opened the panel, not from the moment the panel was
        // found.
        if (now - m_giftStepSince < kPanelSettleSeconds)
            return true;
        // Counted before the code is confirmed, so that the difference taken in the next step
        // holds what came in after this point and not what the player already had.
        m_giftItemsBefore = heldItemCount(tour::playerData(), kTourGiftItem);
        gift->getCodeField()->setText(kTourGiftCode);
        tap(boundButton(gift, "onButtonConfirm"));
        m_giftStep = 2;
        m_giftStepSince = now;
        return true;
    case 2: {
        // The answer is looked for among the gift panel's direct children by its tag; a child of
        // another type under that tag counts as no answer yet.
        NUIAlert* alert = gift ? dynamic_cast<NUIAlert*>(gift->getChildByTag(127)) : nullptr;
        if (!alert) {
            if (now - m_giftStepSince > kOpenSeconds)
                finish("no answer to the code");
            return true;
        }
        // Copied into a string of its own before OK is tapped, so the comparison and the report
        // below do not depend on the alert still being there.
        const std::string text = alert->getLabelText() ? alert->getLabelText()->getString() : "";
        // With 3 of the item before and 5 now, gained is 2.
        const int gained = heldItemCount(tour::playerData(), kTourGiftItem) - m_giftItemsBefore;
        std::printf("road: gift code %s: \"%s\", %d more of item %s\n", kTourGiftCode, text.c_str(), gained,
            kTourGiftItem);
        std::fflush(stdout);
        // The frame drawn still shows the answer for the picture finish takes.
        tap(alert->getMenuItemButtonOK());
        // Both signs are required: the expected message and a larger item count. The right message
        // with nothing gained is still reported as refused, with the text quoted.
        finish(text == getLocalizedString("item_hint_136") && gained > 0 ? "" : "refused: " + text);
        return true;
    }
    default:
        return false;
    }
}

namespace {

// The replay's steps, in order.
enum ReplayStep { kReplayOpen, kReplayPanel, kReplayToBattle, kReplayWatching, kReplayBack, kReplayDone };
// Skips, failures and the success are all reported under this one name.
const char* const kReplayWhat = "messages: a battle report's replay";

}  // namespace

// Returns false so that a step can report and stop in a single return statement. The done step
// then makes later calls do nothing.
bool RoadDriver::failReplay(const std::string& why)
{
    reportAction(kReplayWhat, "", "", why);
    m_replayStep = kReplayDone;
    return false;
}

// The comparison relies on the order of ReplayStep: steps before kReplayWatching belong to
// openReplay, the rest to watchReplay. A new step must be put on the right side of it. True means
// the replay still needs calls.
bool RoadDriver::playMessageReplay(CCScene* running)
{
    return m_replayStep < kReplayWatching ? openReplay(running) : watchReplay(running);
}

// Leads from the city through the message panel to the battle scene. m_replaySince holds the time
// the current step began, and each change of step must stamp it anew because settling and giving
// up are both measured from it.
bool RoadDriver::openReplay(CCScene* running)
{
    const double now = gameSeconds();
    switch (m_replayStep) {
    case kReplayOpen: {
        // The step is left unchanged, so the replay can still begin on a later call made from the
        // city.
        if (!isSceneOfKind(running, SceneKind::City))
            return false;
        // Zero stands for a replay not yet begun. Without this stamp the first call would measure
        // its wait from the start of the clock and could give up at once.
        if (m_replaySince == 0)
            m_replaySince = now;
        // A city just come back to (from the statue arena) builds its main
        // form a moment after it shows.
        CMMain* form = findFirst<CMMain>(running);
        if (!form) {
            if (now - m_replaySince > tour::kActionReplySeconds)
                return failReplay("the city has no main form");
            return true;
        }
        if (now - m_replaySince < tour::kSettle)
            return true;
        const std::string locked = tour::lockedFor(form, "onButtonMessage");
        if (!locked.empty()) {
            TourAction action(kReplayWhat);
            action.skipWith(locked);
            reportAction(action);
            m_replayStep = kReplayDone;
            return false;
        }
        double swipedAt = -1;
        // False means no tap was made on this call. The step stays where it is and tries again
        // until the time allowed since m_replaySince runs out.
        if (!tapFormButton(form, "onButtonMessage", swipedAt)) {
            if (now - m_replaySince > tour::kActionReplySeconds)
                return failReplay("the main form's message button cannot be tapped");
            return true;
        }
        m_replayStep = kReplayPanel;
        m_replaySince = now;
        return true;
    }
    case kReplayPanel: {
        CMMessage* panel = findFirst<CMMessage>(running);
        // The time limit is tested only while something is still lacking, so a panel that is ready
        // late is used and not failed.
        if (!panel || replyPending() || now - m_replaySince < tour::kSettle) {
            if (now - m_replaySince > tour::kActionReplySeconds)
                return failReplay(panel ? "the messages did not come" : "the message panel did not open");
            return true;
        }
        // The rows come one a frame.
        CCMenuItem* replay = shownItemWithHandler(panel, CC_MENU_HANDLER(CMMessage::onReplayClicked));
        // The search for a row shares its time limit with the opening of the panel, since
        // m_replaySince is not stamped between the two.
        if (!replay) {
            if (now - m_replaySince < tour::kActionReplySeconds)
                return true;
            return failReplay(
                "no message offers its replay (" + std::to_string(panel->rowCount()) + " rows)");
        }
        tour::tap(replay);
        m_replayStep = kReplayToBattle;
        m_replaySince = now;
        return true;
    }
    case kReplayToBattle:
        if (!isSceneOfKind(running, SceneKind::Battle)) {
            if (now - m_replaySince > kOpenSecondsForScene)
                return failReplay("the battle scene did not come");
            return true;
        }
        m_replayStep = kReplayWatching;
        m_replaySince = now;
        return true;
    default:
        return false;
    }
}

bool RoadDriver::watchReplay(CCScene* running)
{
    const double now = gameSeconds();
    switch (m_replayStep) {
    case kReplayWatching: {
        BattleCore* core = findFirst<BattleCore>(running);
        // The round index counts from zero, so 1 means that the first round is over and the second
        // has begun.
        const bool played = core && core->_roundIndex >= 1;
        // The battle opens, starts and plays its first round in steps of
        // its own, each as long as it takes to draw on this machine: the
        // wait starts anew at each step, and only a battle that stops
        // moving on counts as not playing.
        if (core) {
            // Packs state, round and phase into one number that is only compared for change. State
            // 3, round 2 and phase 5 give 3002005; the parts stay apart as long as round and phase
            // are below 1000.
            const long progress =
                (static_cast<long>(core->_state) * 1000 + core->_roundIndex) * 1000 + core->_phase;
            if (progress != m_replayProgress) {
                m_replayProgress = progress;
                m_replaySince = now;
            }
        }
        // The replay is looked at as the level's battle is, once it has
        // opened and before the first blow: the same picture whatever the
        // pace, with no figures in flight over the field.
        const bool started = core && core->_state >= BattleCore::kStatePlaying;
        // The second condition catches a battle that never starts: its picture is taken on the
        // same call that goes on to report the failure, because the wait below ends at the same
        // limit.
        if (m_road == Road::kTour && !m_replayLooked &&
            (started || (!played && now - m_replaySince >= tour::kActionReplySeconds * 2))) {
            lookAt("messages: the replay (battle)", running);
            m_replayLooked = true;
        }
        if (!played && now - m_replaySince < tour::kActionReplySeconds * 2)
            return true;
        // Reached without a battle only after the full wait, and needed before the report below
        // reads from core.
        if (!core)
            return failReplay("the battle scene has no battle");
        // With a round index of 1 and 8 rounds this reads "round 2 of 8 playing".
        std::string figure = "battle scene, round " + std::to_string(core->_roundIndex + 1) + " of " +
            std::to_string(core->_roundCount) + " playing";
        reportAction(kReplayWhat, "city", figure,
            played ? ""
                   : "the stored record did not play (the battle's state " + std::to_string(core->_state) +
                    ", phase " + std::to_string(core->_phase) + ")");
        // A record that did not play takes this way too, since the battle scene has to be left in
        // either case.
        m_replayStep = kReplayBack;
        m_replaySince = now;
        // Back to the city, as the game leaves a battle for the city.
        TransitionScene* next = TransitionScene::create();
        // If no transition scene could be made, the battle stays on and the next step reports that
        // the city did not come back.
        if (next) {
            next->setNextScene(TransitionScene::kSceneCity, -1);
            CCDirector::sharedDirector()->replaceScene(CCTransitionFade::create(0.01f, next, ccBLACK));
        }
        return true;
    }
    case kReplayBack:
        if (!isSceneOfKind(running, SceneKind::City)) {
            // The replay's own outcome has been reported by now, so a city that stays away adds a
            // second entry under the same name.
            if (now - m_replaySince > kOpenSecondsForScene)
                return failReplay("the city did not come back after the replay");
            return true;
        }
        m_replayStep = kReplayDone;
        return false;
    default:
        return false;
    }
}
