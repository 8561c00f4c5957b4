// The statue's country war: the panel the statue's arena button opens, its
// texts, views and lists from the server's war, registration and its
// refusals, the replay of a past battle, the player cards, and the reward
// tiers with their item board.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/base/CCArray.h"
#include "engine/base/CCString.h"
#include "engine/input/CCTouchDispatcher.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/scene/CCDirector.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/transitions/CCTransition.h"
#include "game/arena/ArenaNavigation.h"
#include "game/arena/scene/ArenaScene.h"
#include "game/arena/shared/ArenaHub.h"
#include "game/arena/shared/ArenaRows.h"
#include "game/arena/statue/CMStatueArenaMain.h"
#include "game/arena/statue/CMStatueArenaRanking.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/links/SocialLink.h"
#include "game/ui/lists/HGHList.h"
#include "game/ui/lists/HGListNode.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/NUIHud.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/scenes/TransitionScene.h"
#include "support/panel_kit.h"
#include "support/recording_links.h"
#include "support/stand_in_panels.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/HandlerKit.h"
#include "tools/looks/PanelLooks.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

namespace {

// A war of twelve registrants, a general, the player in the stage of 16
// against an opponent, two past battles and a third without content.
const char* const kCountry = R"({"result": 1, "my_formation": 0, "country_id": 7, "start_server": 1,
    "end_server": 3, "start_day": "六", "cost_num": 100, "current_num": 37, "max_num": 64,
    "top": {"user_name": "伊达政宗", "server_id": 2, "sid": "2", "uid": "30005"},
    "user_list": [%USERS%],
    "battle_list": {"current": {"is_attack": 0, "rank": 16,
                                "data": {"sid": "3", "user_name": "北条氏康", "hq_level": 12, "server_id": 2,
                                         "uid": "30002"}},
                    "last": {"b": {"sid": "4", "battle_id": "5102"}, "a": {"sid": "5", "battle_id": "5101"},
                             "c": {}}},
    "bonus": [{"rank": 1, "name": "天下人", "bonus": []}],
    "player_detail": {"corp": {"leader": "v2", "formation": "2001", "1": "v1", "2": "0", "5": "v2",
                               "6": "v9"},
                      "samurai": {"v1": {"sid": "1", "lv": 16}, "v2": {"sid": "2", "lv": 9}},
                      "formation": {"2001": 3}}})";

// Fills the `%USERS%` mark of `kCountry` with `users` registrants that differ by index: user 1
// becomes name "p1", level 11, server 2 (1 + 1 % 3) and uid "u1". With 0 the mark becomes nothing
// and `user_list` is an empty array. The reply's other figures do not follow the count:
// `current_num` stays 37 whatever is passed.
std::string countryText(int users = 12)
{
    std::string list;
    // The comma goes before every entry but the first, so the list stays valid JSON for any count,
    // zero included.
    for (int i = 0; i < users; ++i)
        list += std::string(i ? "," : "") + R"({"sid": "1", "user_name": "p)" + std::to_string(i) +
            R"(", "hq_level": )" + std::to_string(10 + i) + R"(, "server_id": )" + std::to_string(1 + i % 3) +
            R"(, "uid": "u)" + std::to_string(i) + "\"}";
    std::string text = kCountry;
    // The 7 is the length of "%USERS%" and has to change with the mark. If the mark were missing
    // from `kCountry`, `find` would give npos and `replace` would throw.
    text.replace(text.find("%USERS%"), 7, list);
    return text;
}

// Player data for the replay tests. It holds exactly one past battle, which `replayButton` insists
// on, and its id "5101" is what the replay request must carry. The samurai and the corps give the
// server a line-up to fight with.
const char* const kOneBattle = R"({"country": {"registered": 1, "rank": 16,
    "battles": {"1": {"opponent": {"uid": "30004", "server_id": 1}, "battle_id": "5101"}}},
    "samuri": {"v1": {"sid": "1", "tid": "1003", "lv": 5, "hp": 300, "mhp": 300, "atk": 60, "def": 20}},
    "corp": {"formation": "2001", "leader": "v1", "5": "v1"}})";

// Two ways lead to a panel here. `enterStatueArena` goes through the arena's scene and needs a
// running server for its reply; `showCountry` loads the layout alone and feeds a reply straight
// into the handler, so a test can choose any war, even a malformed or empty one. The remaining
// helpers read what the panel shows and turn a missing node into a null or a marker text, so that
// the test fails with a message instead of crashing.
class StatueArenaTest : public vmtest::PanelTest {
protected:
    void SetUp() override
    {
        // A fatal failure inside the base's SetUp only leaves that function, so it has to be asked
        // for here before anything is built on top of it.
        PanelTest::SetUp();
        if (HasFatalFailure())
            return;
        vmtest::PanelGround ground;
        ground.writable = false;
        ground.pictures = {"arena", "arena_statue"};
        ground.layouts = {{"arena",
                              {"arena_arena", "menu_statue_samuri_item", "menu_statue_battle_item",
                                  "arena_arena_reward", "arena_rr_item"}},
            {"ui", {"alert", "loading"}}, {"samurai", {"menu_form_samuri_item"}}};
        ground.built = {"ui/programmable.plist", "ui/programmable.png", "ui/level.plist", "ui/level.png"};
        ground.tables = {{"stringlist", &DatModule::_stringList}, {"formation", &DatModule::_formation},
            {"item_base", &DatModule::_itemBase}, {"skill_base", &DatModule::_skillBase}};
        ground.registration = registerArenaNavigation;
        ground.standInLayouts = {{"menu_form_userinfo.ccbi", "MFormationUserInfo"},
            {"menu_form.ccbi", "MHqFormation"}, {"menu_samuri_list.ccbi", "MSamuriList"},
            {"menu_store.ccbi", "CMStore"}};
        ground.standInsFillParent = true;
        ASSERT_NO_FATAL_FAILURE(standOn(ground));
        DatModule* data = DatModule::sharedDatModule();
        // These members belong to a singleton that outlives a test. The null battle data is what
        // the refused replay later checks for, and the empty broadcast array is what the refused
        // registration expects to find untouched.
        data->_battleData = JsonValue();
        data->_broadcastList = JsonValue(JsonBox::JsonArray());
        // The lists' loaders, which the city registers as the game starts.
        for (CCNodeLoaderLibrary* library : {loaders(), CCNodeLoaderLibrary::sharedLoaderLibrary()})
            for (const char* name : {"CMStatueArenaMain", "HGVList", "HGHList", "LoadingLayer", "NUIAlert"})
                registerPanelLoader(library, name);
    }
    void TearDown() override
    {
        // The sprite frame cache is shared by the whole process, so frames loaded for this fixture
        // would otherwise still be there when the next test looks one up by name.
        CCSpriteFrameCache::sharedSpriteFrameCache()->removeSpriteFrames();
        PanelTest::TearDown();
    }

