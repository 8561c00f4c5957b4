// Every building panel with a level follows the record while it is open:
// an upgrade under way, started by the panel's own button against the
// in-process development server, ends by the speed-up panel's finishing
// item or by its time running out (both clocks leapt), and at once, without
// the panel opened again, it shows the level reached, the price of the next
// and what the new level gives, read from the level tables. A panel opened
// after the time ran out with none open shows them too, and takes the price
// it shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/CCClock.h"
#include "engine/menus/CCMenuItem.h"
#include "game/city/buildings/BuildingPanel.h"
#include "game/equipment/EquipmentNavigation.h"
#include "game/foundation/data/TableLookups.h"
#include "hq_panel_test.h"

using namespace engine;
using JsonBox::JsonValue;

namespace {

// A figure a level gives, in a label the layout binds: the level table's
// column, as the panel writes it ("300(300)" for an amount a garrisoned
// samurai may raise, none being there).
struct LevelFigure {
    const char* member;
    const char* column;
    bool withGarrison;
};

struct FollowCase {
    const char* key;  // the city entry, and the level table
    const char* file;
    const char* city;  // the player's "city", the building at level 2
    std::vector<LevelFigure> figures;
};

const FollowCase kFollowCases[] = {
    {"house", "cm_house.ccbi",
        R"({"hq": {"lv": 2}, "temple": {"lv": 1}, "house": {"lv": 2, "next_collect_time": 0, "props": []}})",
        {{"m_pLabelGainCoin", "MoneyProduct", true}}},
    {"barrack", "cm_barrack.ccbi",
        R"({"hq": {"lv": 2}, "temple": {"lv": 1}, "barrack": {"lv": 2, "next_collect_time": 0, "props": []}})",
        {{"m_pLabelFreeArmyQuantity", "TrooperFree", true}}},
    {"hq", "cm_hq.ccbi", R"({"hq": {"lv": 2}, "temple": {"lv": 1}})",
        {{"m_pLabelMaxCoin", "MoneyLimit", false}, {"m_pLabelMaxPopulation", "TroopersLimit", false}}},
    {"temple", "cm_temple.ccbi", R"({"hq": {"lv": 5}, "temple": {"lv": 2}, "church": {"lv": -1}})", {}},
    {"church", "cm_church.ccbi", R"({"hq": {"lv": 5}, "temple": {"lv": -1}, "church": {"lv": 2}})", {}},
    {"lab", "cm_lab.ccbi", R"({"hq": {"lv": 5}, "temple": {"lv": 1}, "lab": {"lv": 2}})", {}},
    {"dojo", "cm_dojo.ccbi", R"({"hq": {"lv": 5}, "temple": {"lv": 1}, "dojo": {"lv": 2, "props": []}})", {}},
    {"samuri", "cm_samuri.ccbi",
        R"({"hq": {"lv": 5}, "temple": {"lv": 1}, "samuri": {"lv": 2, "samurai_max": 30}})", {}},
    {"blacksmith", "cm_blacksmith.ccbi",
        R"({"hq": {"lv": 5}, "temple": {"lv": 1}, "blacksmith": {"lv": 2, "last_forge_time": 0}})", {}},
};

// A column of the level table of `key` at `level`; "" without the row.
std::string levelColumn(const std::string& key, int level, const char* column)
{
    const JsonValue* rows = getBuildingLevelTable(key);
    const JsonValue* row = rows ? getRowById(static_cast<const JsonValue&>(*rows), level) : nullptr;
    return row ? (*row)[column].stringOrEmpty() : std::string();
}

// The shown menu item under `panel` that its layout bound to `selector`.
CCNode* followBoundButton(CCNode* panel, const char* selector)
{
    auto* binding = dynamic_cast<PanelBinding*>(panel);
    const PanelMenuEntry* entry = binding ? binding->panelBindings().findMenu(selector) : nullptr;
    std::vector<CCNode*> pending {panel};
    while (entry && !pending.empty()) {
        CCNode* node = pending.back();
        pending.pop_back();
        if (!node->isVisible())
            continue;
        auto* item = dynamic_cast<CCMenuItem*>(node);
        if (item && item->getHandler() == entry->handler)
            return item;
        for (unsigned int i = 0; i < node->getChildrenCount(); ++i)
            pending.push_back(static_cast<CCNode*>(node->getChildren()->objectAtIndex(i)));
    }
    return nullptr;
}

// The city's units and main form recorded as the headquarters' tests do;
// the speed-up panel's word to the building panel under it goes through the
// city's own link.
class FollowCity : public hqtest::RecordingCity {
public:
    bool refreshBuildingTimers(CCNode* panel) override { return real->refreshBuildingTimers(panel); }
    CityLink* real = nullptr;
};

class PanelsFollowTest : public hqtest::HqPanelTest {
protected:
    void SetUp() override
    {
        HqPanelTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(setLevelTables({"blacksmith"}));
        registerCityNavigation();
        followCity.real = &CityLinks::get();
        followCity.core = core;
        installLink<CityLink>(&followCity);
        // The real speed-up panel, told its building through the real link.
        registerEquipmentNavigation();
        startServer();
    }

