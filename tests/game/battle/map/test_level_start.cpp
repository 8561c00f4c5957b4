// The level start panel against the in-process development server: the
// troop and bag checks with their alerts, the tutorial step saved in the
// attack's batch at step 3 only, error 1105 leading to the store's items
// tab, the paid attack offered when the day's attempts are spent, the
// battle record stored for the replay with its campaign keys, the
// analytics pair, the "open_result_view_flag", the pre-battle dialogue,
// and the reward descriptions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ctime>

#include "engine/base/CCPointExtension.h"
#include "engine/base/CCString.h"
#include "engine/menus/CCMenu.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/sprites/CCSprite.h"
#include "engine/ui/CCLayerPanZoom.h"
#include "game/battle/campaign_test.h"
#include "game/battle/map/CMLevelMain.h"
#include "game/battle/map/CMStart.h"
#include "game/foundation/data/TableLookups.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/dialogs/NUIAlertView.h"

using namespace engine;
using namespace campaigntest;
using JsonBox::JsonValue;
using vmtest::GatewayRequest;

namespace {

// Opens the start panel through the level map and checks what an attack asks, sends, stores and
// leaves on screen. SetUp seeds a player who can attack at once, and each test then seeds only the
// fields it needs changed. openStart opens a fresh map, keeps it in the shared map member and
// returns the panel on it. Requests travel only when deliverReplies runs the exchange, so a test
// can look at the state between the tap and the answer. Tests that loop settle the scene change
// before opening the next map.
class LevelStartTest : public CampaignTest {
protected:
    void SetUp() override
    {
        CampaignTest::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so it has to be asked
        // about here before the seeding goes on.
        if (HasFatalFailure())
            return;
        CCUserDefault::sharedUserDefault()->setBoolForKey("level_1_showstory", false);
        // The accessor is static and hands out a reference, so the value is shared beyond one map
        // and is set again before each test.
        CMLevelMain::scrollMenuClosed() = true;
        // A formation at full strength, room in the bag, level 1 open.
        seedPlayer(R"({"user": {"energy": 10, "bag": 20, "population": 10, "gold": 50},
            "samuri": {"s1": {"sid": "1", "tid": "1", "hp": 300, "mhp": 300, "atk": 60, "def": 20},
                       "s2": {"sid": "2", "tid": "2", "hp": 260, "mhp": 260, "atk": 70, "def": 15}},
            "corp": {"leader": "s1", "2": "s2", "5": "s1"},
            "item": {"i1": {"iid": "302001", "num": 1}},
            "tutorial": {"tutorial": 11},
            "instance_attack_list": {"1": {"team_info": {"10001": {"status": 0, "star": 0, "is_first_attack": 1}}}}})");
    }

    // The start panel of the position at `index` of level 1's data file.
    CMStart* openStart(int index)
    {
        // The map is kept in the member because overlays, the store and the pre-battle dialogue
        // appear on it, not on the panel that is returned.
        map = openMap(1);
        if (!map)
            return nullptr;
        // The items of the enemy positions carry the position's index as their tag, so index 0
        // finds the first one. The search does not stop at a match: a later child with the same
        // tag replaces the earlier one, and one that is no menu item leaves null.
        CCMenuItem* item = nullptr;
        for (CCMenu* menu : vmtest::findAll<CCMenu>(map->getPanZoom()))
            for (CCNode* child : vmtest::childrenOf(menu))
                if (child->getTag() == index)
                    item = dynamic_cast<CCMenuItem*>(child);
        if (!item)
            return nullptr;
        // The touch handler is called directly, and the panel it opens is then looked for among
        // the map's direct children.
        map->onEnemyTouched(item);
        for (CCNode* child : vmtest::childrenOf(map))
            if (CMStart* start = dynamic_cast<CMStart*>(child))
                return start;
        return nullptr;
    }
    // Looks at direct children only and returns the first of class T, or null. A tag of -1 means
    // that the tag does not matter, so it cannot be used to ask for a child whose own tag is -1.
    template <class T> static T* childOfClass(CCNode* parent, int tag = -1)
    {
        for (CCNode* child : vmtest::childrenOf(parent))
            if (T* typed = dynamic_cast<T*>(child))
                if (tag == -1 || child->getTag() == tag)
                    return typed;
        return nullptr;
    }
    // Keeps the order of the recorded requests, so a comparison with a list checks both which
    // requests were sent and their sequence.
    std::vector<std::string> requestNames()
    {
        std::vector<std::string> names;
        for (const GatewayRequest& request : gatewayRequests())
            names.push_back(request.name);
        return names;
    }
    // Whole days since the Unix epoch, counted in UTC: 200000 seconds give 2, as the division
    // drops the remainder.
    static long long today() { return static_cast<long long>(std::time(nullptr)) / 86400; }

