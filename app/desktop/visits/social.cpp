// The social screens' part of the tour: the info screen's panels with a
// gift code redeemed, the mail box's inbox, the leaderboards' rankings, a
// ranked player's card and details, and a battle report's replay from the
// messages.
#include <cstdio>
#include <memory>
#include <string>

#include "app/desktop/roadkit/RecordFigures.h"
#include "app/desktop/roadkit/SceneNodes.h"
#include "app/desktop/roadkit/Visit.h"
#include "app/desktop/visits/FeatureVisits.h"
#include "app/desktop/visits/SceneVisits.h"
#include "app/desktop/visits/VisitSteps.h"
#include "engine/base/CCArray.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScene.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/transitions/CCTransition.h"
#include "game/battle/replay/BattleCore.h"
#include "game/city/hud/CMMain.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/navigation/SceneFactories.h"
#include "game/shop/gifts/CMGiftPackage.h"
#include "game/social/info/CMInfoMain.h"
#include "game/social/mail/CMMessage.h"
#include "game/social/mail/MMail.h"
#include "game/social/rankings/CMLeaderboard.h"
#include "game/social/rankings/CMLeaderboardSub.h"
#include "game/social/shared/SocialPanels.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/lists/HGHList.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/scenes/TransitionScene.h"

using namespace engine;
using namespace roadkit;
using namespace visits;

namespace {

// The gift code the tour redeems, one of the development server's, and an
// item it grants.
constexpr const char* kTourGiftCode = "VASTMEREL";
constexpr const char* kTourGiftItem = "7002";

// The gift panel opened from the info screen, the server's code typed and
// confirmed, and the answer read with the item counted before and after;
// the screen as the answer left it is the line's picture.
void queueGiftCode(VisitQueue& tour)
{
    auto visit = std::make_shared<Visit>(std::string("info: gift code ") + kTourGiftCode + " redeemed");
    auto itemsBefore = std::make_shared<int>(0);
    visit->needs([] { return findFirst<CMInfoMain>(runningScene()) ? "" : "the info screen shows no hub"; });
    visit->then("the info's gift button",
        tapButtonStep<CMInfoMain>(onScreen<CMInfoMain>(), "onButtonGift", "the info shows no gift button", 0),
        kPanelSeconds);
    visit->then(
        "the code typed and confirmed",
        [itemsBefore](double elapsed) {
            CMGiftPackage* gift = findFirst<CMGiftPackage>(runningScene());
            if (!gift || !gift->getCodeField() || elapsed < kSettle)
                return Visit::wait();
            *itemsBefore = heldItemCount(playerData(), kTourGiftItem);
            gift->getCodeField()->setText(kTourGiftCode);
            tap(boundButton(gift, "onButtonConfirm"));
            return Visit::next();
        },
        kPanelSeconds);
    visit->then(
        "the answer",
        [&tour, visit = visit.get(), itemsBefore](double) {
            CMGiftPackage* gift = findFirst<CMGiftPackage>(runningScene());
            NUIAlert* alert = gift ? gift->codeAlert() : nullptr;
            if (!alert)
                return Visit::wait();
            const std::string text = alert->getLabelText() ? alert->getLabelText()->getString() : "";
            const int held = heldItemCount(playerData(), kTourGiftItem);
            std::printf("road: gift code %s: \"%s\", %d more of item %s\n", kTourGiftCode, text.c_str(),
                held - *itemsBefore, kTourGiftItem);
            std::fflush(stdout);
            visit->setFigures(figureChange(std::string("item ") + kTourGiftItem, *itemsBefore, held));
            // The frame drawn still shows the answer for the picture.
            tap(alert->getMenuItemButtonOK());
            tour.noteScreen(visit->what(),
                text == getLocalizedString("item_hint_136") && held > *itemsBefore ? "" : "refused: " + text);
            gift->removeFromParentAndCleanup(true);
            return Visit::next();
        },
        kPanelSeconds);
    tour.queueVisit(visit);
}

}  // namespace

void queueInfoVisits(VisitQueue& tour)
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
    queueGiftCode(tour);
}

