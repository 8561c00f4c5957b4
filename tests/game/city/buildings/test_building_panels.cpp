// The building panels' shared upgrade section on the barrack and the house
// (three states, the 1 s refresh, speed-up or request, the reply), the
// barrack's troopers and the house's taxes, against the in-process
// development server.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "building_panel_test.h"
#include "engine/base/CCClock.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/sprites/CCSprite.h"
#include "engine/ui/CCControlSlider.h"
#include "game/city/buildings/CMBarrack.h"
#include "game/city/buildings/CMHouse.h"
#include "game/foundation/data/PlayerChecks.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/data/TextTemplate.h"
#include "game/ui/dialogs/NUIAlert.h"

using namespace engine;
using buildingtest::BuildingPanelTest;
using engine::extension::CCControlSlider;
using JsonBox::JsonValue;

namespace {

// One row per building that carries the shared upgrade section. `key` does triple duty: it names
// the building under "city" in the player data, selects its level table, and is the name the
// speed-up and garrison views are expected to receive.
struct PanelCase {
    const char* file;
    const char* key;
    const char* upgradeRequest;
    const char* fallbackText;  // shown when a refusal carries no code
};

// The BuildingSectionTest cases loop over this table, so a new row is run through them too. It
// would also need an entry in the tests that seed "barrack" and "house" by hand, and its own way
// to find the station button.
const PanelCase kPanels[] = {
    {"cm_barrack.ccbi", "barrack", "barrack.upgrade", "item_hint_008"},
    {"cm_house.ccbi", "house", "house.upgrade", "item_hint_073"},
};

// Compares with pure red exactly (255, 0, 0); a merely reddish label counts as not red.
bool isRed(CCLabelTTF* label)
{
    const ccColor3B colour = label->getColor();
    return colour.r == 255 && colour.g == 0 && colour.b == 0;
}

// Builds a server handler that answers with result 0. The code is captured by value because the
// handler runs later, after this function's argument has gone.
devserver::GatewayHandler refusal(int code)
{
    return [code](devserver::GatewayContext&) {
        JsonValue data;
        data["result"] = 0;
        // With code 0 the "data" field is left out entirely, which is how a test gets a refusal
        // without a code and so reaches the panel's fallback text.
        if (code != 0)
            data["data"] = code;
        return data;
    };
}

class BuildingSectionTest : public BuildingPanelTest {
protected:
    // The panel of `c` opened on player data `json` (no server).
    BuildingPanel* openOn(const PanelCase& c, const std::string& json)
    {
        // The data goes in before the panel is opened, since the tests read the labels straight
        // after opening, with no frame run in between.
        playerData() = JsonValue::parseString(json);
        return open<BuildingPanel>(c.file);
    }
    // `{"city": {key: {lv, estimated}}, "user": {coin}}` for the panel's building.
    static std::string building(const PanelCase& c, int level, int estimated, int coins)
    {
        // For the barrack with level 1, end 0 and 100 coins this yields {"user": {"coin": 100,
        // "population": 10}, "city": {"hq": {"lv": 1}, "barrack": {"lv": 1, "estimated": 0}}}. The
        // end is an int here, so times beyond 32 bits need their own text.
        return std::string(R"({"user": {"coin": )") + std::to_string(coins) + R"(, "population": 10},
            "city": {"hq": {"lv": 1}, ")" +
            c.key + R"(": {"lv": )" + std::to_string(level) + R"(, "estimated": )" +
            std::to_string(estimated) + "}}}";
    }
    static bool upgrading(BuildingPanel* panel)
    {
        // Both nodes must agree. A panel showing the price and the speed-up together also gives
        // false, so a test that expects an idle panel checks the price node as well.
        return panel->getNodeAccelerate()->isVisible() && !panel->getNodeUpgradeCost()->isVisible();
    }
};

TEST_F(BuildingSectionTest, TheTopLevelShowsTheMarkAndDisablesTheButtonEvenWithAnUpgradeAhead)
{
    for (const PanelCase& c : kPanels) {
        // Level 10 is the last one. The end 500 s ahead would on its own mean a running upgrade,
        // so the case proves that the top level is decided before the end time is looked at.
        BuildingPanel* panel = openOn(c, building(c, 10, serverNow() + 500, 100000));
        ASSERT_NE(panel, nullptr);
        for (int tick = 0; tick < 2; ++tick) {  // as loaded, then after the 1 s refresh
            EXPECT_EQ(textOf(panel->getLabelUpgradeCost()), "﹣﹣﹣") << c.key << tick;
            EXPECT_TRUE(panel->getNodeUpgradeCost()->isVisible()) << c.key << tick;
            EXPECT_FALSE(panel->getNodeAccelerate()->isVisible()) << c.key << tick;
            EXPECT_FALSE(panel->getMenuItemUpgrade()->isEnabled()) << c.key << tick;
            // 61 frames are just over one second at 60 a second, enough for the panel's 1 s
            // refresh to fire once. The second pass then catches a refresh that would undo what
            // loading set up.
            frames(61);
        }
        panel->removeFromParentAndCleanup(true);
    }
}

TEST_F(BuildingSectionTest, ARunningUpgradeCountsDownAndTurnsIdleWithinASecondOfItsEnd)
{
    for (const PanelCase& c : kPanels) {
        // 3725 s is 1 h, 2 min and 5 s, so all three fields of the countdown differ and a swapped
        // field shows.
        const int end = serverNow() + 3725;
        BuildingPanel* panel = openOn(c, building(c, 1, end, 100000));
        ASSERT_NE(panel, nullptr);
        EXPECT_TRUE(upgrading(panel)) << c.key;
        EXPECT_EQ(textOf(panel->getLabelUpgradeCooldown()), "01:02:05") << c.key;

        // Jumps to two seconds before the end. Running frames moves the clock on as well, so the
        // first 61 frames leave one second ("00:00:01") and the next 61 reach the end, where the
        // panel must turn idle.
        CCClock::advance(end - 2 - serverNow());
        frames(61);
        EXPECT_TRUE(upgrading(panel)) << c.key;
        EXPECT_EQ(textOf(panel->getLabelUpgradeCooldown()), "00:00:01") << c.key;
        frames(61);
        EXPECT_FALSE(upgrading(panel)) << c.key;
        EXPECT_TRUE(panel->getNodeUpgradeCost()->isVisible()) << c.key;
        EXPECT_TRUE(panel->getMenuItemUpgrade()->isEnabled()) << c.key;
        panel->removeFromParentAndCleanup(true);
    }
}

// In the year 2100 the server's times come beyond 32 bits: an idle building
// (its end 0) is idle, and a running upgrade counts down from its end.
TEST_F(BuildingSectionTest, PastTheYear2038TheUpgradeStateReadsRight)
{
    // Midnight UTC at the start of 2100. Cut to a signed 32-bit number it would become -192522496,
    // and an end of 0 would then seem to lie in the future; that is why the idle building is
    // tested beside the running one.
    const long long now = 4102444800LL;
    CCClock::set(static_cast<long>(now), 500000);
    for (const PanelCase& c : kPanels) {
        for (const long long end : {0LL, now + 3725}) {
            // Written out here because building() takes the end as an int, which cannot hold this
            // time.
            const std::string json = std::string(R"({"user": {"coin": 100000, "population": 10},
                "city": {"hq": {"lv": 1}, ")") +
                c.key + R"(": {"lv": 1, "estimated": )" + std::to_string(end) + "}}}";
            BuildingPanel* panel = openOn(c, json);
            ASSERT_NE(panel, nullptr);
            EXPECT_EQ(upgrading(panel), end != 0) << c.key << " " << end;
            if (end != 0)
                EXPECT_EQ(textOf(panel->getLabelUpgradeCooldown()), "01:02:05") << c.key;
            panel->removeFromParentAndCleanup(true);
        }
    }
}