    // Null until openStart runs, replaced by each further call, and set back to null by the test
    // that frees the map.
    LevelLayer* map = nullptr;
};

// Runs each case from the tap to the request. A case without an alert must send the attack at once
// together with the tutorial step; a case with one must send nothing until its OK, and then the
// attack alone.
TEST_F(LevelStartTest, TheChecksAskBeforeAttackingAndTheConfirmedAttackSavesNoTutorial)
{
    struct Case {
        const char* name;
        const char* seed;
        const char* alertKey;  // null: the attack goes at once
    };
    // The troop cases turn on missing hit points against population: s1 at 295 of 300 lacks 5,
    // which a population of 5 covers and one of 4 does not. At full strength nothing is missing,
    // so 0 is enough. In the bag case one item already fills the single slot.
    const Case cases[] = {
        {"full strength needs no population", R"({"user": {"population": 0}})", nullptr},
        {"a deficit of 5 with 5 in reserve", R"({"user": {"population": 5}, "samuri": {"s1": {"hp": 295}}})",
            nullptr},
        {"a deficit of 5 with 4 in reserve", R"({"user": {"population": 4}, "samuri": {"s1": {"hp": 295}}})",
            "item_hint_010"},
        {"as many items as bag slots", R"({"user": {"bag": 1}})", "item_hint_106"},
    };
    startServer();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Seeds add to the player's data, so this first one undoes what earlier cases left behind:
        // hit points, bag, population and the tutorial step, which moves on to 4 once it is saved.
        // The case's own seed then changes only its own fields.
        seedPlayer(std::string(R"({"tutorial": {"tutorial": 3}, "user": {"population": 10, "bag": 20},
            "samuri": {"s1": {"hp": 300}}})"));
        seedPlayer(c.seed);
        server().forgetRequests();
        CMStart* start = openStart(0);
        ASSERT_NE(start, nullptr) << allLines();
        start->onButtonStart();
        // The alert is looked for before any reply is delivered, so the checks must be made on the
        // player's data at the tap itself.
        NUIAlertView* view = childOfClass<NUIAlertView>(start);
        if (!c.alertKey) {
            EXPECT_EQ(view, nullptr);
            deliverReplies();
            EXPECT_EQ(
                requestNames(), (std::vector<std::string> {"instance.attack", "tutorial.save_progress"}));
            settleSceneChange();  // the battle is asked for; the next map replaces it
            takeScenes();
            continue;
        }
        ASSERT_NE(view, nullptr);
        EXPECT_NE(
            vmtest::alertViewText(dynamic_cast<NUIAlertView*>(view)).find(getLocalizedString(c.alertKey)),
            std::string::npos)
            << vmtest::alertViewText(dynamic_cast<NUIAlertView*>(view));
        // The exchange is run even though nothing should be waiting, so that a request sent in
        // spite of the alert would show up in the next check.
        deliverReplies();
        EXPECT_TRUE(gatewayRequests().empty());
        view->onButtonOk(nullptr);
        deliverReplies();
        // The tutorial is at step 3 here too, yet the confirmed attack goes without
        // tutorial.save_progress, unlike the unprompted one above.
        EXPECT_EQ(requestNames(), (std::vector<std::string> {"instance.attack"}));
        settleSceneChange();
        takeScenes();
    }
}

