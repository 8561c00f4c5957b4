// The headquarters (limits, family marks, the panels it leads to and the
// steps of a finished upgrade), the research buildings (their cooldown, the
// research panel they open), the dojo (its introduction and stations) and the
// samurai base (its count and lists), against the in-process development
// server.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/menus/CCMenuItem.h"
#include "engine/platform/CCUserDefault.h"
#include "engine/scene/CCDirector.h"
#include "game/city/buildings/CMDojo.h"
#include "game/city/buildings/CMHQ.h"
#include "game/city/buildings/CMSamuri.h"
#include "game/city/buildings/ResearchBuildingPanel.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/plugins/desktop/DesktopAnalytics.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "hq_panel_test.h"
#include "tools/devserver/GatewayHandlers.h"

using namespace engine;
using hqtest::HqPanelTest;
using hqtest::standInClass;
using JsonBox::JsonValue;

namespace {

// --- The headquarters ---

class HeadquartersTest : public HqPanelTest {
protected:
    // Replaces the whole player data before opening the panel, so a key left out of the JSON is
    // absent and nothing from an earlier case in the same test carries over.
    CMHQ* openHq(const std::string& json)
    {
        playerData() = JsonValue::parseString(json);
        return open<CMHQ>("cm_hq.ccbi");
    }
    // The headquarters' upgrade, answered by the server's own rule with
    // upgrades that take no time, so that the level rises in the reply.
    void upgradesTakeNoTime()
    {
        // Registered under the same request name the panel sends, so it has to be in place before
        // the upgrade button is tapped.
        handleRequest("hq.upgrade", [](devserver::GatewayContext& context) {
            // The rule is looked up in a separate handler table, not through this override, so the
            // call below reaches the server's own rule. Being static, the table is built once for
            // all calls.
            static const devserver::GatewayHandlerTable table;
            devserver::GameTables tables = context.tables;
            // Every row of the headquarters table gets a time of zero, written as a string. The
            // edit goes through a GameTables object local to this call.
            for (JsonValue& row : tables.edit("base_hq")["base"]["base"].arrayRef())
                row["Time"] = "0";
            // Only the tables differ from the incoming context. Player, world, request and time
            // are passed on, so cost and level are worked out for the real request.
            devserver::GatewayContext instant {
                context.player, context.world, context.request, context.now, tables};
            return (*table.find("hq.upgrade"))(instant);
        });
    }
    // A building unit on the core, hidden or shown.
    CCNode* unit(const std::string& key, bool visible)
    {
        // The core holds the reference that keeps the node alive, while the city's lists store it
        // for lookup. A test can therefore compare the returned pointer with what the city
        // recorded.
        CCNode* node = CCNode::create();
        node->setVisible(visible);
        core->addChild(node);
        hqCity.units.push_back(node);
        // The key pairs the node with its building. Without it the node would be just another unit
        // with no link to an entry of the player's city.
        hqCity.keys.emplace_back(node, key);
        return node;
    }
};

// The two levels sit on either side of the bound for the family marks. The limits grow linearly:
// level 19 gives 380000 coins and 1900 people, level 20 gives 400000 and 2000.
TEST_F(HeadquartersTest, ShowsTheLimitsOfItsLevelAndTheFamilyMarksFromLevel20)
{
    for (int level : {19, 20}) {
        CMHQ* panel = openHq(R"({"user": {"coin": 1234, "population": 56},
            "city": {"hq": {"lv": )" +
            std::to_string(level) + R"(, "estimated": 0}}})");
        // An ASSERT leaves the whole test, not just this pass, so the getters below never run on a
        // null panel.
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->getMenuFamilyMark()->isVisible(), level >= 20) << level;
        EXPECT_EQ(textOf(panel->getLabelLevel()), std::to_string(level));
        EXPECT_EQ(textOf(panel->getLabelCoin()), "1234");
        EXPECT_EQ(textOf(panel->getLabelPopulation()), "56");
        EXPECT_EQ(textOf(panel->getLabelMaxCoin()), std::to_string(20000 * level));
        EXPECT_EQ(textOf(panel->getLabelMaxPopulation()), std::to_string(100 * level));
        // The panel must go before the next level opens its own, or two would hang under the same
        // parent.
        panel->removeFromParentAndCleanup(true);
    }
}

// With both the family and its pieces empty, the tap opens a message box over the panel instead of
// the list.
TEST_F(HeadquartersTest, WithoutCrestOrPieceTheFamilyMarksShowABoxAndThePanelStays)
{
    CMHQ* panel = openHq(R"({"city": {"hq": {"lv": 20}}, "family": {}, "family_piece": {}})");
    ASSERT_NE(panel, nullptr);
    tap(panel->getMenuFamilyMark());
    NUIAlert* box = dynamic_cast<NUIAlert*>(hud->getChildByTag(1001));
    ASSERT_NE(box, nullptr) << allLines();
    EXPECT_EQ(box->getZOrder(), 1001);
    EXPECT_EQ(textOf(box->getLabelText()), getLocalizedString("family_title002"));
    EXPECT_EQ(panel->getParent(), hud);
    // Removed by hand so that the check for tag 1001 at the end proves the second tap opened no
    // new box.
    box->removeFromParentAndCleanup(true);

    // One piece is enough for the list, which takes the panel's place.
    playerData()["family_piece"]["p1"] = 1;
    // The same panel is tapped again without being reopened, so this passes only if the pieces are
    // read at the tap and not when the panel was built.
    tap(panel->getMenuFamilyMark());
    EXPECT_EQ(standInClass(hud->getChildByTag(1000)), "MFamilyMarkList") << allLines();
    // Tag 100001 is the panel's own, so finding nothing there shows that it was closed and not
    // merely covered.
    EXPECT_EQ(hud->getChildByTag(100001), nullptr);
    EXPECT_EQ(hud->getChildByTag(1001), nullptr);
}

TEST_F(HeadquartersTest, FormationAndLeaderOpenTheirPanelInThePanelsPlace)
{
    // Each button is paired with the class name expected under tag 1000 after the tap.
    const std::pair<const char*, const char*> buttons[] = {
        {"formation", "MHqFormation"}, {"leader", "MSamuriList"}};
    for (const auto& button : buttons) {
        CMHQ* panel = openHq(R"({"city": {"hq": {"lv": 1}}})");
        ASSERT_NE(panel, nullptr);
        // The name is turned into a std::string because comparing two const char pointers with ==
        // would compare addresses, not text.
        tap(std::string(button.first) == "formation" ? panel->getMenuItemFormation()
                                                     : panel->getMenuItemSetLeader());
        CCNode* opened = hud->getChildByTag(1000);
        EXPECT_EQ(standInClass(opened), button.second) << allLines();
        ASSERT_NE(opened, nullptr);
        EXPECT_EQ(opened->getZOrder(), 1000);
        EXPECT_EQ(hud->getChildByTag(100001), nullptr) << button.first;
        // Left in place, the first panel would still answer to tag 1000 in the second pass, and
        // the lookup could return it instead of the new one.
        opened->removeFromParentAndCleanup(true);
    }
}

// Runs one upgrade from level 2 to 3 with everything that may follow it: the choice panel, the
// message, the unlock, the revealed building and the analytics report. The temple and the church
// both start at -1, the state in which the choice is offered.
TEST_F(HeadquartersTest, ReachingLevel3OffersTheChoiceAnnouncesUnlocksAndRevealsWhatOpened)
{
    seedPlayer(R"({"user": {"coin": 100000}, "city": {"hq": {"lv": 2, "estimated": 0},
        "temple": {"lv": -1}, "church": {"lv": -1}, "samuri": {"lv": 1, "estimated": 0},
        "lab": {"lv": 0}, "dojo": {"lv": 0}}})");
    startServer();
    // Without this the reply would only start the upgrade, the level would stay at 2 and none of
    // the steps checked below would run.
    upgradesTakeNoTime();
    CCNode* hqUnit = unit("hq", true);
    CCNode* lab = unit("lab", false);  // opens at level 3
    CCNode* dojo = unit("dojo", false);  // waits for level 4
    CCNode* samuri = unit("samuri", true);
    // The list starts with a null entry and Kyoto stands second, so the server has to be found by
    // its server_id, and the search has to get past an entry that is no object.
    DatModule::sharedDatModule()->_loginData =
        JsonValue::parseString(R"({"data": {"player_data": {"uid": "u42"}, "game_server": [null,
            {"server_id": 7, "server_name": "Kyoto"}, {"server_id": 8, "server_name": "Osaka"}]}})");
    // An account that is not a visitor is reported with type 1 and with its name.
    DatModule::sharedDatModule()->_accountInfo["is_visitor"] = JsonValue(false);
    CCUserDefault::sharedUserDefault()->setStringForKey("username", "Nobu");
    // This id selects Kyoto from the list above. The key is spelled as the code under test reads
    // it, so correcting the spelling here alone would break the lookup.
    CCUserDefault::sharedUserDefault()->setIntegerForKey("sever_id_last_used", 7);
    // The recorded calls are shared static state, so whatever came before must be dropped for the
    // exact comparison below.
    DesktopAnalytics::clear();

    CMHQ* panel = open<CMHQ>("cm_hq.ccbi");
    ASSERT_NE(panel, nullptr);
    tap(panel->getMenuItemUpgrade());
    deliverReplies();
    // The panel closes itself once the reply has been handled, so it must not be used for lookups
    // after this point.
    ASSERT_EQ(panel->getParent(), nullptr) << allLines();
    ASSERT_EQ(playerData()["city"]["hq"]["lv"].intOrZero(), 3);

    CCNode* choice = nullptr;
    CCLabelTTF* message = nullptr;
    // The choice panel is recognised by its class name, and the message by being a label placed
    // directly on the hud.
    for (unsigned int i = 0; i < hud->getChildrenCount(); ++i) {
        CCNode* child = static_cast<CCNode*>(hud->getChildren()->objectAtIndex(i));
        if (standInClass(child) == "MHqChooseTech")
            choice = child;
        if (auto* label = dynamic_cast<CCLabelTTF*>(child))
            message = label;
    }
    ASSERT_NE(choice, nullptr) << allLines();
    EXPECT_EQ(choice->getZOrder(), 1);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(std::string(message->getString()), "本阵3级：开放研究所，排行榜等你挑战。");
    EXPECT_EQ(message->getZOrder(), 1000);
    // Pure green, compared by channel.
    const ccColor3B green = message->getColor();
    EXPECT_TRUE(green.r == 0 && green.g == 255 && green.b == 0);
    const CCSize window = CCDirector::sharedDirector()->getWinSize();
    EXPECT_FLOAT_EQ(message->getPosition().x, window.width * 0.5f);
    EXPECT_FLOAT_EQ(message->getPosition().y, window.height * 0.7f);

    ASSERT_EQ(hqCity.unlocks.size(), 1u);
    // The unlock is shown on the main form, the hud's child with tag 100, and not on the panel
    // that has just closed.
    EXPECT_EQ(hqCity.unlocks[0].form, hud->getChildByTag(100));
    EXPECT_EQ(hqCity.unlocks[0].level, 3);
    EXPECT_FLOAT_EQ(hqCity.unlocks[0].delay, 1.5f);
    // Only the lab is revealed, since it is the hidden unit that opens at level 3.
    EXPECT_EQ(hqCity.reveals, std::vector<CCNode*> {lab});
    // The order counts: the newly opened lab plays its level-up first, then the headquarters.
    EXPECT_EQ(hqCity.levelUps, (std::vector<CCNode*> {lab, hqUnit}));
    // The dojo stays hidden because its level is not reached, and the samurai base, visible from
    // the start, appears in neither list above.
    EXPECT_FALSE(dojo->isVisible());
    EXPECT_TRUE(samuri->isVisible());

    std::vector<std::string> reported;
    // Calls to other services are skipped, so only the order and content of the game reports
    // matter here.
    for (const DesktopAnalytics::Call& call : DesktopAnalytics::calls())
        if (call.service == "game")
            reported.push_back(call.describe());
    // The level reported is the new one, 3, which shows that the report is made after the reply
    // has changed the player data.
    EXPECT_EQ(reported,
        (std::vector<std::string> {"game setAccount [u42]", "game setAccountType [u42] [1]",
            "game setAccountName [u42] [Nobu]", "game setLevel [u42] [3]",
            "game setGameServer [u42] [Kyoto]"}));

    // The message fades after 3 s and is gone after 5 s.
    message->retain();
    // At 60 frames a second this is the 3 s mark, where the fade begins and the message must still
    // be on the hud.
    frames(60 * 3);
    EXPECT_EQ(message->getParent(), hud);
    // Brings the total to 302 frames, two past the 300 that make 5 s, so the removal has surely
    // been run.
    frames(60 * 2 + 2);
    // The parent can still be read only because of the reference taken above; without it the
    // removed label could already be destroyed.
    EXPECT_EQ(message->getParent(), nullptr);
    // Balances the retain, or the label would leak.
    message->release();
}