TEST_F(BuildingSectionTest, ThePriceTurnsRedOnlyWhenTheCoinsFallShort)
{
    for (const PanelCase& c : kPanels) {
        // At level 1 the panel offers level 2, so the expected price is the Cost in the row with
        // ID 2, read from the same table the game uses instead of a number fixed here.
        const JsonValue* next = getRowById(static_cast<const JsonValue&>(*getBuildingLevelTable(c.key)), 2);
        ASSERT_NE(next, nullptr);
        const std::string price = (*next)["Cost"].stringOrEmpty();
        // One coin short must be red and the exact price must not, which pins the comparison at
        // its boundary. The button stays enabled either way: missing coins only colour the price.
        for (int short_ : {1, 0}) {
            BuildingPanel* panel = openOn(c, building(c, 1, 0, std::stoi(price) - short_));
            ASSERT_NE(panel, nullptr);
            EXPECT_EQ(textOf(panel->getLabelUpgradeCost()), price) << c.key;
            EXPECT_EQ(isRed(panel->getLabelUpgradeCost()), short_ == 1) << c.key << " short by " << short_;
            EXPECT_TRUE(panel->getMenuItemUpgrade()->isEnabled()) << c.key;
            panel->removeFromParentAndCleanup(true);
        }
    }
}

TEST_F(BuildingSectionTest, WhileUpgradingTheButtonOpensTheSpeedUpPanelAndSendsNothing)
{
    // The server runs although no request is expected, so that a request sent by mistake would be
    // recorded in sent() and fail the test.
    startServer();
    for (const PanelCase& c : kPanels) {
        BuildingPanel* panel = openOn(c, building(c, 1, serverNow() + 600, 100000));
        ASSERT_NE(panel, nullptr);
        tap(panel->getMenuItemUpgrade());
        deliverReplies();
        EXPECT_TRUE(sent().empty()) << c.key;
        CCNode* speedUp = hud->getChildByTag(1001);
        ASSERT_NE(speedUp, nullptr) << c.key << allLines();
        EXPECT_EQ(speedUp->getZOrder(), 1001);
        EXPECT_EQ(vmtest::classOf(speedUp), "MAccelerate");
        // The fake equipment link records each opened view with the building's key. Exactly one
        // call, on the node just found, shows that the speed-up panel was told which building it
        // serves.
        ASSERT_EQ(equipment.calls.size(), 1u);
        EXPECT_EQ(equipment.calls[0].first, speedUp);
        EXPECT_EQ(equipment.calls[0].second, c.key);
        EXPECT_EQ(panel->getParent(), hud) << "the building panel stays beneath";
        // The record is shared by both rounds; without clearing it the second building would find
        // two calls.
        equipment.calls.clear();
        speedUp->removeFromParentAndCleanup(true);
        panel->removeFromParentAndCleanup(true);
    }
}