    // The panel as the arena builds it in the statue's mode, on screen.
    CMStatueArenaMain* enterStatueArena()
    {
        // Returns null when the scene was not made, when it has no children, or when the node
        // under `kMainTag` is of another class; callers must assert on the result before using it.
        ArenaScene* scene = ArenaScene::create(ArenaLayer::kModeStatue);
        // EXPECT with an early return, because gtest's ASSERT macros can only be used in functions
        // that return void.
        EXPECT_NE(scene, nullptr) << allLines();
        if (!scene)
            return nullptr;
        runScene(scene);
        // The arena's layer carries no tag that is used here: it is taken as the scene's last
        // child, so a node added to the scene after it would be picked up in its place.
        CCNode* layer =
            scene->getChildren() ? static_cast<CCNode*>(scene->getChildren()->lastObject()) : nullptr;
        return layer ? dynamic_cast<CMStatueArenaMain*>(layer->getChildByTag(ArenaHub::kMainTag)) : nullptr;
    }
    // The panel on its own, with the war answered by `country` in place of
    // the server (the panel's request goes nowhere).
    CMStatueArenaMain* showCountry(const std::string& country)
    {
        CMStatueArenaMain* panel = loadPanel<CMStatueArenaMain>("arena_arena.ccbi");
        EXPECT_NE(panel, nullptr) << allLines();
        if (!panel)
            return nullptr;
        run(panel);
        // The panel's own request finds no server: its failure comes first.
        deliverReplies();
        answer(panel, country);
        return panel;
    }
    // Calls the handler with a reply wrapped as the gateway wraps it: the request's name under
    // `request`, the war under `response`. No request has to be pending, so a test can call this
    // again on the same panel and see how one war replaces another. The frame afterwards lets the
    // scene take up the change before anything is read.
    void answer(CMStatueArenaMain* panel, const std::string& country)
    {
        JsonValue reply;
        reply["request"] = JsonValue::parseString(R"(["country.init"])");
        reply["response"] = JsonValue::parseString(country);
        panel->onCountryInitResponse(nullptr, reply);
        frame();
    }
    static std::string text(CCNode* node)
    {
        CCLabelTTF* label = dynamic_cast<CCLabelTTF*>(node);
        return label ? label->getString() : "<none>";
    }
    // Reads the alert the panel keeps under `kAlertTag`. The "<no alert>" marker keeps a missing
    // alert apart from an alert whose text is empty.
    static std::string alertText(CCNode* panel)
    {
        NUIAlert* alert = dynamic_cast<NUIAlert*>(panel->getChildByTag(CMStatueArenaMain::kAlertTag));
        return alert && alert->getLabelText() ? alert->getLabelText()->getString() : "<no alert>";
    }
    // Collects a list's placeholders, one for each entry. They exist whether or not their row is
    // built, so their number is the number of entries, while the children of a placeholder tell
    // whether its row has been made. As a template it serves the players' list and the battles'
    // list alike.
    template <class List> static std::vector<HGListNode*> placeholdersOf(List* list)
    {
        std::vector<HGListNode*> found;
        for (HGListNode* node : vmtest::findAll<HGListNode>(list))
            found.push_back(node);
        return found;
    }
    CCMenuItem* replayButton(CMStatueArenaMain* panel);
    // Compares all three views with the expected one, so it fails both when that view is hidden
    // and when another is still showing. The battles' view is the container `p_Hlistnode`, not
    // `m_pBattleList` inside it; passing the list itself would demand that all three be hidden.
    static bool onlyShown(CMStatueArenaMain* panel, CCNode* view)
    {
        return panel->m_pSamuriList->isVisible() == (view == panel->m_pSamuriList) &&
            panel->p_Hlistnode->isVisible() == (view == panel->p_Hlistnode) &&
            panel->m_pNodeFormation->isVisible() == (view == panel->m_pNodeFormation);
    }
};

TEST_F(StatueArenaTest, TheStatuesArenaModeOpensThePanelWhichAsksForTheWarUnderTheOverlay)
{
    // The stage of 16 in the player's data is what leads to the tier name checked at the end, so
    // it has to be in place before the panel asks for the war.
    seedPlayer(R"({"user": {"gold": 500}, "country": {"rank": 16}})");
    startServer();
    CMStatueArenaMain* panel = enterStatueArena();
    ASSERT_NE(panel, nullptr) << allLines();
    EXPECT_EQ(panel->getZOrder(), ArenaHub::kMainTag);
    EXPECT_NE(panel->getChildByTag(128), nullptr) << "the loading overlay";
    EXPECT_FLOAT_EQ(panel->m_pNodeBottomRight->getPosition().x, 960 + 144);
    EXPECT_FLOAT_EQ(panel->m_pNodeTop->getPosition().y, 640);
    deliverReplies();
    // Exactly one request: building the panel through the scene must not ask for the war twice.
    ASSERT_EQ(gatewayRequests().size(), 1u);
    EXPECT_EQ(gatewayRequests()[0].name, "country.init");
    EXPECT_EQ(panel->getChildByTag(128), nullptr);
    // The development server's war: the world's country with its five registrants.
    EXPECT_EQ(text(panel->_labelDailyScoreValue), "7区");
    EXPECT_EQ(text(panel->_labelCurrentRankValue), "5/64");
    EXPECT_EQ(text(panel->m_pLabelJoin), "参战");
    EXPECT_EQ(placeholdersOf(panel->m_pSamuriList).size(), 5u);
    EXPECT_EQ(text(panel->_labelResulte), "勇士") << "the tier of the stage of 16 names it";
    EXPECT_TRUE(onlyShown(panel, panel->m_pSamuriList));
}

// The arena's parent node is the HUD, and other panels know only the HUD. This checks that its
// refresh reaches the gold and coin labels of the statue panel although no new war reply arrives.
TEST_F(StatueArenaTest, TheHudsRefreshShowsTheFiguresOfAPurchaseMadeOverTheStatueArena)
{
    seedPlayer(R"({"user": {"gold": 500, "coin": 900}})");
    startServer();
    CMStatueArenaMain* panel = enterStatueArena();
    ASSERT_NE(panel, nullptr) << allLines();
    deliverReplies();
    EXPECT_EQ(text(panel->m_pLabelGold), "500");
    // A store over the arena spent gold and took coins in: it asks the HUD.
    playerData()["user"]["gold"] = 380;
    playerData()["user"]["coin"] = 1200;
    // The cast is part of the check: the panel's parent has to be a `NUIHud`, or a store opened
    // over the arena would have nothing to call.
    NUIHud* hud = dynamic_cast<NUIHud*>(panel->getParent());
    ASSERT_NE(hud, nullptr);
    hud->refreshUserInfo();
    // The labels are read only after three seconds of steps, so the test asks for the final
    // figures and not for a change within the same frame.
    stepSeconds(3);
    EXPECT_EQ(text(panel->m_pLabelGold), "380");
    EXPECT_EQ(text(panel->m_pLabelCoin), "1200");
}