TEST_F(HeadquartersTest, AnUpgradeThatOnlyStartedAnnouncesNoLevelAndOpensNoButton)
{
    // 2 -> 3 takes time by the table: the reply starts it and the level stays.
    seedPlayer(R"({"user": {"coin": 100000}, "city": {"hq": {"lv": 2, "estimated": 0},
        "temple": {"lv": 1}, "church": {"lv": -1}}})");
    // The server's own table applies here, with no handler replaced, so the upgrade keeps its real
    // duration.
    startServer();
    CMHQ* panel = open<CMHQ>("cm_hq.ccbi");
    ASSERT_NE(panel, nullptr);
    tap(panel->getMenuItemUpgrade());
    deliverReplies();
    ASSERT_EQ(panel->getParent(), nullptr) << allLines();
    ASSERT_EQ(playerData()["city"]["hq"]["lv"].intOrZero(), 2);
    // An end time above zero marks the upgrade as running while the level is unchanged.
    EXPECT_GT(playerData()["city"]["hq"]["estimated"].wholeOrZero(), 0);
    for (unsigned int i = 0; i < hud->getChildrenCount(); ++i)
        EXPECT_EQ(
            dynamic_cast<CCLabelTTF*>(static_cast<CCNode*>(hud->getChildren()->objectAtIndex(i))), nullptr)
            << "a level message";
    EXPECT_TRUE(hqCity.unlocks.empty());
}