void queueMailInbox(VisitQueue& tour)
{
    // The mail box opened from the options kept open, its list read, and
    // its receive tab looked at: the mails sent and their answers, or the
    // word that none was sent yet.
    auto visit = std::make_shared<Visit>("options: the mail's inbox");
    visit->needs([&tour] {
        return boundButton(tour.kept(), "onButtonMail") ? "" : "the options show no mail button";
    });
    visit->then("the options' mail button",
        tapButtonStep<CCNode>(
            [&tour] { return tour.kept(); }, "onButtonMail", "the options show no mail button"),
        kPanelSeconds);
    visit->then(
        "the inbox tab, once the list is read",
        [](double elapsed) {
            MMail* mail = findFirst<MMail>(runningScene());
            if (!mail || busy(mail) || elapsed < kSettle ||
                !DatModule::sharedDatModule()->_mailList.holdsArray())
                return Visit::wait();
            CCNode* tab = boundButton(mail, "onButtonReceiveBox");
            if (!tab)
                return Visit::fail("the mail box shows no inbox tab");
            tap(tab);
            return Visit::next();
        },
        kReplySeconds);
    visit->then("the inbox looked at", lookStep<MMail>(tour, "mail: the inbox (MMail)", onScreen<MMail>()),
        kPanelSeconds);
    visit->then(
        "the mail box closed",
        [visit = visit.get()](double) {
            const std::size_t mails = DatModule::sharedDatModule()->_mailList.arrayOrEmpty().size();
            visit->setFigures(std::to_string(mails) + " mails listed");
            MMail* mail = findFirst<MMail>(runningScene());
            return mail ? tapClose(mail, "onButtonCloseView") : Visit::next();
        },
        kPanelSeconds);
    tour.queueVisit(visit);
}

namespace {

// A tab of a board that ranks the players by a figure of their own.
struct BoardTab {
    int board;
    int tab;
    const char* figure;
};
// The arena's board first: the card visit after these looks for a friend
// on the last tab's rankings, the coins'.
constexpr BoardTab kTourBoardTabs[] = {{2, 0, "score"}, {2, 1, "reputation"}, {0, 0, "hq_level"},
    {0, 1, "population"}, {1, 0, "gold_cost"}, {1, 1, "coin"}};

// With a board's rankings kept over the board menu (`menu`): each tab of
// the boards of the players' own figures (the arena's two among them)
// opened, one after the other, and its ranking read: the player's own row
// among the others, the rows in the order of the tab's figure. Each tab's picture is the ranking as it came;
// the last one's rankings stay, the kept panel.
void queueBoardsWithThePlayer(VisitQueue& tour, std::shared_ptr<CCNode*> menuHeld)
{
    auto visit = std::make_shared<Visit>("leaderboards: the player on every board");
    auto places = std::make_shared<std::string>();
    visit->needs([menuHeld] { return *menuHeld ? "" : "the board menu is not open"; });
    for (const BoardTab& at : kTourBoardTabs) {
        const std::string which = "board " + std::to_string(at.board) + ", tab " + std::to_string(at.tab);
        visit->then(
            which + " opened",
            [menuHeld, at](double elapsed) {
                CMLeaderboard* menu = dynamic_cast<CMLeaderboard*>(*menuHeld);
                if (!menu)
                    return Visit::fail("the board menu closed");
                auto* sub = dynamic_cast<CMLeaderboardSub*>(menu->getChildByTag(1));
                if (at.tab == 0) {
                    // Another board's rankings give way, as their close would.
                    if (sub)
                        sub->removeFromParentAndCleanup(true);
                    CCNode* button = findFirstShown<CCMenuItem>(menu->boardCard(at.board));
                    if (!button)
                        return Visit::fail("the board menu shows no board " + std::to_string(at.board));
                    tap(button);
                    return Visit::next();
                }
                if (!sub || sub->getChildByTag(CMLeaderboardSub::kOverlayTag) || elapsed < kSettle)
                    return Visit::wait();
                CCNode* tab = sub->tabItem(at.tab);
                if (!tab)
                    return Visit::fail("the board shows no tab " + std::to_string(at.tab));
                tap(tab);
                return Visit::next();
            },
            kPanelSeconds);
        visit->then(
            which + " ranked",
            [&tour, menuHeld, at, which, places](double elapsed) {
                CMLeaderboard* menu = dynamic_cast<CMLeaderboard*>(*menuHeld);
                auto* sub = menu ? dynamic_cast<CMLeaderboardSub*>(menu->getChildByTag(1)) : nullptr;
                if (!sub || sub->tabIndex() != at.tab || sub->getChildByTag(CMLeaderboardSub::kOverlayTag) ||
                    sub->rankList().empty() || elapsed < kSettle)
                    return Visit::wait();
                const std::string uid = playerData()["user"]["uid"].stringOrEmpty();
                const JsonBox::JsonArray& rows = sub->rankList();
                std::size_t mine = rows.size();
                for (std::size_t i = 0; i < rows.size(); ++i) {
                    if (socialpanels::playerIdOf(rows[i]) == uid)
                        mine = i;
                    if (i > 0 && rows[i - 1][at.figure].intOrZero() < rows[i][at.figure].intOrZero())
                        return Visit::fail(which + ": row " + std::to_string(i + 1) + " ranks above row " +
                            std::to_string(i) + " by " + at.figure);
                }
                if (mine == rows.size())
                    return Visit::fail(which + " lists no row of the player " + uid);
                // The board opens where his row shows, however low he stands.
                HGVList* list = sub->list();
                CCNode* own = list ? list->getContainer()->getChildByTag(static_cast<int>(mine)) : nullptr;
                if (!own || !list->getVisibleItems()->containsObject(own))
                    return Visit::fail(which + ": the player's row " + std::to_string(mine + 1) + " of " +
                        std::to_string(rows.size()) + " does not show");
                tour.lookAt("leaderboards: " + which + " (" + at.figure + ")", sub);
                // The visits after this take the rankings shown now.
                tour.keep(sub);
                *places += (places->empty() ? "" : ", ") + std::string(at.figure) + " " +
                    std::to_string(mine + 1) + "/" + std::to_string(rows.size());
                return Visit::next();
            },
            kPanelSeconds);
    }
    visit->then(
        "the places",
        [visit = visit.get(), places](double) {
            visit->setFigures("the player's places: " + *places);
            return Visit::next();
        },
        kPanelSeconds);
    tour.queueVisit(visit);
}

}  // namespace

