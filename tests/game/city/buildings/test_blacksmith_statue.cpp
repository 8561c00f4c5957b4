// The blacksmith (crest button by headquarters level, price colour, top
// level, speed-up, the forging cooldown, the ways to the forging, evolution
// and crest panels, the upgrade against the in-process development server)
// and the statue (the celebrity's card or the notice, the statue arena).
// The panels of the features the city may not link stand in under their
// class names, and the links they are reached through record the calls.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "building_panel_test.h"
#include "engine/base/CCClock.h"
#include "engine/layout/CCBAnimationManager.h"
#include "engine/menus/CCMenu.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/scene/CCDirector.h"
#include "engine/transitions/CCTransition.h"
#include "game/city/buildings/CMBlacksmith.h"
#include "game/city/buildings/CMStatue.h"
#include "game/foundation/data/PlayerChecks.h"
#include "game/foundation/data/TableLookups.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/links/SocialLink.h"
#include "game/ui/scenes/TransitionScene.h"
#include "tools/looks/PanelCheck.h"

using namespace engine;
using buildingtest::BuildingPanelTest;
using JsonBox::JsonValue;

namespace {

// Stand for the panels of the equipment and social features.
#define STAND_IN(Name)                                                                                       \
    class Name : public CCLayer {                                                                            \
    public:                                                                                                  \
        static Name* create() { return createPanelWithLayerInit<Name>(); }                                   \
    };                                                                                                       \
    PANEL_LOADER(Name, engine::extension::CCLayerLoader)
STAND_IN(MProduce);
STAND_IN(MProduceEvolution);
STAND_IN(MFamilyMarkCompose);
STAND_IN(MFriendInfo);
#undef STAND_IN

// Adds the crest panel's link to the base recorder. The two lists grow together, so entry n of one
// belongs to entry n of the other; a call without a manager records a null root.
class RecordingEquipment : public buildingtest::RecordingEquipment {
public:
    bool setFamilyMarkComposeAnimationManager(
        CCNode* panel, engine::extension::CCBAnimationManager* manager) override
    {
        composePanels.push_back(panel);
        // Read now: nothing but the real panel would keep the manager.
        managerRoots.push_back(manager ? manager->rootNode() : nullptr);
        return true;
    }
    std::vector<CCNode*> composePanels;
    std::vector<CCNode*> managerRoots;
};

// Keeps the arguments of each call in order, so a test can compare the card with the node on the
// HUD and the player with the stored celebrity.
class RecordingSocial : public SocialLink {
public:
    struct Call {
        CCNode* card;
        JsonValue player;
        int flag;
    };
    bool setRevoltPlayerInfo(CCNode* card, const JsonValue& player, int flag) override
    {
        calls.push_back({card, player, flag});
        return true;
    }
    std::vector<Call> calls;
};

// Only pure red, 255, 0, 0, counts; another reddish shade would fail.
bool isStatueRed(CCLabelTTF* label)
{
    const ccColor3B colour = label->getColor();
    return colour.r == 255 && colour.g == 0 && colour.b == 0;
}

// Tests replace the player data, open a panel on the HUD, tap its buttons and then look for what
// came by tag: on the HUD 1000 for a panel taking the opener's place, 1001 for one laid above it
// or for the crest panel, and 1 for a notice; on the blacksmith itself 128 for the overlay during
// a request.
class ForgeAndStatueTest : public BuildingPanelTest {
protected:
    void SetUp() override
    {
        BuildingPanelTest::SetUp();
        // A fatal failure in the base SetUp returns only from that method, so it has to be checked
        // here before the tables and folders are used.
        if (HasFatalFailure())
            return;
        writeGamePanels("city", {"cm_blacksmith", "cm_statue", "menu_blacksmith"});
        writeGamePanels("equipment", {"menu_produce", "menu_produce_evolution", "menu_familymark_compose"});
        writeGamePanels("social", {"menu_friend_info"});
        useBlacksmithLevels();

        providePanelLoader<MProduceLoader>("MProduce");
        providePanelLoader<MProduceEvolutionLoader>("MProduceEvolution");
        providePanelLoader<MFamilyMarkComposeLoader>("MFamilyMarkCompose");
        providePanelLoader<MFriendInfoLoader>("MFriendInfo");
        // The evolution panel's file names the toolkit's lists and slots,
        // which the city's HUD provides in a game.
        for (const char* name : {"CMBlacksmith", "CMStatue", "HGMenu", "HGVList", "HGDroppableMenuItemImage"})
            registerPanelLoader(engine::extension::CCNodeLoaderLibrary::sharedLoaderLibrary(), name);
        // Replaces the equipment recorder the base has just installed, so calls land in forge and
        // not in the inherited equipment member. This must come after the base SetUp.
        EquipmentLinks::install(&forge);
        SocialLinks::install(&social);
    }
    void TearDown() override
    {
        // The recorder is a member of the fixture and dies with it, so the link is cleared first.
        // The login data is shared by the process, and a time_diff set by one test would shift the
        // server clock of the next.
        SocialLinks::install(nullptr);
        DatModule::sharedDatModule()->_serverLoginData = JsonValue();
        BuildingPanelTest::TearDown();
    }