    vmtest::PanelGround ground() override
    {
        vmtest::PanelGround ground = HqPanelTest::ground();
        ground.layouts.push_back({"city", {"cm_blacksmith", "menu_blacksmith"}});
        ground.loaders.push_back("CMBlacksmith");
        std::vector<std::string> standIns;
        for (const std::string& name : ground.standIns)
            if (name != "MAccelerate")
                standIns.push_back(name);
        ground.standIns = standIns;
        return ground;
    }

    FollowCity followCity;

    // The building of `c` at level 2, its upgrade to level 3 started by the
    // panel's own button, which closes it. False (with a failure) when the
    // upgrade is not under way.
    bool startUpgrade(const FollowCase& c)
    {
        seedPlayer(R"({"city": null, "item": null, "tutorial": null})");
        seedPlayer(std::string(R"({"user": {"coin": 1000000, "gold": 0, "population": 10},
            "tutorial": {"dojo": 1}, "item": {"finish": {"iid": "301003", "num": 1}}, "city": )") +
            c.city + "}");
        // Read again, the server's content starts its clock anew.
        gameClockAhead(0);
        BuildingPanel* idle = open<BuildingPanel>(c.file);
        if (!idle)
            return false;
        tap(idle->getMenuItemUpgrade());
        deliverReplies();
        EXPECT_EQ(hud->getChildByTag(CMBuilding::kPanelTag), nullptr) << c.key << ": the upgrade closes it";
        const bool running = playerData()["city"][c.key]["estimated"].intOrZero() > serverNow();
        EXPECT_TRUE(running) << c.key << allLines();
        return running;
    }

    // startUpgrade, then the panel opened again on the upgrade under way.
    // Null (with a failure) when it is not under way.
    BuildingPanel* openUpgrading(const FollowCase& c)
    {
        if (!startUpgrade(c))
            return nullptr;
        BuildingPanel* panel = open<BuildingPanel>(c.file);
        if (!panel || !panel->getNodeAccelerate()->isVisible()) {
            ADD_FAILURE() << c.key << ": the panel opened again shows no upgrade under way";
            return nullptr;
        }
        EXPECT_EQ(textOf(panel->getLabelLevel()), "2") << c.key;
        server().forgetRequests();
        return panel;
    }

    // The panel shows level 3, whatever it gives and the price of level 4.
    void expectLevelThree(const FollowCase& c, BuildingPanel* panel, const char* how)
    {
        SCOPED_TRACE(std::string(c.key) + ", ended by " + how);
        EXPECT_EQ(playerData()["city"][c.key]["lv"].intOrZero(), 3) << "the record's level";
        EXPECT_EQ(textOf(panel->getLabelLevel()), "3");
        EXPECT_EQ(textOf(panel->getLabelUpgradeCost()), levelColumn(c.key, 4, "Cost"));
        EXPECT_TRUE(panel->getNodeUpgradeCost()->isVisible());
        EXPECT_FALSE(panel->getNodeAccelerate()->isVisible());
        for (const LevelFigure& figure : c.figures) {
            const std::string amount = levelColumn(c.key, 3, figure.column);
            ASSERT_FALSE(amount.empty()) << figure.column;
            EXPECT_EQ(textOf(member(figure.member, panel)),
                figure.withGarrison ? amount + "(" + amount + ")" : amount)
                << figure.member << " against " << figure.column << " of level 3";
        }
    }

