// The city HUD: what it registers and holds after init, the entry chain run
// against the in-process development server for a table of players, the
// tutorial resumed from its saved progress, the stored purchases taken to
// the server, and the chain going on past what cannot be shown.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "city_hud_test.h"
#include "engine/base/CCArray.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/platform/CCUserDefault.h"
#include "engine/scene/CCDirector.h"
#include "engine/transitions/CCTransition.h"
#include "game/city/hud/CMMain.h"
#include "game/city/hud/CityHudLoaders.h"
#include "game/foundation/device/SndModule.h"
#include "game/foundation/plugins/desktop/DesktopAnalytics.h"
#include "game/foundation/store/IapRecordStore.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/panels/NUIEffectsView.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/scenes/TransitionScene.h"

using namespace engine;
using namespace engine::extension;
using citytest::classOf;
using JsonBox::JsonValue;

namespace {

// Enters the city with a chosen player, runs the HUD's entry chain and reads the outcome from the
// HUD's children, its step counter, the requests the server received and the calls recorded for
// other panels. The child tags tell the outcomes apart: 1000 holds a dialog, 101 the tutorial, 128
// the loading overlay or the board's alert, and 1 the store or a purchase alert. Entering alone
// leaves the chain at step 0; runChain or showNextEntryDialog starts it, and step 9 is its end.
// The dialog flags are static and survive a new entry, so a test that wants a fresh login resets
// them first.
class CityHudInitTest : public citytest::CityHudTest { };

TEST_F(CityHudInitTest, TheLibraryHoldsEveryRegisteredNameAndTheFormSitsAtTag100WithItsGroupsAnchored)
{
    setPlayer("");
    CityHud* hud = enterCity();
    ASSERT_NE(hud, nullptr);

    CCNodeLoaderLibrary* library = CCNodeLoaderLibrary::sharedLoaderLibrary();
    // Names that have no panel loader are passed over, so the loop alone could succeed without
    // checking anything; the two fixed names after it are looked up unconditionally.
    for (std::size_t i = 0; i < kCityHudLoaderCount; ++i)
        if (hasPanelLoader(kCityHudLoaderNames[i]))
            EXPECT_NE(library->findLoader(kCityHudLoaderNames[i]), nullptr) << kCityHudLoaderNames[i];
    EXPECT_NE(library->findLoader("CMMain"), nullptr);
    EXPECT_NE(library->findLoader("HGHPages"), nullptr);

    CMMain* form = dynamic_cast<CMMain*>(hud->getChildByTag(100));
    ASSERT_NE(form, nullptr) << allLines();
    EXPECT_EQ(form->getZOrder(), 1);
    ASSERT_NE(form->getAnimationManager(), nullptr) << "the form holds the file's timelines";
    const CCSize window = CCDirector::sharedDirector()->getWinSize();
    // Expected anchors as fractions of the window, so they hold at any size: in a window 1000
    // high, group 4 sits at 920.
    const struct {
        int tag;
        CCPoint at;
    } groups[] = {{1, CCPoint(window.width * 0.5f, window.height)}, {3, CCPoint(window.width, 0)},
        {4, CCPoint(window.width, window.height * 0.92f)}, {5, CCPoint(0, window.height)}};
    for (const auto& group : groups) {
        CCNode* node = form->getChildByTag(group.tag);
        ASSERT_NE(node, nullptr) << group.tag;
        EXPECT_FLOAT_EQ(node->getPositionX(), group.at.x) << group.tag;
        EXPECT_FLOAT_EQ(node->getPositionY(), group.at.y) << group.tag;
    }
    NUIEffectsView* effects = dynamic_cast<NUIEffectsView*>(hud->getChildByTag(0));
    EXPECT_NE(effects, nullptr);
    // The view found by tag and the one the getter returns must be the same object. Its z order of
    // 0 puts it beneath the form, which is at 1.
    EXPECT_EQ(effects, hud->getEffectsView());
    EXPECT_EQ(zOf(effects), 0);
    EXPECT_EQ(hud->getEntryStep(), 0);
}

class EntryChainTest : public citytest::CityHudTest { };

TEST_F(EntryChainTest, EachPlayerGetsTheFirstDialogThatAppliesOrTheRequestItNeeds)
{
    ASSERT_NO_FATAL_FAILURE(startServer());
    // One row per player. The requests are listed in sending order and compared as a whole, so an
    // extra request fails a row just as a missing one does.
    const struct {
        const char* name;
        const char* player;
        bool fromRewardNotification, fromVerifyNotification;
        const char* opened;  // class of the HUD's child tag 1000, "" for none
        std::vector<std::string> requests;
    } cases[] = {
        {"nothing applies", "", false, false, "", {}},
        {"neither research building chosen", R"({"city": {"temple": {"lv": -1}, "church": {"lv": -1}}})",
            false, false, "MHqChooseTech", {}},
        {"a missing church is no missing choice", R"({"city": {"temple": {"lv": -1}}})", false, false, "",
            {}},
        {"research choice before the name", R"({"user": {"username": ""},
            "city": {"temple": {"lv": -1}, "church": {"lv": -1}}})",
            false, false, "MHqChooseTech", {}},
        {"empty name", R"({"user": {"username": ""}})", false, false, "HudNameEntry", {}},
        {"feedback reward from a reward notification", "", true, false, "CMFeedbackReward", {}},
        {"flip cards at HQ 3 with a bonus left",
            R"({"city": {"hq": {"lv": 3}}, "can_get_daily_bonus_num": 2, "daily_bonus_num": 1})", false,
            false, "CMDailyFlipCards", {}},
        {"no bonus left: the board", R"({"city": {"hq": {"lv": 3}}, "can_get_daily_bonus_num": 1,
            "daily_bonus_num": 1})",
            false, false, "Announcement", {"player.get_board"}},
        {"HQ 2: neither flip cards nor board", R"({"can_get_daily_bonus_num": 2, "daily_bonus_num": 0})",
            false, false, "", {}},
        {"assistance given", R"({"helped_friends_times": 1})", false, false, "HudAssist", {}},
        {"assistance received", R"({"help_friends_times": 2})", false, false, "HudAssist", {}},
        {"account details from a verification notification", "", false, true, "PlayerInfoComLayer", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without the reset, a row that showed the flip cards or the board would use up their turn
        // for the rows after it.
        CityHud::resetEntryDialogFlags();
        // Both globals are written for each row, false included, so a notification from one row
        // does not carry over to the next.
        rewardNotificationOpened = c.fromRewardNotification;
        verifyNotificationOpened = c.fromVerifyNotification;
        // The recorded calls and requests pile up across entries; clearing them here ties what is
        // compared below to this row.
        forgetCalls();
        server().forgetRequests();
        setPlayer(c.player);
        CityHud* hud = enterCity();
        ASSERT_NE(hud, nullptr);
        runChain(hud);

        CCNode* dialog = hud->getChildByTag(1000);
        EXPECT_EQ(classOf(dialog), c.opened) << allLines();
        if (dialog)
            EXPECT_EQ(zOf(dialog), 1000);
        std::vector<std::string> sent;
        for (const vmtest::GatewayRequest& request : gatewayRequests())
            sent.push_back(request.name);
        EXPECT_EQ(sent, c.requests);
        // Nothing shown: the chain ran to its end.
        EXPECT_EQ(hud->getEntryStep(), dialog ? hud->getEntryStep() : 9);
        EXPECT_EQ(hud->getChildByTag(101), nullptr) << "no tutorial past progress 10";
    }
}