void queueLeaderboardVisits(VisitQueue& tour, CCNode* hud)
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
        button = roadkit::findFirstShown<CCMenuItem>(first);
        if (!button)
            return PanelVisit::kNoControl;
        *menu = tour.kept();
        (*menu)->retain();
        tap(button);
        return PanelVisit::kTapped;
    };
    tour.queueVisit(rankings);
    queueBoardsWithThePlayer(tour, menu);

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
            if (!item) {
                // Built as it scrolls in: above the player's own row, where
                // the board opened, it waits for the list to come up to it.
                sub->list()->scrollItemIntoView(
                    sub->list()->getContainer()->getChildByTag(static_cast<int>(i)));
                return PanelVisit::kNotYet;
            }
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
        // The card closes with its board: the details are asked for first.
        // Then the board menu, looked at already, goes, as its own close
        // would take it, leaving the details, which the last visit closes.
        if (button)
            tap(button);
        if (button && *menu)
            (*menu)->removeFromParentAndCleanup(true);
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

// The most a scene takes to come after the one before it ends (a panel's
// entrance is roadkit::kSettle, a reply's wait roadkit::kActionReplySeconds), and
// the most a replay may stand still.
constexpr double kOpenSecondsForScene = 15.0;
constexpr double kReplayStillSeconds = kActionReplySeconds * 2;
// The bound of each step; the steps' own waits end them sooner.
constexpr double kReplayStepSeconds = 200.0;

// What the replay's steps share: where the replay's battle stood when last
// seen (its state, round and phase together) and since when, for the
// replay counts as stuck only when it stops moving; whether it was looked
// at; why it did not play, said once the city is back.
struct ReplayWatch {
    long progress = -1;
    double since = 0;
    bool looked = false;
    std::string failure;
};