// Each text is checked twice over on one panel: first for a war open to registration with a
// general, then for a player already registered without one. The second reply has to undo what the
// first one showed.
TEST_F(StatueArenaTest, TheWarsTextsTakeTheirFixedFormats)
{
    CMStatueArenaMain* panel = showCountry(countryText());
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->m_pMenuItemJoin->isEnabled());
    EXPECT_EQ(text(panel->m_pLabelJoin), "参战");
    EXPECT_EQ(text(panel->_labelDailyScoreValue), "7区");
    EXPECT_EQ(text(panel->_labelWeeklyScoreValue), "1区-3区");
    EXPECT_EQ(text(panel->_arenaStartDay), "每周周六，点击‘参战’按钮，\n报名参加将军之战！");
    EXPECT_EQ(text(panel->_labelDailyScore), "参战将花费100");
    // The figure comes from `current_num`, not from the length of `user_list`: the reply lists
    // twelve registrants and the label still reads 37.
    EXPECT_EQ(text(panel->_labelCurrentRankValue), "37/64");
    EXPECT_EQ(text(panel->_topUserName), "伊达政宗");
    EXPECT_EQ(text(panel->_topServerName), "2区");
    EXPECT_TRUE(panel->_topHeader->getParent()->isVisible());

    // Registered, without a general, and a weekday holding a "%s" shown as it is.
    std::string registered = countryText();
    // Each pair replaces the first occurrence of its key, which must exist in the text. The third
    // one puts an empty `top` in front and renames the real entry to `old_top`, so the general's
    // data is still in the reply but no longer under the key the panel reads.
    for (const auto& change : {std::make_pair(std::string(R"("my_formation": 0)"), R"("my_formation": 1)"),
             std::make_pair(std::string(R"("start_day": "六")"), R"("start_day": "%s")"),
             std::make_pair(std::string(R"("top": {)"), R"("top": {}, "old_top": {)")})
        registered.replace(registered.find(change.first), change.first.size(), change.second);
    answer(panel, registered);
    EXPECT_FALSE(panel->m_pMenuItemJoin->isEnabled());
    EXPECT_EQ(text(panel->m_pLabelJoin), "已报名");
    EXPECT_EQ(text(panel->_arenaStartDay), "每周周%s，点击‘参战’按钮，\n报名参加将军之战！");
    EXPECT_FALSE(panel->_topHeader->getParent()->isVisible());
}

// Guards the rule that showing a war only reads. An index on a mutable JSON object can create the
// member it looks for, so both the player's data and the kept reply are compared as text after the
// panel has looked up members that neither of them holds.
TEST_F(StatueArenaTest, AnEmptyReplyShowsAnEmptyWarAndReadingInsertsNothing)
{
    // Only the gold is given. The level is missing on purpose: it has to show as 0 without a
    // `level` member turning up in the data afterwards.
    DatModule::sharedDatModule()->_userDataServer = JsonValue::parseString(R"({"user": {"gold": 12}})");
    CMStatueArenaMain* panel = showCountry("{}");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(text(panel->m_pLabelGold), "12");
    EXPECT_EQ(text(panel->m_pLabelLevel), "0");
    EXPECT_EQ(text(panel->_labelDailyScoreValue), "0区");
    EXPECT_EQ(text(panel->_labelCurrentRankValue), "0/0");
    EXPECT_EQ(text(panel->m_pLabelJoin), "参战");
    EXPECT_FALSE(panel->_topHeader->getParent()->isVisible());
    EXPECT_TRUE(placeholdersOf(panel->m_pSamuriList).empty());
    EXPECT_TRUE(placeholdersOf(panel->m_pBattleList).empty());
    EXPECT_EQ(text(panel->_labelResulte), "未参战") << "no stage reached, no field of 0 named";
    // Neither the player's data nor the kept reply grew members by being read.
    EXPECT_EQ(DatModule::sharedDatModule()->_userDataServer.toCompactString(), R"({"user":{"gold":12}})");
    EXPECT_EQ(panel->country().toCompactString(), "{}");
    // These two presses look for an opponent and for a listed player, and this war has neither.
    // They must cope with that and leave the reply as empty as it was.
    panel->onButtonCheckArena();
    panel->onButtonPlayerInfo(nullptr);
    EXPECT_EQ(panel->country().toCompactString(), "{}");
}

// One row for each way the standing text is chosen. A lost battle (`is_attack` of -1) reads "失败"
// even though the tier of its stage has a name, and it turns the caption into "胜者". Otherwise the
// tier whose rank equals the stage names it. Without such a tier, stage 16 reads "入围16强" and stage
// 0 reads "未参战".
TEST_F(StatueArenaTest, TheStandingFollowsTheStageAndTheTiersAndTheOpponentOrItsAbsence)
{
    // The later rows hold the edges: a tier of rank 0 does name stage 0 ("候补"), of two tiers with
    // the same rank the last one wins ("猛士"), and a missing `is_attack` counts as not lost. An
    // empty `data` and an absent one both mean that there is no opponent.
    const struct {
        const char* current;
        const char* bonus;
        // `standing` is expected in `_labelResulte` and `caption` in `_labelResulte1`.
        const char *standing, *caption;
        bool opponent;
    } cases[] = {
        {R"({"is_attack": -1, "rank": 16, "data": {"uid": "x", "user_name": "w"}})",
            R"([{"rank": 16, "name": "勇士"}])", "失败", "胜者", true},
        {R"({"is_attack": 0, "rank": 16, "data": {}})", R"([{"rank": 8, "name": "武将"}])", "入围16强",
            "征战对手", false},
        {R"({"is_attack": 1, "rank": 16})", R"([{"rank": 16, "name": "勇士"}, {"rank": 4, "name": "名将"}])",
            "勇士", "征战对手", false},
        {R"({"is_attack": 0, "rank": 0, "data": {}})", R"([{"rank": 16, "name": "勇士"}])", "未参战",
            "征战对手", false},
        {R"({"is_attack": 0, "rank": 0})", R"([{"rank": 0, "name": "候补"}])", "候补", "征战对手", false},
        {R"({"rank": 16, "data": {"user_name": "w", "hq_level": 30, "server_id": 3}})",
            R"([{"rank": 16, "name": "勇士"}, {"rank": 16, "name": "猛士"}])", "猛士", "征战对手", true},
    };
    // One panel goes through all the cases, so each reply also has to clear what the one before it
    // left: the opponent shown by the first case must be hidden again by the second.
    CMStatueArenaMain* panel = showCountry("{}");
    ASSERT_NE(panel, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.current);
        // Only the current battle and the tiers vary; everything else is absent from the reply, so
        // no other member can influence the standing.
        answer(panel,
            std::string(R"({"battle_list": {"current": )") + c.current + R"(}, "bonus": )" + c.bonus + "}");
        EXPECT_EQ(text(panel->_labelResulte), c.standing);
        EXPECT_EQ(text(panel->_labelResulte1), c.caption);
        for (int tag : {0, 2, 3, 4, 5, 6})
            EXPECT_EQ(panel->p_Hlistnode->getChildByTag(tag)->isVisible(), c.opponent) << tag;
        // The node with tag 20 takes the place of the opponent's nodes: it shows exactly when they
        // are hidden.
        EXPECT_EQ(panel->p_Hlistnode->getChildByTag(20)->isVisible(), !c.opponent);
    }
    // These read what the last case left on the panel, so a case added to the end of the table
    // changes the expected name, level and server.
    EXPECT_EQ(text(panel->p_Hlistnode->getChildByTag(2)), "w");
    EXPECT_EQ(text(panel->p_Hlistnode->getChildByTag(3)), "30");
    EXPECT_EQ(text(panel->p_Hlistnode->getChildByTag(4)), "3区");
}