TEST_F(HeadquartersTest, OnlyLevels3To6OfTheTableUnlockAndAChosenTempleAsksNothing)
{
    startServer();
    struct {
        // Level 5 lies between two unlocking levels and still unlocks nothing, so a plain range
        // check from 3 to 6 would fail this table. Level 7 covers the far side.
        int level;
        bool unlocks;
    } cases[] = {{4, true}, {5, false}, {6, true}, {7, false}};
    for (const auto& c : cases) {
        // The recorded unlocks outlive a pass, so they are cleared to make the size below count
        // this level alone.
        hqCity.unlocks.clear();
        // The reply names the new level outright, so each case jumps there from level 1. Capturing
        // by reference is fine because the reply is delivered within the same pass.
        handleRequest("hq.upgrade", [&c](devserver::GatewayContext&) {
            return JsonValue::parseString(
                R"({"result": 1, "base_data": {"city": {"hq": {"lv": )" + std::to_string(c.level) + "}}}}");
        });
        CMHQ* panel = openHq(R"({"city": {"hq": {"lv": 1}, "temple": {"lv": 1}, "church": {"lv": -1}}})");
        ASSERT_NE(panel, nullptr);
        tap(panel->getMenuItemUpgrade());
        deliverReplies();
        EXPECT_EQ(panel->getParent(), nullptr);
        // An ASSERT, because the next check indexes the first unlock and must not run on an empty
        // list.
        ASSERT_EQ(hqCity.unlocks.size(), c.unlocks ? 1u : 0u) << c.level;
        if (c.unlocks)
            EXPECT_EQ(hqCity.unlocks[0].level, c.level);
        for (unsigned int i = 0; i < hud->getChildrenCount(); ++i)
            EXPECT_NE(
                standInClass(static_cast<CCNode*>(hud->getChildren()->objectAtIndex(i))), "MHqChooseTech");
    }
}

