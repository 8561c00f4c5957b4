// The social screens' part of the tour: the info screen's panels with a
// gift code redeemed, the leaderboards' rankings, a ranked player's card and
// details, and a battle report's replay from the messages.
#include <cstdio>
#include <memory>
#include <string>

#include "app/desktop/RecordFigures.h"
#include "app/desktop/TourNodes.h"
#include "app/desktop/TourVisit.h"
#include "app/desktop/tour/TourScenes.h"
#include "app/desktop/tour/TourScripts.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScene.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/transitions/CCTransition.h"
#include "game/battle/replay/BattleCore.h"
#include "game/city/hud/CMMain.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/navigation/SceneFactories.h"
#include "game/shop/CMGiftPackage.h"
#include "game/social/info/CMInfoMain.h"
#include "game/social/mail/CMMessage.h"
#include "game/social/rankings/CMLeaderboard.h"
#include "game/social/rankings/CMLeaderboardSub.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/lists/HGHList.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/scenes/TransitionScene.h"

using namespace engine;
using namespace tour;

namespace {

// The gift code the tour redeems, one of the development server's, and an
// item it grants.
constexpr const char* kTourGiftCode = "VASTMEREL";
constexpr const char* kTourGiftItem = "7002";

// The gift panel opened from the info screen, the server's code typed and
// confirmed, and the answer read with the item counted before and after;
// the screen as the answer (or the lack of one) left it is the line's
// picture.
void queueGiftCode(TourQueue& tour, const TourContainer& layer)
{
    struct State {
        int step = 0;
        int itemsBefore = 0;
        double since = 0;
    };
    auto state = std::make_shared<State>();
    PanelVisit visit;
    visit.name = std::string("info: gift code ") + kTourGiftCode + " redeemed";
    visit.container = layer;
    visit.act = [&tour, state, name = visit.name] {
        CCScene* info = runningScene();
        CMInfoMain* hub = findFirst<CMInfoMain>(info);
        CMGiftPackage* gift = findFirst<CMGiftPackage>(info);
        const double now = gameSeconds();
        auto finish = [&](const std::string& fault) {
            tour.noteScreen(name, fault);
            if (gift)
                gift->removeFromParentAndCleanup(true);
            return true;
        };
        switch (state->step) {
        case 0:
            if (!hub)
                return true;
            tap(boundButton(hub, "onButtonGift"));
            state->step = 1;
            state->since = now;
            return false;
        case 1:
            if (!gift || !gift->getCodeField()) {
                return now - state->since > kPanelSeconds && finish("the gift panel did not open");
            }
            if (now - state->since < kSettle)
                return false;
            state->itemsBefore = heldItemCount(playerData(), kTourGiftItem);
            gift->getCodeField()->setText(kTourGiftCode);
            tap(boundButton(gift, "onButtonConfirm"));
            state->step = 2;
            state->since = now;
            return false;
        default: {
            NUIAlert* alert = gift ? gift->codeAlert() : nullptr;
            if (!alert)
                return now - state->since > kPanelSeconds && finish("no answer to the code");
            const std::string text = alert->getLabelText() ? alert->getLabelText()->getString() : "";
            const int gained = heldItemCount(playerData(), kTourGiftItem) - state->itemsBefore;
            std::printf("road: gift code %s: \"%s\", %d more of item %s\n", kTourGiftCode, text.c_str(),
                gained, kTourGiftItem);
            std::fflush(stdout);
            // The frame drawn still shows the answer for the picture finish takes.
            tap(alert->getMenuItemButtonOK());
            return finish(
                text == getLocalizedString("item_hint_136") && gained > 0 ? "" : "refused: " + text);
        }
        }
    };
    tour.queueVisit(visit);
}

}  // namespace

void queueInfoVisits(TourQueue& tour)
{
    // The info panel opens its panels beside itself, on the screen's layer.
    auto layer = []() -> CCNode* {
        CCScene* running = CCDirector::sharedDirector()->getRunningScene();
        CMInfoMain* hub = isSceneOfKind(running, SceneKind::Info) ? findFirst<CMInfoMain>(running) : nullptr;
        return hub ? hub->getParent() : nullptr;
    };
    queuePanelRows(tour, layer, layer,
        {{"info: recommendation code", "onButtonRecommend"}, {"info: gift code", "onButtonGift"},
            {"info: collection book", "onButtonIllustration"}});
    // Panels no screen of the game opens by itself yet: read from their
    // layouts onto the screen, as a layout that places them would.
    for (const auto& panel : {std::make_pair("info: other games", "menu_other_game.ccbi"),
             std::make_pair("info: info reward", "menu_info_reward.ccbi")}) {
        PanelVisit visit;
        visit.name = panel.first;
        visit.container = layer;
        const char* file = panel.second;
        visit.open = [layer, file] {
            CCNode* container = layer();
            if (!container)
                return PanelVisit::kNoControl;
            extension::CCNodeLoaderLibrary* library = extension::CCNodeLoaderLibrary::sharedLoaderLibrary();
            registerPanelLoader(library, "MOtherGame");
            registerPanelLoader(library, "CMInfoReward");
            CCNode* panel = loadCCBPanel(file, nullptr, library, nullptr);
            if (!panel)
                return PanelVisit::kNoControl;
            centerPanel(panel);
            container->addChild(panel, 1, 1);
            return PanelVisit::kTapped;
        };
        tour.queueVisit(visit);
    }
    queueGiftCode(tour, layer);
}

