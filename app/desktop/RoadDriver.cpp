#include "app/desktop/RoadDriver.h"
#include "app/desktop/TourNodes.h"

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
#include "game/battle/BMResult.h"
#include "game/battle/BattleScene.h"
#include "game/battle/CMLevelList.h"
#include "game/battle/CMLevelMain.h"
#include "game/battle/CMStart.h"
#include "game/battle/LevelLayer.h"
#include "game/battle/LevelScene.h"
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
#include "game/social/CMInfoMain.h"
#include "game/social/CMLeaderboard.h"
#include "game/social/CMLeaderboardSub.h"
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
using tour::drag;
using tour::tap;
using tour::boundButton;
using tour::eachChild;
using tour::findFirst;
using tour::gameSeconds;
using tour::shown;

namespace {

// The first node of class T under `node` that is shown, searched depth first.
template <class T> void findFirstShown(CCNode* node, CCNode*& found)
{
    if (!node || found || !node->isVisible())
        return;
    if (dynamic_cast<T*>(node)) {
        found = node;
        return;
    }
    eachChild(node, [&](CCNode* child) { findFirstShown<T>(child, found); });
}

// --- The tour's helpers ---

// Seconds of the game's clock a panel shows unchanged, with no reply or
// loading overlay pending, before the tour looks at it; and the most it
// waits for a panel to open or to close.
constexpr double kPanelSettleSeconds = 0.8;
// And the frames it takes, for what fills in a step a frame.
constexpr int kPanelSettleFrames = 6;
constexpr double kOpenSeconds = 6.0;
constexpr double kCloseSeconds = 4.0;
// Drags of the map that may bring a building into view.
constexpr int kMostMapDrags = 4;

// The log lines written since the tour began; the HTTP worker logs from its
// own thread.
std::mutex g_logMutex;
std::vector<std::string> g_log;

void collectLog(const char* text)
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    g_log.emplace_back(text ? text : "");
}

std::size_t logSize()
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    return g_log.size();
}

// The lines kept so far let go: a tour's lines are read only while it runs.
void clearLog()
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    std::vector<std::string>().swap(g_log);
}

std::vector<std::string> logSince(std::size_t from)
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    return std::vector<std::string>(g_log.begin() + std::min(from, g_log.size()), g_log.end());
}

// The class of the panel's binding as the program knows it: a panel that
// binds no more than its base still has a class of its own.
std::string classOf(CCNode* node)
{
    PanelBinding* binding = node ? bindingOf(node) : nullptr;
    if (!binding)
        return "";
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(*binding).name(), nullptr, nullptr, &status);
    const std::string className = status == 0 && name ? name : binding->panelBindings().className();
    std::free(name);
    return className;
}

// A panel's own close button.
CCNode* closeButtonOf(CCNode* panel)
{
    for (const char* selector : {"onButtonCloseForm", "onButtonClose", "onButtonCloseView"})
        if (CCNode* button = boundButton(panel, selector))
            return button;
    return nullptr;
}

std::vector<CCNode*> childrenOf(CCNode* node)
{
    std::vector<CCNode*> children;
    eachChild(node, [&](CCNode* child) { children.push_back(child); });
    return children;
}

bool isLoadingOverlay(CCNode* node)
{
    CCNode* found = nullptr;
    findFirstShown<LoadingLayer>(node, found);
    return found != nullptr;
}

// The child of `container` that was not there before, shown, drawn
// topmost; loading overlays do not count.
CCNode* newChild(CCNode* container, const std::vector<CCNode*>& before)
{
    CCNode* found = nullptr;
    eachChild(container, [&](CCNode* child) {
        if (!child->isVisible() || dynamic_cast<LoadingLayer*>(child) ||
            std::find(before.begin(), before.end(), child) != before.end())
            return;
        if (!found || child->getZOrder() >= found->getZOrder())
            found = child;
    });
    return found;
}

// The text of the message box shown on `root`, "" when none is.
std::string shownAlertText(CCNode* root, CCNode** alertNode = nullptr)
{
    CCNode* alert = nullptr;
    findFirstShown<NUIAlert>(root, alert);
    if (!alert)
        findFirstShown<NUIAlertView>(root, alert);
    if (alertNode)
        *alertNode = alert;
    if (!alert)
        return "";
    // The longest text of the box is its message; the others its buttons'.
    std::string text;
    std::vector<CCNode*> pending {alert};
    while (!pending.empty()) {
        CCNode* node = pending.back();
        pending.pop_back();
        if (auto* label = dynamic_cast<CCLabelTTF*>(node))
            if (label->getString() && std::string(label->getString()).size() > text.size())
                text = label->getString();
        eachChild(node, [&](CCNode* child) { pending.push_back(child); });
    }
    return text.empty() ? "(no text)" : text;
}

// The node's centre in design points.
CCPoint worldCentre(CCNode* node)
{
    const CCSize size = node->getContentSize();
    return node->convertToWorldSpace(CCPoint(size.width * 0.5f, size.height * 0.5f));
}

// A name for a file: letters and digits, the rest as dashes.
std::string fileNameOf(const std::string& name)
{
    std::string file;
    for (unsigned char c : name) {
        if (std::isalnum(c))
            file += static_cast<char>(c);
        else if (!file.empty() && file.back() != '-')
            file += '-';
    }
    while (!file.empty() && file.back() == '-')
        file.pop_back();
    return file.empty() ? "panel" : file;
}

}  // namespace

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
    const double settle = m_road == Road::kTour ? kPanelSettleSeconds : kSettleSeconds;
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

void RoadDriver::markUnreachable(const std::string& name, std::function<std::string()> why)
{
    for (TourVisit& visit : m_visits)
        if (visit.name == name)
            visit.unreachable = why;
}