// The two cases differ in one report each way: a visitor has type 0 and no name report, and a
// server missing from the list leaves out the server report.
TEST_F(HeadquartersTest, TheAnalyticsReportFollowsTheAccountKindAndTheSavedServer)
{
    startServer();
    handleRequest("hq.upgrade", [](devserver::GatewayContext&) {
        return JsonValue::parseString(R"({"result": 1, "base_data": {"city": {"hq": {"lv": 5}}}})");
    });
    DatModule::sharedDatModule()->_loginData =
        JsonValue::parseString(R"({"data": {"player_data": {"uid": "u9"},
        "game_server": [{"server_id": 7, "server_name": "Kyoto"}]}})");
    CCUserDefault::sharedUserDefault()->setStringForKey("username", "Nobu");
    // The second case uses server 3 while the list holds only 7, so setGameServer is absent. In
    // the first, the stored user name is ignored because the account is a visitor.
    struct {
        bool visitor;
        int server;
        std::vector<std::string> expected;
    } cases[] = {
        {true, 7,
            {"game setAccount [u9]", "game setAccountType [u9] [0]", "game setLevel [u9] [5]",
                "game setGameServer [u9] [Kyoto]"}},
        {false, 3,
            {"game setAccount [u9]", "game setAccountType [u9] [1]", "game setAccountName [u9] [Nobu]",
                "game setLevel [u9] [5]"}},
    };
    for (const auto& c : cases) {
        DatModule::sharedDatModule()->_accountInfo["is_visitor"] = JsonValue(c.visitor);
        CCUserDefault::sharedUserDefault()->setIntegerForKey("sever_id_last_used", c.server);
        // Cleared for every pass, since the comparison below takes the whole recorded list.
        DesktopAnalytics::clear();
        CMHQ* panel = openHq(R"({"city": {"hq": {"lv": 4}, "temple": {"lv": 1}}})");
        ASSERT_NE(panel, nullptr);
        tap(panel->getMenuItemUpgrade());
        deliverReplies();
        std::vector<std::string> reported;
        for (const DesktopAnalytics::Call& call : DesktopAnalytics::calls())
            if (call.service == "game")
                reported.push_back(call.describe());
        EXPECT_EQ(reported, c.expected) << "visitor " << c.visitor;
    }
}