TEST_F(BuildingSectionTest, AnAcceptedUpgradeMergesPlaysEveryUnitsEffectRefreshesAndCloses)
{
    // Seeded once for both rounds, with both buildings idle at level 1 so that each can be
    // upgraded in its turn.
    seedPlayer(R"({"user": {"coin": 100000}, "city": {"barrack": {"lv": 1, "estimated": 0},
        "house": {"lv": 1, "estimated": 0}}})");
    startServer();
    for (const PanelCase& c : kPanels) {
        // Two units of this building, one of another, then an empty slot
        // before a unit that must not be reached.
        city.units.clear();
        city.keys.clear();
        city.levelUps.clear();
        CCNode* units[4];
        for (CCNode*& unit : units) {
            unit = CCNode::create();
            core->addChild(unit);
        }
        // `keys` says which building a unit belongs to, `units` is the list the panel walks. The
        // last unit has the right key but stands behind the null entry, so only units[0] and
        // units[2] may play the effect.
        city.keys = {{units[0], c.key}, {units[1], "hq"}, {units[2], c.key}, {units[3], c.key}};
        city.units = {units[0], units[1], units[2], nullptr, units[3]};
        hud->refreshed = 0;

        // Read anew in each round, because the first building's upgrade has already been paid from
        // the same coins when the second one starts.
        const int coinsBefore = playerData()["user"]["coin"].intOrZero();
        BuildingPanel* panel = open<BuildingPanel>(c.file);
        ASSERT_NE(panel, nullptr);
        // An accepted upgrade removes the panel from the screen, which could free it. The extra
        // reference keeps the pointer valid for the getParent() check below, and the release() at
        // the end of the round balances it.
        panel->retain();
        tap(panel->getMenuItemUpgrade());
        // The overlay with tag 128 covers the panel from the tap until the reply, so it has to be
        // looked for before the replies are delivered.
        CCNode* overlay = panel->getChildByTag(128);
        ASSERT_NE(overlay, nullptr) << allLines();
        EXPECT_EQ(overlay->getZOrder(), 1);

        deliverReplies();
        EXPECT_EQ(sent(), std::vector<std::string> {std::string("[\"") + c.upgradeRequest + "\"]"});
        EXPECT_EQ(panel->getParent(), nullptr) << c.key;
        EXPECT_EQ(hud->getChildByTag(100001), nullptr);
        EXPECT_EQ(city.levelUps, (std::vector<CCNode*> {units[0], units[2]})) << c.key;
        EXPECT_EQ(hud->refreshed, 1);
        // The test changes neither figure itself, so an end in the future and fewer coins can only
        // have come with the server's reply.
        EXPECT_GT(playerData()["city"][c.key]["estimated"].intOrZero(), serverNow()) << "merged";
        EXPECT_LT(playerData()["user"]["coin"].intOrZero(), coinsBefore) << "merged";
        panel->release();
        // Empties the request list, so that the next round can again compare sent() with a single
        // entry.
        server().forgetRequests();
    }
}

TEST_F(BuildingSectionTest, ARefusalPutsTheBoxOnThePanelAtTheOriginAndRemovesTheOverlay)
{
    startServer();
    for (const PanelCase& c : kPanels) {
        // 0 stands for a refusal without a code and must show the building's own fallback text;
        // 1100 must be turned into the text key "sys_error1100".
        for (int code : {0, 1100}) {
            // Set again in every round, so that each panel meets the refusal with the code of that
            // round.
            handleRequest(c.upgradeRequest, refusal(code));
            BuildingPanel* panel = openOn(c, building(c, 1, 0, 100000));
            ASSERT_NE(panel, nullptr);
            tap(panel->getMenuItemUpgrade());
            deliverReplies();
            NUIAlert* box = dynamic_cast<NUIAlert*>(panel->getChildByTag(1));
            ASSERT_NE(box, nullptr) << c.key << allLines();
            EXPECT_EQ(box->getZOrder(), 1);
            EXPECT_EQ(box->getPosition().x, 0);
            EXPECT_EQ(box->getPosition().y, 0);
            EXPECT_EQ(
                textOf(box->getLabelText()), getLocalizedString(code == 0 ? c.fallbackText : "sys_error1100"))
                << c.key << " code " << code;
            EXPECT_EQ(panel->getChildByTag(128), nullptr);
            EXPECT_EQ(panel->getParent(), hud) << "the panel stays open";
            panel->removeFromParentAndCleanup(true);
        }
    }
}

TEST_F(BuildingSectionTest, AnUpgradesReplyAfterThePanelLeftTouchesNothingFreed)
{
    startServer();
    for (const PanelCase& c : kPanels) {
        SCOPED_TRACE(c.key);
        // Each run starts from a freshly seeded player and a new screen, because the previous run
        // may have changed the data or taken the whole scene away.
        const auto opened = [&]() -> CCNode* {
            seedPlayer(R"({"user": {"coin": 100000}, "city": {"barrack": {"lv": 1, "estimated": 0},
                "house": {"lv": 1, "estimated": 0}}})");
            makeScreen();
            return open<BuildingPanel>(c.file);
        };
        // The sweep handles plain nodes; the cast is valid because `opened` returns nothing but
        // building panels.
        const auto upgrade = [this](CCNode* panel) {
            tap(static_cast<BuildingPanel*>(panel)->getMenuItemUpgrade());
        };
        // Each row gives a label, the request whose reply comes late, how to open the panel, what
        // to press, and how the panel goes away before the reply arrives. The two rows differ in
        // the last step: only the panel is removed, or the scene is left.
        sweepLateReplies({
            {"the panel taken away", c.upgradeRequest, opened, upgrade,
                [](CCNode* panel) { panel->removeFromParentAndCleanup(true); }},
            {"the screen gone", c.upgradeRequest, opened, upgrade, leaveScene()},
        });
    }
}