    // The blacksmith's level rows in the city table, as the city core copies them.
    static void useBlacksmithLevels()
    {
        JsonValue& city = DatModule::sharedDatModule()->_city0;
        // The position comes from the id index, so the table must already be indexed. A missing
        // key would read as 0 and the rows would land in the first building.
        const int index = city["dict"]["blacksmith"].intOrZero();
        city["base"]["base"][static_cast<std::size_t>(index)]["base"] =
            JsonValue::parseString(description("content/tables/base_blacksmith.json"))["base"]["base"];
    }

    // Player data with the blacksmith at `level`, its upgrade ending at
    // `estimated`, the forge resting until `forgeEnd`, headquarters `hq` and
    // `coins`.
    static std::string player(int level, int estimated, int coins, int hq = 1, int forgeEnd = 0)
    {
        // The forge's end is stored as a start and a length: last_forge_time is forgeEnd - 600 and
        // cumulative_time 600, which add up to forgeEnd. The default of 0 gives -600 + 600 = 0, a
        // rest that ended long ago.
        return R"({"user": {"coin": )" + std::to_string(coins) + R"(}, "city": {"hq": {"lv": )" +
            std::to_string(hq) + R"(}, "blacksmith": {"lv": )" + std::to_string(level) +
            R"(, "estimated": )" + std::to_string(estimated) + R"(, "last_forge_time": )" +
            std::to_string(forgeEnd - 600) + R"(, "cumulative_time": 600}}})";
    }

    CMBlacksmith* openBlacksmith(const std::string& json)
    {
        // The whole player data is replaced, so nothing from an earlier case in a loop survives.
        // It has to be in place before the panel opens.
        playerData() = JsonValue::parseString(json);
        return open<CMBlacksmith>("cm_blacksmith.ccbi");
    }

    static int nextCost(int level)
    {
        // A row holds the price of reaching its own level, so a blacksmith at level 2 pays the
        // Cost of row 3. Above the last row there is none and the answer is -1, which tests must
        // not take for a price.
        const JsonValue* row =
            getRowById(static_cast<const JsonValue&>(*getBuildingLevelTable("blacksmith")), level + 1);
        return row ? std::stoi((*row)["Cost"].stringOrEmpty()) : -1;
    }

    // The button of the panel's menu with `tag` (the layout's numbering).
    static CCNode* button(CMBlacksmith* panel, int tag)
    {
        // The upgrade item is only the way to the menu: its parent holds the other buttons as
        // siblings.
        return panel->getMenuItemUpgrade()->getParent()->getChildByTag(tag);
    }

    // The statue's menu button with `tag` (the layout's numbering).
    static CCNode* statueButton(CMStatue* statue, int tag)
    {
        // Takes the first menu found in the statue's tree and gives null when there is no menu or
        // no such tag.
        CCMenu* menu = vmtest::findFirst<CCMenu>(statue);
        return menu ? menu->getChildByTag(tag) : nullptr;
    }
    // The stored celebrity, read without adding members.
    static const JsonValue& celebrity()
    {
        return static_cast<const JsonValue&>(playerData())["arena"]["challenge"]["celebrity"];
    }

