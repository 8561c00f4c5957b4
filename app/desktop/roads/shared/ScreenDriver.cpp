#include "app/desktop/RoadDriver.h"
#include "app/desktop/LedgerWatch.h"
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
#include <mutex>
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
#include "game/flow/account/RegisterLayer.h"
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
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelCheck.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/panels/PanelLooks.h"

using namespace engine;

using tour::bindingOf;
using tour::boundButton;
using tour::classOf;
using tour::drag;
using tour::eachChild;
using tour::findFirst;
using tour::gameSeconds;
using tour::shown;
using tour::tap;

double RoadDriver::secondsSinceStart() const
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
}

std::string RoadDriver::moment() const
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

void RoadDriver::at(const char* step, CCNode* screen)
{
    if (m_step != step) {
        m_step = step;
        std::printf("road: %s %s\n", step, moment().c_str());
        std::fflush(stdout);
    }
    if (screen != m_screen) {
        m_screen = screen;
        m_screenSince = gameSeconds();
    }
}

void RoadDriver::tapWhenSettled(CCNode* node)
{
    const double now = gameSeconds();
    // The tour looks at each screen before it is tapped away.
    const double settle =
        m_road == Road::kTour || m_road == Road::kDays ? kPanelSettleSeconds : kSettleSeconds;
    if (!node || now - m_screenSince < settle)
        return;
    if (node == m_lastTapped && now - m_tappedAt < kRetapSeconds)
        return;
    tap(node);
    m_lastTapped = node;
    m_tappedAt = now;
}

void RoadDriver::fail(const std::string& why)
{
    m_failure = why;
    m_failed = true;
    m_done = true;
}

void RoadDriver::checkStill(double now)
{
    if (m_done || (m_road != Road::kTour && m_road != Road::kDays))
        return;
    // A step counts once, when first reached: a road that goes back and
    // forth between two screens moves on no further.
    if (!m_step.empty() &&
        std::find(m_stepsReached.begin(), m_stepsReached.end(), m_step) == m_stepsReached.end())
        m_stepsReached.push_back(m_step);
    const std::size_t progress = m_tourPanels.size() + m_actionsEnded + m_visitsDone + m_stepsReached.size();
    if (progress != m_lastProgress) {
        m_lastProgress = progress;
        m_progressAt = now;
        return;
    }
    if (now - m_progressAt <= kStillSeconds)
        return;
    CCScene* running = CCDirector::sharedDirector()->getRunningScene();
    const std::string visit = m_visits.empty() ? "no visit left" : "the visit " + m_visits.front().name;
    fail("the tour stood still for " + std::to_string(static_cast<int>(kStillSeconds)) + " s at the " +
        m_step + " step, " + visit + ", on " + (running ? typeid(*running).name() : "no scene"));
}