TEST_F(BuildingSectionTest, RefreshingTheTimersShowsAShortenedUpgradeAtOnce)
{
    // The city's own link, as the speed-up panel reaches it.
    registerCityNavigation();
    for (const PanelCase& c : kPanels) {
        BuildingPanel* panel = openOn(c, building(c, 1, serverNow() + 3725, 100000));
        ASSERT_NE(panel, nullptr);
        // Shortens the end behind the panel's back, as a bought speed-up would. Without the
        // refresh call the label would keep its old 01:02:05 until the next one-second tick.
        playerData()["city"][c.key]["estimated"] = serverNow() + 100;
        EXPECT_TRUE(CityLinks::get().refreshBuildingTimers(hud->getChildByTag(100001)));
        // No frame has run since the change, so the new text, 100 s as 1 min 40 s, comes from the
        // refresh call itself.
        EXPECT_EQ(textOf(panel->getLabelUpgradeCooldown()), "00:01:40") << c.key;
        panel->removeFromParentAndCleanup(true);
    }
    // The call reports whether the node was a building panel; the main form is none, so it must be
    // turned down.
    EXPECT_FALSE(CityLinks::get().refreshBuildingTimers(hud));
}

TEST_F(BuildingSectionTest, InfoReplacesThePanelWithTheBuildingsViewAndCloseRemovesIt)
{
    for (const PanelCase& c : kPanels) {
        BuildingPanel* panel = openOn(c, building(c, 1, 0, 100));
        ASSERT_NE(panel, nullptr);
        // Info and close have no getters here and are found by tag in the upgrade button's menu: 2
        // is info, 1 is close.
        tap(panel->getMenuItemUpgrade()->getParent()->getChildByTag(2));
        CCNode* info = hud->getChildByTag(1);
        ASSERT_NE(dynamic_cast<NUIAlert*>(info), nullptr) << c.key << allLines();
        EXPECT_EQ(info->getZOrder(), 1);
        EXPECT_EQ(hud->getChildByTag(100001), nullptr);
        info->removeFromParentAndCleanup(true);

        // The info button has already removed the first panel, so closing needs a newly opened one
        // and the old pointer must not be used again.
        panel = openOn(c, building(c, 1, 0, 100));
        ASSERT_NE(panel, nullptr);
        tap(panel->getMenuItemUpgrade()->getParent()->getChildByTag(1));
        EXPECT_EQ(hud->getChildByTag(100001), nullptr) << c.key;
        EXPECT_EQ(hud->getChildByTag(1), nullptr) << c.key;
    }
}

// --- The barrack ---

class BarrackTest : public BuildingPanelTest {
protected:
    // Trooper price and population ceiling for the test, and a samurai in
    // the garrison whose skill takes `reduction` (a table text) percent off
    // the price and whose intelligence gives the free batch `rate` percent.
    void garrison(const std::string& reduction, int intelligence)
    {
        DatModule* data = DatModule::sharedDatModule();
        // The ids form a chain: the samurai s1 in openBarrack() has sid 100, row 100 names skill
        // 900, and row 900 below holds the reduction. Level 0 meets the unlock level 0, so the
        // skill counts at once. Call this before opening the panel, whose figures depend on these
        // tables.
        data->_samuriBase = JsonValue::parseString(R"({"base": {"base": [{"ID": "100", "Skill1": "900",
            "Skill1UnlockLevel": "0", "Skill2": "0", "Skill3": "0", "Int": ")" +
            std::to_string(intelligence) + R"("}]}})");
        data->_gskill = JsonValue::parseString(
            R"({"base": {"base": [{"ID": "900", "effecttype1": "2", "effect1": ")" + reduction + R"("}]}})");
    }
    // `props` lists who is stationed in the barrack; s1 exists in the player data in any case, but
    // has an effect only when named there. `nextCollect` is the server time at which the next free
    // batch is due.
    CMBarrack* openBarrack(int population, int coins, const std::string& props = "[]", int nextCollect = 0)
    {
        playerData() =
            JsonValue::parseString(R"({"user": {"coin": )" + std::to_string(coins) + R"(, "population": )" +
                std::to_string(population) + R"(}, "samuri": {"s1": {"sid": "100", "lv": 0}},
            "city": {"hq": {"lv": 1}, "barrack": {"lv": 1, "estimated": 0, "next_collect_time": )" +
                std::to_string(nextCollect) + R"(, "props": )" + props + "}}}");
        return open<CMBarrack>("cm_barrack.ccbi");
    }
    void SetUp() override
    {
        BuildingPanelTest::SetUp();
        // A failed ASSERT in the base SetUp() only leaves that function, so this one has to check
        // for it and stop before it touches the tables.
        if (HasFatalFailure())
            return;
        // The round figures the barrack tests count with at level 1: 30 coins a trooper, room for
        // 100 people, 20 free troopers a batch.
        setLevelColumn("barrack", 1, "TroopersCost", "30");
        setLevelColumn("hq", 1, "TroopersLimit", "100");
        setLevelColumn("barrack", 1, "TrooperFree", "20");
    }
    CCNode* toggleButton(CMBarrack* panel)
    {
        // In the barrack's menu tag 3 opens and closes the buying group; in the house's menu the
        // same tag is the station button.
        return panel->getMenuItemUpgrade()->getParent()->getChildByTag(3);
    }
};