// Follows one row through its life: a placeholder without children while it is out of sight, a
// built row once it scrolls into the window. It then goes round the three views and back to the
// players.
TEST_F(StatueArenaTest, ViewsSwitchAndRowsAreBuiltOnlyWhenTheyComeIntoView)
{
    CMStatueArenaMain* panel = showCountry(countryText(12));
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(onlyShown(panel, panel->m_pSamuriList));
    // Rows are built as the list is stepped, not when the reply is handled, so frames have to pass
    // before a placeholder can be expected to hold one.
    frames(2);
    std::vector<HGListNode*> rows = placeholdersOf(panel->m_pSamuriList);
    ASSERT_EQ(rows.size(), 12u);
    EXPECT_TRUE(rows[0]->isShown());
    EXPECT_FALSE(rows[11]->isShown()) << "the last row lies below the list's window";
    CCNode* first =
        rows[0]->getChildren() ? static_cast<CCNode*>(rows[0]->getChildren()->objectAtIndex(0)) : nullptr;
    ASSERT_NE(first, nullptr);
    // Tags 2, 3 and 4 of a row are the name, the level and the server. User 0 of `countryText` has
    // level 10 + 0 and server 1 + 0 % 3, hence "10" and "1服".
    EXPECT_EQ(text(first->getChildByTag(2)), "p0");
    EXPECT_EQ(text(first->getChildByTag(3)), "10");
    EXPECT_EQ(text(first->getChildByTag(4)), "1服");
    EXPECT_EQ(rows[11]->getChildrenCount(), 0u);
    // The y axis points up, so a drag of 300 upwards pulls later rows into the window. Four of
    // them bring the twelfth row into view; a longer list would need more.
    for (int i = 0; i < 4; ++i) {
        const CCPoint centre = vmtest::centreOf(panel->m_pSamuriList);
        drag(panel->m_pSamuriList, CCPoint(centre.x, centre.y + 300), 6, 1);
    }
    // The row is looked at only after thirty more frames, so that the list has time to move on
    // from the last drag and to build what came into view.
    frames(30);
    EXPECT_TRUE(rows[11]->isShown());
    EXPECT_GT(rows[11]->getChildrenCount(), 0u);

    // Past battles in key order, the empty one left out.
    panel->onButtonMyBattle();
    EXPECT_TRUE(onlyShown(panel, panel->p_Hlistnode));
    frames(2);
    std::vector<HGListNode*> battles = placeholdersOf(panel->m_pBattleList);
    ASSERT_EQ(battles.size(), 2u);
    // A battle's placeholder carries its key from `last` as its user object. The reply names "b"
    // before "a", so reading the keys back shows the order and not just the count.
    std::vector<std::string> keys;
    for (HGListNode* battle : battles)
        keys.push_back(static_cast<CCString*>(battle->getUserObject())->getCString());
    EXPECT_EQ(keys, (std::vector<std::string> {"a", "b"}));
    panel->onButtonOnSamuri();
    EXPECT_TRUE(onlyShown(panel, panel->m_pNodeFormation));
    // The players' view is back as soon as the call returns; no reply is delivered in between.
    panel->onButtonJoin();
    EXPECT_TRUE(onlyShown(panel, panel->m_pSamuriList));
}

// No past battle yet (a record without content counts for none): the list
// says so on its own view, and says nothing once the war brings battles; a
// war that could not be read says that instead.
TEST_F(StatueArenaTest, WithoutPastBattlesTheListSaysWhyOnItsView)
{
    const std::string why = getLocalizedString("statue_past_battles_empty");
    const std::string unread = getLocalizedString("statue_war_unread");
    // An empty text would equal what a silent list says, and the checks below could then no longer
    // tell the two apart. The texts are therefore required to be non-empty first.
    ASSERT_FALSE(why.empty());
    ASSERT_FALSE(unread.empty());
    CMStatueArenaMain* panel = showCountry(
        R"({"result": 1, "battle_list": {"current": {"is_attack": 0, "rank": 0}, "last": {"c": {}}}})");
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(placeholdersOf(panel->m_pBattleList).empty());
    // The words depend on the view and not only on the list's content: while the players are
    // showing, the empty battle list must stay silent.
    EXPECT_EQ(listSays(panel->m_pBattleList), "") << "the players' view shows";
    panel->onButtonMyBattle();
    EXPECT_EQ(listSays(panel->m_pBattleList), why);
    panel->onButtonJoin();
    EXPECT_EQ(listSays(panel->m_pBattleList), "");

    // The 2 counts registrants. The two battles expected below come from the fixed `last` of
    // `kCountry`, whose third record is empty.
    answer(panel, countryText(2));
    panel->onButtonMyBattle();
    EXPECT_EQ(placeholdersOf(panel->m_pBattleList).size(), 2u);
    EXPECT_EQ(listSays(panel->m_pBattleList), "");

    // A `result` of 0 marks a war that was not read. There are no battles in it either, so the
    // list has to look at the result to choose between the two texts.
    answer(panel, R"({"result": 0})");
    panel->onButtonMyBattle();
    EXPECT_TRUE(placeholdersOf(panel->m_pBattleList).empty());
    EXPECT_EQ(listSays(panel->m_pBattleList), unread);
}

// Compares the nine cells with the formation table instead of a fixed picture. A cell that no
// position uses is hidden, a cell whose position lies beyond the formation's level shows the lock,
// and the samurai cards follow the `corp` entries of the reply.
TEST_F(StatueArenaTest, TheFormationShowsItsCellsWithTheLockBeyondItsLevel)
{
    // No registrants are needed here; the formation comes from `player_detail`, which is the same
    // for any count.
    CMStatueArenaMain* panel = showCountry(countryText(0));
    ASSERT_NE(panel, nullptr);
    // Formation 2001 places its positions b1…b7 on cells 5, 2, 4, 6, 8, 1, 3; level 3 opens three.
    const JsonValue* row = getRowById(
        static_cast<const JsonValue&>(DatModule::sharedDatModule()->_formation)["formation"]["base"], "2001");
    ASSERT_NE(row, nullptr);
    CCNode* slots = panel->m_pNodeFormation->getChildByTag(1);
    CCSpriteFrame* lock = CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(
        "programmable_formation_pnl_lock.png");
    ASSERT_NE(lock, nullptr);
    // Cells count from 1 and the slots' tags from 0, hence `cell - 1` below.
    for (int cell = 1; cell <= 9; ++cell) {
        SCOPED_TRACE("cell " + std::to_string(cell));
        // Position 0 stands for a cell the formation leaves out. With the table's row, cell 5 is
        // position 1 (shown, open), cell 6 is position 4 (shown, locked as 4 > 3), and cells 7 and
        // 9 stay at 0 and are hidden. `std::stoi` throws on an empty text, so the row must fill b1
        // to b7.
        int position = 0;
        for (int j = 1; j <= 7; ++j)
            if (std::stoi((*row)["b" + std::to_string(j)].stringOrEmpty()) == cell)
                position = j;
        CCSprite* slot = static_cast<CCSprite*>(slots->getChildByTag(cell - 1));
        EXPECT_EQ(slot->isVisible(), position > 0);
        // The 3 is the level the reply gives formation 2001; the two have to change together.
        EXPECT_EQ(slot->isFrameDisplayed(lock), position > 3);
    }
    // The `corp` entry "5" holds v2, which is also the leader. It sits on cell 5, so under tag 4,
    // and shows v2's level 9 together with the leader's mark under tag 2.
    CCNode* leaderCard = slots->getChildByTag(4)->getChildByTag(0);
    EXPECT_TRUE(leaderCard->isVisible());
    EXPECT_EQ(text(leaderCard->getChildByTag(1)), "Lv.9");
    EXPECT_TRUE(leaderCard->getChildByTag(2)->isVisible());
    // Cell 1 is position 6 and thus locked, yet the card on it still takes its level from v1, the
    // samurai placed there. v1 does not lead, so its mark stays hidden.
    CCNode* other = slots->getChildByTag(0)->getChildByTag(0);
    EXPECT_EQ(text(other->getChildByTag(1)), "Lv.16");
    EXPECT_FALSE(other->getChildByTag(2)->isVisible());
    // "0" and a samurai the reply does not hold leave their cards hidden.
    EXPECT_FALSE(slots->getChildByTag(1)->getChildByTag(0)->isVisible());
    EXPECT_FALSE(slots->getChildByTag(5)->getChildByTag(0)->isVisible());
}