TEST_F(EntryChainTest, TheHandOffsCarryWhatThePanelsNeed)
{
    ASSERT_NO_FATAL_FAILURE(startServer());
    rewardNotificationOpened = true;
    setPlayer(R"({"city": {"hq": {"lv": 3}}})");
    CityHud* hud = enterCity();
    runChain(hud);
    // The recorded pair is the class that was called and its argument, so this checks both the
    // receiver and the start page.
    EXPECT_EQ(rewards.byClass("setFeedbackRewardStartPage"),
        (std::vector<std::pair<std::string, std::string>> {{"CMFeedbackReward", "2"}}));
    EXPECT_FALSE(CityHud::openPushRewardOnEnter);
    // The feedback reward does not move the chain on when it closes; a
    // new entry does, and the board names its default row.
    hud->getChildByTag(1000)->removeFromParentAndCleanup(true);
    // The flags are not reset, so this is a second entry in the same login. The reward request is
    // spent by now, but the first chain stopped before the board, whose turn is still unused.
    hud = enterCity();
    runChain(hud);
    EXPECT_EQ(social.byClass("setAnnouncementBoardId"),
        (std::vector<std::pair<std::string, std::string>> {{"Announcement", "1"}}));
    EXPECT_FALSE(CityHud::showBoardOnEnter);
    EXPECT_EQ(hud->getEntryStep(), 6) << "the announcement moves the chain on when it closes";
}