TEST_F(BarrackTest, TheSliderRunsToWhatTheCoinsAndTheRoomUnderTheCeilingAllow)
{
    // The expected upper end is the smaller of coins divided by the reduced price and 100 minus
    // the population, and not below 0. With 90 coins and population 20, 90 / 30 = 3 is less than
    // the 80 places left, so 3. A reduced price of zero or less, or one that is no number, cannot
    // be divided by, and then the room alone decides.
    struct {
        int population;
        int coins;
        const char* reduction;  // "" for nobody in the garrison
        int upper;
    } cases[] = {
        {95, 1000, "", 5},  // 33 affordable, 5 places left
        {95, 1000, "50", 5},  // 66 affordable, still 5 places
        {95, 20, "", 0},  // not even one
        {120, 1000, "", 0},  // above the ceiling
        {95, 1000, "100", 5},  // free after the reduction: only the room limits
        {95, 1000, "150", 5},  // below nothing
        {95, 1000, "nan", 5},  // a reduction that is no number
        {20, 90, "", 3},
    };
    for (const auto& c : cases) {
        // An empty reduction still needs valid table text, so "0" is stored; the empty list of
        // stationed samurai is what makes the garrison empty.
        garrison(c.reduction[0] ? c.reduction : "0", 0);
        CMBarrack* panel = openBarrack(c.population, c.coins, c.reduction[0] ? R"([{"sid": "s1"}])" : "[]");
        ASSERT_NE(panel, nullptr);
        CCControlSlider* slider = panel->getBuySlider();
        ASSERT_NE(slider, nullptr);
        EXPECT_EQ(slider->upperBound(), c.upper) << c.population << " " << c.coins << " " << c.reduction;
        // The slider starts at its upper end, so the quantity and the cost show the largest
        // purchase before anyone moves it.
        EXPECT_EQ(slider->sliderValue(), c.upper);
        EXPECT_EQ(textOf(panel->getLabelBuyTroopersQuantity()), std::to_string(c.upper));
        // The full price, whatever the reduction.
        EXPECT_EQ(textOf(panel->getLabelBuyTroopersCost()), std::to_string(30 * c.upper));
        EXPECT_EQ(textOf(panel->getLabelPopulation()), std::to_string(c.population) + "/100");
        // The stationed samurai's button is shown only when somebody is in the garrison.
        EXPECT_EQ(panel->getMenuItemStationSamuri()->isVisible(), c.reduction[0] != 0);
        panel->removeFromParentAndCleanup(true);
    }
}

TEST_F(BarrackTest, TheFreeBatchShowsTheGarrisonsShare)
{
    for (int intelligence : {150, 0}) {
        garrison("0", intelligence);
        CMBarrack* panel = openBarrack(10, 100, intelligence ? R"([{"sid": "s1"}])" : "[]");
        ASSERT_NE(panel, nullptr);
        // The number in brackets is the batch including the garrison's share: intelligence 150
        // adds 6 to the 20, that is 30 percent. With nobody stationed both numbers are the same.
        EXPECT_EQ(textOf(panel->getLabelFreeArmyQuantity()), intelligence ? "20(26)" : "20(20)");
        panel->removeFromParentAndCleanup(true);
    }
}

TEST_F(BarrackTest, BuyingAndTakingFreeTroopersSendTheirRequests)
{
    // Population 95 under the ceiling of 100 leaves five places, and 1000 coins would pay for 33
    // troopers, so the slider stands at 5, the number expected in the request below.
    seedPlayer(R"({"user": {"coin": 1000, "population": 95}, "city": {"hq": {"lv": 1},
        "barrack": {"lv": 1, "estimated": 0, "next_collect_time": 0}}})");
    startServer();
    CMBarrack* panel = open<CMBarrack>("cm_barrack.ccbi");
    ASSERT_NE(panel, nullptr);
    // The buying group starts closed with its slider disabled, so that a hidden slider takes no
    // touches; the toggle has to switch both.
    EXPECT_FALSE(panel->getNodeBuyArmy()->isVisible());
    EXPECT_FALSE(panel->getBuySlider()->isEnabledState());
    tap(toggleButton(panel));
    ASSERT_TRUE(panel->getNodeBuyArmy()->isVisible());
    EXPECT_TRUE(panel->getBuySlider()->isEnabledState());
    // The buy button's reply is answered without a change, so the free
    // button can be pressed on the same figures.
    handleRequest("barrack.collect", [](devserver::GatewayContext&) {
        JsonValue data;
        data["result"] = 1;
        return data;
    });
    // Buttons without a getter are reached by the member name they are bound to in the layout.
    tap(member("m_pMenuItemBuyArmy", panel));
    EXPECT_NE(panel->getChildByTag(128), nullptr);
    deliverReplies();
    tap(member("m_pMenuItemFreeArmy", panel));
    deliverReplies();
    // A purchase sends its kind and the quantity, a free batch only its kind; both go through the
    // same request.
    EXPECT_EQ(sent(),
        (std::vector<std::string> {R"(["barrack.collect","cost",5])", R"(["barrack.collect","free"])"}));
    EXPECT_FALSE(panel->getNodeBuyArmy()->isVisible()) << "a collection closes the buying group";
    EXPECT_TRUE(hud->messages().empty()) << "no troopers gained, no message";
}