    RecordingEquipment forge;
    RecordingSocial social;
};

// --- The blacksmith ---

TEST_F(ForgeAndStatueTest, TheLayoutBindsEveryMemberAndTheIntroOfRowNine)
{
    CMBlacksmith* panel = openBlacksmith(player(3, 0, 100));
    ASSERT_NE(panel, nullptr);
    // These are the names the layout file binds; a renamed member or layout entry shows up here by
    // name instead of as a null pointer in a later test.
    for (const char* name : {"_labelIntro", "m_pLabelLevel", "m_pLabelCooldown", "m_pLabelProduceCooldown",
             "m_pLabelUpgradeCooldown", "m_pNodeUpgradeCost", "m_pLabelUpgradeCost",
             "m_pLabelProduceCooldownTitle", "m_pLabelUpgrade", "m_pMenuItemProduce", "m_pMenuItemFamilyMark",
             "m_pMenuItemUpgrade", "m_pNodeAccelerate"})
        EXPECT_NE(member(name, panel), nullptr) << name;
    EXPECT_EQ(panel->buildingIndex, 9);
    EXPECT_EQ(textOf(panel->getLabelIntro()), "锻造并进化装备。");
    EXPECT_EQ(textOf(panel->getLabelLevel()), "3");
}

TEST_F(ForgeAndStatueTest, TheCrestButtonIsDisabledBelowHeadquartersLevelTwenty)
{
    const struct {
        int hq;
        bool open;
    } cases[] = {{1, false}, {19, false}, {20, true}, {21, true}};
    // 19 and 20 sit on either side of the limit; 1 and 21 show that the rule holds away from it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hq);
        JsonValue data = JsonValue::parseString(player(1, 0, 100, c.hq));
        // A crest piece is needed: without one, a tap at level 20 would open the explaining notice
        // instead of the composing panel, and this test is only about the level.
        DatModule::mergeJson(data, JsonValue::parseString(R"({"family_piece": {"2": 4}})"));
        playerData() = data;
        CMBlacksmith* panel = open<CMBlacksmith>("cm_blacksmith.ccbi");
        ASSERT_NE(panel, nullptr);
        CCMenuItemImage* crests = panel->getMenuItemFamilyMark();
        EXPECT_EQ(crests->isEnabled(), c.open);
        // The disabled look is its own greyed picture, not the normal one.
        ASSERT_NE(crests->getDisabledImage(), nullptr) << "no disabled picture in the layout";
        EXPECT_EQ(crests->getDisabledImage()->isVisible(), !c.open);
        EXPECT_EQ(crests->getNormalImage()->isVisible(), c.open);
        const std::size_t notices = hud->messages().size();
        tap(crests);
        CCNode* opened = hud->getChildByTag(1001);
        // A disabled button must be silent as well: the tap adds no message to the HUD's stack at
        // either kind of level.
        EXPECT_EQ(hud->messages().size(), notices);
        if (c.open) {
            EXPECT_NE(opened, nullptr) << allLines();
        } else {
            EXPECT_EQ(opened, nullptr) << "nothing opens below the level";
            EXPECT_EQ(panel->getParent(), hud) << "the blacksmith stays";
            // Only this branch removes the blacksmith by hand. At an open level the composing
            // panel has already taken its place.
            panel->removeFromParentAndCleanup(true);
        }
        if (opened)
            opened->removeFromParentAndCleanup(true);
    }
}

TEST_F(ForgeAndStatueTest, ThePriceTurnsRedOnlyWhenTheCoinsFallShort)
{
    const int cost = nextCost(2);
    ASSERT_GT(cost, 0);
    // One coin short means cost - 1 and a red price; zero short means exactly the cost, which is
    // enough and stays white.
    for (int shortBy : {1, 0}) {
        CMBlacksmith* panel = openBlacksmith(player(2, 0, cost - shortBy));
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(textOf(panel->getLabelUpgradeCost()), std::to_string(cost));
        const ccColor3B colour = panel->getLabelUpgradeCost()->getColor();
        if (shortBy == 1) {
            EXPECT_TRUE(isStatueRed(panel->getLabelUpgradeCost()));
        } else {
            // The layout gives the label no colour of its own: white.
            EXPECT_EQ(colour.r, 255);
            EXPECT_EQ(colour.g, 255);
            EXPECT_EQ(colour.b, 255);
        }
        panel->removeFromParentAndCleanup(true);
    }
}

TEST_F(ForgeAndStatueTest, AtTheTopLevelThePriceIsTheMarkAndTheDisabledButtonSendsNothing)
{
    startServer();
    // Level 10 is combined with an upgrade end 300 seconds ahead on purpose: even a running
    // countdown must not bring back the speed-up node or enable the button at the top level. The
    // coins are plentiful so that they can't be the reason.
    CMBlacksmith* panel = openBlacksmith(player(10, serverNow() + 300, 100000));
    ASSERT_NE(panel, nullptr);
    // The second pass matters because the periodic refresh sets the labels and nodes again and
    // could undo what loading had set.
    for (int tick = 0; tick < 2; ++tick) {  // as loaded, then after the 1 s refresh
        EXPECT_EQ(textOf(panel->getLabelUpgradeCost()), "﹣﹣﹣") << tick;
        EXPECT_TRUE(panel->getNodeUpgradeCost()->isVisible()) << tick;
        EXPECT_FALSE(panel->getNodeAccelerate()->isVisible()) << tick;
        EXPECT_FALSE(panel->getMenuItemUpgrade()->isEnabled()) << tick;
        frames(61);
    }
    tap(panel->getMenuItemUpgrade());
    deliverReplies();
    EXPECT_TRUE(sent().empty());
    // The overlay goes up as soon as an upgrade is sent, so its absence confirms that the tap
    // started no request.
    EXPECT_EQ(panel->getChildByTag(128), nullptr);
    EXPECT_EQ(hud->getChildByTag(1001), nullptr);
    EXPECT_EQ(panel->getParent(), hud);
}