TEST_F(HeadquartersTest, ARefusedUpgradeRunsNoneOfTheExtraSteps)
{
    startServer();
    // Result 0 is a refusal, and its data is the number that completes the text key: 1100 gives
    // sys_error1100.
    handleRequest("hq.upgrade",
        [](devserver::GatewayContext&) { return JsonValue::parseString(R"({"result": 0, "data": 1100})"); });
    DesktopAnalytics::clear();
    CMHQ* panel = openHq(R"({"city": {"hq": {"lv": 2}, "temple": {"lv": -1}, "church": {"lv": -1}}})");
    ASSERT_NE(panel, nullptr);
    tap(panel->getMenuItemUpgrade());
    deliverReplies();
    // The refusal's box hangs on the panel itself under tag 1, not on the hud, so the child count
    // of the hud stays at two.
    NUIAlert* box = dynamic_cast<NUIAlert*>(panel->getChildByTag(1));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(textOf(box->getLabelText()), getLocalizedString("sys_error1100"));
    EXPECT_EQ(panel->getParent(), hud);
    // No service at all was called, which is stricter than filtering for the game reports.
    EXPECT_TRUE(DesktopAnalytics::calls().empty());
    EXPECT_TRUE(hqCity.unlocks.empty());
    EXPECT_EQ(hud->getChildrenCount(), 2u) << "the main form and the panel only";
}

// --- The research buildings ---

struct ResearchCase {
    const char* file;
    const char* key;
    // The number handed to the research panel to tell the buildings apart. It does not follow the
    // order of the list below, where the lab comes last with 1.
    int type;
};

const ResearchCase kResearch[] = {
    {"cm_temple.ccbi", "temple", 2},
    {"cm_church.ccbi", "church", 3},
    {"cm_lab.ccbi", "lab", 1},
};