TEST_F(BarrackTest, NothingIsSentWhenNoTrooperCanBeBoughtOrThePopulationIsFull)
{
    startServer();
    // 20 coins do not pay for one trooper at 30, so the slider stands at 0. The group still opens,
    // but the buy button must send nothing.
    CMBarrack* poor = openBarrack(10, 20);
    ASSERT_NE(poor, nullptr);
    tap(toggleButton(poor));
    ASSERT_TRUE(poor->getNodeBuyArmy()->isVisible());
    tap(member("m_pMenuItemBuyArmy", poor));
    deliverReplies();
    EXPECT_TRUE(sent().empty());
    poor->removeFromParentAndCleanup(true);

    // Population 100 is exactly at the ceiling, which already counts as full: the toggle does not
    // open the group and the free batch is refused before any request goes out.
    CMBarrack* full = openBarrack(100, 1000);
    ASSERT_NE(full, nullptr);
    tap(toggleButton(full));
    EXPECT_FALSE(full->getNodeBuyArmy()->isVisible());
    tap(member("m_pMenuItemFreeArmy", full));
    deliverReplies();
    EXPECT_TRUE(sent().empty());
    const std::string refusal = getLocalizedString("sys_error3012");
    // One message for the toggle and one for the free button. The poor barrack's tap on buy adds
    // none, or the list would be longer.
    EXPECT_EQ(hud->messages(), (std::vector<std::string> {refusal, refusal}));
}

TEST_F(BarrackTest, TakenTroopersAreAnnouncedWithTheirNumber)
{
    seedPlayer(R"({"user": {"coin": 1000, "population": 10}, "city": {"hq": {"lv": 1},
        "barrack": {"lv": 1, "estimated": 0, "next_collect_time": 0}}})");
    startServer();
    CMBarrack* panel = open<CMBarrack>("cm_barrack.ccbi");
    ASSERT_NE(panel, nullptr);
    tap(member("m_pMenuItemFreeArmy", panel));
    deliverReplies();
    // The batch of 20 on top of 10 people. The message's number below is this gain in population.
    ASSERT_EQ(playerData()["user"]["population"].intOrZero(), 30);
    EXPECT_EQ(hud->messages(), std::vector<std::string> {fillCount(getLocalizedString("item_hint_123"), 20)});
    EXPECT_NE(hud->messages()[0].find("20"), std::string::npos);
    EXPECT_EQ(hud->refreshed, 1);
    EXPECT_EQ(textOf(panel->getLabelPopulation()), "30/100");
    EXPECT_EQ(panel->getChildByTag(128), nullptr);
    // The next batch is due in an hour now.
    EXPECT_TRUE(panel->getLabelCooldown()->isVisible());
}

TEST_F(BarrackTest, TheFreeTroopersCountdownShowsWhileTheBatchIsAheadOrJustNow)
{
    // A batch due at this very second still shows the countdown, at zero; it is hidden only once
    // the due time lies in the past, which the 61 frames bring about.
    CMBarrack* panel = openBarrack(10, 100, "[]", serverNow());
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->getLabelCooldownTitle()->isVisible());
    EXPECT_TRUE(panel->getLabelCooldown()->isVisible());
    EXPECT_EQ(textOf(panel->getLabelCooldown()), "00:00:00");
    frames(61);
    EXPECT_FALSE(panel->getLabelCooldownTitle()->isVisible());
    EXPECT_FALSE(panel->getLabelCooldown()->isVisible());
}

// --- The house ---

TEST_F(BarrackTest, ACollectionsReplyAfterThePanelLeftTouchesNothingFreed)
{
    startServer();
    // Returns an opener for the given layout. The file name is captured by value because the
    // opener runs later, inside the sweep, when this call has long returned.
    const auto opened = [this](const char* file) {
        return [this, file]() -> CCNode* {
            // Holds both buildings, each with a collection due, so the same seed serves the
            // barrack's rows and the house's.
            seedPlayer(R"({"user": {"coin": 1000, "population": 95}, "city": {"hq": {"lv": 1},
                "barrack": {"lv": 1, "estimated": 0, "next_collect_time": 0},
                "house": {"lv": 1, "estimated": 0, "next_collect_time": 0}}})");
            makeScreen();
            return open<BuildingPanel>(file);
        };
    };
    // The buying group is closed on a fresh panel, so it must be opened before its button can be
    // pressed; the free button needs no such step.
    const auto buy = [this](CCNode* node) {
        auto* panel = static_cast<CMBarrack*>(node);
        tap(toggleButton(panel));
        tap(member("m_pMenuItemBuyArmy", panel));
    };
    const auto free = [this](CCNode* panel) { tap(member("m_pMenuItemFreeArmy", panel)); };
    const auto collect = [this](CCNode* panel) { tap(static_cast<CMHouse*>(panel)->getBtnFormation()); };
    const auto taken = [](CCNode* panel) { panel->removeFromParentAndCleanup(true); };
    sweepLateReplies({
        {"troopers bought, the panel taken away", "barrack.collect", opened("cm_barrack.ccbi"), buy, taken},
        {"free troopers, the screen gone", "barrack.collect", opened("cm_barrack.ccbi"), free, leaveScene()},
        {"coins collected, the panel taken away", "house.collect", opened("cm_house.ccbi"), collect, taken},
        {"coins collected, the screen gone", "house.collect", opened("cm_house.ccbi"), collect, leaveScene()},
    });
}