void queueLeaderboardVisits(TourQueue& tour, CCNode* hud)
{
    // The board menu (kept) opens a board's rankings on itself; a ranked
    // friend opens the player card on the HUD, and the card the player's
    // details on the HUD's parent. The menu is kept aside while its
    // rankings are the kept panel, and closed last.
    auto menu = std::make_shared<CCNode*>(nullptr);
    PanelVisit rankings;
    rankings.name = "leaderboards: rankings";
    rankings.container = [&tour, menu]() -> CCNode* { return *menu ? *menu : tour.kept(); };
    rankings.keepsOpen = true;
    rankings.open = [&tour, menu] {
        // The first board: its rankings are the development server's own.
        CMLeaderboard* boards = dynamic_cast<CMLeaderboard*>(tour.kept());
        CCNode* first = boards ? boards->boardCard(0) : nullptr;
        CCNode* button = nullptr;
        button = tour::findFirstShown<CCMenuItem>(first);
        if (!button)
            return PanelVisit::kNoControl;
        *menu = tour.kept();
        (*menu)->retain();
        tap(button);
        return PanelVisit::kTapped;
    };
    tour.queueVisit(rankings);

    PanelVisit card;
    card.name = "leaderboards: player card";
    card.container = [hud]() -> CCNode* { return hud; };
    card.keepsOpen = true;
    // The board menu becomes the kept panel again, for the last visit to
    // close it.
    auto keepMenu = [&tour, menu] {
        if (!*menu)
            return;
        tour.keep(*menu);
        (*menu)->release();
        *menu = nullptr;
    };
    card.open = [&tour, keepMenu] {
        CMLeaderboardSub* sub = dynamic_cast<CMLeaderboardSub*>(tour.kept());
        if (!sub || !sub->list()) {
            keepMenu();
            return PanelVisit::kNoControl;
        }
        // A friend's card, whose details button shows.
        for (size_t i = 0; i < sub->rankList().size(); ++i) {
            if (sub->rankList()[i]["status"].intOrZero() != 1)
                continue;
            CCNode* item = sub->rowItem(static_cast<int>(i));
            if (!item)
                return PanelVisit::kNotYet;
            tap(item);
            return PanelVisit::kTapped;
        }
        keepMenu();
        return PanelVisit::kNoControl;
    };
    tour.queueVisit(card);

    PanelVisit details;
    details.name = "leaderboards: player details";
    details.container = [hud]() -> CCNode* { return hud->getParent(); };
    // Kept for its samurai's detail; the last visit closes it.
    details.keepsOpen = true;
    details.open = [&tour, menu, keepMenu] {
        CCNode* button = boundButton(tour.kept(), "onButtonShowInfo");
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
        return button ? PanelVisit::kTapped : PanelVisit::kNoControl;
    };
    tour.queueVisit(details);

    // The selected samurai of the other player, opened beside the details,
    // which it hides until its close shows them again.
    PanelVisit samurai;
    samurai.name = "leaderboards: the player's samurai";
    samurai.container = [hud]() -> CCNode* { return hud->getParent(); };
    samurai.open = [&tour] {
        CCNode* button = boundButton(tour.kept(), "onButtonSamuriInfo");
        if (!button)
            return PanelVisit::kNoControl;
        tap(button);
        return PanelVisit::kTapped;
    };
    tour.queueVisit(samurai);

    queueKeptClose(tour, containerOf(hud), "leaderboards");
}

namespace {

// The replay's steps, in order.
enum ReplayStep { kReplayOpen, kReplayPanel, kReplayToBattle, kReplayWatching, kReplayBack, kReplayDone };
// The most a scene takes to come after the one before it ends (a panel's
// entrance is tour::kSettle, a reply's wait tour::kActionReplySeconds).
constexpr double kOpenSecondsForScene = 15.0;
const char* const kReplayWhat = "messages: a battle report's replay";

}  // namespace

bool MessageReplayTour::fail(TourQueue& tour, const std::string& why)
{
    tour.reportAction(kReplayWhat, "", "", why);
    m_step = kReplayDone;
    return false;
}