TEST_F(StatueArenaTest, ARefusedRegistrationShowsItsFixedTextAndTakesNothingFromTheReply)
{
    // The texts are fixed per error code. 81000 has none of its own and gets the general "操作失败",
    // as does any unknown code such as the -1 at the end.
    const struct {
        int err;
        const char* text;
    } cases[] = {{80000, "国战的人数以达到上限"}, {80001, "国战的尚未开启"}, {80002, "国战的报名已经结束"},
        {80003, "你的小判不足，无法报名"}, {80004, "国战的组合uid 不存在"}, {80005, "你已经报过名了"},
        {80006, "该区服没法参加国战"}, {80007, "报名未开始"}, {81000, "操作失败"}};
    // The handler captures this by reference and reads it at each request, so one handler serves
    // the whole table: setting it before a tap decides how that tap is refused.
    int refusal = 0;
    handleRequest("country.registration", [&](devserver::GatewayContext&) {
        JsonValue reply = devserver::failureWithErr(refusal);
        // These three members are ones a successful reply may use to update the client. They ride
        // along with the refusal so that the checks below can show that none of them is taken
        // over.
        reply["new_broadcast"] = JsonValue::parseString(R"([{"content": {"text": "x"}}])");
        reply["base_data"] = JsonValue::parseString(R"({"user": {"gold": 1}})");
        reply["backend_broadcast"] = JsonValue::parseString(R"({"content": "refused"})");
        return reply;
    });
    startServer();
    CMStatueArenaMain* panel = loadPanel<CMStatueArenaMain>("arena_arena.ccbi");
    ASSERT_NE(panel, nullptr);
    run(panel);
    deliverReplies();
    // Taken after the first war reply has been delivered, so anything that reply changed is
    // already part of the values compared later.
    const std::string gold = playerData()["user"]["gold"].toCompactString();
    const std::string backend = DatModule::sharedDatModule()->_backendBroadcast.toCompactString();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        refusal = c.err;
        // Each round counts only its own requests. The single request expected below also shows
        // that a refused registration does not ask for the war again.
        server().forgetRequests();
        tap(panel->m_pMenuItemJoin);
        deliverReplies();
        ASSERT_EQ(gatewayRequests().size(), 1u);
        EXPECT_EQ(gatewayRequests()[0].name, "country.registration");
        EXPECT_EQ(alertText(panel), c.text);
        EXPECT_TRUE(DatModule::sharedDatModule()->_broadcastList.arrayOrEmpty().empty());
        EXPECT_EQ(playerData()["user"]["gold"].toCompactString(), gold);
        EXPECT_EQ(DatModule::sharedDatModule()->_backendBroadcast.toCompactString(), backend);
        // Without this the next round could read the text of the alert left from this one.
        panel->removeChildByTag(CMStatueArenaMain::kAlertTag, true);
    }
    EXPECT_EQ(std::string(CMStatueArenaMain::registrationErrorText(-1)), "操作失败");
}

TEST_F(StatueArenaTest, ARegistrationPaysAsksForTheWarAgainAndShowsThePlayers)
{
    seedPlayer(R"({"user": {"gold": 500}})");
    startServer();
    CMStatueArenaMain* panel = loadPanel<CMStatueArenaMain>("arena_arena.ccbi");
    ASSERT_NE(panel, nullptr);
    run(panel);
    deliverReplies();
    EXPECT_EQ(placeholdersOf(panel->m_pSamuriList).size(), 5u);
    // Leaves the players' view on purpose; otherwise the last check, that the players are showing,
    // would hold even if the registration never switched back.
    panel->onButtonMyBattle();
    server().forgetRequests();
    tap(panel->m_pMenuItemJoin);
    deliverReplies();
    std::vector<std::string> names;
    for (const auto& request : gatewayRequests())
        names.push_back(request.name);
    // The order matters: a war asked for before the registration was answered would not yet count
    // the player in.
    EXPECT_EQ(names, (std::vector<std::string> {"country.registration", "country.init"}));
    EXPECT_EQ(panel->getChildByTag(128), nullptr) << "no overlay the second time";
    // The registration costs 100 of the 500 seeded. The player is counted too, so the war goes
    // from 5 to 6 of 64 and the list from five rows to six.
    EXPECT_EQ(playerData()["user"]["gold"].intOrZero(), 400);
    EXPECT_EQ(text(panel->m_pLabelJoin), "已报名");
    EXPECT_FALSE(panel->m_pMenuItemJoin->isEnabled());
    EXPECT_EQ(text(panel->_labelCurrentRankValue), "6/64");
    EXPECT_EQ(placeholdersOf(panel->m_pSamuriList).size(), 6u);
    EXPECT_TRUE(onlyShown(panel, panel->m_pSamuriList));
}

// A registration the server took, its reply spoilt on the way: the
// player's data is read again, the war's state is asked for again and shows
// the player registered, and the words say the registration may have gone
// through (not the fixed texts of the server's refusals).
TEST_F(StatueArenaTest, ARegistrationWhoseReplyWasSpoiltShowsTheWarAsTheServerKeepsIt)
{
    seedPlayer(R"({"user": {"gold": 500}})");
    startServer();
    CMStatueArenaMain* panel = loadPanel<CMStatueArenaMain>("arena_arena.ccbi");
    ASSERT_NE(panel, nullptr);
    run(panel);
    deliverReplies();
    server().forgetRequests();
    // The fault is limited to the registration and to a single use, so the requests that repair
    // the client's picture afterwards are answered normally.
    ASSERT_TRUE(
        server().server().setFault("gateway", devserver::Fault::OtherReply, 1, {"country.registration"}));
    tap(panel->m_pMenuItemJoin);
    deliverReplies();
    // Shows that the spoilt reply really happened; with a fault that never fired the test would
    // only repeat an ordinary registration.
    EXPECT_EQ(server().server().faultsFired(), 1);
    std::vector<std::string> names;
    for (const auto& request : gatewayRequests())
        names.push_back(request.name);
    // The extra `player.getinfo` is the difference from a plain registration: the spoilt reply
    // could not bring the new gold, so the client has to fetch the player's data itself before it
    // asks for the war.
    EXPECT_EQ(names, (std::vector<std::string> {"country.registration", "player.getinfo", "country.init"}));
    EXPECT_EQ(playerData()["user"]["gold"].intOrZero(), 400);
    EXPECT_EQ(text(panel->m_pLabelJoin), "已报名");
    EXPECT_FALSE(panel->m_pMenuItemJoin->isEnabled());
    EXPECT_EQ(text(panel->_labelCurrentRankValue), "6/64");
    EXPECT_EQ(alertText(panel), getLocalizedString("net_reply_unread_reread"));
}