void RoadDriver::afterFrame()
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

    // On the tour the campaign is played once the city's panels were seen.
    const bool cityToured =
        m_road != Road::kTour || (m_cityQueued && m_visits.empty() && m_infoToured && m_arenaToured);
    if (m_road == Road::kTour && cityToured && m_statue.play(*this, running))
        return;
    if (m_road == Road::kTour && cityToured && m_replay.play(*this, running))
        return;
    if (m_playLevel && m_cityFrames >= kCityFrames && cityToured && playLevel(running))
        return;
    if (m_road == Road::kDays && !m_playLevel && !isSceneOfKind(running, SceneKind::City) &&
        dynamic_cast<LevelScene*>(running)) {
        // The chapter played: back to the city from its level map.
        at("level map", running);
        tapBackToCity(findFirst<CMLevelMain>(running));
        return;
    }
    // A battle the tour starts in the arena plays in the battle scene; the
    // arena's queued action follows it there (tour/arena.cpp).
    if ((m_road == Road::kTour || m_road == Road::kDays) && m_arenaLooked && !m_arenaToured &&
        isSceneOfKind(running, SceneKind::Battle)) {
        at("battle", running);
        runVisits();
        return;
    }
    if (isSceneOfKind(running, SceneKind::City)) {
        // The dialogs the city opens on entry are closed first, as a player
        // closes them; the city counts as shown once none is left.
        // Once the tour opens the city's panels, they take the dialogs' place
        // on the HUD: they are the tour's to close.
        // The days' second login meets the city's dialogs anew (the day's
        // flip cards among them): they are played and closed as at the first.
        const bool visitsHoldHud = (m_road == Road::kTour || m_road == Road::kDays) && m_cityQueued &&
            !(m_road == Road::kDays && m_loggedOut);
        if (!visitsHoldHud && closeEntryDialog(running))
            return;
        at("city", running);
        if (m_cityFrames++ == 0) {
            std::printf("road: the city is shown %s\n", moment().c_str());
            std::fflush(stdout);
            if (m_road == Road::kDays)
                daysCityShown(running);
        }
        if (m_road == Road::kDays) {
            playDaysCity(running);
            return;
        }
        if (m_road == Road::kTour && m_cityFrames >= kCityFrames) {
            if (!m_cityQueued) {
                lookAtOnce("city", findFirst<CityHud>(running));
                // The statue's arena leaves the city for another screen and
                // comes back to a new city: the panels the city's visits hold
                // would be gone. It is toured once they are done.
                m_cityQueued = true;
                queueCityVisits(*this, running);
            }
            if (!runVisits()) {
                if (!m_infoToured)
                    openInfo(running);
                else if (!m_arenaToured)
                    openArena(running);
            }
            return;
        }
        if (m_cityFrames >= kCityFrames && !m_playLevel) {
            reportMainForm(running);
            m_done = true;
        }
        return;
    }
    if (isSceneOfKind(running, SceneKind::Info)) {
        at("info", running);
        tourInfo(running);
        return;
    }
    if (isSceneOfKind(running, SceneKind::Arena)) {
        at("arena", running);
        tourArena(running);
        return;
    }
    // The title's panels are looked for among its children only; the
    // splash and the story, which sit deeper, only outside the title.
    TitleScene* scene = dynamic_cast<TitleScene*>(running);
    if (!scene) {
        if (SplashScene* splash = findFirst<SplashScene>(running)) {
            // The splash takes any touch as a wish to skip it.
            at("splash", splash);
            tapWhenSettled(splash);
        } else if (StoryScene* story = findFirst<StoryScene>(running)) {
            at("story", running);
            tapWhenSettled(findFirst<CCMenuItem>(story->getSkipMenu()));
        }
        return;
    }
    playTitle(scene);
}

void RoadDriver::playTitle(TitleScene* scene)
{
    // A message on the road means it went wrong; the player would start
    // over, the road stops and says so.
    for (CCNode* shownNode : {scene->panelShown(), scene->alertShown()}) {
        if (NUIAlert* alert = dynamic_cast<NUIAlert*>(shownNode)) {
            const char* text = alert->getLabelText() ? alert->getLabelText()->getString() : "";
            fail(std::string("a message at the ") + (m_step.empty() ? "title" : m_step) + " step: " + text);
            return;
        }
    }
    CCNode* panel = scene->panelShown();
    if (!panel)
        panel = scene->serverListShown();
    if (m_road == Road::kDays && m_logins > 0 && !m_loggedOut)
        daysLoggedOut();
    if (UpgradeLayer* upgrade = dynamic_cast<UpgradeLayer*>(panel)) {
        at("hot update", upgrade);
        // Each login's hot update counts once.
        if (m_road == Road::kDays && m_hotUpdates < m_logins + 1)
            daysHotUpdate();
        return;
    }
    if (ServerListLayer* list = dynamic_cast<ServerListLayer*>(panel)) {
        at("server list", list);
        if (gameSeconds() - m_screenSince >= kPanelSettleSeconds)
            lookAtOnce("server list", list);
        tapWhenSettled(list->getPreselectedButton());
        return;
    }
    if (m_road == Road::kDays &&
        (findFirst<RegisterLayer>(scene) || dynamic_cast<LoginLayer*>(panel) ||
            dynamic_cast<LoginStyleLayer*>(panel))) {
        playAccountLogin(scene, panel);
        return;
    }
    if (LoginStyleLayer* style = dynamic_cast<LoginStyleLayer*>(panel)) {
        at("login", style);
        if (style->isVisitorLoginPending())
            return;
        if (!shown(style->getButtonVisitor())) {
            fail("the server offers no visitor login");
            return;
        }
        if (gameSeconds() - m_screenSince >= kPanelSettleSeconds)
            lookAtOnce("login style", style);
        tapWhenSettled(style->getButtonVisitor());
        return;
    }
    if (dynamic_cast<LoginLayer*>(panel)) {
        fail("the e-mail login opened: the server offers no visitor login");
        return;
    }
    at("title", scene);
    TitleLayer* title = scene->getTitleLayer();
    extension::CCControlButton* start = title ? title->getButtonStart() : nullptr;
    // The tour sees the title's options before it starts, once its buttons
    // have faded in.
    if (m_road == Road::kTour && start && shown(start) && start->isEnabledState() &&
        start->getOpacity() == 255 && gameSeconds() - m_screenSince >= kPanelSettleSeconds) {
        lookAtOnce("title", scene);
        if (!m_titleQueued) {
            m_titleQueued = true;
            queueTitleVisits(*this, scene);
        }
    }
    if (m_road == Road::kTour && m_titleQueued) {
        if (runVisits())
            return;
        // An options menu that did not open leaves the start hidden: the
        // title's own call brings it back for the road to go on.
        if (title && start && !shown(start))
            title->showStartButtons();
    }
    // The tour starts only once it has looked at the title.
    if (start && shown(start) && start->isEnabledState() && (m_road != Road::kTour || m_titleQueued))
        tapWhenSettled(start);
}