void RoadDriver::checkStill(double now)
{
    if (m_done || m_road != Road::kTour)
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

    // On the tour the campaign is played once the city's panels were seen.
    const bool cityToured =
        m_road != Road::kTour || (m_cityQueued && m_visits.empty() && m_infoToured && m_arenaToured);
    if (m_road == Road::kTour && cityToured && playStatueArena(running))
        return;
    if (m_road == Road::kTour && cityToured && playMessageReplay(running))
        return;
    if (m_playLevel && m_cityFrames >= kCityFrames && cityToured && playLevel(running))
        return;
    // A battle the tour starts in the arena plays in the battle scene; the
    // arena's queued action follows it there (RoadDriverArenaVisits.cpp).
    if (m_road == Road::kTour && m_arenaLooked && !m_arenaToured &&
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
        if (!(m_road == Road::kTour && m_cityQueued) && closeEntryDialog(running))
            return;
        at("city", running);
        if (m_cityFrames++ == 0) {
            std::printf("road: the city is shown %s\n", moment().c_str());
            std::fflush(stdout);
        }
        if (m_road == Road::kTour && m_cityFrames >= kCityFrames) {
            if (!m_cityQueued) {
                lookAtOnce("city", findFirst<CityHud>(running));
                queueCityVisits(running);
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
    // A message on the road means it went wrong; the player would start
    // over, the road stops and says so.
    for (int tag : {1, 127}) {
        if (NUIAlert* alert = dynamic_cast<NUIAlert*>(scene->getChildByTag(tag))) {
            const char* text = alert->getLabelText() ? alert->getLabelText()->getString() : "";
            fail(std::string("a message at the ") + (m_step.empty() ? "title" : m_step) + " step: " + text);
            return;
        }
    }
    CCNode* panel = nullptr;
    for (int tag : {1, 2})
        if (!panel)
            panel = scene->getChildByTag(tag);
    if (UpgradeLayer* upgrade = dynamic_cast<UpgradeLayer*>(panel)) {
        at("hot update", upgrade);
        return;
    }
    if (ServerListLayer* list = dynamic_cast<ServerListLayer*>(panel)) {
        at("server list", list);
        if (gameSeconds() - m_screenSince >= kPanelSettleSeconds)
            lookAtOnce("server list", list);
        CCNode* row = list->getChildByTag(ServerListLayer::kPreselectedRowTag);
        CCNode* menu = row ? row->getChildByTag(ServerListLayer::kMenuTag) : nullptr;
        tapWhenSettled(findFirst<CCMenuItem>(menu));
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
    TitleLayer* title = dynamic_cast<TitleLayer*>(scene->getChildByTag(TitleScene::kTitleLayerTag));
    extension::CCControlButton* start = title ? title->getButtonStart() : nullptr;
    // The tour sees the title's options before it starts, once its buttons
    // have faded in.
    if (m_road == Road::kTour && start && shown(start) && start->isEnabledState() &&
        start->getOpacity() == 255 && gameSeconds() - m_screenSince >= kPanelSettleSeconds) {
        lookAtOnce("title", scene);
        if (!m_titleQueued)
            queueTitleVisits(scene);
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
    CCNode* dialog = hud ? hud->getChildByTag(CityHud::kDialogTag) : nullptr;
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
                findFirstShown<CCMenuItem>(cards->faceOf(i), card);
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
    findFirstShown<CCMenuItem>(dialog, button);
    if (!button)
        findFirstShown<extension::CCControlButton>(dialog, button);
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

bool RoadDriver::failOnMessage(CCNode* screen)
{
    NUIAlert* alert = findFirst<NUIAlert>(screen);
    if (!alert || !shown(alert))
        return false;
    const char* text = alert->getLabelText() ? alert->getLabelText()->getString() : "";
    fail("a message at the " + m_step + " step: " + text);
    return true;
}

bool RoadDriver::playLevel(CCScene* running)
{
    if (isSceneOfKind(running, SceneKind::City)) {
        if (failOnMessage(running))
            return true;
        if (CMLevelList* list = findFirst<CMLevelList>(running)) {
            at("level list", list);
            // The tour plays the newest level, whose battle opens the next.
            const bool byLevel = m_playChapter || m_road == Road::kTour;
            if (m_road == Road::kTour)
                m_targetLevel = tourLevel();
            if (gameSeconds() - m_screenSince >= kPanelSettleSeconds)
                lookAtOnce("campaign level list (CMLevelList)", list);
            // The row already selected, else the first: a touch on a
            // selected row enters its level map, on another selects it.
            // Playing the chapter, the row of the level it is at: a first
            // touch selects it, the next enters.
            CCNode* chosen = nullptr;
            eachChild(list->getLevelList() ? list->getLevelList()->getContainer() : nullptr,
                [&](CCNode* placeholder) {
                    eachChild(placeholder, [&](CCNode* row) {
                        if (row->getTag() < 0)
                            return;
                        CCNode* mark = row->getChildByTag(CMLevelList::kTagSelected);
                        if (byLevel) {
                            if (row->getTag() == m_targetLevel)
                                chosen = row;
                        } else if (!chosen || (mark && mark->isVisible())) {
                            chosen = row;
                        }
                    });
                });
            if (byLevel && !chosen) {
                // A row is built once it scrolls into view: the list is
                // dragged to the level's row, as the list itself brings the
                // default row into view.
                CCNode* container = list->getLevelList() ? list->getLevelList()->getContainer() : nullptr;
                CCNode* placeholder = container ? container->getChildByTag(m_targetLevel) : nullptr;
                if (!placeholder) {
                    fail("the level list has no row of level " + std::to_string(m_targetLevel));
                    return true;
                }
                if (gameSeconds() - m_screenSince > kRetapSeconds) {
                    fail("the level list shows no row of level " + std::to_string(m_targetLevel));
                    return true;
                }
                container->setPositionY(placeholder->getPositionY() - 1);
                return true;
            }
            if (m_playChapter && m_targetLevel > 1 && chosen &&
                gameSeconds() - m_screenSince >= kSettleSeconds)
                wantShot("level-list");
            CCNode* menu = chosen ? chosen->getChildByTag(CMLevelList::kTagRowMenu) : nullptr;
            CCNode* button = menu ? menu->getChildByTag(CMLevelList::kTagRowButton) : nullptr;
            if (shown(button))
                tapWhenSettled(button);
            return true;
        }
        at("city", running);
        // The campaign's button on the main form's first page, captioned
        // from the string table.
        const std::string campaignTitle = getLocalizedString("ui_campaign");
        CMMain* form = findFirst<CMMain>(running);
        extension::CCControlButton* campaign = nullptr;
        std::vector<CCNode*> pending {form};
        while (!pending.empty() && !campaign) {
            CCNode* node = pending.back();
            pending.pop_back();
            auto* button = dynamic_cast<extension::CCControlButton*>(node);
            const std::string title =
                button && button->shownTitle() ? button->shownTitle()->getCString() : std::string();
            if (!title.empty() && title == campaignTitle)
                campaign = button;
            eachChild(node, [&](CCNode* child) { pending.push_back(child); });
        }
        if (campaign && shown(campaign))
            tapWhenSettled(campaign);
        return true;
    }
    if (dynamic_cast<LevelScene*>(running)) {
        m_resultCounted = false;
        if (failOnMessage(running))
            return true;
        if (m_playChapter && playChapterMap(running))
            return true;
        if (m_road == Road::kTour && playTourLevelMap(running))
            return true;
        if (CMStart* start = findFirst<CMStart>(running)) {
            // A question before the attack (too few troops to refill the
            // formation, a full bag) is answered yes, as a player set on
            // the attack answers it.
            CCNode* question = nullptr;
            eachChild(start, [&](CCNode* child) {
                if (dynamic_cast<NUIAlertView*>(child) && shown(child))
                    question = child;
            });
            if (question) {
                at("attack question", question);
                CCNode* yes = nullptr;
                findFirstShown<CCMenuItem>(question, yes);
                if (!yes)
                    findFirstShown<extension::CCControlButton>(question, yes);
                tapWhenSettled(yes);
                return true;
            }
            at("start panel", start);
            if (gameSeconds() - m_screenSince >= kPanelSettleSeconds)
                lookAtOnce("level start (CMStart)", start);
            // The panel's own menu holds close, attack and sweep.
            CCNode* buttons = nullptr;
            eachChild(start, [&](CCNode* child) {
                if (dynamic_cast<CCMenu*>(child))
                    buttons = child;
            });
            CCArray* items = buttons ? buttons->getChildren() : nullptr;
            if (items && items->count() == 3)
                tapWhenSettled(dynamic_cast<CCNode*>(items->objectAtIndex(1)));
            return true;
        }
        LevelLayer* map = findFirst<LevelLayer>(running);
        if (!map)
            return true;
        at("level map", map);
        if (gameSeconds() - m_screenSince >= kPanelSettleSeconds)
            lookAtOnce("level map", running);
        // The enemies stand on the map as menu items tagged by their order.
        const int wanted = m_playChapter ? nextPosition(map->getLevelId())
            : m_road == Road::kTour      ? std::max(0, nextPosition(map->getLevelId()))
                                         : 0;
        CCNode* enemy = nullptr;
        std::vector<CCNode*> pending {map->getPanZoom()};
        while (!pending.empty() && !enemy) {
            CCNode* node = pending.back();
            pending.pop_back();
            if (dynamic_cast<CCMenu*>(node))
                eachChild(node, [&](CCNode* child) {
                    if (child->getTag() == wanted && dynamic_cast<CCMenuItem*>(child))
                        enemy = child;
                });
            eachChild(node, [&](CCNode* child) { pending.push_back(child); });
        }
        if (shown(enemy)) {
            // An enemy off the screen is dragged into view first, as a
            // player would.
            const CCSize win = CCDirector::sharedDirector()->getWinSize();
            const CCSize size = enemy->getContentSize();
            const CCPoint centre = enemy->convertToWorldSpace(CCPoint(size.width * 0.5f, size.height * 0.5f));
            extension::CCLayerPanZoom* panZoom = map->getPanZoom();
            if (panZoom &&
                (centre.x < 40 || centre.y < 40 || centre.x > win.width - 40 || centre.y > win.height - 40)) {
                const CCPoint at = panZoom->getPosition();
                panZoom->setPositionInPanArea(
                    CCPoint(at.x + win.width * 0.5f - centre.x, at.y + win.height * 0.5f - centre.y));
                return true;
            }
            tapWhenSettled(enemy);
        }
        return true;
    }
    if (dynamic_cast<BattleScene*>(running)) {
        BMResult* result = findFirst<BMResult>(running);
        if (result && shown(result) && m_playChapter) {
            at("result", result);
            return playChapterResult(result);
        }
        if (result && shown(result)) {
            at("result", result);
            if (m_road == Road::kTour) {
                if (gameSeconds() - m_screenSince < kPanelSettleSeconds)
                    return true;
                lookAtOnce("battle result (BMResult)", result);
                if (leaveTourResult(result))
                    return true;
            }
            std::printf("road: the stage is played %s\n", moment().c_str());
            std::fflush(stdout);
            m_done = true;
            return true;
        }
        at("battle", running);
        if (m_road == Road::kTour && gameSeconds() - m_screenSince >= 2.0)
            lookAtOnce("battle", running);
        if (gameSeconds() - m_screenSince >= kBattleShotSeconds)
            wantShot("battle");
        return true;
    }
    return false;
}

// --- The tour ---

RoadDriver::~RoadDriver()
{
    if (m_visited)
        m_visited->release();
    if (m_kept)
        m_kept->release();
    if (m_road == Road::kTour) {
        CCSetLogObserver(nullptr);
        clearLog();
    }
}

void RoadDriver::setTourOutput(const std::string& folder, ScreenshotTaker takeScreenshot)
{
    m_tourFolder = folder;
    m_screenshot = std::move(takeScreenshot);
    // The faults a panel shows in the log are read from the lines written
    // while it opened.
    CCSetLogObserver(collectLog);
}

void RoadDriver::lookAt(const std::string& name, CCNode* panel, std::size_t logFrom)
{
    TourPanel record;
    record.name = name;
    for (const PanelFault& fault : checkPanel(panel, panelDesignSize()))
        record.faults.push_back(describeFault(fault));
    // A screen (the title, the battle) and the city's HUD lie under the
    // panels; every other panel lies over what it was opened from.
    PanelLookOptions looks;
    looks.modal = !dynamic_cast<CCScene*>(panel) && !dynamic_cast<CityHud*>(panel);
    for (const PanelFault& fault : checkPanelLooks(panel, panelDesignSize(), looks))
        record.faults.push_back(describeFault(fault));
    for (const std::string& fault : faultsInLog(logSince(logFrom)))
        record.faults.push_back(fault);
    const std::string alert = shownAlertText(CCDirector::sharedDirector()->getRunningScene());
    if (!alert.empty())
        record.faults.push_back("error box: " + alert);
    takePicture(record);
    m_passLog = logSize();
    std::fputs(tourPanelLines(record).c_str(), stdout);
    std::fflush(stdout);
    m_tourPanels.push_back(record);
}

void RoadDriver::takePicture(TourPanel& record)
{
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
    if (m_road != Road::kTour || !panel || !m_seen.insert(name).second)
        return;
    lookAt(name, panel, m_passLog);
}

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

bool RoadDriver::runVisits()
{
    if (m_visits.empty())
        return false;
    TourVisit& visit = m_visits.front();
    const double now = gameSeconds();
    CCNode* container = visit.container ? visit.container() : nullptr;
    auto finish = [&] {
        if (m_visited)
            m_visited->release();
        m_visited = nullptr;
        m_closingLeftOver = false;
        m_candidate = nullptr;
        m_phase = VisitPhase::kStart;
        m_visits.erase(m_visits.begin());
        ++m_visitsDone;
    };
    auto addFault = [&](const std::string& fault) {
        if (m_tourPanels.empty())
            return;
        TourPanel& record = m_tourPanels.back();
        record.faults.push_back(fault);
        std::printf("        - %s (%s)\n", fault.c_str(), record.name.c_str());
        std::fflush(stdout);
    };
    // What a visit that was not looked at left open (a building's panel
    // whose button never showed) is closed with its own close button before
    // the next visit, whose taps it would otherwise cover.
    auto closeLeftOver = [&](CCNode* left) {
        if (!left || !closeButtonOf(left)) {
            finish();
            return;
        }
        if (m_visited)
            m_visited->release();
        left->retain();
        m_visited = left;
        m_visitedName = visit.name;
        m_closingLeftOver = true;
        m_phase = VisitPhase::kClosing;
        m_phaseSince = now;
        m_tappedAt = 0;
    };

    switch (m_phase) {
    case VisitPhase::kStart:
        m_visitLog = logSize();
        m_before = childrenOf(container);
        m_phase = VisitPhase::kOpening;
        m_phaseSince = now;
        return true;
    case VisitPhase::kOpening: {
        if (now - m_phaseSince < kSettleSeconds)
            return true;
        if (visit.act) {
            if (visit.act())
                finish();
            return true;
        }
        if (visit.closesKept) {
            m_keptMissing.clear();
            CCNode* successor = visit.adopt && (!m_kept || !m_kept->getParent()) ? visit.adopt() : nullptr;
            if (successor) {
                successor->retain();
                if (m_kept)
                    m_kept->release();
                m_kept = successor;
            }
            m_visited = m_kept;
            m_kept = nullptr;
            if (!m_visited) {
                finish();
                return true;
            }
            m_visitedName = visit.name;
            m_phase = VisitPhase::kClosing;
            m_phaseSince = now;
            m_tappedAt = 0;
            return true;
        }
        const std::string unreachable = visit.unreachable ? visit.unreachable() : "";
        const TourVisit::Open opened =
            unreachable.empty() && visit.open ? visit.open() : TourVisit::kNoControl;
        if (opened == TourVisit::kNotYet && now - m_phaseSince < kOpenSeconds)
            return true;
        if (opened != TourVisit::kTapped) {
            noteSkipped(visit.name, unreachable.empty() ? "nothing to tap to open it" : unreachable);
            if (visit.keepsOpen)
                m_keptMissing = visit.name;
            closeLeftOver(newChild(container, m_before));
            return true;
        }
        m_visitLog = std::min(m_visitLog, logSize());
        m_phase = VisitPhase::kWaiting;
        m_phaseSince = now;
        return true;
    }
    case VisitPhase::kWaiting: {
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
        ++m_candidateFrames;
        if (panel && !busy && now - m_candidateSince >= kPanelSettleSeconds &&
            m_candidateFrames > kPanelSettleFrames) {
            const std::string className = classOf(panel);
            const std::string name = visit.name + (className.empty() ? "" : " (" + className + ")");
            lookAt(name, panel, m_visitLog);
            if (visit.closedWithKept) {
                finish();
                return true;
            }
            panel->retain();
            if (visit.keepsOpen) {
                if (m_kept)
                    m_kept->release();
                m_kept = panel;
                finish();
                return true;
            }
            m_visited = panel;
            m_visitedName = name;
            m_phase = VisitPhase::kClosing;
            m_phaseSince = now;
            m_tappedAt = 0;
            return true;
        }
        if (now - m_phaseSince < kOpenSeconds)
            return true;
        // Nothing opened. A panel whose class, or the feature whose link
        // opens it, the game does not hold yet is not looked at; anything
        // else is a fault of the control tapped.
        const std::vector<std::string> lines = logSince(m_visitLog);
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
            closeLeftOver(newChild(container, m_before));
            return true;
        }
        TourPanel record;
        record.name = visit.name;
        record.faults = faultsInLog(lines);
        record.faults.push_back("nothing opened on the tap");
        std::fputs(tourPanelLines(record).c_str(), stdout);
        std::fflush(stdout);
        m_tourPanels.push_back(record);
        m_passLog = logSize();
        if (visit.keepsOpen)
            m_keptMissing = visit.name;
        closeLeftOver(newChild(container, m_before));
        return true;
    }
    case VisitPhase::kClosing: {
        if (!m_visited->getParent() || !m_visited->isRunning()) {
            finish();
            return true;
        }
        if (now - m_phaseSince > kCloseSeconds) {
            if (!m_closingLeftOver)
                addFault("stays open after its close button was tapped");
            m_visited->removeFromParentAndCleanup(true);
            finish();
            return true;
        }
        // A message box over the panel is answered first, as a player must.
        CCNode* alert = nullptr;
        shownAlertText(CCDirector::sharedDirector()->getRunningScene(), &alert);
        CCNode* button = nullptr;
        if (alert) {
            findFirstShown<CCMenuItem>(alert, button);
            if (!button)
                findFirstShown<extension::CCControlButton>(alert, button);
        } else {
            button = closeButtonOf(m_visited);
        }
        if (!button) {
            if (!alert && !m_closingLeftOver)
                addFault("no close button");
            // Taken away as the game's own close would, for the tour to go on.
            if (alert)
                alert->removeFromParentAndCleanup(true);
            else
                m_visited->removeFromParentAndCleanup(true);
            if (!alert)
                finish();
            return true;
        }
        if (m_tappedAt == 0 || now - m_tappedAt >= kRetapSeconds) {
            tap(button);
            m_tappedAt = now;
        }
        return true;
    }
    }
    return true;
}

void RoadDriver::queueTitleVisits(CCScene* scene)
{
    m_titleQueued = true;
    TitleLayer* title = dynamic_cast<TitleLayer*>(scene->getChildByTag(TitleScene::kTitleLayerTag));
    if (!title)
        return;
    auto layer = [title]() -> CCNode* { return title; };
    TourVisit options;
    options.name = "title options";
    options.container = layer;
    options.open = [title] {
        extension::CCControlButton* button = title->getButtonOption();
        if (!button || !shown(button))
            return TourVisit::kNoControl;
        tap(button);
        return TourVisit::kTapped;
    };
    options.keepsOpen = true;
    m_visits.push_back(options);
    // The options menu opens its panels beside itself, on the title layer.
    queueKeptPanelVisits(layer,
        {{"title options: volume", "onButtonOption"}, {"title options: help", "onButtonHelp"},
            {"title options: about", "onButtonAbout"}},
        "title options");
}

void RoadDriver::queueKeptPanelVisits(const std::function<CCNode*()>& container,
    std::initializer_list<std::pair<const char*, const char*>> panels, const char* keptName)
{
    for (const auto& panel : panels) {
        TourVisit visit;
        visit.name = panel.first;
        visit.container = container;
        const char* selector = panel.second;
        visit.open = [this, selector] {
            CCNode* button = boundButton(m_kept, selector);
            if (!button)
                return TourVisit::kNoControl;
            tap(button);
            return TourVisit::kTapped;
        };
        m_visits.push_back(visit);
    }
    TourVisit close;
    close.name = keptName;
    close.container = container;
    close.closesKept = true;
    m_visits.push_back(close);
}

void RoadDriver::queueFeedbackTabVisits(const std::string& formName)
{
    auto tabs = [this]() -> CCNode* {
        CMFeedbackReward* form = dynamic_cast<CMFeedbackReward*>(m_kept);
        return form ? form->getTabContents() : nullptr;
    };
    for (const auto& tab : {std::make_pair("reward form: sign-in", "onSwitchTypeSignIn"),
             std::make_pair("reward form: limited", "onSwitchTypeLimited")}) {
        TourVisit visit;
        visit.name = tab.first;
        visit.container = tabs;
        visit.closedWithKept = true;
        const char* selector = tab.second;
        visit.open = [this, selector] {
            CCNode* button = boundButton(m_kept, selector);
            if (!button || !shown(button))
                return TourVisit::kNoControl;
            tap(button);
            return TourVisit::kTapped;
        };
        m_visits.push_back(visit);
    }
    TourVisit close;
    close.name = formName;
    close.container = tabs;
    close.closesKept = true;
    m_visits.push_back(close);
}

RoadDriver::TourVisit::Open RoadDriver::tapBuilding(BuildingUnit* unit, int& drags, double& draggedAt)
{
    const double now = gameSeconds();
    // The map eases back after a drag; a tap while it moves is no click.
    if (drags > 0 && now - draggedAt < 1.0)
        return TourVisit::kNotYet;
    const CCSize screen = CCDirector::sharedDirector()->getWinSize();
    const CCPoint middle(screen.width * 0.5f, screen.height * 0.5f);
    const CCPoint at = worldCentre(unit->getImage());
    const bool clear = at.x > screen.width * 0.15f && at.x < screen.width * 0.8f &&
        at.y > screen.height * 0.2f && at.y < screen.height * 0.85f;
    if (!clear && drags < kMostMapDrags) {
        const CCPoint to(std::clamp(middle.x + (middle.x - at.x), 20.0f, screen.width - 20.0f),
            std::clamp(middle.y + (middle.y - at.y), 20.0f, screen.height - 20.0f));
        drag(middle, to);
        ++drags;
        draggedAt = now;
        return TourVisit::kNotYet;
    }
    tap(unit->getImage());
    return TourVisit::kTapped;
}

void RoadDriver::queueBuildingButtonVisit(CityCore* core, const std::function<CCNode*()>& container,
    const std::string& buildingKey, std::vector<const char*> selectors, const std::string& name,
    bool keepsOpen)
{
    BuildingUnit* unit = nullptr;
    CCArray* units = core->getBuildingUnits();
    for (unsigned int i = 0; units && i < units->count() && !unit; ++i) {
        BuildingUnit* each = dynamic_cast<BuildingUnit*>(units->objectAtIndex(i));
        if (each && each->isVisible() && each->getImage() && each->getBuildingKey() == buildingKey)
            unit = each;
    }
    if (!unit) {
        // Said in its turn; the actions in the panel it would keep open are
        // skipped until the kept panel's close.
        TourVisit missing;
        missing.name = name;
        missing.act = [this, name, buildingKey, keepsOpen] {
            noteSkipped(name, "the city has no " + buildingKey);
            if (keepsOpen)
                m_keptMissing = name;
            return true;
        };
        m_visits.push_back(missing);
        return;
    }
    TourVisit visit;
    visit.name = name;
    visit.container = container;
    visit.keepsOpen = keepsOpen;
    struct State {
        int drags = 0;
        double draggedAt = 0;
        bool buildingTapped = false;
        double buttonSince = -1;
        std::size_t step = 0;
    };
    auto state = std::make_shared<State>();
    visit.open = [unit, container, selectors, state] {
        for (CCNode* panel : childrenOf(container())) {
            if (CCNode* button = boundButton(panel, selectors[state->step])) {
                // The panel comes in with an animation: the tap waits for it.
                const double now = gameSeconds();
                if (state->buttonSince < 0)
                    state->buttonSince = now;
                if (now - state->buttonSince < kPanelSettleSeconds)
                    return TourVisit::kNotYet;
                tap(button);
                state->buttonSince = -1;
                return ++state->step == selectors.size() ? TourVisit::kTapped : TourVisit::kNotYet;
            }
        }
        // The building's panel opens over a few frames; its button is
        // looked for until it shows.
        if (state->buildingTapped)
            return TourVisit::kNotYet;
        const TourVisit::Open opened = tapBuilding(unit, state->drags, state->draggedAt);
        state->buildingTapped = opened == TourVisit::kTapped;
        return opened == TourVisit::kTapped ? TourVisit::kNotYet : opened;
    };
    m_visits.push_back(visit);
}

void RoadDriver::queueSamuraiListVisits(CCNode* hud)
{
    auto onHud = [hud]() -> CCNode* { return hud; };
    auto list = [hud]() -> CCNode* { return hud->getChildByTag(1000); };
    TourVisit detail;
    detail.name = "samurai list: detail";
    detail.container = onHud;
    detail.open = [this] {
        CCNode* button = boundButton(m_kept, "onButtonSamuriInfo");
        if (!button)
            return TourVisit::kNoControl;
        tap(button);
        return TourVisit::kTapped;
    };
    m_visits.push_back(detail);
    // The merge panel takes the list's place; closing it opens a new list.
    TourVisit merge;
    merge.name = "samurai list: merge";
    merge.container = onHud;
    merge.open = [list] {
        CCNode* button = boundButton(list(), "onButtonMerge");
        if (!button)
            return TourVisit::kNoControl;
        tap(button);
        return TourVisit::kTapped;
    };
    m_visits.push_back(merge);
    // The evolution panel, from a merge panel of the list opened anew.
    TourVisit evolution;
    evolution.name = "samurai merge: evolution";
    evolution.container = onHud;
    auto mergedAt = std::make_shared<double>(-1);
    evolution.open = [list, mergedAt] {
        CCNode* current = list();
        if (CCNode* next = boundButton(current, "onButtonEvolution")) {
            if (gameSeconds() - *mergedAt < 1.0)
                return TourVisit::kNotYet;
            tap(next);
            return TourVisit::kTapped;
        }
        CCNode* button = boundButton(current, "onButtonMerge");
        if (!button || *mergedAt >= 0)
            return *mergedAt >= 0 ? TourVisit::kNotYet : TourVisit::kNoControl;
        tap(button);
        *mergedAt = gameSeconds();
        return TourVisit::kNotYet;
    };
    m_visits.push_back(evolution);
    // The troop tree, from a samurai's detail; it takes the list's and the
    // detail's places, and its close brings a new list.
    TourVisit troops;
    troops.name = "samurai detail: troop tree";
    troops.container = onHud;
    auto detailOpened = std::make_shared<bool>(false);
    troops.open = [hud, list, detailOpened] {
        if (!*detailOpened) {
            CCNode* button = boundButton(list(), "onButtonSamuriInfo");
            if (!button)
                return TourVisit::kNoControl;
            tap(button);
            *detailOpened = true;
            return TourVisit::kNotYet;
        }
        CCNode* detail = hud->getChildByTag(1001);
        CCNode* button = detail ? boundButton(detail, "onButtonTrooper") : nullptr;
        if (!button)
            return TourVisit::kNotYet;
        tap(button);
        return TourVisit::kTapped;
    };
    m_visits.push_back(troops);
    TourVisit close;
    close.name = "samurai list";
    close.container = onHud;
    close.closesKept = true;
    close.adopt = list;
    m_visits.push_back(close);
}

void RoadDriver::queueCityVisits(CCScene* city)
{
    m_cityQueued = true;
    CityCore* core = findFirst<CityCore>(city);
    CityHud* hud = core ? core->getHud() : nullptr;
    CMMain* form = findFirst<CMMain>(city);
    if (!hud || !form)
        return;
    auto onHud = [hud]() -> CCNode* { return hud; };

    // Each building, brought to the middle of the screen by dragging the map
    // when the HUD covers it, then tapped.
    CCArray* units = core->getBuildingUnits();
    for (unsigned int i = 0; units && i < units->count(); ++i) {
        BuildingUnit* unit = dynamic_cast<BuildingUnit*>(units->objectAtIndex(i));
        if (!unit || !unit->isVisible() || !unit->getImage())
            continue;
        TourVisit visit;
        visit.name = "building " + unit->getDisplayName();
        visit.container = onHud;
        auto drags = std::make_shared<int>(0);
        auto draggedAt = std::make_shared<double>(0);
        visit.open = [unit, drags, draggedAt] { return tapBuilding(unit, *drags, *draggedAt); };
        m_visits.push_back(visit);
    }

    // The main form's buttons that open panels; the campaign's is played
    // after them, the zoom opens none, and two open other screens.
    static const char* const kFormSelectors[] = {"onButtonIllustration", "onButtonSamuri", "onButtonStore",
        "onButtonStoreLottery", "onButtonLab", "onButtonBag", "onButtonSocial", "onButtonOptions",
        "onButtonMessage", "onButtonBook", "onButtonBagReward", "onButtonAnnouncement", "onButtonVassal",
        "onButtonPushReward", "onButtonFirstPurchase", "onButtonFormation"};
    for (const char* selector : kFormSelectors) {
        CCNode* button = boundButton(form, selector);
        auto* control = dynamic_cast<extension::CCControlButton*>(button);
        const std::string title = control && control->shownTitle() && control->shownTitle()->getCString()[0]
            ? control->shownTitle()->getCString()
            : selector;
        TourVisit visit;
        visit.name = "main form " + title;
        visit.container = onHud;
        const std::string name = selector;
        visit.keepsOpen = name == "onButtonOptions" || name == "onButtonPushReward" ||
            name == "onButtonSocial" || name == "onButtonIllustration" || name == "onButtonSamuri";
        auto swipedAt = std::make_shared<double>(-1);
        visit.unreachable = [form, selector] { return tour::lockedFor(form, selector); };
        visit.open = [form, selector, swipedAt] {
            CCNode* button = boundButton(form, selector);
            if (!button || !shown(button))
                return TourVisit::kNoControl;
            const double now = gameSeconds();
            if (*swipedAt >= 0 && now - *swipedAt < 1.0)
                return TourVisit::kNotYet;
            // A button on another page of the menu: the pages are swiped
            // towards it first.
            HGHPages* pages = form->getPages();
            bool onPages = false;
            for (CCNode* n = button; n && !onPages; n = n->getParent())
                onPages = n == pages;
            if (onPages) {
                const CCPoint origin = pages->convertToWorldSpace(CCPoint(0, 0));
                const CCSize size = pages->getContentSize();
                const CCPoint at = worldCentre(button);
                const CCPoint middle(origin.x + size.width * 0.5f, origin.y + size.height * 0.5f);
                if (at.x < origin.x || at.x > origin.x + size.width) {
                    const float way = at.x > origin.x + size.width ? -0.6f : 0.6f;
                    drag(middle, CCPoint(middle.x + way * size.width, middle.y));
                    *swipedAt = now;
                    return TourVisit::kNotYet;
                }
            }
            tap(button);
            return TourVisit::kTapped;
        };
        m_visits.push_back(visit);
        // The samurai list opens its samurai's panels beside itself, on the HUD.
        if (name == "onButtonSamuri")
            queueSamuraiListVisits(hud);
        // The in-game options open their panels above themselves, on the HUD.
        if (name == "onButtonOptions")
            queueKeptPanelVisits(onHud,
                {{"options: credits", "onButtonCredit"}, {"options: mail", "onButtonMail"},
                    {"options: FAQ", "onButtonFaq"}},
                "options");
        // The reward form's other tabs, each loaded into the form's tab holder.
        if (name == "onButtonPushReward")
            queueFeedbackTabVisits(visit.name);
        // The friend list opens its search on itself.
        if (name == "onButtonSocial")
            queueKeptPanelVisits(
                [this]() -> CCNode* { return m_kept; }, {{"friends: search", "onButtonAdd"}}, "friends");
        if (name == "onButtonIllustration")
            queueLeaderboardVisits(hud);
    }
    // Panels that the buildings' panels open with their buttons.
    queueBuildingButtonVisit(core, onHud, "samuri", {"onButtonHorse"}, "samurai base: horses", true);
    queueKeptPanelVisits(onHud, {{"horses: detail", "onButtonSamuriInfo"}}, "horses");
    // A player with no horse has no row to pick: the detail opens on none.
    markUnreachable("horses: detail", tour::lacksHorse);
    queueBuildingButtonVisit(
        core, onHud, "blacksmith", {"onButtonEvolution"}, "blacksmith: evolution", false);
    queueBuildingButtonVisit(core, onHud, "temple", {"onButtonTech"}, "temple: research", false);
    queueBuildingButtonVisit(core, onHud, "lab", {"onButtonTech"}, "laboratory: research", false);
    queueBuildingButtonVisit(core, onHud, "hq", {"onButtonFamilyMark"}, "headquarters: crests", true);
    queueKeptPanelVisits(onHud, {{"crests: detail", "onButtonMarkInfo"}}, "crests");
    // Smelting closes the list; its own close brings a new list, looked at too.
    queueBuildingButtonVisit(
        core, onHud, "hq", {"onButtonFamilyMark", "onButtonSmelt"}, "crests: smelting", true);
    queueKeptPanelVisits(onHud, {{"smelting: back to the crests", "onButtonCloseForm"}}, "smelting");
    queueCityActions(core, hud, form);
    queueRewardActions(city);
    queueSamuraiActions(core, hud, form);
    queueSacrificeVisits(core, hud, form);
    queueStationVisits(core, hud, form);
    queueItemVisits(core, hud, form);
    queueStatueVisits(core, hud, form);
    queuePaymentActions(core, hud, form);
}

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

void RoadDriver::openScreen(CCScene* city, const char* selector, const char* name, const char* missing,
    double& tappedAt, double& swipedAt, bool& toured)
{
    CMMain* form = findFirst<CMMain>(city);
    CCNode* button = form ? boundButton(form, selector) : nullptr;
    const double now = gameSeconds();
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
    if (tappedAt >= 0 || (swipedAt >= 0 && now - swipedAt < 1.0))
        return;
    // On another page of the menu, the pages are swiped towards it first.
    HGHPages* pages = form->getPages();
    bool onPages = false;
    for (CCNode* n = button; n && !onPages; n = n->getParent())
        onPages = n == pages;
    if (onPages) {
        const CCPoint origin = pages->convertToWorldSpace(CCPoint(0, 0));
        const CCSize size = pages->getContentSize();
        const CCPoint at = worldCentre(button);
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
                m_screenSwipes = 0;
                return;
            }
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
    if (!m_arenaLooked) {
        const bool busy = extension::CCHttpClient::pendingCount() > 0 || isLoadingOverlay(arena);
        if (!main || busy || gameSeconds() - m_screenSince < kPanelSettleSeconds)
            return;
        // The main panel stands over the chooser: each is looked at on the arena's screen.
        lookAtOnce("arena main panel (CMArenaMain)", main);
        lookAtOnce("arena mode chooser (CMArenaTitle)", findFirst<CMArenaTitle>(arena));
        queueArenaVisits(arena);
        m_arenaLooked = true;
        return;
    }
    if (runVisits())
        return;
    // Back at the arena's top level leads to the city again.
    m_arenaToured = true;
    tapWhenSettled(main ? boundButton(main, "onButtonBack") : nullptr);
}

void RoadDriver::tourInfo(CCScene* info)
{
    CMInfoMain* hub = findFirst<CMInfoMain>(info);
    if (!m_infoQueued) {
        const bool busy = extension::CCHttpClient::pendingCount() > 0 || isLoadingOverlay(info);
        if (!hub || busy || gameSeconds() - m_screenSince < kPanelSettleSeconds)
            return;
        lookAtOnce("info screen (CMInfoMain)", hub);
        queueInfoVisits(info);
        return;
    }
    if (runVisits() || redeemGiftCode(info))
        return;
    m_infoToured = true;
    tapWhenSettled(hub ? boundButton(hub, "onButtonBack") : nullptr);
}

namespace {

// The gift code the tour redeems, one of the development server's, and an
// item it grants.
constexpr const char* kTourGiftCode = "VASTMEREL";
constexpr const char* kTourGiftItem = "7002";

int heldItems(const char* iid)
{
    int count = 0;
    const JsonBox::JsonValue& items =
        static_cast<const JsonBox::JsonValue&>(DatModule::sharedDatModule()->_userDataServer)["item"];
    for (const auto& entry : items.objectOrEmpty())
        if (entry.second["iid"].stringOrEmpty() == iid)
            count += entry.second["num"].intOrZero();
    return count;
}

}  // namespace

bool RoadDriver::redeemGiftCode(CCScene* info)
{
    CMInfoMain* hub = findFirst<CMInfoMain>(info);
    CMGiftPackage* gift = findFirst<CMGiftPackage>(info);
    const double now = gameSeconds();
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
        if (now - m_giftStepSince < kPanelSettleSeconds)
            return true;
        m_giftItemsBefore = heldItems(kTourGiftItem);
        gift->getCodeField()->setText(kTourGiftCode);
        tap(boundButton(gift, "onButtonConfirm"));
        m_giftStep = 2;
        m_giftStepSince = now;
        return true;
    case 2: {
        NUIAlert* alert = gift ? dynamic_cast<NUIAlert*>(gift->getChildByTag(127)) : nullptr;
        if (!alert) {
            if (now - m_giftStepSince > kOpenSeconds)
                finish("no answer to the code");
            return true;
        }
        const std::string text = alert->getLabelText() ? alert->getLabelText()->getString() : "";
        const int gained = heldItems(kTourGiftItem) - m_giftItemsBefore;
        std::printf("road: gift code %s: \"%s\", %d more of item %s\n", kTourGiftCode, text.c_str(), gained,
            kTourGiftItem);
        std::fflush(stdout);
        // The frame drawn still shows the answer for the picture finish takes.
        tap(alert->getMenuItemButtonOK());
        finish(text == getLocalizedString("item_hint_136") && gained > 0 ? "" : "refused: " + text);
        return true;
    }
    default:
        return false;
    }
}

void RoadDriver::queueInfoVisits(CCScene* info)
{
    m_infoQueued = true;
    // The info panel opens its panels beside itself, on the screen's layer.
    auto layer = []() -> CCNode* {
        CCScene* running = CCDirector::sharedDirector()->getRunningScene();
        CMInfoMain* hub = isSceneOfKind(running, SceneKind::Info) ? findFirst<CMInfoMain>(running) : nullptr;
        return hub ? hub->getParent() : nullptr;
    };
    (void)info;
    for (const auto& panel : {std::make_pair("info: recommendation code", "onButtonRecommend"),
             std::make_pair("info: gift code", "onButtonGift"),
             std::make_pair("info: collection book", "onButtonIllustration")}) {
        TourVisit visit;
        visit.name = panel.first;
        visit.container = layer;
        const char* selector = panel.second;
        visit.open = [layer, selector] {
            CCNode* container = layer();
            CCNode* button = container ? boundButton(container, selector) : nullptr;
            if (!button)
                return TourVisit::kNoControl;
            tap(button);
            return TourVisit::kTapped;
        };
        m_visits.push_back(visit);
    }
    // Panels no screen of the game opens by itself yet: read from their
    // layouts onto the screen, as a layout that places them would.
    for (const auto& panel : {std::make_pair("info: other games", "menu_other_game.ccbi"),
             std::make_pair("info: info reward", "menu_info_reward.ccbi")}) {
        TourVisit visit;
        visit.name = panel.first;
        visit.container = layer;
        const char* file = panel.second;
        visit.open = [layer, file] {
            CCNode* container = layer();
            if (!container)
                return TourVisit::kNoControl;
            extension::CCNodeLoaderLibrary* library = extension::CCNodeLoaderLibrary::sharedLoaderLibrary();
            registerPanelLoader(library, "MOtherGame");
            registerPanelLoader(library, "CMInfoReward");
            CCNode* panel = loadCCBPanel(file, nullptr, library, nullptr);
            if (!panel)
                return TourVisit::kNoControl;
            centerPanel(panel);
            container->addChild(panel, 1, 1);
            return TourVisit::kTapped;
        };
        m_visits.push_back(visit);
    }
}

void RoadDriver::queueLeaderboardVisits(CCNode* hud)
{
    // The board menu (kept) opens a board's rankings on itself; a ranked
    // friend opens the player card on the HUD, and the card the player's
    // details on the HUD's parent. The menu is kept aside while its
    // rankings are the kept panel, and closed last.
    auto menu = std::make_shared<CCNode*>(nullptr);
    TourVisit rankings;
    rankings.name = "leaderboards: rankings";
    rankings.container = [this, menu]() -> CCNode* { return *menu ? *menu : m_kept; };
    rankings.keepsOpen = true;
    rankings.open = [this, menu] {
        // The first board: its rankings are the development server's own.
        CMLeaderboard* boards = dynamic_cast<CMLeaderboard*>(m_kept);
        CCNode* first = boards && boards->list() ? boards->list()->getContainer()->getChildByTag(0) : nullptr;
        CCNode* button = nullptr;
        findFirstShown<CCMenuItem>(first, button);
        if (!button)
            return TourVisit::kNoControl;
        *menu = m_kept;
        (*menu)->retain();
        tap(button);
        return TourVisit::kTapped;
    };
    m_visits.push_back(rankings);

    TourVisit card;
    card.name = "leaderboards: player card";
    card.container = [hud]() -> CCNode* { return hud; };
    card.keepsOpen = true;
    // The board menu becomes the kept panel again, for the last visit to
    // close it.
    auto keepMenu = [this, menu] {
        if (!*menu)
            return;
        if (m_kept)
            m_kept->release();
        m_kept = *menu;
        *menu = nullptr;
    };
    card.open = [this, keepMenu] {
        CMLeaderboardSub* sub = dynamic_cast<CMLeaderboardSub*>(m_kept);
        if (!sub || !sub->list()) {
            keepMenu();
            return TourVisit::kNoControl;
        }
        // A friend's card, whose details button shows.
        CCNode* rows = sub->list()->getContainer();
        for (size_t i = 0; i < sub->rankList().size(); ++i) {
            if (sub->rankList()[i]["status"].intOrZero() != 1)
                continue;
            CCNode* placeholder = rows->getChildByTag(static_cast<int>(i));
            CCArray* children = placeholder ? placeholder->getChildren() : nullptr;
            CCNode* row =
                children && children->count() ? static_cast<CCNode*>(children->objectAtIndex(0)) : nullptr;
            CCNode* item = row && row->getChildByTag(8) ? row->getChildByTag(8)->getChildByTag(0) : nullptr;
            if (!item)
                return TourVisit::kNotYet;
            tap(item);
            return TourVisit::kTapped;
        }
        keepMenu();
        return TourVisit::kNoControl;
    };
    m_visits.push_back(card);

    TourVisit details;
    details.name = "leaderboards: player details";
    details.container = [hud]() -> CCNode* { return hud->getParent(); };
    // Kept for its samurai's detail; the last visit closes it.
    details.keepsOpen = true;
    details.open = [this, menu, keepMenu] {
        CCNode* button = boundButton(m_kept, "onButtonShowInfo");
        // The rankings beneath would take the taps meant for the details'
        // close button: the board menu, looked at already, goes first, as
        // its own close would take it.
        if (button && *menu)
            (*menu)->removeFromParentAndCleanup(true);
        if (button)
            tap(button);
        // The card gives way to the details; the board menu is what is left
        // to close.
        keepMenu();
        return button ? TourVisit::kTapped : TourVisit::kNoControl;
    };
    m_visits.push_back(details);

    // The selected samurai of the other player, opened beside the details,
    // which it hides until its close shows them again.
    TourVisit samurai;
    samurai.name = "leaderboards: the player's samurai";
    samurai.container = [hud]() -> CCNode* { return hud->getParent(); };
    samurai.open = [this] {
        CCNode* button = boundButton(m_kept, "onButtonSamuriInfo");
        if (!button)
            return TourVisit::kNoControl;
        tap(button);
        return TourVisit::kTapped;
    };
    m_visits.push_back(samurai);

    TourVisit close;
    close.name = "leaderboards";
    close.container = [hud]() -> CCNode* { return hud; };
    close.closesKept = true;
    m_visits.push_back(close);
}

void RoadDriver::wantShot(const char* name)
{
    if (m_shotDue.empty() && std::find(m_shotsTaken.begin(), m_shotsTaken.end(), name) == m_shotsTaken.end())
        m_shotDue = name;
}

int RoadDriver::nextPosition(int levelId)
{
    JsonBox::JsonValue data;
    DatModule::readJsonFile(getDownloadPath("level/" + std::to_string(levelId) + "/data.json"), data);
    const JsonBox::JsonValue& level = data;
    const JsonBox::JsonValue& teams = static_cast<const JsonBox::JsonValue&>(
        DatModule::sharedDatModule()
            ->_userDataServer)["instance_attack_list"][std::to_string(levelId)]["team_info"];
    const JsonBox::JsonArray& positions = level["EnemyPosList"]["EnemyPos"].arrayOrEmpty();
    for (std::size_t i = 0; i < positions.size(); ++i)
        if (teams[positions[i]["id"].stringOrEmpty()]["status"].intOrZero() == 0)
            return static_cast<int>(i);
    return -1;
}

int RoadDriver::levelAfter(int levelId)
{
    const JsonBox::JsonValue& rows =
        static_cast<const JsonBox::JsonValue&>(DatModule::sharedDatModule()->_stageList)["base"]["base"];
    bool found = false;
    for (const JsonBox::JsonValue& row : rows.arrayOrEmpty()) {
        const int id = std::atoi(row["id"].stringOrEmpty().c_str());
        if (found)
            return id;
        found = id == levelId;
    }
    return 0;
}

bool RoadDriver::playChapterMap(CCScene* running)
{
    CMLevelMain* hud = findFirst<CMLevelMain>(running);
    LevelLayer* map = findFirst<LevelLayer>(running);
    if (!hud || !map)
        return false;
    // The rewards of a won battle (or the pages after a lost one) close
    // with their first button. They share tag 1 with the HUD's top-left
    // group, which holds no button.
    CCNode* panel = nullptr;
    CCNode* button = nullptr;
    eachChild(hud, [&](CCNode* child) {
        if (button || (child->getTag() != 1 && child->getTag() != 1001) || !shown(child))
            return;
        findFirstShown<CCMenuItem>(child, button);
        if (!button)
            findFirstShown<extension::CCControlButton>(child, button);
        if (button)
            panel = child;
    });
    if (panel) {
        at("rewards", panel);
        if (gameSeconds() - m_screenSince >= kPanelSettleSeconds) {
            const std::string className = classOf(panel);
            lookAtOnce("level rewards" + (className.empty() ? "" : " (" + className + ")"), panel);
        }
        tapWhenSettled(button);
        return true;
    }
    // The boss's words before the battle: each tap brings the next line.
    CCMenuItemImage* next = hud->getMenuItemNextDialogue();
    bool talking = false;
    for (int tag : {3, 4})
        talking = talking || shown(hud->getChildByTag(tag));
    if (talking && shown(next) && next->isEnabled()) {
        at("boss dialogue", next);
        if (gameSeconds() - m_screenSince >= kSettleSeconds)
            wantShot("boss-dialogue");
        tapWhenSettled(next);
        return true;
    }
    if (findFirst<CMStart>(running))
        return false;
    if (nextPosition(map->getLevelId()) >= 0)
        return false;
    // The level is won whole: the next one must have opened.
    const int after = levelAfter(map->getLevelId());
    if (after == 0) {
        std::printf("road: the chapter is played, %d battles won, level %d last %s\n", m_battles,
            map->getLevelId(), moment().c_str());
        std::fflush(stdout);
        m_done = true;
        return true;
    }
    const JsonBox::JsonValue& attacks = static_cast<const JsonBox::JsonValue&>(
        DatModule::sharedDatModule()->_userDataServer)["instance_attack_list"];
    if (!attacks.hasMember(std::to_string(after))) {
        fail("level " + std::to_string(after) + " did not open after level " +
            std::to_string(map->getLevelId()));
        return true;
    }
    if (m_targetLevel != after) {
        m_targetLevel = after;
        std::printf(
            "road: level %d is won, level %d is open %s\n", map->getLevelId(), after, moment().c_str());
        std::fflush(stdout);
    }
    // Back to the city, whose level list leads on.
    at("level map", map);
    CCNode* bar = hud->getChildByTag(2);
    CCNode* back = nullptr;
    findFirstShown<extension::CCControlButton>(bar ? bar->getChildByTag(10) : nullptr, back);
    if (!back) {
        fail("the level map shows no button back to the city");
        return true;
    }
    tapWhenSettled(back);
    return true;
}

bool RoadDriver::playChapterResult(CCNode* result)
{
    if (!m_resultCounted) {
        m_resultCounted = true;
        const JsonBox::JsonValue& record = DatModule::sharedDatModule()->_battleData;
        const std::string level = record["levelid"].stringOrEmpty();
        if (record["base"]["result"]["result"].intOrZero() != 1) {
            fail("the battle at level " + level + " was lost");
            return true;
        }
        ++m_battles;
        std::printf("road: battle %d won, level %s %s\n", m_battles, level.c_str(), moment().c_str());
        std::fflush(stdout);
    }
    // OK is the panel's last button (the first is the whole screen's).
    CCNode* ok = nullptr;
    std::vector<CCNode*> pending {result};
    while (!pending.empty()) {
        CCNode* node = pending.back();
        pending.pop_back();
        if (dynamic_cast<CCMenuItem*>(node) && shown(node))
            ok = node;
        std::vector<CCNode*> children;
        eachChild(node, [&](CCNode* child) { children.push_back(child); });
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    tapWhenSettled(ok);
    return true;
}