bool MessageReplayTour::play(TourQueue& tour, CCScene* running)
{
    return m_step < kReplayWatching ? open(tour, running) : watch(tour, running);
}

bool MessageReplayTour::open(TourQueue& tour, CCScene* running)
{
    const double now = gameSeconds();
    switch (m_step) {
    case kReplayOpen: {
        if (!isSceneOfKind(running, SceneKind::City))
            return false;
        if (m_since == 0)
            m_since = now;
        // A city just come back to (from the statue arena) builds its main
        // form a moment after it shows.
        CMMain* form = findFirst<CMMain>(running);
        if (!form) {
            if (now - m_since > kActionReplySeconds)
                return fail(tour, "the city has no main form");
            return true;
        }
        if (now - m_since < kSettle)
            return true;
        const std::string locked = tour::lockedFor(form, "onButtonMessage");
        if (!locked.empty()) {
            TourVisit action(kReplayWhat);
            action.skipWith(locked);
            tour.reportAction(action);
            m_step = kReplayDone;
            return false;
        }
        double swipedAt = -1;
        if (!tapFormButton(form, "onButtonMessage", swipedAt)) {
            if (now - m_since > kActionReplySeconds)
                return fail(tour, "the main form's message button cannot be tapped");
            return true;
        }
        m_step = kReplayPanel;
        m_since = now;
        return true;
    }
    case kReplayPanel: {
        CMMessage* panel = findFirst<CMMessage>(running);
        if (!panel || replyPending() || now - m_since < kSettle) {
            if (now - m_since > kActionReplySeconds)
                return fail(tour, panel ? "the messages did not come" : "the message panel did not open");
            return true;
        }
        // The rows come one a frame.
        CCMenuItem* replay = shownItemWithHandler(panel, CC_MENU_HANDLER(CMMessage::onReplayClicked));
        if (!replay) {
            if (now - m_since < kActionReplySeconds)
                return true;
            return fail(
                tour, "no message offers its replay (" + std::to_string(panel->rowCount()) + " rows)");
        }
        tour::tap(replay);
        m_step = kReplayToBattle;
        m_since = now;
        return true;
    }
    case kReplayToBattle:
        if (!isSceneOfKind(running, SceneKind::Battle)) {
            if (now - m_since > kOpenSecondsForScene)
                return fail(tour, "the battle scene did not come");
            return true;
        }
        m_step = kReplayWatching;
        m_since = now;
        return true;
    default:
        return false;
    }
}

bool MessageReplayTour::watch(TourQueue& tour, CCScene* running)
{
    const double now = gameSeconds();
    switch (m_step) {
    case kReplayWatching: {
        BattleCore* core = findFirst<BattleCore>(running);
        const bool played = core && core->_roundIndex >= 1;
        // The battle opens, starts and plays its first round in steps of
        // its own, each as long as it takes to draw on this machine: the
        // wait starts anew at each step, and only a battle that stops
        // moving on counts as not playing.
        if (core) {
            const long progress =
                (static_cast<long>(core->_state) * 1000 + core->_roundIndex) * 1000 + core->_phase;
            if (progress != m_progress) {
                m_progress = progress;
                m_since = now;
            }
        }
        // The replay is looked at as the level's battle is, once it has
        // opened and before the first blow: the same picture whatever the
        // pace, with no figures in flight over the field.
        const bool started = core && core->_state >= BattleCore::kStatePlaying;
        if (!m_looked && (started || (!played && now - m_since >= kActionReplySeconds * 2))) {
            tour.lookAt("messages: the replay (battle)", running);
            m_looked = true;
        }
        if (!played && now - m_since < kActionReplySeconds * 2)
            return true;
        if (!core)
            return fail(tour, "the battle scene has no battle");
        std::string figure = "battle scene, round " + std::to_string(core->_roundIndex + 1) + " of " +
            std::to_string(core->_roundCount) + " playing";
        tour.reportAction(kReplayWhat, "city", figure,
            played ? ""
                   : "the stored record did not play (the battle's state " + std::to_string(core->_state) +
                    ", phase " + std::to_string(core->_phase) + ")");
        m_step = kReplayBack;
        m_since = now;
        // Back to the city, as the game leaves a battle for the city.
        TransitionScene* next = TransitionScene::create();
        if (next) {
            next->setNextScene(TransitionScene::kSceneCity, -1);
            CCDirector::sharedDirector()->replaceScene(CCTransitionFade::create(0.01f, next, ccBLACK));
        }
        return true;
    }
    case kReplayBack:
        if (!isSceneOfKind(running, SceneKind::City)) {
            if (now - m_since > kOpenSecondsForScene)
                return fail(tour, "the city did not come back after the replay");
            return true;
        }
        m_step = kReplayDone;
        return false;
    default:
        return false;
    }
}