bool RoadDriver::closeEntryDialog(CCScene* running)
{
    CityHud* hud = findFirst<CityHud>(running);
    CCNode* dialog = hud ? hud->entryDialog() : nullptr;
    if (!dialog || !shown(dialog)) {
        m_dialogTaps = 0;
        return false;
    }
    if (dialog != m_screen)
        m_dialogTaps = 0;
    at("entry dialog", dialog);
    // A dialog that stays through several taps of its button is one the road
    // cannot close: it says so instead of waiting for the time limit.
    if (m_dialogTaps >= kMostDialogTaps) {
        fail("an entry dialog in the city stayed open after " + std::to_string(m_dialogTaps) + " taps");
        return true;
    }
    if (gameSeconds() - m_screenSince >= kPanelSettleSeconds) {
        const std::string className = classOf(dialog);
        lookAtOnce("entry dialog" + (className.empty() ? "" : " " + className), dialog);
    }
    // The flip cards are played first, a card a flip; the other cards turn
    // by themselves, and then the close is tapped.
    if (CMDailyFlipCards* cards = dynamic_cast<CMDailyFlipCards*>(dialog)) {
        CCNode* card = nullptr;
        bool allTurned = true;
        for (int i = 0; i < CMDailyFlipCards::kCardCount; ++i) {
            if (cards->isFlipped(i))
                continue;
            allTurned = false;
            if (!card && cards->getFlipsLeft() > 0)
                card = tour::findFirstShown<CCMenuItem>(cards->faceOf(i));
        }
        if (card || (cards->getFlipsLeft() < 1 && !allTurned)) {
            if (card)
                tapWhenSettled(card);
            m_dialogTaps = 0;
            return true;
        }
    }
    // The entry dialogs close with the first button they show (the friends'
    // help report with its OK).
    CCNode* button = nullptr;
    button = tour::firstButton(dialog);
    if (!button) {
        fail("an entry dialog in the city has no button to close it");
        return true;
    }
    const CCNode* before = m_lastTapped;
    const double tappedAt = m_tappedAt;
    tapWhenSettled(button);
    if (m_lastTapped != before || m_tappedAt != tappedAt)
        ++m_dialogTaps;
    return true;
}

void RoadDriver::reportMainForm(CCScene* running)
{
    CMMain* form = findFirst<CMMain>(running);
    if (!form)
        return;
    int total = 0, hiddenCount = 0;
    std::string hidden;
    std::vector<CCNode*> pending {form};
    while (!pending.empty()) {
        CCNode* node = pending.back();
        pending.pop_back();
        if (auto* button = dynamic_cast<extension::CCControlButton*>(node)) {
            ++total;
            if (!shown(button)) {
                ++hiddenCount;
                const char* title = button->shownTitle() ? button->shownTitle()->getCString() : "";
                hidden += std::string(hidden.empty() ? "" : ", ") + (title[0] ? title : "(untitled)");
            }
        }
        eachChild(node, [&](CCNode* child) { pending.push_back(child); });
    }
    if (hidden.empty())
        std::printf("road: the main form shows all its %d buttons\n", total);
    else
        std::printf("road: the main form shows %d of its %d buttons; hidden: %s\n", total - hiddenCount,
            total, hidden.c_str());
    std::fflush(stdout);
}

// --- The tour ---

RoadDriver::~RoadDriver()
{
    if (m_visited)
        m_visited->release();
    if (m_kept)
        m_kept->release();
    if (m_road == Road::kTour || m_road == Road::kDays) {
        tour::dropLog();
    }
}

void RoadDriver::setTourOutput(const std::string& folder, ScreenshotTaker takeScreenshot)
{
    m_tourFolder = folder;
    m_screenshot = std::move(takeScreenshot);
    // The faults a panel shows in the log are read from the lines written
    // while it opened.
    tour::keepLog();
}

void RoadDriver::wantShot(const char* name)
{
    if (m_shotDue.empty() && std::find(m_shotsTaken.begin(), m_shotsTaken.end(), name) == m_shotsTaken.end())
        m_shotDue = name;
}