// The replay button of the only past battle, once the battle view shows it.
CCMenuItem* StatueArenaTest::replayButton(CMStatueArenaMain* panel)
{
    // The battles' view has to show first, and frames have to pass, because a row and its button
    // are only built once they are in view.
    panel->onButtonMyBattle();
    frames(2);
    std::vector<HGListNode*> battles = placeholdersOf(panel->m_pBattleList);
    // Null unless there is exactly one battle and its row is built, so a caller's assertion
    // catches a war that was not delivered as well as a wrong number of battles.
    if (battles.size() != 1u || !battles[0]->isShown() || battles[0]->getChildrenCount() == 0)
        return nullptr;
    CCNode* row = static_cast<CCNode*>(battles[0]->getChildren()->objectAtIndex(0));
    // Within a row, the menu has tag 2 and the replay button is its child with tag 0.
    CCNode* menu = row->getChildByTag(2);
    return menu ? dynamic_cast<CCMenuItem*>(menu->getChildByTag(0)) : nullptr;
}

TEST_F(StatueArenaTest, APastBattlesReplayPlaysTheServersRecordAsTypeFive)
{
    seedPlayer(kOneBattle);
    startServer();
    CMStatueArenaMain* panel = loadPanel<CMStatueArenaMain>("arena_arena.ccbi");
    ASSERT_NE(panel, nullptr);
    run(panel);
    deliverReplies();
    CCMenuItem* replay = replayButton(panel);
    ASSERT_NE(replay, nullptr) << allLines();
    // Drops the war's own request, so the count below covers the tap alone.
    server().forgetRequests();
    tap(replay);
    deliverReplies();
    ASSERT_EQ(gatewayRequests().size(), 1u);
    EXPECT_EQ(gatewayRequests()[0].name, "country.view_battle");
    // The battle's id is the only parameter, and it goes out as a text, not as a number.
    EXPECT_EQ(gatewayRequests()[0].params.toCompactString(), R"(["5101"])");
    const JsonValue& battle = DatModule::sharedDatModule()->_battleData;
    // The type is checked in the data the battle scene will read. It has to be there before the
    // scene changes, because the record is passed on through the `DatModule` singleton.
    EXPECT_EQ(battle["data"]["type"].intOrZero(), 5);
    EXPECT_FALSE(battle["base"]["run"].arrayOrEmpty().empty()) << battle.toCompactString().substr(0, 300);
    // The fade to the battle may already run while the replies were handed over.
    CCScene* scene = director->getNextScene() ? director->getNextScene() : director->getRunningScene();
    auto* fade = dynamic_cast<CCTransitionFade*>(scene);
    ASSERT_NE(fade, nullptr);
    // The fade does not lead straight into the battle: its incoming scene is a `TransitionScene`,
    // which in turn holds the kind of scene to open next.
    auto* next = dynamic_cast<TransitionScene*>(fade->getIncomingScene());
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->getNextSceneType(), TransitionScene::kSceneBattle);
}

TEST_F(StatueArenaTest, ARefusedReplayShowsTheErrorAndThePanelStays)
{
    seedPlayer(kOneBattle);
    // Set before the server starts, so it answers in place of the usual replay handler. The code
    // 1106 returns in the key of the expected text, "sys_error1106".
    handleRequest("country.view_battle", [](devserver::GatewayContext&) { return devserver::failure(1106); });
    startServer();
    CMStatueArenaMain* panel = loadPanel<CMStatueArenaMain>("arena_arena.ccbi");
    ASSERT_NE(panel, nullptr);
    run(panel);
    deliverReplies();
    CCMenuItem* replay = replayButton(panel);
    ASSERT_NE(replay, nullptr) << allLines();
    tap(replay);
    deliverReplies();
    EXPECT_EQ(alertText(panel), getLocalizedString("sys_error1106"));
    EXPECT_EQ(director->getNextScene(), nullptr);
    // SetUp left the battle data null, so this shows that the refused reply stored nothing that a
    // later battle could take for a record.
    EXPECT_TRUE(DatModule::sharedDatModule()->_battleData.holdsNull());
}

TEST_F(StatueArenaTest, PlayerCardsNameTheirPlayerThroughTheSocialLink)
{
    // Installed before the panel exists, so every call the panel makes on the link is recorded.
    vmtest::Installed<vmtest::RecordingSocialLink> social;
    CMStatueArenaMain* panel = showCountry(countryText(3));
    ASSERT_NE(panel, nullptr);
    frames(2);
    std::vector<HGListNode*> rows = placeholdersOf(panel->m_pSamuriList);
    ASSERT_EQ(rows.size(), 3u);
    CCNode* row = static_cast<CCNode*>(rows[1]->getChildren()->objectAtIndex(0));
    // In a player's row the menu has tag 6 and the card button is its child with tag 0. Row 1 is
    // used rather than row 0, so a handler that ignores which row was tapped would name the wrong
    // player.
    tap(row->getChildByTag(6)->getChildByTag(0));
    CCNode* card = panel->getChildByTag(CMStatueArenaMain::kCardTag);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(vmtest::classOf(card), "MFormationUserInfo");
    EXPECT_EQ(card->getZOrder(), CMStatueArenaMain::kCardTag);
    // All three cards use the same tag, so each one is taken away before the next press.
    panel->removeChildByTag(CMStatueArenaMain::kCardTag, true);
    // Opens the card of the current opponent, uid 30002 in `kCountry`; the press after the removal
    // opens the general's, uid 30005.
    panel->onButtonCheckArena();
    panel->removeChildByTag(CMStatueArenaMain::kCardTag, true);
    panel->onButtonCheckJiangjun();
    std::vector<std::string> named;
    // The link records other calls as well, so only the ones that name a player are kept, each as
    // the uid and the flag. The flag is true for the general alone.
    for (const auto& call : social.calls())
        if (call.operation == "setFormationUserInfoPlayer")
            named.push_back(call.values.at(0) + "/" + call.values.at(1));
    EXPECT_EQ(named,
        (std::vector<std::string> {"u1/" + vmtest::linkText(false), "30002/" + vmtest::linkText(false),
            "30005/" + vmtest::linkText(true)}));
}