    // The game's clock `seconds` past the server's, which runs on with the
    // machine's while the test goes (and leaps when told to).
    void gameClockAhead(long seconds)
    {
        CCClock::set(static_cast<long>(server().server().now()) + seconds, 500000);
    }
};

TEST_F(PanelsFollowTest, ASpeedUpThatEndsTheUpgradeShowsTheNewLevelsFiguresAtOnce)
{
    for (const FollowCase& c : kFollowCases) {
        BuildingPanel* panel = openUpgrading(c);
        ASSERT_NE(panel, nullptr) << allLines();
        tap(panel->getMenuItemUpgrade());
        CCNode* speedUp = hud->getChildByTag(BuildingPanel::kSpeedUpTag);
        ASSERT_NE(speedUp, nullptr) << c.key << allLines();
        CCNode* use = followBoundButton(speedUp, "onButtonUse");
        ASSERT_NE(use, nullptr) << c.key;
        gameClockAhead(2);
        tap(use);
        deliverReplies();
        ASSERT_EQ(gatewayRequests().size(), 1u) << c.key;
        EXPECT_EQ(gatewayRequests()[0].name, "backpack.use_item");
        EXPECT_EQ(hud->getChildByTag(BuildingPanel::kSpeedUpTag), nullptr) << c.key << ": the upgrade ended";
        ASSERT_EQ(hud->getChildByTag(CMBuilding::kPanelTag), panel) << c.key;
        expectLevelThree(c, panel, "a speed-up");
        // The reply brought the level reached: the record is not read for it.
        frames(122);
        deliverReplies();
        EXPECT_EQ(gatewayRequests().size(), 1u) << c.key;
        panel->removeFromParentAndCleanup(true);
    }
}

TEST_F(PanelsFollowTest, AnUpgradeWhoseTimeRunsOutWhileThePanelIsOpenShowsTheNewLevelsFiguresAtOnce)
{
    for (const FollowCase& c : kFollowCases) {
        BuildingPanel* panel = openUpgrading(c);
        ASSERT_NE(panel, nullptr) << allLines();
        // Both clocks leap past the upgrade's end; the panel's next second
        // sees it run out.
        const long seconds = std::stol(levelColumn(c.key, 3, "Time")) + 5;
        ASSERT_TRUE(server().server().advanceClock(seconds));
        gameClockAhead(0);
        frames(61);
        deliverReplies();
        const std::vector<vmtest::GatewayRequest> asked = gatewayRequests();
        ASSERT_EQ(asked.size(), 1u) << c.key << allLines();
        EXPECT_EQ(asked[0].name, "player.getinfo");
        ASSERT_EQ(hud->getChildByTag(CMBuilding::kPanelTag), panel) << c.key;
        expectLevelThree(c, panel, "its time");
        // Asked once: the panel's next seconds ask nothing more.
        frames(122);
        deliverReplies();
        EXPECT_EQ(gatewayRequests().size(), 1u) << c.key;
        panel->removeFromParentAndCleanup(true);
    }
}

// An upgrade whose time runs out while no panel is open: the panel opened
// afterwards shows the level reached and the next level's price, and its
// upgrade button takes the price it shows.
TEST_F(PanelsFollowTest, APanelOpenedAfterAnUnattendedEndTakesThePriceItShows)
{
    for (const FollowCase& c : kFollowCases) {
        SCOPED_TRACE(c.key);
        ASSERT_TRUE(startUpgrade(c)) << allLines();
        const long seconds = std::stol(levelColumn(c.key, 3, "Time")) + 5;
        ASSERT_TRUE(server().server().advanceClock(seconds));
        gameClockAhead(0);
        BuildingPanel* panel = open<BuildingPanel>(c.file);
        ASSERT_NE(panel, nullptr);
        deliverReplies();
        frames(2);
        expectLevelThree(c, panel, "its time, unattended");
        const long long shown = std::stoll(textOf(panel->getLabelUpgradeCost()));
        const long long before = playerData()["user"]["coin"].wholeOrZero();
        const std::string request = panel->family().upgradeRequest;
        server().forgetRequests();
        tap(panel->getMenuItemUpgrade());
        deliverReplies();
        ASSERT_EQ(gatewayRequests().size(), 1u) << allLines();
        EXPECT_EQ(gatewayRequests()[0].name, request);
        EXPECT_EQ(before - playerData()["user"]["coin"].wholeOrZero(), shown) << "the coins taken";
        EXPECT_EQ(playerData()["city"][c.key]["lv"].intOrZero(), 3);
        if (CCNode* open = hud->getChildByTag(CMBuilding::kPanelTag))
            open->removeFromParentAndCleanup(true);
    }
}

}  // namespace