TEST_F(EntryChainTest, FlipCardsAndTheBoardComeOncePerLogin)
{
    ASSERT_NO_FATAL_FAILURE(startServer());
    const char* ready = R"({"city": {"hq": {"lv": 3}}, "can_get_daily_bonus_num": 3, "daily_bonus_num": 0})";
    // Enters once and closes whatever comes up until nothing more does, then returns the dialog
    // classes in order and the number of requests. It leaves the flags alone, so calls in a row
    // count as entries of one login.
    auto entry = [&](const char* player) {
        server().forgetRequests();
        setPlayer(player);
        CityHud* hud = enterCity();
        runChain(hud);
        std::vector<std::string> seen;
        // Each dialog moves the chain on when it closes, as the real ones do.
        while (CCNode* dialog = hud->getChildByTag(1000)) {
            seen.push_back(classOf(dialog));
            dialog->removeFromParentAndCleanup(true);
            // The chain does not move by itself when a dialog is removed here. The loop ends when
            // this call brings up nothing new at tag 1000.
            hud->showNextEntryDialog();
            settle();
        }
        EXPECT_EQ(hud->getEntryStep(), 9);
        return std::make_pair(seen, gatewayRequests().size());
    };

    auto first = entry(ready);
    EXPECT_EQ(first.first, (std::vector<std::string> {"CMDailyFlipCards", "Announcement"}));
    EXPECT_EQ(first.second, 1u) << "one board request";
    // The same player data again: the bonus is still there, yet neither dialog returns, so it is
    // the flags that hold them back and not the data.
    auto second = entry(ready);
    EXPECT_TRUE(second.first.empty());
    EXPECT_EQ(second.second, 0u);

    // A login below HQ 3 uses the turn up: an upgrade later the same login brings nothing.
    CityHud::resetEntryDialogFlags();
    // HQ 2 is too low for either dialog even with three bonuses, but passing their steps still
    // spends the turn, as the next entry at HQ 3 shows.
    EXPECT_TRUE(entry(R"({"city": {"hq": {"lv": 2}}, "can_get_daily_bonus_num": 3})").first.empty());
    auto upgraded = entry(ready);
    EXPECT_TRUE(upgraded.first.empty());
    EXPECT_EQ(upgraded.second, 0u);
}

TEST_F(EntryChainTest, ADialogWhoseLayoutDoesNotLoadDoesNotApplyAndTheChainGoesOn)
{
    ASSERT_NO_FATAL_FAILURE(startServer());
    // Each player also qualifies for a later dialog, which is how the chain is seen to go on: the
    // empty name follows the research choice, for example. The last two rows still send one
    // request, because the board is asked for before its panel is loaded.
    const struct {
        const char* name;
        const char* missing;
        const char* player;
        const char* opened;
        std::size_t requests;
    } cases[] = {
        {"research choice", "menu_choose_tech.ccbi",
            R"({"user": {"username": ""}, "city": {"temple": {"lv": -1}, "church": {"lv": -1}}})",
            "HudNameEntry", 0},
        {"tutorial overlay", "tutorial.ccbi", R"({"tutorial": {"tutorial": 3}, "helped_friends_times": 1})",
            "HudAssist", 0},
        {"tutorial store", "menu_store.ccbi", R"({"tutorial": {"tutorial": 1}, "helped_friends_times": 1})",
            "HudAssist", 0},
        {"announcement", "menu_announcement.ccbi",
            R"({"city": {"hq": {"lv": 3}}, "helped_friends_times": 1})", "HudAssist", 1},
        {"flip cards", "menu_daily_flip_cards.ccbi",
            R"({"city": {"hq": {"lv": 3}}, "can_get_daily_bonus_num": 1})", "Announcement", 1},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        // Every layout is written again before one is taken away, so the file missing from the
        // previous row is back.
        for (std::size_t k = 0; k < std::size(citytest::kStandInFiles); ++k)
            writeStandIn(k);
        removeStandIn(c.missing);
        CityHud::resetEntryDialogFlags();
        server().forgetRequests();
        setPlayer(c.player);
        CityHud* hud = enterCity();
        runChain(hud);
        EXPECT_EQ(classOf(hud->getChildByTag(1000)), c.opened) << allLines();
        EXPECT_EQ(hud->getChildByTag(101), nullptr);
        EXPECT_EQ(hud->getChildByTag(1), nullptr);
        EXPECT_EQ(gatewayRequests().size(), c.requests);
        // Goes through all the children whatever their tag, so a panel left behind under an
        // unexpected tag is counted too. The one allowed is the dialog at 1000.
        std::size_t panels = 0;
        for (std::size_t k = 0; k < hud->getChildrenCount(); ++k)
            panels += dynamic_cast<citytest::StandIn*>(
                          static_cast<CCNode*>(hud->getChildren()->objectAtIndex(k))) != nullptr;
        EXPECT_EQ(panels, 1u) << "nothing else was added";
    }
}