TEST_F(ForgeAndStatueTest, WhileUpgradingTheButtonOpensTheSpeedUpPanelUntilTheCountdownEnds)
{
    // An end 90 seconds ahead is what the label below shows as 00:01:30.
    const int end = serverNow() + 90;
    // The server's record agrees: the panel reads it again once its
    // countdown has run out.
    seedPlayer(player(1, end, 100000));
    startServer();
    CMBlacksmith* panel = openBlacksmith(player(1, end, 100000));
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->getNodeAccelerate()->isVisible());
    EXPECT_FALSE(panel->getNodeUpgradeCost()->isVisible());
    EXPECT_EQ(textOf(panel->getLabelUpgradeCooldown()), "00:01:30");

    tap(panel->getMenuItemUpgrade());
    deliverReplies();
    EXPECT_TRUE(sent().empty());
    CCNode* speedUp = hud->getChildByTag(1001);
    ASSERT_EQ(vmtest::classOf(speedUp), "MAccelerate") << allLines();
    // The speed-up panel lies above the blacksmith, which open() put at depth 1000.
    EXPECT_EQ(speedUp->getZOrder(), 1001);
    // The panel is told once which building it is to speed up, and the key is passed together with
    // the very node that was added to the HUD.
    ASSERT_EQ(forge.calls.size(), 1u);
    EXPECT_EQ(forge.calls[0].first, speedUp);
    EXPECT_EQ(forge.calls[0].second, "blacksmith");
    EXPECT_EQ(panel->getParent(), hud) << "the blacksmith stays beneath";
    // Taken away so that only the blacksmith is left on the HUD for the second half.
    speedUp->removeFromParentAndCleanup(true);

    // Moves the clock one second past the end: with 90 seconds left it advances by 91. The frames
    // then let the one-second refresh notice it.
    CCClock::advance(end - serverNow() + 1);
    frames(61);
    deliverReplies();
    // The only request is the re-read of the player; the earlier tap sent nothing. The server
    // still says level 1, so the price shown is again that of row 2.
    EXPECT_EQ(sent(), std::vector<std::string> {R"(["player.getinfo"])"});
    EXPECT_TRUE(panel->getNodeUpgradeCost()->isVisible());
    EXPECT_FALSE(panel->getNodeAccelerate()->isVisible());
    EXPECT_TRUE(panel->getMenuItemUpgrade()->isEnabled());
    EXPECT_EQ(textOf(panel->getLabelUpgradeCost()), std::to_string(nextCost(1)));
}

TEST_F(ForgeAndStatueTest, AnIdleBlacksmithShowsNoCountdown)
{
    // No upgrade runs and the forge has cooled: no zero time is drawn, nor
    // a cooldown caption beside it.
    CMBlacksmith* panel = openBlacksmith(player(3, 0, 100, 1, serverNow() - 5));
    ASSERT_NE(panel, nullptr);
    for (CCLabelTTF* label : vmtest::findAll<CCLabelTTF>(panel)) {
        bool drawn = true;
        // A label counts as drawn only if it and its ancestors below the panel are visible,
        // because hiding a parent hides the label without changing the label's own flag.
        for (CCNode* node = label; node && node != panel; node = node->getParent())
            drawn = drawn && node->isVisible();
        const std::string text = textOf(label);
        // Hidden labels may keep any text. A drawn one must be neither the zero time nor contain
        // the caption's word for cooldown.
        if (drawn)
            EXPECT_TRUE(text != "00:00:00" && text.find("冷却") == std::string::npos) << text;
    }
}