TEST_F(LevelStartTest, TheTutorialStepIsSavedInTheAttacksBatchAtStepThreeOnly)
{
    startServer();
    // The neighbours 2 and 4 show that the save depends on step 3 exactly, not on a step reached
    // or passed.
    for (int step : {2, 3, 4}) {
        SCOPED_TRACE(step);
        // The number closes a JSON text cut in two: step 3 gives {"tutorial": {"tutorial": 3}}.
        seedPlayer(R"({"tutorial": {"tutorial": )" + std::to_string(step) + "}}");
        server().forgetRequests();
        CMStart* start = openStart(0);
        ASSERT_NE(start, nullptr);
        start->onButtonStart();
        deliverReplies();
        const std::vector<GatewayRequest> sent = gatewayRequests();
        // This must be a fatal check, since the lines below index the list: sent[0] in each case
        // and sent[1] at step 3.
        ASSERT_EQ(sent.size(), step == 3 ? 2u : 1u);
        EXPECT_EQ(sent[0].name, "instance.attack");
        // The parameters are the level id and the position id as strings. A free attack has no
        // third one; the paid attack adds it.
        EXPECT_EQ(sent[0].params, JsonValue::parseString(R"(["1", "10001"])"));
        if (step == 3) {
            EXPECT_EQ(sent[1].name, "tutorial.save_progress");
            // The step saved is the next one, 3 + 1 = 4, and the player's own data must show it as
            // well once the replies are in.
            EXPECT_EQ(sent[1].params, JsonValue::parseString(R"([{"tutorial": 4}])"));
            EXPECT_EQ(playerData()["tutorial"]["tutorial"].intOrZero(), 4);
        }
        settleSceneChange();
        takeScenes();
    }
}

TEST_F(LevelStartTest, AnAttackStoresTheRecordForTheReplayAndReportsTheMission)
{
    startServer();
    CMStart* start = openStart(0);
    ASSERT_NE(start, nullptr) << allLines();
    start->onButtonStart();
    // The overlay with tag 128 lies on the map only between the tap and the reply, so it is
    // checked on both sides of deliverReplies.
    EXPECT_NE(map->getChildByTag(128), nullptr) << "the loading overlay on the map";
    deliverReplies();
    EXPECT_EQ(map->getChildByTag(128), nullptr);
    const JsonValue& record = DatModule::sharedDatModule()->_battleData;
    EXPECT_EQ(record["background"].stringOrEmpty(), "battle_bg_01.jpg") << "the position's background";
    EXPECT_EQ(record["data"]["type"].intOrZero(), 3);
    EXPECT_EQ(record["levelid"].stringOrEmpty(), "1");
    EXPECT_TRUE(record["base"]["run"].holdsArray()) << "the server's battle";
    // The server decides the fight, so the test reads the outcome from the stored record and
    // expects the matching analytics call instead of assuming a win.
    const bool won = record["base"]["result"]["result"].intOrZero() == 1;

    std::vector<std::string> calls;
    for (const auto& call : DesktopAnalytics::calls())
        calls.push_back(call.describe());
    // The mission is named after the opponent in both calls. A result of 1 gives onBegin followed
    // by onCompleted; another result gives onBegin followed by onFailed with the reason "fail".
    const std::vector<std::string> expected = {
        "game onBegin [今川足轻]", won ? "game onCompleted [今川足轻]" : "game onFailed [今川足轻] [fail]"};
    EXPECT_EQ(calls, expected);
    // SetUp seeded this flag as 1, so 0 can only come from the attack's reply merged into the
    // player's data.
    EXPECT_EQ(
        playerData()["instance_attack_list"]["1"]["team_info"]["10001"]["is_first_attack"].intOrZero(), 0);
    settleSceneChange();
    EXPECT_EQ(takeScenes(), (std::vector<std::pair<SceneKind, int>> {{SceneKind::Battle, -1}}));
}