TEST_F(EntryChainTest, TheBoardsErrorAlertStaysWhenThePurchaseStepClearsItsOverlay)
{
    // The request succeeds by its result, but its data is a bare number, and the HUD answers that
    // with an alert instead of the panel.
    handleRequest("player.get_board",
        [](devserver::GatewayContext&) { return JsonValue::parseString(R"({"result": 0, "data": 5})"); });
    ASSERT_NO_FATAL_FAILURE(startServer());
    setPlayer(R"({"city": {"hq": {"lv": 3}}})");
    CityHud* hud = enterCity();
    runChain(hud);
    EXPECT_EQ(hud->getEntryStep(), 9) << "the chain went past the purchases";
    // The alert shares tag 128 with the purchase step's loading overlay. Removing by tag alone
    // would take the alert away, so the type is checked as well as the presence.
    NUIAlert* alert = dynamic_cast<NUIAlert*>(hud->getChildByTag(128));
    ASSERT_NE(alert, nullptr) << allLines();
    EXPECT_EQ(zOf(alert), 128);
    // The board's turn is spent although no board was shown.
    EXPECT_FALSE(CityHud::showBoardOnEnter);
}

TEST_F(EntryChainTest, TheBoardsReplyAfterTheHudLeftTouchesNothingFreed)
{
    ASSERT_NO_FATAL_FAILURE(startServer());
    // A player whose chain comes to the board, asked for a frame later.
    const auto entered = [this]() -> CCNode* {
        // Reset inside the lambda, so each call finds the board's turn unused however often the
        // sweep enters.
        CityHud::resetEntryDialogFlags();
        // One bonus allowed and one taken leaves none, so the flip cards are skipped and the board
        // is the first thing the chain comes to.
        setPlayer(R"({"city": {"hq": {"lv": 3}}, "can_get_daily_bonus_num": 1, "daily_bonus_num": 1})");
        return enterCity();
    };
    const auto chain = [this](CCNode* hud) {
        static_cast<CityHud*>(hud)->showNextEntryDialog();
        frames(2);
    };
    // The row gives the request whose reply is held back, how to enter, how to set the request off
    // and how to leave before the reply arrives.
    sweepLateReplies({
        {"the board, the screen gone", "player.get_board", entered, chain, leaveScene()},
    });
}

class ResumeTutorialTest : public citytest::CityHudTest { };