class ResearchTest : public HqPanelTest {
protected:
    // Both end times are absolute server times, so 0 lies in the past and means nothing is
    // running. The key becomes the only building in the city.
    ResearchBuildingPanel* openResearch(const ResearchCase& c, int cooldownEnd, int upgradeEnd = 0)
    {
        playerData() = JsonValue::parseString(std::string(R"({"user": {"coin": 100}, "city": {")") + c.key +
            R"(": {"lv": 1, "estimated": )" + std::to_string(upgradeEnd) + R"(, "next_research_time": )" +
            std::to_string(cooldownEnd) + "}}}");
        return open<ResearchBuildingPanel>(c.file);
    }
    static bool cooldownShown(ResearchBuildingPanel* panel)
    {
        // True needs the time and its title to be visible together.
        return panel->getLabelTechCooldown()->isVisible() && panel->getLabelTechCooldownTitle()->isVisible();
    }
};

TEST_F(ResearchTest, TheCooldownShowsOnlyWhileItRunsAndEndsAtTheNextSecond)
{
    for (const ResearchCase& c : kResearch) {
        // The boundary case: an end equal to the present leaves zero seconds, which already counts
        // as finished.
        ResearchBuildingPanel* panel = openResearch(c, serverNow());
        ASSERT_NE(panel, nullptr) << c.key;
        EXPECT_FALSE(cooldownShown(panel)) << c.key << ": ending now is over";
        panel->removeFromParentAndCleanup(true);

        // Idle, with no upgrade running: the timer runs all the same.
        panel = openResearch(c, serverNow() + 2);
        ASSERT_NE(panel, nullptr);
        EXPECT_TRUE(cooldownShown(panel)) << c.key;
        EXPECT_EQ(textOf(panel->getLabelTechCooldown()), "00:00:02");
        // One frame more than a second, so that the timer has ticked once: 2 s left becomes 1.
        frames(61);
        EXPECT_EQ(textOf(panel->getLabelTechCooldown()), "00:00:01") << c.key;
        // The second tick reaches zero, and the labels are hidden instead of showing it.
        frames(61);
        EXPECT_FALSE(cooldownShown(panel)) << c.key << ": never 00:00:00";
        panel->removeFromParentAndCleanup(true);
    }
}

TEST_F(ResearchTest, TheResearchButtonOpensTheResearchPanelForItsBuildingInItsPlace)
{
    for (const ResearchCase& c : kResearch) {
        // The list collects an entry for each opened research panel, so it is emptied for the
        // count of one below.
        hqEquipment.techTypes.clear();
        ResearchBuildingPanel* panel = openResearch(c, 0);
        ASSERT_NE(panel, nullptr);
        tap(panel->getMenuItemTech());
        CCNode* research = hud->getChildByTag(1);
        ASSERT_EQ(standInClass(research), "MTempleTech") << c.key << allLines();
        EXPECT_EQ(research->getZOrder(), 1);
        ASSERT_EQ(hqEquipment.techTypes.size(), 1u);
        // The type must have been given to the very panel now on the hud, not to another instance.
        EXPECT_EQ(hqEquipment.techTypes[0].first, research);
        EXPECT_EQ(hqEquipment.techTypes[0].second, c.type) << c.key;
        EXPECT_EQ(hud->getChildByTag(100001), nullptr);
        research->removeFromParentAndCleanup(true);
    }
}

TEST_F(ResearchTest, TheTemplesAndChurchesUpgradeGoesToTheirSharedModule)
{
    // The temple is at -1 and the church at level 1, so the church is the building this player can
    // upgrade.
    seedPlayer(
        R"({"user": {"coin": 100000}, "city": {"temple": {"lv": -1}, "church": {"lv": 1, "estimated": 0}}})");
    startServer();
    ResearchBuildingPanel* panel = open<ResearchBuildingPanel>("cm_church.ccbi");
    ASSERT_NE(panel, nullptr);
    tap(panel->getMenuItemUpgrade());
    // This child is on the panel while the request is under way, so it has to be checked before
    // the reply is delivered.
    ASSERT_NE(panel->getChildByTag(128), nullptr);
    deliverReplies();
    // The request carries no building name: temple and church share it, and the player's data
    // decides which one is meant.
    EXPECT_EQ(sent(), std::vector<std::string> {"[\"templechurch.upgrade\"]"});
    // An end time in the future shows that the church's upgrade was started by the reply.
    EXPECT_GT(playerData()["city"]["church"]["estimated"].intOrZero(), serverNow());
}