TEST_F(ForgeAndStatueTest, TheLoadTimeCountdownReadsTheDeviceClockAndStaysAsItWas)
{
    // The server's clock runs 100 s behind the device's.
    DatModule::sharedDatModule()->_serverLoginData["time_diff"] = 100;
    ccTimeValue now {};
    ccGetTimeOfDay(&now, nullptr);
    // With the end 60 seconds after the device's time and the server 100 seconds behind, one label
    // shows 60 s, 00:01:00, and the other 60 + 100 = 160 s, 00:02:40. A difference of zero would
    // make the two clocks indistinguishable.
    const int estimated = static_cast<int>(now.tv_sec) + 60;
    CMBlacksmith* panel = openBlacksmith(player(1, estimated, 100000));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(textOf(panel->getLabelCooldown()), "00:01:00");
    EXPECT_EQ(textOf(panel->getLabelUpgradeCooldown()), "00:02:40");
    CCClock::advance(10);
    frames(61);
    // The load-time label is written once and not refreshed, so it keeps 00:01:00 after ten
    // seconds. For the other one only a change is required, not an exact second.
    EXPECT_EQ(textOf(panel->getLabelCooldown()), "00:01:00");
    EXPECT_NE(textOf(panel->getLabelUpgradeCooldown()), "00:02:40") << "the other countdown moves on";
}

TEST_F(ForgeAndStatueTest, TheForgingCooldownShowsWhileItRunsAndHidesOnceItHasRunOut)
{
    const int forgeEnd = serverNow() + 5;
    CMBlacksmith* panel = openBlacksmith(player(1, 0, 100, 1, forgeEnd));
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->getLabelProduceCooldownTitle()->isVisible());
    EXPECT_TRUE(panel->getLabelProduceCooldown()->isVisible());
    EXPECT_EQ(textOf(panel->getLabelProduceCooldown()), "00:00:05");

    // Advances by just the seconds left, up to the end and not a second beyond, since a remaining
    // time of zero already counts as run out.
    CCClock::advance(forgeEnd - serverNow());
    frames(61);
    EXPECT_FALSE(panel->getLabelProduceCooldownTitle()->isVisible()) << "its end is now";
    EXPECT_FALSE(panel->getLabelProduceCooldown()->isVisible());
    panel->removeFromParentAndCleanup(true);

    // The second opening covers the other path: the labels must be hidden by loading itself,
    // without waiting for a refresh.
    panel = openBlacksmith(player(1, 0, 100, 1, serverNow() - 3600));
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->getLabelProduceCooldownTitle()->isVisible()) << "run out before the panel opened";
    EXPECT_FALSE(panel->getLabelProduceCooldown()->isVisible());
}

TEST_F(ForgeAndStatueTest, AnAcceptedUpgradeIsChargedMergedCelebratedAndCloses)
{
    // The player owns exactly the price of row 2, so the charge must leave 0 coins.
    const int cost = nextCost(1);
    seedPlayer(R"({"user": {"coin": )" + std::to_string(cost) +
        R"(}, "city": {"blacksmith": {"lv": 1, "estimated": 0}}})");
    startServer();
    CCNode* units[3];
    for (CCNode*& unit : units) {
        unit = CCNode::create();
        // The core's child list keeps the units alive, since the recorder holds plain pointers.
        core->addChild(unit);
    }
    // Units 0 and 2 share the blacksmith's key and unit 1 is a house, so the celebration must
    // reach both matching units, in walking order, and skip the one between.
    city.keys = {{units[0], "blacksmith"}, {units[1], "house"}, {units[2], "blacksmith"}};
    city.units = {units[0], units[1], units[2]};

    CMBlacksmith* panel = open<CMBlacksmith>("cm_blacksmith.ccbi");
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(isStatueRed(panel->getLabelUpgradeCost())) << "exactly enough";
    // Success takes the panel off the HUD, which could free it. The extra reference keeps it
    // readable for the parent check and is given back at the end.
    panel->retain();
    tap(panel->getMenuItemUpgrade());
    // Looked up before the replies are delivered: the overlay must be there while the request is
    // still open.
    CCNode* overlay = panel->getChildByTag(128);
    ASSERT_NE(overlay, nullptr) << allLines();
    EXPECT_EQ(overlay->getZOrder(), 1);

    deliverReplies();
    EXPECT_EQ(sent(), std::vector<std::string> {"[\"blacksmith.upgrade\"]"});
    EXPECT_EQ(playerData()["user"]["coin"].intOrZero(), 0);
    // The new end time comes from the server's reply merged into the player data, which the seed
    // had left at 0.
    EXPECT_GT(playerData()["city"]["blacksmith"]["estimated"].intOrZero(), serverNow());
    EXPECT_EQ(city.levelUps, (std::vector<CCNode*> {units[0], units[2]}));
    EXPECT_EQ(hud->refreshed, 1);
    EXPECT_EQ(panel->getParent(), nullptr);
    panel->release();
}