TEST_F(ResumeTutorialTest, EachSavedProgressOpensItsStep)
{
    // Saved progress on the left, the tutorial step it resumes at on the right. Progress 1 and 4
    // are left out because they open the store and the level map instead of the overlay.
    const struct {
        int progress;
        int step;
    } overlays[] = {{0, 0}, {2, 5}, {3, 7}, {5, 11}, {6, 14}, {7, 17}, {8, 20}, {9, 21}, {10, 23}};
    for (const auto& c : overlays) {
        SCOPED_TRACE(c.progress);
        forgetCalls();
        setPlayer(R"({"tutorial": {"tutorial": )" + std::to_string(c.progress) + "}}");
        CityHud* hud = enterCity();
        ASSERT_TRUE(hud->resumeTutorial());
        CCNode* overlay = hud->getChildByTag(101);
        EXPECT_EQ(classOf(overlay), "CMTutorial");
        EXPECT_EQ(zOf(overlay), 101);
        // Comparing the whole list also proves that the step was started once and on no other
        // class.
        EXPECT_EQ(flow.byClass("runTutorialStep"),
            (std::vector<std::pair<std::string, std::string>> {{"CMTutorial", std::to_string(c.step)}}));
    }

    setPlayer(R"({"tutorial": {"tutorial": 1}})");
    CityHud* hud = enterCity();
    ASSERT_TRUE(hud->resumeTutorial());
    CCNode* store = hud->getChildByTag(1);
    EXPECT_EQ(classOf(store), "CMStore");
    EXPECT_EQ(zOf(store), 1);
    EXPECT_EQ(shop.byClass("setStoreTutorialMode"),
        (std::vector<std::pair<std::string, std::string>> {{"CMStore", "true"}}));

    // Progress outside 0 to 10 has nothing to resume. The call must return false and add neither
    // overlay nor store, since its result tells whether anything was opened.
    for (int over : {11, 12, -1}) {
        SCOPED_TRACE(over);
        forgetCalls();
        setPlayer(R"({"tutorial": {"tutorial": )" + std::to_string(over) + "}}");
        hud = enterCity();
        EXPECT_FALSE(hud->resumeTutorial());
        EXPECT_EQ(hud->getChildByTag(101), nullptr);
        EXPECT_EQ(hud->getChildByTag(1), nullptr);
        EXPECT_EQ(flow.count("runTutorialStep"), 0u);
    }
}

TEST_F(ResumeTutorialTest, Progress4LeavesForTheLevelMapWithItsResumeFlag)
{
    ASSERT_NO_FATAL_FAILURE(copyContent("json/sound.json"));
    ASSERT_NO_FATAL_FAILURE(copyContent("sound/sfx_startstage1.wav"));
    // The table is loaded after both files are copied, or the effect would have no entry to be
    // found by.
    SndModule::sharedSndModule()->loadSoundTable();
    setPlayer(R"({"tutorial": {"tutorial": 4}})");
    CityHud* hud = enterCity();
    // Playing an effect changes the last effect id, so the value from before the call is kept for
    // comparison.
    const unsigned int before = SndModule::sharedSndModule()->getLastEffectId();

    ASSERT_TRUE(hud->resumeTutorial());
    // The count is a fatal check because the next line indexes the first call.
    ASSERT_EQ(battle.count("setResumeTutorialOnLevelMap"), 1u);
    EXPECT_EQ(battle.callsOf("setResumeTutorialOnLevelMap")[0].value(), "true");
    // Read before any frame is stepped, while the fade is still the director's pending scene. The
    // TransitionScene inside it carries the destination and its parameter.
    CCTransitionFade* fade = dynamic_cast<CCTransitionFade*>(CCDirector::sharedDirector()->getNextScene());
    ASSERT_NE(fade, nullptr);
    EXPECT_FLOAT_EQ(fade->getDuration(), 0.01f);
    TransitionScene* next = dynamic_cast<TransitionScene*>(fade->getIncomingScene());
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->getNextSceneType(), TransitionScene::kSceneLevel);
    EXPECT_EQ(next->getNextSceneParam(), 1);
    EXPECT_NE(SndModule::sharedSndModule()->getLastEffectId(), before) << "sfx_startstage1 played";
    EXPECT_EQ(hud->getChildByTag(101), nullptr);
}

TEST_F(ResumeTutorialTest, TheChainWaitsAtTheTutorialUntilTheOverlayCallsBack)
{
    setPlayer(R"({"tutorial": {"tutorial": 6}, "helped_friends_times": 1})");
    CityHud* hud = enterCity();
    runChain(hud);
    // The assistance dialog applies to this player too, but the chain must stay at step 2 while
    // the overlay is up.
    EXPECT_EQ(hud->getEntryStep(), 2);
    EXPECT_EQ(classOf(hud->getChildByTag(101)), "CMTutorial");
    // Finished: the overlay goes and calls the HUD through the city's link.
    hud->getChildByTag(101)->removeFromParentAndCleanup(true);
    // 11 is past the last progress that can be resumed, which is how a finished tutorial is saved.
    DatModule::sharedDatModule()->_userDataServer["tutorial"]["tutorial"] = 11;
    EXPECT_TRUE(CityLinks::get().showNextEntryDialog(hud));
    EXPECT_EQ(classOf(hud->getChildByTag(1000)), "HudAssist");
}