// --- The dojo ---

class DojoTest : public HqPanelTest {
protected:
    // The stations and the tutorial state are passed as raw JSON text. By default the dojo counts
    // as seen, so the introduction does not open over the panel in tests about something else.
    CMDojo* openDojo(
        const std::string& props, const std::string& tutorial = R"({"dojo": 1})", int estimated = 0)
    {
        playerData() = JsonValue::parseString(R"({"user": {"coin": 100}, "tutorial": )" + tutorial +
            R"(, "city": {"dojo": {"lv": 1, "estimated": )" + std::to_string(estimated) + R"(, "props": )" +
            props + "}}}");
        return open<CMDojo>("cm_dojo.ccbi");
    }
};

TEST_F(DojoTest, TheSecondStationEntryShowsOnlyForASamuraiInTheFirstStation)
{
    // Only the first station decides: a samurai with sid 7 in the second one leaves the entry
    // hidden. Missing stations, whether an empty list or null, hide it as well.
    const std::pair<const char*, bool> cases[] = {{"[]", false}, {R"([{}])", false},
        {R"([{"sid": ""}])", false}, {R"([{"sid": ""}, {"sid": "7"}])", false}, {R"([{"sid": "7"}])", true},
        {"null", false}};
    for (const auto& c : cases) {
        CMDojo* panel = openDojo(c.first);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->getMenuItemStationSamuri()->isVisible(), c.second) << c.first;
        panel->removeFromParentAndCleanup(true);
    }
}

TEST_F(DojoTest, BothStationButtonsOpenTheStationsInThePanelsPlace)
{
    for (int button = 0; button < 2; ++button) {
        // A samurai in the first station is needed, or the second button would be hidden.
        CMDojo* panel = openDojo(R"([{"sid": "7"}])");
        ASSERT_NE(panel, nullptr);
        tap(button == 0 ? panel->getMenuItemStation() : panel->getMenuItemStationSamuri());
        CCNode* stations = hud->getChildByTag(1000);
        ASSERT_EQ(standInClass(stations), "MStationDojo") << button << allLines();
        EXPECT_EQ(stations->getZOrder(), 1000);
        EXPECT_EQ(hud->getChildByTag(100001), nullptr);
        stations->removeFromParentAndCleanup(true);
    }
}

TEST_F(DojoTest, OnlyAPanelOpenedDuringAnUpgradeRunsTheTimer)
{
    CMDojo* panel = openDojo("[]");
    ASSERT_NE(panel, nullptr);
    // The upgrade is written into the data after the panel opened idle, so only a running timer
    // could notice it.
    playerData()["city"]["dojo"]["estimated"] = serverNow() + 100;
    // A little over two seconds, enough for a one-second timer to have ticked if there were one.
    frames(130);
    EXPECT_TRUE(panel->getNodeUpgradeCost()->isVisible()) << "no timer runs";
    EXPECT_FALSE(panel->getNodeAccelerate()->isVisible());
    panel->removeFromParentAndCleanup(true);

    // Opened during an upgrade, it counts down and turns idle when it ends.
    panel = openDojo("[]", R"({"dojo": 1})", serverNow() + 1);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(textOf(panel->getLabelUpgradeCooldown()), "00:00:01");
    // One second and one frame: the countdown from 00:00:01 runs out and the panel shows the
    // upgrade cost again.
    frames(61);
    EXPECT_TRUE(panel->getNodeUpgradeCost()->isVisible());
    EXPECT_TRUE(panel->getMenuItemUpgrade()->isEnabled());
}

TEST_F(DojoTest, TheIntroductionShowsOnlyWhileTheDojoIsUnseen)
{
    startServer();
    // A missing entry and a 0 both count as unseen; 1 counts as seen.
    const std::pair<const char*, bool> cases[] = {
        {"{}", true}, {R"({"dojo": 0})", true}, {R"({"dojo": 1})", false}};
    for (const auto& c : cases) {
        CMDojo* panel = openDojo("[]", c.first);
        ASSERT_NE(panel, nullptr);
        CMTutorialSingleFunc* intro = introduction();
        EXPECT_EQ(intro != nullptr, c.second) << c.first << allLines();
        if (intro) {
            EXPECT_EQ(intro->getZOrder(), 1001);
            EXPECT_EQ(intro->getFeatureKey(), "dojo");
            // Outstanding replies are delivered within this pass, before the next case replaces
            // the player data.
            deliverReplies();
            intro->removeFromParentAndCleanup(true);
        }
        panel->removeFromParentAndCleanup(true);
    }
}