class HouseTest : public BuildingPanelTest {
protected:
    // `nextCollect` 0 means that the taxes can be collected at once.
    CMHouse* openHouse(int nextCollect, const std::string& props = "[]")
    {
        playerData() =
            JsonValue::parseString(R"({"user": {"coin": 1000}, "samuri": {"s1": {"sid": "100", "lv": 0}},
            "city": {"house": {"lv": 1, "estimated": 0, "next_collect_time": )" +
                std::to_string(nextCollect) + R"(, "props": )" + props + "}}}");
        return open<CMHouse>("cm_house.ccbi");
    }
};

TEST_F(HouseTest, TheProductionShowsTheGarrisonsShare)
{
    // No skills here, so the share comes from intelligence alone.
    DatModule::sharedDatModule()->_samuriBase = JsonValue::parseString(
        R"({"base": {"base": [{"ID": "100", "Skill1": "0", "Skill2": "0", "Skill3": "0", "Int": "150"}]}})");
    for (bool garrisoned : {true, false}) {
        CMHouse* panel = openHouse(0, garrisoned ? R"([{"sid": "s1"}])" : "[]");
        ASSERT_NE(panel, nullptr);
        // Intelligence 150 adds 15 to the 100 coins, 15 percent, half of what the same samurai
        // adds to the barrack's free batch.
        EXPECT_EQ(textOf(panel->getLabelGainCoin()), garrisoned ? "100(115)" : "100(100)");
        EXPECT_EQ(panel->getMenuItemStationSamuri()->isVisible(), garrisoned);
        panel->removeFromParentAndCleanup(true);
    }
}

TEST_F(HouseTest, TheCollectionCountdownFollowsTheNextCollection)
{
    CMHouse* panel = openHouse(serverNow() + 90);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->getLabelCooldownTitle()->isVisible());
    EXPECT_EQ(textOf(panel->getLabelCooldown()), "00:01:30");
    // Moving the clock does not redraw anything by itself; the frames after it let the one-second
    // refresh run and carry the time past the due moment.
    CCClock::advance(90);
    frames(61);
    EXPECT_FALSE(panel->getLabelCooldownTitle()->isVisible());
    EXPECT_FALSE(panel->getLabelCooldown()->isVisible());
}

TEST_F(HouseTest, CollectedCoinsAreAddedBeforeTheMergeAndAnnounced)
{
    startServer();
    // The two cases fix the order. With empty base data the 250 are added to 1000 and 1250 remain.
    // With 5000 in the base data the merge overwrites the sum; adding after the merge would give
    // 5250.
    struct {
        const char* baseData;
        int coins;
    } cases[] = {{"{}", 1250}, {R"({"user": {"coin": 5000}})", 5000}};
    for (const auto& c : cases) {
        // The handler keeps its own copy of the text, as it runs only when the request is
        // answered.
        const std::string baseData = c.baseData;
        handleRequest("house.collect", [baseData](devserver::GatewayContext&) {
            JsonValue data;
            data["result"] = 1;
            data["data"]["coin"] = 250;
            data["base_data"] = JsonValue::parseString(baseData);
            return data;
        });
        CMHouse* panel = openHouse(0);
        ASSERT_NE(panel, nullptr);
        tap(panel->getBtnFormation());
        EXPECT_NE(panel->getChildByTag(128), nullptr);
        deliverReplies();
        EXPECT_EQ(sent(), std::vector<std::string> {R"(["house.collect"])"});
        server().forgetRequests();
        EXPECT_EQ(playerData()["user"]["coin"].intOrZero(), c.coins);
        // Messages pile up over the two rounds, so only the last one belongs to this collection.
        ASSERT_FALSE(hud->messages().empty());
        EXPECT_EQ(hud->messages().back(), fillCount(getLocalizedString("item_hint_074"), 250));
        EXPECT_NE(hud->messages().back().find("250"), std::string::npos);
        EXPECT_EQ(panel->getChildByTag(128), nullptr);
        panel->removeFromParentAndCleanup(true);
    }
}

TEST_F(HouseTest, AFailedCollectionFallsBackToItsOwnText)
{
    startServer();
    handleRequest("house.collect", refusal(0));
    CMHouse* panel = openHouse(0);
    ASSERT_NE(panel, nullptr);
    tap(panel->getBtnFormation());
    deliverReplies();
    NUIAlert* box = dynamic_cast<NUIAlert*>(panel->getChildByTag(1));
    ASSERT_NE(box, nullptr) << allLines();
    // A failed collection has its own text, different from the house's fallback for a refused
    // upgrade, and leaves the coins at 1000.
    EXPECT_EQ(textOf(box->getLabelText()), getLocalizedString("item_hint_075"));
    EXPECT_EQ(box->getPosition().x, 0);
    EXPECT_EQ(playerData()["user"]["coin"].intOrZero(), 1000);
    EXPECT_EQ(panel->getChildByTag(128), nullptr);
}