// Stores purchase records on the device side and lets the chain's purchase step take them to the
// server. The analytics calls are static, so they are cleared before and after each test.
class PendingPurchaseTest : public citytest::CityHudTest {
protected:
    void SetUp() override
    {
        CityHudTest::SetUp();
        if (HasFatalFailure())
            return;
        DesktopAnalytics::clear();
        // Both products appear in two rows, so the order shows which row is picked: P is in rows 1
        // and 3, Q in rows 2 and 4, and the last one is expected.
        DatModule::sharedDatModule()->_shopPage2 = JsonValue::parseString(R"({"shop": {"base": [
            {"id": "1", "cost_gold": "P"}, {"id": "2", "cost_gold": "Q"}, {"id": "3", "cost_gold": "P"},
            {"id": "4", "cost_gold": "Q"}]}})");
    }
    void TearDown() override
    {
        DesktopAnalytics::clear();
        CityHudTest::TearDown();
    }

    // The purchase reports, as "pid|uid|svr".
    static std::vector<std::string> purchaseReports()
    {
        std::vector<std::string> reports;
        for (const DesktopAnalytics::Call& call : DesktopAnalytics::calls()) {
            // Keeps calls to the "app" service whose one argument is "purchase", so other events
            // do not disturb the counts.
            if (call.service != "app" || call.arguments != std::vector<std::string> {"purchase"})
                continue;
            const auto& a = call.attributes;
            // Date and time depend on the clock, so their form is checked and they are left out of
            // the returned text. A missing attribute makes at() throw, which fails the test.
            EXPECT_TRUE(std::regex_match(a.at("date"), std::regex(R"(\d{4}-\d\d-\d\d)"))) << a.at("date");
            EXPECT_TRUE(std::regex_match(a.at("time"), std::regex(R"(\d\d:\d\d:\d\d)"))) << a.at("time");
            reports.push_back(a.at("pid") + "|" + a.at("uid") + "|" + a.at("svr"));
        }
        return reports;
    }
    static std::string pendingProduct(int index)
    {
        std::string receipt, product;
        loadIapRecord(index, receipt, product);
        return product;
    }
    // The player meets the account details at step 8, so a chain that goes
    // on past the purchases shows it.
    CityHud* enterWithPurchases()
    {
        // Set before each entry, since the account details are the sign that the chain got past
        // the purchases.
        verifyNotificationOpened = true;
        setPlayer("");
        return enterCity();
    }
};

TEST_F(PendingPurchaseTest, AStoredPurchaseIsOrderedExchangedDroppedAndReported)
{
    // Index 0 means that the store was empty when the test began.
    ASSERT_EQ(storeIapRecord("UjE=", "P"), 0);
    ASSERT_NO_FATAL_FAILURE(startServer());
    const int goldBefore = playerData()["user"]["gold"].intOrZero();
    CityHud* hud = enterWithPurchases();
    // One direct call instead of runChain, so the overlay can be seen before any reply has
    // arrived. The step already reads 8 while the purchase is under way.
    hud->showNextEntryDialog();
    EXPECT_EQ(hud->getEntryStep(), 8);
    EXPECT_NE(dynamic_cast<LoadingLayer*>(hud->getChildByTag(128)), nullptr)
        << "the overlay while it is sent";
    settle();

    const std::vector<vmtest::GatewayRequest> requests = gatewayRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].name, "shop.place_order");
    EXPECT_EQ(requests[0].params.toCompactString(), R"(["3"])") << "the last row of that product";
    EXPECT_EQ(requests[1].name, "shop.buy_exchange");
    EXPECT_EQ(requests[1].params.toCompactString(), R"([{"receipt":"UjE=","transaction_id":"T1"}])");

    EXPECT_EQ(pendingProduct(0), "") << "the record is emptied";
    std::string receipt, product;
    EXPECT_EQ(findPendingIapRecord(receipt, product), -1);
    const std::string server = std::to_string(DatModule::sharedDatModule()->getCurrentServerId());
    EXPECT_EQ(purchaseReports(), std::vector<std::string> {"P|10001|" + server});
    // The starting gold was read from the server's data and the new amount from the client's, so
    // this shows that the exchange reply reached the client.
    EXPECT_EQ(DatModule::sharedDatModule()->_userDataServer["user"]["gold"].intOrZero(), goldBefore + 980);
    // Nothing left: the overlay goes and the chain carries on the next frame.
    EXPECT_EQ(hud->getChildByTag(128), nullptr);
    EXPECT_EQ(hud->getEntryStep(), 9);
    EXPECT_EQ(classOf(hud->getChildByTag(1000)), "PlayerInfoComLayer");
}