// Replaces the server's answer with one built from the case, so that the levels it adds and the
// opponent's name are known exactly.
TEST_F(LevelStartTest, TheFlagIsSetExactlyWhenTheReplyAddsALevel)
{
    struct Case {
        const char* name;
        const char* baseData;
        const char* opponent;
        bool flag;
        const char* username;
    };
    // SetUp's player holds level 1 only. The first reply brings level 2, a new key, so the flag
    // goes on; the second brings another position of level 1, so the number of levels stays the
    // same and the flag goes off. The names show the fallback as well: an opponent without a
    // username gets the position's name, while "Imagawa" is kept.
    const Case cases[] = {
        {"a new level", R"({"instance_attack_list": {"2": {"team_info": {"10001": {"status": 0}}}}})", "{}",
            true, "今川足轻"},
        {"the same levels", R"({"instance_attack_list": {"1": {"team_info": {"10002": {"status": 0}}}}})",
            R"({"username": "Imagawa"})", false, "Imagawa"},
    };
    startServer();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The handler runs later, while replies are delivered, so it captures strings of its own.
        // They are also what lets the JSON text below be joined with plus.
        const std::string base = c.baseData, opponent = c.opponent;
        handleRequest("instance.attack", [base, opponent](devserver::GatewayContext&) {
            JsonValue data;
            data["result"] = 1;
            data["data"]["restNum"] = 0;
            // With an opponent of {} the joined text is {"base": {"result": {"result": 1}, "opp":
            // {"corp": {}}}}; the last three braces close opp, base and the whole.
            data["data"]["battle_data"] = JsonValue::parseString(
                R"({"base": {"result": {"result": 1}, "opp": {"corp": )" + opponent + "}}}");
            data["base_data"] = JsonValue::parseString(base);
            return data;
        });
        // The flag starts as the opposite of what is expected, and the read below uses that same
        // opposite as its default. An attack that leaves the flag unwritten therefore fails the
        // test in both cases.
        CCUserDefault::sharedUserDefault()->setBoolForKey("open_result_view_flag", !c.flag);
        CMStart* start = openStart(0);
        ASSERT_NE(start, nullptr);
        start->onButtonStart();
        deliverReplies();
        EXPECT_EQ(
            CCUserDefault::sharedUserDefault()->getBoolForKey("open_result_view_flag", !c.flag), c.flag);
        EXPECT_EQ(
            DatModule::sharedDatModule()->_battleData["base"]["opp"]["corp"]["username"].stringOrEmpty(),
            c.username);
        settleSceneChange();
        takeScenes();
    }
}

TEST_F(LevelStartTest, ErrorElevenOFiveOffersTheStoresItemsTab)
{
    // Energy is 0, and the regrow time, read as Unix seconds, lies in 2096, so no elapsed time can
    // add energy before the attack. Gold is 0 too.
    seedPlayer(R"({"user": {"energy": 0, "gold": 0, "last_energy_regrow_time": 4000000000}})");
    startServer();
    CMStart* start = openStart(0);
    ASSERT_NE(start, nullptr);
    start->onButtonStart();
    deliverReplies();
    NUIAlertView* view = childOfClass<NUIAlertView>(start, 1);
    ASSERT_NE(view, nullptr) << allLines();
    EXPECT_EQ(view->getZOrder(), 1);
    // A refused attack must leave no battle record behind, as the replay would otherwise find one
    // to play.
    EXPECT_TRUE(DatModule::sharedDatModule()->_battleData.holdsNull());
    // Accepting the offer puts the store on the map under tag 1001 and selects tab "1"; no scene
    // change is asked for.
    view->onButtonOk(nullptr);
    EXPECT_EQ(classOf(map->getChildByTag(1001)), "CMStore");
    EXPECT_EQ(
        shop.byClass("setStoreTab"), (std::vector<std::pair<std::string, std::string>> {{"CMStore", "1"}}));
    EXPECT_TRUE(takeScenes().empty());
}

TEST_F(LevelStartTest, OtherRefusalsShowTheErrorAndLeaveThePanelOpen)
{
    startServer();
    // 1106 stands for a refusal other than 1105, the one error that leads to the store.
    handleRequest("instance.attack", [](devserver::GatewayContext&) {
        JsonValue data;
        data["result"] = 0;
        data["err"] = 1106;
        return data;
    });
    CMStart* start = openStart(0);
    ASSERT_NE(start, nullptr);
    start->onButtonStart();
    deliverReplies();
    // The class matters here: this is the plain NUIAlert, while the offers of the other tests are
    // NUIAlertView, and both use tag 1.
    EXPECT_NE(childOfClass<NUIAlert>(start, 1), nullptr) << allLines();
    EXPECT_EQ(start->getParent(), map);
    EXPECT_EQ(map->getChildByTag(128), nullptr);
}