TEST_F(ForgeAndStatueTest, ARefusalShowsTheServersTextOnThePanelAndRemovesTheOverlay)
{
    const int cost = nextCost(1);
    // One coin short. The red price doesn't disable the button, so the request still goes out and
    // the refusal is the server's.
    seedPlayer(R"({"user": {"coin": )" + std::to_string(cost - 1) +
        R"(}, "city": {"blacksmith": {"lv": 1, "estimated": 0}}})");
    startServer();
    CMBlacksmith* panel = open<CMBlacksmith>("cm_blacksmith.ccbi");
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(isStatueRed(panel->getLabelUpgradeCost()));
    tap(panel->getMenuItemUpgrade());
    deliverReplies();

    EXPECT_EQ(sent(), std::vector<std::string> {"[\"blacksmith.upgrade\"]"});
    // The refusal is a child of the panel and not of the HUD, since the blacksmith stays open
    // beneath it.
    NUIAlert* box = dynamic_cast<NUIAlert*>(panel->getChildByTag(1));
    ASSERT_NE(box, nullptr) << allLines();
    EXPECT_EQ(box->getZOrder(), 1);
    EXPECT_EQ(textOf(box->getLabelText()), getLocalizedString("sys_error1100"));
    EXPECT_EQ(panel->getChildByTag(128), nullptr);
    EXPECT_EQ(panel->getParent(), hud);
    EXPECT_EQ(playerData()["user"]["coin"].intOrZero(), cost - 1) << "nothing charged";
    // Units are celebrated only for an accepted upgrade.
    EXPECT_TRUE(city.levelUps.empty());
}