// The full-screen forms are added to the panel's parent and not to the panel, which is why a hub
// is put around it and searched afterwards. The store additionally has its page chosen through the
// shop link.
TEST_F(StatueArenaTest, FormsOpenOnTheHubAndTheStoreOnItsLotteryPage)
{
    vmtest::Installed<vmtest::RecordingShopLink> shop;
    CCLayer* hub = CCLayer::create();
    CMStatueArenaMain* panel = loadPanel<CMStatueArenaMain>("arena_arena.ccbi");
    ASSERT_NE(panel, nullptr);
    // The same order and tag that the arena gives its main panel.
    hub->addChild(panel, ArenaHub::kMainTag, ArenaHub::kMainTag);
    run(hub);
    answer(panel, "{}");
    const struct {
        // The three handlers share one signature, so a member pointer is enough to press each of
        // them from the table.
        void (CMStatueArenaMain::*press)(CCObject*, unsigned int);
        const char* opened;
    } cases[] = {{&CMStatueArenaMain::onButtonFormation, "MHqFormation"},
        {&CMStatueArenaMain::onButtonSamuri, "MSamuriList"}, {&CMStatueArenaMain::onButtonStore, "CMStore"}};
    for (const auto& c : cases) {
        (panel->*c.press)(nullptr, 0);
        CCNode* form = hub->getChildByTag(CMStatueArenaMain::kFullScreenTag);
        EXPECT_EQ(vmtest::classOf(form), c.opened);
        // The forms share one tag; left in place, the first would be found again in the next
        // round.
        if (form)
            form->removeFromParentAndCleanup(true);
    }
    // One call in total: the formation and the samurai list leave the shop link alone, and only
    // the store picks a page.
    ASSERT_EQ(shop.calls().size(), 1u);
    EXPECT_EQ(shop.calls()[0].operation, "setStoreTab");
    EXPECT_EQ(shop.calls()[0].values.at(0), "2");
}

// --- The reward tiers ---

class StatueRankingTest : public StatueArenaTest {
protected:
    // Opens the reward panel over a war that holds nothing but the given tiers. The frames let the
    // list build its rows, which `rowOf` depends on. Returns null if either panel is missing.
    CMStatueArenaRanking* openRewards(const std::string& tiers)
    {
        CMStatueArenaMain* panel = showCountry(R"({"bonus": )" + tiers + "}");
        if (!panel)
            return nullptr;
        panel->onButtonReward();
        frames(2);
        return dynamic_cast<CMStatueArenaRanking*>(panel->getChildByTag(CMStatueArenaMain::kRewardTag));
    }
    // The built row of a tier, counted from 0 in the list's order. Null stands both for an index
    // past the end and for a row that is not built yet.
    static CCNode* rowOf(CMStatueArenaRanking* ranking, size_t index)
    {
        std::vector<HGListNode*> rows = placeholdersOf(ranking->m_pItemList);
        if (index >= rows.size() || rows[index]->getChildrenCount() == 0)
            return nullptr;
        return static_cast<CCNode*>(rows[index]->getChildren()->objectAtIndex(0));
    }
    // Places count from 0, up to 2 for the third reward. A null row is allowed and gives null, so
    // the result of `rowOf` can be passed in directly.
    static CCMenuItem* placeOf(CCNode* row, int place)
    {
        CCNode* menu = row ? row->getChildByTag(CMStatueArenaRanking::kFirstPlaceTag + place) : nullptr;
        return menu ? dynamic_cast<CCMenuItem*>(menu->getChildByTag(1)) : nullptr;
    }
};

TEST_F(StatueRankingTest, RowsShowTheTiersRewardsInTheirPlacesAndNoMoreThanThree)
{
    // The first tier has one reward more than a row has places, the second one fewer, the third
    // none. Together they cover the cut at three, the disabled places and a row without any
    // reward.
    CMStatueArenaRanking* ranking = openRewards(R"([
        {"rank": 1, "name": "天下人", "bonus": [{"id": 100002, "number": 1}, {"id": 7003, "number": 5},
            {"id": 100004, "number": 2}, {"id": 7001, "number": 9}]},
        {"rank": 2, "name": "大将军", "bonus": [{"id": 100001, "number": 1}, {"id": 7002, "number": 3}]},
        {"rank": 16, "name": "勇士", "bonus": []}])");
    ASSERT_NE(ranking, nullptr) << allLines();
    // A tier without rewards still gets its row.
    EXPECT_EQ(placeholdersOf(ranking->m_pItemList).size(), 3u);
    const struct {
        size_t row;
        const char* title;
        std::vector<bool> enabled;
        std::vector<std::string> counts;
        std::vector<std::string> items;
    } cases[] = {{0, "天下人", {true, true, true}, {"x 1", "x 5", "x 2"}, {"100002", "7003", "100004"}},
        {1, "大将军", {true, true, false}, {"x 1", "x 3", ""}, {"100001", "7002", ""}},
        {2, "勇士", {false, false, false}, {"", "", ""}, {"", "", ""}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        CCNode* row = rowOf(ranking, c.row);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(text(row->getChildByTag(1)), c.title);
        for (int place = 0; place < 3; ++place) {
            CCMenuItem* item = placeOf(row, place);
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->isEnabled(), c.enabled[place]) << place;
            // Stays empty when the place holds no label, which is what a disabled place is
            // expected to have.
            std::string count;
            for (CCLabelTTF* label : vmtest::findAll<CCLabelTTF>(item))
                count = label->getString();
            EXPECT_EQ(count, c.counts[place]) << place;
            // Under each count, what it counts.
            const std::string name = c.items[place].empty() ? "" : itemName(c.items[place]);
            // Guards the comparison after it: if an item's name could not be found, an empty label
            // would match an empty name and the check would prove nothing.
            EXPECT_TRUE(c.items[place].empty() || !name.empty()) << place;
            EXPECT_EQ(text(row->getChildByTag(kRewardRowFirstNameTag + place)), name) << place;
        }
    }
    // The fourth reward of the first tier went nowhere: its row holds three
    // frames (the title, three names and three counts).
    EXPECT_EQ(vmtest::findAll<CCLabelTTF>(rowOf(ranking, 0)).size(), 1u + 3u + 3u);
}