// Only a beaten position offers its sweep: the server refuses one never
// won, so the button is not there to ask for energy first.
TEST_F(LevelStartTest, OnlyABeatenPositionOffersItsSweep)
{
    startServer();
    for (const int status : {0, 1}) {
        SCOPED_TRACE(status);
        seedPlayer(R"({"instance_attack_list": {"1": {"team_info": {"10001": {"status": )" +
            std::to_string(status) + "}}}}}");
        CMStart* start = openStart(0);
        ASSERT_NE(start, nullptr) << allLines();
        // The sweep button is recognised by the handler it calls, which holds wherever it stands
        // in the panel's menus.
        CCMenuItem* sweep = nullptr;
        for (CCMenu* menu : vmtest::findAll<CCMenu>(start))
            for (CCNode* child : vmtest::childrenOf(menu))
                if (CCMenuItem* item = dynamic_cast<CCMenuItem*>(child))
                    if (item->getHandler() == CC_MENU_HANDLER(CMStart::onButtonSweep))
                        sweep = item;
        // The button must exist for both statuses; only its visibility tells a beaten position
        // from an unbeaten one.
        ASSERT_NE(sweep, nullptr);
        EXPECT_EQ(sweep->isVisible(), status > 0);
        // The panel is closed before the next turn of the loop seeds the other status and opens a
        // new map.
        start->onButtonCloseForm(nullptr);
        takeScenes();
    }
}

// The overlay of an attack under way lies under the panel: a second tap
// meanwhile sends no second battle, and once the reply (here a failed
// exchange) is in, attack works again.
TEST_F(LevelStartTest, AnAttackUnderWayIsNotSentTwice)
{
    startServer();
    CMStart* start = openStart(0);
    ASSERT_NE(start, nullptr);
    // The fault is set for one gateway exchange, so the first attack fails and the retry at the
    // end is no longer hit by it.
    ASSERT_TRUE(server().server().setFault("gateway", devserver::Fault::Http500, 1));
    server().forgetRequests();
    // Adds the comparison itself, 1 for an attack and 0 for anything else, so other requests do
    // not disturb the count.
    const auto attacks = [this] {
        int count = 0;
        for (const GatewayRequest& request : gatewayRequests())
            count += request.name == "instance.attack";
        return count;
    };
    // Both taps come before a reply is delivered, so the first attack is still waiting when the
    // second tap arrives.
    start->onButtonStart();
    start->onButtonStart();
    deliverReplies();
    // The failed exchange still counts as one attack sent. After the retry the total is 1 + 1 = 2,
    // which shows that the failure released the panel again.
    EXPECT_EQ(attacks(), 1);
    EXPECT_NE(childOfClass<NUIAlert>(start, 1), nullptr) << allLines();
    EXPECT_EQ(map->getChildByTag(128), nullptr) << "no overlay left behind";
    start->onButtonStart();
    deliverReplies();
    EXPECT_EQ(attacks(), 2);
}