TEST_F(ForgeAndStatueTest, WithoutCrestsTheCrestButtonExplainsElseTheComposingPanelTakesOver)
{
    const struct {
        const char* what;
        const char* json;
        bool compose;
    } cases[] = {
        {"neither member", "{}", false},
        {"two empty objects", R"({"family": {}, "family_piece": {}})", false},
        {"members that are no objects", R"({"family": [1], "family_piece": "3"})", false},
        {"a crest", R"({"family": {"7": {"family_mark_id": "1", "level": 1}}})", true},
        {"a crest piece", R"({"family": {}, "family_piece": {"2": 4}})", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Headquarters level 20 is the lowest that enables the crest button; with less, the tap
        // would do nothing in any case of the table.
        JsonValue data = JsonValue::parseString(player(1, 0, 100, 20));
        // The case's members are merged on top of the blacksmith's data, so those that are
        // missing, empty or of the wrong type all have to count as no crests.
        DatModule::mergeJson(data, JsonValue::parseString(c.json));
        playerData() = data;
        CMBlacksmith* panel = open<CMBlacksmith>("cm_blacksmith.ccbi");
        ASSERT_NE(panel, nullptr);
        // The recorder lives through the whole loop, so its lists are emptied before each tap;
        // otherwise a call from one case would be counted in the next.
        forge.composePanels.clear();
        forge.managerRoots.clear();
        tap(panel->getMenuItemFamilyMark());

        CCNode* opened = hud->getChildByTag(1001);
        ASSERT_NE(opened, nullptr) << allLines();
        EXPECT_EQ(opened->getZOrder(), 1001);
        if (c.compose) {
            EXPECT_NE(dynamic_cast<MFamilyMarkCompose*>(opened), nullptr);
            EXPECT_EQ(forge.composePanels, std::vector<CCNode*> {opened});
            // The recorded root is the opened panel itself, so the link was given the manager of
            // that file and not the blacksmith's own.
            EXPECT_EQ(forge.managerRoots, std::vector<CCNode*> {opened}) << "the file's own timelines";
            EXPECT_EQ(panel->getParent(), nullptr);
        } else {
            NUIAlert* box = dynamic_cast<NUIAlert*>(opened);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(textOf(box->getLabelText()), getLocalizedString("family_title002"));
            EXPECT_TRUE(forge.composePanels.empty());
            EXPECT_EQ(panel->getParent(), hud) << "the blacksmith stays";
            panel->removeFromParentAndCleanup(true);
        }
        // Frees tag 1001 on the HUD, or the next case's lookup could find this panel.
        opened->removeFromParentAndCleanup(true);
    }
}

TEST_F(ForgeAndStatueTest, ForgingAndEvolutionOpenInTheBlacksmithsPlace)
{
    const struct {
        int tag;
        const char* file;
    } cases[] = {{3, "menu_produce.ccbi"}, {4, "menu_produce_evolution.ccbi"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        CMBlacksmith* panel = openBlacksmith(player(1, 0, 100));
        ASSERT_NE(panel, nullptr);
        tap(button(panel, c.tag));
        // Tag and depth 1000 mark a panel that replaces the blacksmith, unlike the speed-up panel,
        // which uses 1001 and leaves it beneath.
        CCNode* opened = hud->getChildByTag(1000);
        ASSERT_NE(opened, nullptr) << allLines();
        EXPECT_EQ(opened->getZOrder(), 1000);
        if (c.tag == 3)
            EXPECT_NE(dynamic_cast<MProduce*>(opened), nullptr);
        else
            EXPECT_NE(dynamic_cast<MProduceEvolution*>(opened), nullptr);
        EXPECT_EQ(panel->getParent(), nullptr);
        opened->removeFromParentAndCleanup(true);

        // Without its file the blacksmith stays and nothing is added.
        ASSERT_EQ(std::remove(dir.file(std::string("ccb_sc/") + c.file).c_str()), 0);
        panel = openBlacksmith(player(1, 0, 100));
        ASSERT_NE(panel, nullptr);
        tap(button(panel, c.tag));
        EXPECT_EQ(hud->getChildByTag(1000), nullptr);
        // The new panel has to load before the blacksmith is removed, or a failed load would leave
        // the player with neither.
        EXPECT_EQ(panel->getParent(), hud);
        panel->removeFromParentAndCleanup(true);
    }
}

TEST_F(ForgeAndStatueTest, InfoShowsTheBlacksmithsViewOrLeavesThePanelWhenTheViewIsMissing)
{
    CMBlacksmith* panel = openBlacksmith(player(1, 0, 100));
    ASSERT_NE(panel, nullptr);
    // Button 2 puts the building's view on the HUD under tag 1, and the blacksmith gives way to
    // it.
    tap(button(panel, 2));
    CCNode* info = hud->getChildByTag(1);
    ASSERT_NE(dynamic_cast<NUIAlert*>(info), nullptr) << allLines();
    EXPECT_EQ(info->getZOrder(), 1);
    EXPECT_EQ(panel->getParent(), nullptr);
    info->removeFromParentAndCleanup(true);

    // The same tap without the view's file: nothing is added, and the blacksmith must not have
    // been removed first.
    ASSERT_EQ(std::remove(dir.file("ccb_sc/menu_blacksmith.ccbi").c_str()), 0);
    panel = openBlacksmith(player(1, 0, 100));
    ASSERT_NE(panel, nullptr);
    tap(button(panel, 2));
    EXPECT_EQ(hud->getChildByTag(1), nullptr);
    EXPECT_EQ(panel->getParent(), hud);
}

TEST_F(ForgeAndStatueTest, ACityTableWithoutTheBlacksmithsRowReadsEmptyValues)
{
    JsonValue& city = DatModule::sharedDatModule()->_city0;
    city = JsonValue::parseString(R"({"base": {"base": [{"ID": "temple"}, {"ID": "church"}]}})");
    // The replacement table needs its own index. With only two rows, neither the blacksmith's key
    // nor its position 9 exists in it.
    DatModule::buildIdIndex(city);
    // The upgrade and the forge's rest both have 30 seconds to run, so the timers have work to do
    // and meet the missing row too.
    CMBlacksmith* panel = openBlacksmith(player(2, serverNow() + 30, 100, 1, serverNow() + 30));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->buildingKey(), "");
    EXPECT_EQ(textOf(panel->getLabelIntro()), "intro") << "the layout's text stays";
    frames(61);
    // Called directly after the frames as well, so that the refresh surely runs. The level reads 0
    // although the player data says 2, because no key leads to it.
    panel->refreshTimers();
    EXPECT_EQ(textOf(panel->getLabelLevel()), "0");
}

// --- The statue ---

TEST_F(ForgeAndStatueTest, WithoutACelebrityTheStatueGivesWayToTheNotice)
{
    // The celebrity is absent, an empty object, or a string; none of them may be taken for a
    // player.
    for (const char* arena : {"{}", R"({"arena": {"challenge": {"celebrity": {}}}})",
             R"({"arena": {"challenge": {"celebrity": "nobody"}}})"}) {
        SCOPED_TRACE(arena);
        playerData() = JsonValue::parseString(arena);
        CMStatue* statue = open<CMStatue>("cm_statue.ccbi");
        ASSERT_NE(statue, nullptr);
        tap(statueButton(statue, 3));

        NUIAlert* box = dynamic_cast<NUIAlert*>(hud->getChildByTag(1));
        ASSERT_NE(box, nullptr) << allLines();
        EXPECT_EQ(box->getZOrder(), 1);
        EXPECT_EQ(textOf(box->getLabelText()), getLocalizedString("arena_revolt_default_001"));
        EXPECT_EQ(statue->getParent(), nullptr);
        EXPECT_TRUE(social.calls.empty());
        EXPECT_EQ(hud->getChildByTag(1000), nullptr);
        // The arena mark is written only for a real celebrity. Reading through the constant view
        // keeps this check from creating the members it asks about.
        EXPECT_TRUE(celebrity()["from_arena"].holdsNull());
        box->removeFromParentAndCleanup(true);
    }
}

TEST_F(ForgeAndStatueTest, TheCelebritysCardTakesTheStatuesPlaceMarkedAsComingFromTheArena)
{
    // Any member is enough to make the object non-empty, and so a celebrity with a card.
    playerData() = JsonValue::parseString(
        R"({"arena": {"challenge": {"celebrity": {"username": "Shingen", "hq_lv": 12}}}})");
    CMStatue* statue = open<CMStatue>("cm_statue.ccbi");
    ASSERT_NE(statue, nullptr);
    tap(statueButton(statue, 3));

    EXPECT_EQ(celebrity()["from_arena"], JsonValue(1)) << "in the stored data";
    EXPECT_EQ(celebrity()["username"].stringOrEmpty(), "Shingen");
    CCNode* card = hud->getChildByTag(1000);
    ASSERT_NE(dynamic_cast<MFriendInfo*>(card), nullptr) << allLines();
    EXPECT_EQ(card->getZOrder(), 1000);
    ASSERT_EQ(social.calls.size(), 1u);
    EXPECT_EQ(social.calls[0].card, card);
    // The player handed over equals the stored celebrity, from_arena included, so the card sees
    // the mark as well.
    EXPECT_EQ(social.calls[0].player, celebrity());
    EXPECT_EQ(social.calls[0].flag, 0);
    EXPECT_EQ(statue->getParent(), nullptr);
    EXPECT_EQ(hud->getChildByTag(1), nullptr);
}

TEST_F(ForgeAndStatueTest, ACardThatCannotBeReadLeavesTheStatueOpen)
{
    // Removed before the tap, so loading the card fails. The statue must then stay, and the link
    // must not be called without a card.
    ASSERT_EQ(std::remove(dir.file("ccb_sc/menu_friend_info.ccbi").c_str()), 0);
    playerData() =
        JsonValue::parseString(R"({"arena": {"challenge": {"celebrity": {"username": "Kenshin"}}}})");
    CMStatue* statue = open<CMStatue>("cm_statue.ccbi");
    ASSERT_NE(statue, nullptr);
    tap(statueButton(statue, 3));
    EXPECT_EQ(statue->getParent(), hud);
    EXPECT_EQ(hud->getChildByTag(1000), nullptr);
    EXPECT_TRUE(social.calls.empty());
}

TEST_F(ForgeAndStatueTest, CloseRemovesTheStatueAndTheArenaButtonFadesToTheStatueArena)
{
    playerData() = JsonValue::parseString("{}");
    CMStatue* statue = open<CMStatue>("cm_statue.ccbi");
    ASSERT_NE(statue, nullptr);
    tap(statueButton(statue, 1));
    EXPECT_EQ(statue->getParent(), nullptr);
    // 100001 is the tag open() gives a panel, so the HUD holds no statue any more and the next one
    // can be opened under it.
    EXPECT_EQ(hud->getChildByTag(100001), nullptr);

    statue = open<CMStatue>("cm_statue.ccbi");
    ASSERT_NE(statue, nullptr);
    tap(statueButton(statue, 4));
    // The switch is only pending at this point: the fade waits as the director's next scene, and
    // the city is still the running one.
    CCTransitionFade* fade = dynamic_cast<CCTransitionFade*>(CCDirector::sharedDirector()->getNextScene());
    ASSERT_NE(fade, nullptr) << allLines();
    EXPECT_FLOAT_EQ(fade->getDuration(), 0.01f);
    // The fade wraps an intermediate scene that carries the destination, so type and parameter are
    // read from there and not from the arena itself.
    TransitionScene* next = dynamic_cast<TransitionScene*>(fade->getIncomingScene());
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->getNextSceneType(), TransitionScene::kSceneArena);
    EXPECT_EQ(next->getNextSceneParam(), 4);
    EXPECT_EQ(statue->getParent(), hud) << "it leaves with the city's scene";
}

}  // namespace