// Only the first value that is not zero is named, in the order attack, defence, health. A skill's
// text follows when its id is found in the skill table.
TEST_F(StatueRankingTest, AnItemDescribesItsFirstValueAndItsSkill)
{
    // Casting to a const reference selects the const `operator[]`, so the lookup cannot add
    // members to the table that other tests read.
    const JsonValue& items =
        static_cast<const JsonValue&>(DatModule::sharedDatModule()->_itemBase)["base"]["base"];
    const JsonValue& skills =
        static_cast<const JsonValue&>(DatModule::sharedDatModule()->_skillBase)["base"]["base"];
    const std::string skill = findRowById(skills, "101")["SkillDesc_sc"].stringOrEmpty();
    ASSERT_FALSE(skill.empty());
    const std::string attack = getLocalizedString("item_hint_034"),
                      defence = getLocalizedString("item_hint_033"),
                      health = getLocalizedString("item_hint_032");
    // The sword has attack 20 and defence 5 and names only the attack, after a single line break;
    // defence and health come after two. A skill of "0" or an empty one adds nothing, and an id
    // without a row (999999) adds no text either, so the scroll keeps only its line breaks.
    const struct {
        const char* item;
        std::string text;
    } cases[] = {
        {R"({"name_sc": "刀", "equip": {"batk": "20", "bdef": "5", "bhp": "0", "Skill": "0"}})",
            "刀\n" + attack + "+20"},
        {R"({"name_sc": "甲", "equip": {"batk": "0", "bdef": "15", "bhp": "30", "Skill": ""}})",
            "甲\n\n" + defence + "+15"},
        {R"({"name_sc": "符", "equip": {"batk": "0", "bdef": "0", "bhp": "30", "Skill": "101"}})",
            "符\n\n" + health + "+30\n\n" + skill},
        {R"({"name_sc": "卷", "equip": {"batk": "0", "bdef": "0", "bhp": "0", "Skill": "999999"}})",
            "卷\n\n\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CMStatueArenaRanking::describeItem(JsonValue::parseString(c.item)), c.text) << c.item;
    // The table's own horse with its skill.
    EXPECT_EQ(CMStatueArenaRanking::describeItem(findRowById(items, "200002")),
        "青毛马\n\n" + health + "+100\n\n" + skill);
}

TEST_F(StatueRankingTest, TheItemBoardOpensOverTheListAndATouchOutsideClosesIt)
{
    CMStatueArenaRanking* ranking = openRewards(
        R"([{"rank": 1, "name": "天下人", "bonus": [{"id": 100002, "number": 1}, {"id": 7003, "number": 5}]}])");
    ASSERT_NE(ranking, nullptr) << allLines();
    CCNode* row = rowOf(ranking, 0);
    ASSERT_NE(row, nullptr);
    tap(placeOf(row, 0));
    CCNode* first = ranking->board();
    ASSERT_NE(first, nullptr);
    // The board is a child of the reward panel, lies above its list, and is centred on the 960 by
    // 640 screen.
    EXPECT_EQ(first->getParent(), ranking);
    EXPECT_EQ(first->getZOrder(), CMStatueArenaRanking::kBoardZOrder);
    EXPECT_NEAR(first->getPosition().x, 480, 0.5);
    EXPECT_NEAR(first->getPosition().y, 320, 0.5);
    CCLabelTTF* said = vmtest::findAll<CCLabelTTF>(first).at(0);
    // The text is UTF-8 and each of these two characters takes three bytes, so six bytes are
    // exactly the item's name at the start of the description.
    EXPECT_EQ(std::string(said->getString()).substr(0, 6), "虎彻");

    // Another item replaces the board; a touch on the board leaves it.
    tap(placeOf(row, 1));
    // Tapping the second reward while the first board is open must leave one board, not two: the
    // new one is kept and the old one loses its parent.
    CCNode* second = ranking->board();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(first->getParent(), nullptr);
    // A tap on the board itself counts as inside and must not close it.
    tap(vmtest::centreOf(second));
    EXPECT_EQ(ranking->board(), second);
    // A touch far from it closes it, and still reaches what lies below.
    tap(CCPoint(20, 20));
    EXPECT_EQ(ranking->board(), nullptr);
    EXPECT_EQ(second->getParent(), nullptr);

    // Close takes the panel away; two presses open two panels.
    CMStatueArenaMain* panel = static_cast<CMStatueArenaMain*>(ranking->getParent());
    ranking->onButtonCloseForm();
    EXPECT_EQ(panel->getChildByTag(CMStatueArenaMain::kRewardTag), nullptr);
}

// The board closes as a touch outside it ends: a touch taken back leaves it,
// and so do the look's touches, which the panel's own handlers are given and
// at once take back (the tour's picture of the board showed the list alone).
TEST_F(StatueRankingTest, TheItemBoardStaysThroughTouchesTakenBackAndThePanelsLook)
{
    CMStatueArenaRanking* ranking = openRewards(
        R"([{"rank": 1, "name": "天下人", "bonus": [{"id": 100002, "number": 1}, {"id": 7003, "number": 5}]}])");
    ASSERT_NE(ranking, nullptr) << allLines();
    tap(placeOf(rowOf(ranking, 0), 0));
    CCNode* board = ranking->board();
    ASSERT_NE(board, nullptr);
    // The touch starts outside the board, where a finished tap would close it. Since it is
    // cancelled and never ended, the board has to stay.
    touch(kCCTouchBegan, CCPoint(20, 20));
    touch(kCCTouchCancelled, CCPoint(20, 20));
    EXPECT_EQ(ranking->board(), board);
    checkPanelLooks(ranking, CCSize(960, 640));
    EXPECT_EQ(ranking->board(), board);
    EXPECT_EQ(board->getParent(), ranking);
    // A finger put down outside and lifted there still closes it.
    touch(kCCTouchBegan, CCPoint(20, 20));
    // Putting the finger down is not enough; the board goes only when the touch ends.
    EXPECT_EQ(ranking->board(), board);
    touch(kCCTouchEnded, CCPoint(20, 20));
    EXPECT_EQ(ranking->board(), nullptr);
}

TEST_F(StatueArenaTest, RepliesAfterTheArenaLeftTouchNothingFreed)
{
    // Each scenario below leaves the screen while a reply is still on its way; the reply then
    // arrives with the panel gone.
    seedPlayer(kOneBattle);
    startServer();
    // The panel as the screen's content; it asks for the war as it enters.
    const auto entered = [this]() -> CCNode* {
        // Seeded anew each time, since an earlier scenario may have changed the player on the
        // server.
        seedPlayer(kOneBattle);
        CMStatueArenaMain* panel = loadPanel<CMStatueArenaMain>("arena_arena.ccbi");
        if (panel)
            run(panel);
        return panel;
    };
    // Delivers the war first, because the replay button exists only once the past battle is
    // listed.
    const auto shown = [this, entered]() -> CCNode* {
        CCNode* panel = entered();
        deliverReplies();
        return panel;
    };
    // The same before the player registered.
    const auto unregistered = [this]() -> CCNode* {
        // The player must not be registered here, or the join button would be disabled and the tap
        // would send nothing.
        seedPlayer(R"({"user": {"gold": 500}, "country": {"registered": 0}})");
        CMStatueArenaMain* panel = loadPanel<CMStatueArenaMain>("arena_arena.ccbi");
        if (panel) {
            run(panel);
            deliverReplies();
            panel->onButtonMyBattle();
        }
        return panel;
    };
    // Nothing to press: entering the screen has already sent the war's request.
    const auto asked = [](CCNode*) {};
    const auto join = [this](CCNode* panel) { tap(static_cast<CMStatueArenaMain*>(panel)->m_pMenuItemJoin); };
    const auto replay = [this](CCNode* panel) {
        CCMenuItem* button = replayButton(static_cast<CMStatueArenaMain*>(panel));
        // An ASSERT inside a lambda ends only the lambda, so a missing button is reported here and
        // the tap is skipped.
        ASSERT_NE(button, nullptr) << allLines();
        tap(button);
    };
    // Each row names the scenario, the request whose reply comes late, how the screen is set up,
    // what sends the request, and how the screen is left.
    sweepLateReplies({
        {"the war, the screen gone", "country.init", entered, asked, leaveScene()},
        {"a registration, the screen gone", "country.registration", unregistered, join, leaveScene()},
        {"a past battle's replay, the screen gone", "country.view_battle", shown, replay, leaveScene()},
    });
}

// A button in a row must not swallow a drag that starts on it. The players' list is tried with a
// vertical drag and the battles' list with a horizontal one, along the way each of them scrolls.
TEST_F(StatueArenaTest, ADragThatStartsOnARowsButtonScrollsItsList)
{
    CMStatueArenaMain* panel = showCountry(countryText(12));
    ASSERT_NE(panel, nullptr);
    frames(2);
    expectRowButtonDragsList(panel->m_pSamuriList, CCPoint(0, 100));

    // The battles' rows are built only while their view is showing, so the view is switched and
    // stepped before a button in it can be dragged.
    panel->onButtonMyBattle();
    frames(2);
    expectRowButtonDragsList(panel->m_pBattleList, CCPoint(-100, 0));
}

}  // namespace