// The city's main form's message button, once the city has built its form
// (a city just come back to from the statue arena builds it a moment after
// it shows); skipped while the button is locked.
void replayOpenSteps(Visit& visit)
{
    auto swipedAt = std::make_shared<double>(-1);
    visit.then(
        "the main form's message button",
        [swipedAt](double elapsed) {
            CMMain* form = findFirst<CMMain>(runningScene());
            if (!form) {
                return elapsed > kActionReplySeconds ? Visit::fail("the city has no main form")
                                                     : Visit::wait();
            }
            if (elapsed < kSettle)
                return Visit::wait();
            const std::string locked = roadkit::lockedFor(form, "onButtonMessage");
            if (!locked.empty())
                return Visit::skip(locked);
            if (tapFormButton(form, "onButtonMessage", *swipedAt))
                return Visit::next();
            return elapsed > kActionReplySeconds
                ? Visit::fail("the main form's message button cannot be tapped")
                : Visit::wait();
        },
        kReplayStepSeconds);
    visit.then(
        "the message panel's replay",
        [](double elapsed) {
            CMMessage* panel = findFirst<CMMessage>(runningScene());
            const bool late = elapsed > kActionReplySeconds;
            if (!panel || replyPending() || elapsed < kSettle) {
                if (late)
                    return Visit::fail(
                        panel ? "the messages did not come" : "the message panel did not open");
                return Visit::wait();
            }
            // The rows come one a frame.
            CCMenuItem* replay = shownItemWithHandler(panel, CC_MENU_HANDLER(CMMessage::onReplayClicked));
            if (!replay) {
                return late ? Visit::fail("no message offers its replay (" +
                                  std::to_string(panel->rowCount()) + " rows)")
                            : Visit::wait();
            }
            roadkit::tap(replay);
            return Visit::next();
        },
        kReplayStepSeconds);
    visit.then(
        "the battle scene",
        [](double) {
            return isSceneOfKind(runningScene(), SceneKind::Battle) ? Visit::next() : Visit::wait();
        },
        kOpenSecondsForScene);
}

// The replay watched until its first round has played, looked at once it
// has opened and before the first blow (the same picture whatever the pace,
// with no figures in flight over the field); then back to the city, as the
// game leaves a battle for the city.
void replayWatchSteps(VisitQueue& tour, Visit& visit, const std::shared_ptr<ReplayWatch>& watch)
{
    visit.then(
        "the replay played",
        [&tour, &visit, watch](double) {
            CCScene* running = runningScene();
            const double now = gameSeconds();
            if (watch->progress < 0 && watch->since == 0)
                watch->since = now;
            BattleCore* core = findFirst<BattleCore>(running);
            const bool played = core && core->_roundIndex >= 1;
            // The battle opens, starts and plays its first round in steps of
            // its own, each as long as it takes to draw on this machine: the
            // wait starts anew at each step.
            if (core) {
                const long progress =
                    (static_cast<long>(core->_state) * 1000 + core->_roundIndex) * 1000 + core->_phase;
                if (progress != watch->progress) {
                    watch->progress = progress;
                    watch->since = now;
                }
            }
            const bool still = now - watch->since >= kReplayStillSeconds;
            const bool started = core && core->_state >= BattleCore::kStatePlaying;
            if (!watch->looked && (started || (!played && still))) {
                tour.lookAt("messages: the replay (battle)", running);
                watch->looked = true;
            }
            if (!played && !still)
                return Visit::wait();
            if (!core)
                return Visit::fail("the battle scene has no battle");
            visit.setFigures("city -> battle scene, round " + std::to_string(core->_roundIndex + 1) + " of " +
                std::to_string(core->_roundCount) + " playing");
            if (!played)
                watch->failure = "the stored record did not play (the battle's state " +
                    std::to_string(core->_state) + ", phase " + std::to_string(core->_phase) + ")";
            TransitionScene* next = TransitionScene::create();
            if (next) {
                next->setNextScene(TransitionScene::kSceneCity, -1);
                CCDirector::sharedDirector()->replaceScene(CCTransitionFade::create(0.01f, next, ccBLACK));
            }
            return Visit::next();
        },
        kReplayStepSeconds);
    visit.then(
        "back in the city",
        [watch](double elapsed) {
            if (!isSceneOfKind(runningScene(), SceneKind::City)) {
                return elapsed > kOpenSecondsForScene
                    ? Visit::fail("the city did not come back after the replay")
                    : Visit::wait();
            }
            return watch->failure.empty() ? Visit::next() : Visit::fail(watch->failure);
        },
        kReplayStepSeconds);
}

}  // namespace

bool MessageReplayTour::play(VisitQueue& tour, CCScene* running)
{
    if (!m_visit) {
        if (!isSceneOfKind(running, SceneKind::City))
            return false;
        m_visit = std::make_shared<Visit>("messages: a battle report's replay");
        replayOpenSteps(*m_visit);
        replayWatchSteps(tour, *m_visit, std::make_shared<ReplayWatch>());
    }
    return playVisit(tour, *m_visit);
}