TEST_F(HouseTest, TheCoinFliesToTheMainFormsCoinInNineTenthsOfASecondAndHides)
{
    startServer();
    CMHouse* panel = openHouse(0);
    ASSERT_NE(panel, nullptr);
    tap(panel->getBtnFormation());
    deliverReplies();
    // The loaded effect holds the start marker (tag 10) and the coin sprite.
    CCSprite* coin = nullptr;
    // The effect has no name to ask for, so it is recognised as the panel's child that itself has
    // a child with tag 10. The first sprite among that node's children is the coin; the cast gives
    // null for other nodes and the search goes on.
    for (unsigned int i = 0; i < panel->getChildrenCount() && !coin; ++i) {
        CCNode* child = static_cast<CCNode*>(panel->getChildren()->objectAtIndex(i));
        if (!child->getChildByTag(10))
            continue;
        for (unsigned int j = 0; j < child->getChildrenCount() && !coin; ++j)
            coin = dynamic_cast<CCSprite*>(child->getChildren()->objectAtIndex(j));
    }
    ASSERT_NE(coin, nullptr) << allLines();
    // Both ends of the flight are converted to world coordinates, because the coin figure and the
    // button sit under different parents and their own positions cannot be compared.
    const CCPoint target = coinGroup->convertToWorldSpace(coinFigure->getPosition());
    const CCPoint start =
        panel->getBtnFormation()->getParent()->convertToWorldSpace(panel->getBtnFormation()->getPosition());
    EXPECT_NEAR(coin->getPosition().x, start.x, 1.0f);
    EXPECT_TRUE(coin->isVisible());
    // At 60 frames a second 52 frames are about 0.87 s, just short of the flight's 0.9 s; the
    // three frames further down make it about 0.92 s, so the coin must have landed and been
    // hidden.
    frames(52);  // most of the way, not there yet
    EXPECT_TRUE(coin->isVisible());
    EXPECT_GT(
        std::fabs(coin->getPosition().x - target.x) + std::fabs(coin->getPosition().y - target.y), 0.5f);
    frames(3);
    EXPECT_FALSE(coin->isVisible());
    EXPECT_NEAR(coin->getPosition().x, target.x, 0.01f);
    EXPECT_NEAR(coin->getPosition().y, target.y, 0.01f);
}

// --- Both: the garrison ---

TEST_F(BuildingSectionTest, TheStationButtonsOpenTheGarrisonInThePanelsPlace)
{
    for (const PanelCase& c : kPanels) {
        for (const char* button : {"station", "stationSamuri"}) {
            BuildingPanel* panel = openOn(c, building(c, 1, 0, 100));
            ASSERT_NE(panel, nullptr);
            CCNode* menu = panel->getMenuItemUpgrade()->getParent();
            // Only the plain station button is found differently: through its member in the
            // barrack, where tag 3 is the buying toggle, and by tag 3 in the house's menu.
            CCNode* item = std::string(button) == "station"
                ? (c.key == std::string("barrack") ? member("m_pMenuItemStation", panel)
                                                   : menu->getChildByTag(3))
                : member("m_pMenuItemStationSamuri", panel);
            ASSERT_NE(item, nullptr);
            // Nobody is stationed in this data, so the samurai's button would be hidden; it is
            // shown by force so that the tap reaches it.
            item->setVisible(true);
            tap(item);
            CCNode* station = hud->getChildByTag(1000);
            ASSERT_NE(station, nullptr) << c.key << button << allLines();
            EXPECT_EQ(station->getZOrder(), 1000);
            // The fake samurai link must have been called once, with the view that was opened and
            // the building's key; it is cleared at the end of each round to keep that count at
            // one.
            ASSERT_EQ(samurai.calls.size(), 1u);
            EXPECT_EQ(samurai.calls[0].first, station);
            EXPECT_EQ(samurai.calls[0].second, c.key);
            EXPECT_EQ(hud->getChildByTag(100001), nullptr) << "the building panel has gone";
            samurai.calls.clear();
            station->removeFromParentAndCleanup(true);
        }
    }
}

// --- Texts that take a count ---

TEST(FillCountTest, OnlyTheFirstDMarkerTakesTheCount)
{
    // These rows fix the rules for a template: the first "%d" becomes the count, "%%" becomes a
    // single percent sign, and a lone "%" or any other marker stays as it is. So "%d%% more" gives
    // "250% more", while in "%d and %d" the second marker is left standing.
    struct {
        const char* text;
        const char* filled;
    } cases[] = {
        {"got %d coins", "got 250 coins"},
        {"%d%% more", "250% more"},
        {"%s and %d", "%s and 250"},
        {"%d and %d", "250 and %d"},
        {"100% sure: %d", "100% sure: 250"},
        {"%5d %n %x", "%5d %n %x"},
        {"ends with %", "ends with %"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fillCount(c.text, 250), c.filled) << c.text;
}

}  // namespace