TEST_F(DojoTest, ClosingTheIntroductionBeforeTheReplyStillRecordsIt)
{
    startServer();
    CMDojo* panel = openDojo("[]", "{}");
    ASSERT_NE(panel, nullptr);
    CMTutorialSingleFunc* intro = introduction();
    ASSERT_NE(intro, nullptr);
    // A one-page chapter: the close button works at once.
    EXPECT_TRUE(intro->getMenuItemCloseForm()->isEnabled());
    // The handler is called directly, with no sender, while the reply is still outstanding. The
    // introduction must be gone at once.
    intro->onButtonCloseForm(nullptr);
    EXPECT_EQ(introduction(), nullptr);
    deliverReplies();
    // The reply arrives after its dialog has closed and must still reach the player data.
    EXPECT_EQ(playerData()["tutorial"]["dojo"].intOrZero(), 1);
    // The whole list is compared, so progress is saved exactly once.
    EXPECT_EQ(sent(), std::vector<std::string> {R"(["tutorial.save_progress",{"dojo":1}])"});

    panel->removeFromParentAndCleanup(true);
    // Opened directly, since openDojo would replace the player data and wipe out the progress just
    // recorded.
    panel = open<CMDojo>("cm_dojo.ccbi");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(introduction(), nullptr);
}

// --- The samurai base ---

class SamuraiBaseTest : public HqPanelTest {
protected:
    // The samurai are raw JSON at the top level of the player data, while the maximum belongs to
    // the building's entry in the city. Both use the key samuri.
    CMSamuri* openBase(const std::string& samurai, int maximum)
    {
        playerData() = JsonValue::parseString(R"({"samuri": )" + samurai +
            R"(, "city": {"samuri": {"lv": 1, "estimated": 0, "samurai_max": )" + std::to_string(maximum) +
            "}}}");
        return open<CMSamuri>("cm_samuri.ccbi");
    }
};

TEST_F(SamuraiBaseTest, TheCountStandsBesideTheMaximumUnclamped)
{
    // Three samurai against a maximum of 2 give 3/2, so the count is not cut down. Null in place
    // of the object counts as zero.
    const struct {
        const char* samurai;
        int maximum;
        const char* shown;
    } cases[] = {{"{}", 30, "0/30"}, {"null", 30, "0/30"}, {R"({"a": {}, "b": {}, "c": {}})", 2, "3/2"}};
    for (const auto& c : cases) {
        CMSamuri* panel = openBase(c.samurai, c.maximum);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(textOf(panel->getLabelQuaitity()), c.shown) << c.samurai;
        panel->removeFromParentAndCleanup(true);
    }
}

TEST_F(SamuraiBaseTest, BothListButtonsOpenTheirListInThePanelsPlace)
{
    // The numbers are the tags of the two buttons in the layout, each with the class of the list
    // it opens.
    const std::pair<int, const char*> buttons[] = {{3, "MSamuriList"}, {4, "MHorseList"}};
    for (const auto& button : buttons) {
        CMSamuri* panel = openBase("{}", 30);
        ASSERT_NE(panel, nullptr);
        // The list buttons are reached as siblings of the upgrade button, so this depends on all
        // three sharing one parent in the layout.
        tap(panel->getMenuItemUpgrade()->getParent()->getChildByTag(button.first));
        CCNode* list = hud->getChildByTag(1000);
        ASSERT_EQ(standInClass(list), button.second) << allLines();
        EXPECT_EQ(list->getZOrder(), 1000);
        EXPECT_EQ(hud->getChildByTag(100001), nullptr);
        // Frees tag 1000 for the list of the next button.
        list->removeFromParentAndCleanup(true);
    }
}

}  // namespace