TEST_F(PendingPurchaseTest, ARefusedExchangeKeepsOrDropsTheRecordAndStopsTheChain)
{
    // The "repeat" value decides: 1 keeps the record for another try and sends no report, 0
    // empties it and reports the purchase although it was refused.
    const struct {
        const char* name;
        const char* refusal;
        bool kept;
    } cases[] = {
        {"to be repeated", R"({"exchange_refusals": [{"err": 5, "repeat": 1}]})", true},
        {"refused for good", R"({"exchange_refusals": [{"err": 5, "repeat": 0}]})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DesktopAnalytics::clear();
        // The index is kept because the record is looked up and, in the first row, removed by it
        // later.
        const int index = storeIapRecord("UjE=", "P");
        ASSERT_GE(index, 0);
        ASSERT_NO_FATAL_FAILURE(seedPlayer(c.refusal));
        // The server from the first row goes on running, so it is started once and the second row
        // only seeds new player data.
        if (!server().isRunning())
            ASSERT_NO_FATAL_FAILURE(startServer());
        CityHud* hud = enterWithPurchases();
        runChain(hud);

        EXPECT_EQ(gatewayRequests().size(), 2u);
        EXPECT_EQ(pendingProduct(index), c.kept ? "P" : "");
        EXPECT_EQ(purchaseReports().size(), c.kept ? 0u : 1u);
        // The refusal is told by an alert at tag 1, while the overlay at 128 has to be gone by
        // then.
        NUIAlert* alert = dynamic_cast<NUIAlert*>(hud->getChildByTag(1));
        ASSERT_NE(alert, nullptr) << allLines();
        EXPECT_EQ(zOf(alert), 1);
        EXPECT_EQ(hud->getChildByTag(128), nullptr);
        // Step 8 with no dialog means that the chain stopped, as the account details would
        // otherwise have opened.
        EXPECT_EQ(hud->getEntryStep(), 8);
        EXPECT_EQ(hud->getChildByTag(1000), nullptr) << "no step follows";
        // A kept record would be sent along with the next row's and break its count of two
        // requests.
        if (c.kept)
            removeIapRecord(index);
        server().forgetRequests();
    }
}

TEST_F(PendingPurchaseTest, TwoRecordsGoOneAfterTheOtherUnderOneOverlay)
{
    ASSERT_EQ(storeIapRecord("UjE=", "P"), 0);
    ASSERT_EQ(storeIapRecord("UjI=", "Q"), 1);
    ASSERT_NO_FATAL_FAILURE(startServer());
    CityHud* hud = enterWithPurchases();
    hud->showNextEntryDialog();
    CCNode* overlay = hud->getChildByTag(128);
    ASSERT_NE(dynamic_cast<LoadingLayer*>(overlay), nullptr);
    // Steps until all four requests are in, with at most 200 frames so a stalled exchange cannot
    // hang the test. On each frame the overlay must be the same object or gone, which rules out
    // one overlay per record.
    for (int spare = 200; gatewayRequests().size() < 4 && spare > 0; --spare) {
        frame();
        CCNode* now = hud->getChildByTag(128);
        ASSERT_TRUE(now == overlay || now == nullptr) << "a second overlay";
        if (!now)
            break;
    }
    // The fourth request may still be waiting for its reply when the loop ends.
    settle();

    std::vector<std::string> sent;
    for (const vmtest::GatewayRequest& request : gatewayRequests())
        sent.push_back(request.name + " " + request.params.toCompactString());
    // The order matters: the first record is ordered and exchanged before the second is ordered,
    // and each exchange carries its own receipt and transaction.
    EXPECT_EQ(sent,
        (std::vector<std::string> {R"(shop.place_order ["3"])",
            R"(shop.buy_exchange [{"receipt":"UjE=","transaction_id":"T1"}])", R"(shop.place_order ["4"])",
            R"(shop.buy_exchange [{"receipt":"UjI=","transaction_id":"T2"}])"}));
    EXPECT_EQ(purchaseReports().size(), 2u);
    EXPECT_EQ(hud->getChildByTag(128), nullptr);
    EXPECT_EQ(classOf(hud->getChildByTag(1000)), "PlayerInfoComLayer");
}

}  // namespace