TEST_F(LevelStartTest, SpentAttemptsOfferAnAttackPaidWithGold)
{
    // The five attempts count as spent only together with today's day number, which is why
    // attack_day is computed at run time and not written as a fixed value.
    seedPlayer(R"({"user": {"gold": 500}, "instance_attack_list": {"1": {"team_info": {"10001": {"status": 0,
        "star": 0, "is_first_attack": 0, "attack_day": )" +
        std::to_string(today()) + R"(, "attack_num": 5}}}}})");
    startServer();
    CMStart* start = openStart(0);
    ASSERT_NE(start, nullptr);
    start->onButtonStart();
    deliverReplies();
    NUIAlertView* offer = childOfClass<NUIAlertView>(start, 1);
    ASSERT_NE(offer, nullptr) << allLines();
    // The offer must name its price of 100 gold. Paying it later takes the player from 500 to 400.
    EXPECT_NE(vmtest::alertViewText(dynamic_cast<NUIAlertView*>(offer)).find("100"), std::string::npos);
    EXPECT_TRUE(DatModule::sharedDatModule()->_battleData.holdsNull()) << "no battle";
    EXPECT_EQ(playerData()["user"]["gold"].intOrZero(), 500) << "nothing merged";
    // Forgets the refused attack, so the list checked below holds the paid one only.
    server().forgetRequests();
    offer->onButtonOk(nullptr);
    deliverReplies();
    const std::vector<GatewayRequest> sent = gatewayRequests();
    ASSERT_EQ(sent.size(), 1u);
    // The third parameter "1" is what tells the paid attack from the free one, which sends the two
    // ids alone.
    EXPECT_EQ(sent[0].params, JsonValue::parseString(R"(["1", "10001", "1"])"));
    EXPECT_EQ(playerData()["user"]["gold"].intOrZero(), 400);
    settleSceneChange();
    EXPECT_EQ(takeScenes(), (std::vector<std::pair<SceneKind, int>> {{SceneKind::Battle, -1}}));
}

TEST_F(LevelStartTest, APositionWithAScriptPlaysItsDialogueBeforeTheBattle)
{
    seedPlayer(R"({"instance_attack_list": {"1": {"team_info": {"10003": {"status": 0, "star": 0,
        "is_first_attack": 1}}}}})");
    startServer();
    // The index counts from 0 while the position ids start at 10001, so index 2 opens position
    // 10003, the one seeded above.
    CMStart* start = openStart(2);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->getScript(), "2000001");
    start->onButtonStart();
    deliverReplies();
    // The dialogue is shown by the level's main layer, the map's child with tag 1, so it outlives
    // the start panel that set it off.
    CMLevelMain* hud = dynamic_cast<CMLevelMain*>(map->getChildByTag(1));
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(hud->getCurrentDialogueId(), "2000001");
    EXPECT_TRUE(hud->getChildByTag(3)->isVisible());
    EXPECT_EQ(childOfClass<CMStart>(map), nullptr) << "the panel went";
    // The scene change is given its time first; without that, an empty list could merely mean that
    // the battle had not been asked for yet.
    settleSceneChange();
    EXPECT_TRUE(takeScenes().empty()) << "the battle waits for the dialogue";
}

TEST_F(LevelStartTest, ARewardsDescriptionShowsOnABoardThatATouchElsewhereHides)
{
    setPlayer(R"({"instance_attack_list": {"1": {"team_info": {"10001": {}}}}})");
    CMStart* start = openStart(0);
    ASSERT_NE(start, nullptr);
    // The rewards hang under the panel's child with tag 5, and 9 is the slot of a position with a
    // single reward.
    CCNode* slot = start->getChildByTag(5)->getChildByTag(9);
    ASSERT_NE(slot, nullptr);
    CCMenuItem* item = vmtest::findAll<CCMenuItem>(slot).front();
    start->onButtonItemDescription(item);
    CCSprite* board = start->getDescriptionBoard();
    ASSERT_NE(board, nullptr) << allLines();
    std::vector<CCLabelTTF*> texts = vmtest::findAll<CCLabelTTF>(board);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(std::string(texts[0]->getString()).find("可跳过一场战斗。"), std::string::npos);
    start->onButtonItemDescription(item);
    EXPECT_FALSE(board->isVisible()) << "the second tap hides it";
    start->onButtonItemDescription(item);
    // The board is asked for again and not reached through the old pointer, so the check holds
    // whether the panel reuses its board or makes another.
    EXPECT_TRUE(start->getDescriptionBoard()->isVisible());
    tap(ccp(5, 5));
    EXPECT_FALSE(start->getDescriptionBoard()->isVisible()) << "a touch outside hides it";

    // An id without an entry gives an empty description and is not treated as an error.
    EXPECT_EQ(CMStart::itemDescription("unknown"), "");
}

