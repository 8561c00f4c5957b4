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
#include "game/ui/guides/CMTutorialSingleFunc.h"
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

// Opens the info screen and the arena from the city's main form, looks at each, runs its visits
// and taps back to the city. Both openers go through openScreen and hand it their own tap time,
// swipe time and toured flag by reference, so the two attempts keep separate progress. Nothing
// here blocks: each method does at most a small step per call and returns, and the member flags
// and times tell the next call where to go on. In tourArena and tourInfo the order is look, queue
// the visits, run them until none is left, then mark the screen toured and leave.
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

// Meant to be called again and again while the city shows. A negative tappedAt or swipedAt means
// that it has not happened yet. toured becomes true here only when the screen is given up, either
// locked or at fault; after a tap that works, the opened screen's own method sets it.
void RoadDriver::openScreen(CCScene* city, const char* selector, const char* name, const char* missing,
    double& tappedAt, double& swipedAt, bool& toured)
{
    CMMain* form = findFirst<CMMain>(city);
    CCNode* button = form ? boundButton(form, selector) : nullptr;
    const double now = gameSeconds();
    const std::string locked = tour::lockedFor(form, selector);
    // A locked feature is noted as skipped and not as a fault, and this comes before the button
    // checks so that a missing button is not reported for it.
    if (!locked.empty()) {
        noteSkipped(name, locked);
        toured = true;
        return;
    }
    // The city's HUD, and the main form with it, comes a step after the
    // city itself: a city just back from another screen is given time.
    if ((!button || !shown(button)) && tappedAt < 0 && now - m_screenSince <= kOpenSeconds)
        return;
    // Still being in the city more than kOpenSeconds after the tap means that the tap opened
    // nothing. Past this check the button is not null, and so neither is form, which the code
    // below relies on.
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
    // After a tap there is only waiting, so the button is not tapped twice. After a swipe the
    // pages get one second to come to rest before the button's place is measured again.
    if (tappedAt >= 0 || (swipedAt >= 0 && now - swipedAt < 1.0))
        return;
    // On another page of the menu, the pages are swiped towards it first.
    HGHPages* pages = form->getPages();
    // Walks up the button's parents to see whether it sits inside the pages; a button elsewhere on
    // the form needs no swipe and is tapped at once.
    bool onPages = false;
    for (CCNode* n = button; n && !onPages; n = n->getParent())
        onPages = n == pages;
    if (onPages) {
        const CCPoint origin = pages->convertToWorldSpace(CCPoint(0, 0));
        const CCSize size = pages->getContentSize();
        const CCPoint at = tour::centreOf(button);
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
                // The info and arena buttons share this count, so giving up on one must not use up
                // the swipes of the other.
                m_screenSwipes = 0;
                return;
            }
            // The drag goes away from the button's side. With the pages from x 100 and 800 wide, a
            // button centred at 1000 lies past 900, so the drag runs from 500 to 20; one centred
            // at 50 makes it run from 500 to 980.
            drag(middle,
                CCPoint(middle.x + (at.x > origin.x + size.width ? -0.6f : 0.6f) * size.width, middle.y));
            swipedAt = now;
            return;
        }
    }
    tap(button);
    tappedAt = now;
}

void RoadDriver::tourArena(CCScene* arena)
{
    CMArenaMain* main = findFirst<CMArenaMain>(arena);
    // The arena opened the first time brings its introduction: read through
    // to its close, as a player pages through it, before the arena is used.
    if (CMTutorialSingleFunc* intro = findFirst<CMTutorialSingleFunc>(arena); intro && shown(intro)) {
        if (gameSeconds() - m_screenSince >= kPanelSettleSeconds)
            lookAtOnce("arena introduction (CMTutorialSingleFunc)", intro);
        CCMenuItemImage* close = intro->getMenuItemCloseForm();
        CCMenuItemImage* next = intro->getMenuItemNext();
        // Close wins over next when both can be tapped. The return below keeps the arena itself
        // untouched for as long as the introduction shows.
        tapWhenSettled(close && shown(close) && close->isEnabled() ? close
                : next && shown(next) && next->isEnabled()         ? next
                                                                   : nullptr);
        return;
    }
    if (!m_arenaLooked) {
        const bool busy = extension::CCHttpClient::pendingCount() > 0 || isLoadingOverlay(arena);
        // A picture taken while requests are pending or the loading overlay is up would show a
        // half-filled panel. The settle time counts from m_screenSince.
        if (!main || busy || gameSeconds() - m_screenSince < kPanelSettleSeconds)
            return;
        // The main panel holds the chooser: one picture shows both, and is
        // named for the chooser only when the chooser shows in it.
        CMArenaTitle* chooser = findFirst<CMArenaTitle>(arena);
        lookAtOnce(chooser && shown(chooser)
                ? "arena main panel with its mode chooser (CMArenaMain, CMArenaTitle)"
                : "arena main panel (CMArenaMain)",
            main);
        // The days' newcomer may lose his league battle.
        queueArenaVisits(*this, m_road == Road::kDays);
        // From here on, calls skip the look and go to the visits, so they are queued only once.
        m_arenaLooked = true;
        return;
    }
    if (runVisits())
        return;
    // Back at the arena's top level leads to the city again.
    m_arenaToured = true;
    // The toured flag is set before this tap, so it already holds when the city is back. Later
    // calls come here again for as long as the arena stays.
    tapWhenSettled(main ? boundButton(main, "onButtonBack") : nullptr);
}

// Works in the same two phases as tourArena, without an introduction to page through; m_infoQueued
// marks the step from looking to visiting.
void RoadDriver::tourInfo(CCScene* info)
{
    CMInfoMain* hub = findFirst<CMInfoMain>(info);
    if (!m_infoQueued) {
        const bool busy = extension::CCHttpClient::pendingCount() > 0 || isLoadingOverlay(info);
        // Without the hub there is nothing to look at yet, so the visits are not queued either and
        // the next call tries again.
        if (!hub || busy || gameSeconds() - m_screenSince < kPanelSettleSeconds)
            return;
        lookAtOnce("info screen (CMInfoMain)", hub);
        m_infoQueued = true;
        queueInfoVisits(*this);
        return;
    }
    if (runVisits())
        return;
    // Reached only once runVisits returns false, so a visit still under way keeps the info screen
    // open.
    m_infoToured = true;
    tapWhenSettled(hub ? boundButton(hub, "onButtonBack") : nullptr);
}