// Each reward's icon, put where its slot stands, leaves its name below it
// readable: a single reward (position 1) and a pair (position 2).
TEST_F(LevelStartTest, EachRewardsIconStandsClearOfItsName)
{
    setPlayer(R"({"instance_attack_list": {"1": {"team_info": {"10001": {}, "10002": {}}}}})");
    // Turns two opposite corners into world space and takes the smaller coordinates and absolute
    // differences, so a flipped node still gets a positive size. Corners (120, 80) and (100, 110)
    // give the origin (100, 80) and a size of 20 by 30.
    auto worldBox = [](CCNode* node) {
        const CCSize size = node->getContentSize();
        const CCPoint a = node->convertToWorldSpace(CCPoint(0, 0));
        const CCPoint b = node->convertToWorldSpace(CCPoint(size.width, size.height));
        return CCRect(std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y));
    };
    // Each pair holds the tag of a slot and the tag of its name label. The single reward uses 9
    // with 10, and two rewards use 7 with 2 and 8 with 3.
    const struct {
        int position;
        std::vector<std::pair<int, int>> slotAndName;
    } cases[] = {{0, {{9, 10}}}, {1, {{7, 2}, {8, 3}}}};
    for (const auto& c : cases) {
        SCOPED_TRACE("position " + std::to_string(c.position + 1));
        CMStart* start = openStart(c.position);
        ASSERT_NE(start, nullptr);
        CCNode* holder = start->getChildByTag(5);
        ASSERT_NE(holder, nullptr);
        for (const auto& pair : c.slotAndName) {
            CCNode* slot = holder->getChildByTag(pair.first);
            CCLabelTTF* name = dynamic_cast<CCLabelTTF*>(holder->getChildByTag(pair.second));
            ASSERT_NE(slot, nullptr);
            ASSERT_NE(name, nullptr);
            // An item's name as long as the game's (the test's items have none).
            name->setString("扫荡卷轴");
            // The icon has no tag to go by. It is the sprite that carries a user object and stands
            // exactly where the slot does; sprites without a user object are passed over.
            CCSprite* icon = nullptr;
            for (CCNode* child : vmtest::childrenOf(holder))
                if (dynamic_cast<CCSprite*>(child) && child->getUserObject() &&
                    child->getPosition().equals(slot->getPosition()))
                    icon = static_cast<CCSprite*>(child);
            ASSERT_NE(icon, nullptr) << "slot " << pair.first;
            EXPECT_FALSE(worldBox(icon).intersectsRect(worldBox(name)))
                << "the icon of slot " << pair.first << " covers its name " << name->getString();
        }
    }
}

TEST_F(LevelStartTest, AnAttacksRepliesAfterThePanelLeftTouchNothingFreed)
{
    startServer();
    // At tutorial step 3 the step's save goes with the attack.
    const auto opened = [this](int step) {
        // The step is captured by value because this inner function runs after opened has
        // returned. Each run seeds the step and the energy anew, so an attack made in an earlier
        // run cannot change the next one.
        return [this, step]() -> CCNode* {
            seedPlayer(
                R"({"tutorial": {"tutorial": )" + std::to_string(step) + R"(}, "user": {"energy": 10}})");
            return openStart(0);
        };
    };
    const auto attack = [](CCNode* start) { static_cast<CMStart*>(start)->onButtonStart(); };
    const auto close = [](CCNode* start) { static_cast<CMStart*>(start)->onButtonCloseForm(); };
    // The map the panel and its overlay lie on taken off the screen and freed.
    const auto mapGone = [this](CCNode*) {
        // The member is cleared right after the removal, since the pointer would otherwise outlive
        // the map.
        map->removeFromParentAndCleanup(true);
        map = nullptr;
    };
    // Each row names the request whose reply comes late, how to open the panel, what sends the
    // request and what then takes the panel away. The attack at step 3 sends two requests, so the
    // last row can follow the second of them.
    sweepLateReplies({
        {"an attack, the panel closed", "instance.attack", opened(11), attack, close},
        {"an attack, the map gone", "instance.attack", opened(11), attack, mapGone},
        {"the tutorial's step, the map gone", "tutorial.save_progress", opened(3), attack, mapGone},
    });
    takeScenes();
}

}  // namespace
