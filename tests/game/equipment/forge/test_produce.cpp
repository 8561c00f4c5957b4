// The item forge and the horse feeding: the list of their kind, the figures
// of the item dragged into the slot, the cool-down that blocks and the offer
// to clear it, the rider tip, and forge, feed and clear against the
// development server.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "engine/base/CCClock.h"
#include "engine/base/CCString.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/text/CCLabelTTF.h"
#include "game/equipment/equipment_panel_test.h"
#include "game/equipment/forge/MProduce.h"
#include "game/equipment/horses/MHorseProduce.h"
#include "game/foundation/data/TableLookups.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/dialogs/NUIAlertView.h"
#include "game/ui/lists/HGDroppableMenuItemImage.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/PanelButtons.h"
#include "game/ui/panels/PanelLoading.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/HandlerKit.h"

using namespace engine;
using JsonBox::JsonValue;

namespace {

// Swords e1 (level 3, evolved +20), e2, e3, e4; horses h1 (level 2), h2; a
// consumable. k1 wears e2 and rides h2, in corps slot 3; k2 is a vassal
// wearing e3.
std::string armoury(int forgeCumulative, int forgeLeft, int baseCumulative, int baseLeft)
{
    const long now = static_cast<long>(std::time(nullptr));
    auto cooldown = [now](int cumulative, int left) {
        return R"({"lv": 5, "last_forge_time": )" + std::to_string(now + left - cumulative) +
            R"(, "cumulative_time": )" + std::to_string(cumulative) + "}";
    };
    return R"({"user": {"coin": 100000, "gold": 500},
        "item": {
            "e1": {"iid": "100002", "lv": 3, "evolution": {"lv": 1, "base": 20}},
            "e2": {"iid": "100002", "lv": 1},
            "e3": {"iid": "100001", "lv": 4},
            "e4": {"iid": "109003", "lv": 2},
            "h1": {"iid": "200002", "lv": 2},
            "h2": {"iid": "200003", "lv": 1},
            "p1": {"iid": "7001", "num": 3}},
        "samuri": {"k1": {"sid": "1", "duty": "", "arm": {"1": "e2", "2": "", "3": "", "4": "", "5": "h2"}},
                   "k2": {"sid": "2", "duty": "vassal", "arm": {"1": "", "2": "e3", "3": "", "4": "", "5": ""}}},
        "corp": {"1": "", "2": "", "3": "k1"},
        "tutorial": {"blacksmith": 1},
        "city": {"blacksmith": )" +
        cooldown(forgeCumulative, forgeLeft) + R"(, "samuri": )" + cooldown(baseCumulative, baseLeft) + "}}";
}

class ProduceTest : public equipmenttest::EquipmentPanelTest {
protected:
    void SetUp() override
    {
        EquipmentPanelTest::SetUp();
        if (HasFatalFailure())
            return;
        writeGamePanels("equipment", {"menu_produce", "menu_horse_produce", "menu_produce_item"});
        writeGamePanels("flow", {"tutorial_single_func"});
        DatModule* data = DatModule::sharedDatModule();
        loadGameTables({{"samuri_base", &data->_samuriBase}, {"effects", &data->_effects}});
        DatModule::buildIdIndex(data->_samuriBase);
        DatModule::buildIdIndex(data->_effects);
        // A sword with the figures the checks below work from.
        data->_itemBase["base"]["base"].arrayRef().push_back(JsonValue::parseString(
            R"({"ID": "109003", "type": "1", "name_sc": "试刀", "equip": {"rare": "7", "batk": "100",
                "Ub1": "12.5", "bcost": "200", "updatecost": "1.5"}})"));
        DatModule::buildIdIndex(data->_itemBase);
        for (const char* name : {"NUIAlertView", "CMTutorialSingleFunc", "MProduce", "MHorseProduce"})
            registerPanelLoader(extension::CCNodeLoaderLibrary::sharedLoaderLibrary(), name);
        CCClock::set(static_cast<long>(std::time(nullptr)), 500000);
        hud = equipmenttest::RecordingHud::create();
        run(hud);
    }

    template <class Panel>
    Panel* open(const char* file, const std::string& seed, const std::string& item = "")
    {
        if (server().isRunning())
            seedPlayer(R"({"item": null, "city": null, "samuri": null})");
        seedPlayer(seed);
        if (!server().isRunning())
            startServer();
        hud->removeChildByTag(1000, true);
        Panel* panel = loadPanel<Panel>(file, hud);
        EXPECT_NE(panel, nullptr) << allLines();
        if (!panel)
            return nullptr;
        if (!item.empty())
            panel->setItem(item);
        centerPanel(panel);
        hud->addChild(panel, 1000, 1000);
        frames(2);
        server().forgetRequests();
        return panel;
    }
    static HGDroppableMenuItemImage* cellOf(ProducePanel* panel, const std::string& uuid)
    {
        return itemCell(panel->getItemList(), uuid);
    }
    static std::vector<std::string> listed(ProducePanel* panel)
    {
        std::vector<std::string> uuids;
        for (const char* uuid : {"e1", "e2", "e3", "e4", "h1", "h2", "p1"})
            if (cellOf(panel, uuid))
                uuids.push_back(uuid);
        return uuids;
    }
    static CCNode* cellNode(ProducePanel* panel, const std::string& uuid)
    {
        HGDroppableMenuItemImage* button = cellOf(panel, uuid);
        return button ? button->getParent()->getParent() : nullptr;
    }
    std::string shown(const char* name, CCNode* panel) { return text(member(name, panel)); }

    equipmenttest::RecordingHud* hud = nullptr;
};

TEST_F(ProduceTest, EachPanelListsItsOwnKindInKeyOrderWithTheWornMarked)
{
    MProduce* forge = open<MProduce>("menu_produce.ccbi", armoury(0, 0, 0, 0));
    ASSERT_NE(forge, nullptr);
    EXPECT_EQ(listed(forge), (std::vector<std::string> {"e1", "e2", "e3", "e4"}));
    // Four items: two rows, the second with one cell filled.
    EXPECT_EQ(vmtest::childrenOf(forge->getItemList()->getContainer()).size(), 2u);
    EXPECT_TRUE(cellNode(forge, "e2")->getChildByTag(5)->isVisible());
    EXPECT_FALSE(cellNode(forge, "e1")->getChildByTag(5)->isVisible());
    EXPECT_EQ(text(cellNode(forge, "e3")->getChildByTag(2)), "Lv.4");
    EXPECT_EQ(forge->slotUuid(), "");

    MHorseProduce* feeding = open<MHorseProduce>("menu_horse_produce.ccbi", armoury(0, 0, 0, 0));
    ASSERT_NE(feeding, nullptr);
    EXPECT_EQ(listed(feeding), (std::vector<std::string> {"h1", "h2"}));
    EXPECT_TRUE(cellNode(feeding, "h2")->getChildByTag(5)->isVisible());
    EXPECT_EQ(shown("m_pLabelUpgrade", feeding), "喂养");
}

// A new player holds no arm and no horse: each list is empty and says why,
// and says nothing while it lists something.
TEST_F(ProduceTest, AnEmptyListSaysWhyItIsEmpty)
{
    const std::string noArms =
        R"({"item": {"p1": {"iid": "7001", "num": 3}}, "tutorial": {"blacksmith": 1}})";
    const auto openPanel = [this](bool forge, const std::string& seed) -> ProducePanel* {
        if (forge)
            return open<MProduce>("menu_produce.ccbi", seed);
        return open<MHorseProduce>("menu_horse_produce.ccbi", seed);
    };
    const struct {
        bool forge;
        const char* key;
    } panels[] = {{true, "forge_list_empty"}, {false, "horse_feed_list_empty"}};
    for (const auto& each : panels) {
        const std::string why = getLocalizedString(each.key);
        ASSERT_FALSE(why.empty()) << each.key;
        ProducePanel* empty = openPanel(each.forge, noArms);
        ASSERT_NE(empty, nullptr) << each.key;
        EXPECT_TRUE(listed(empty).empty()) << each.key;
        EXPECT_EQ(listSays(empty->getItemList()), why) << each.key;
        ProducePanel* full = openPanel(each.forge, armoury(0, 0, 0, 0));
        ASSERT_NE(full, nullptr) << each.key;
        EXPECT_FALSE(listed(full).empty()) << each.key;
        EXPECT_EQ(listSays(full->getItemList()), "") << each.key;
    }
}

// A long bag: only the rows in view are read; an item further down is found
// (its row read then) and shows its own level, and a forge updates its cell.
TEST_F(ProduceTest, ALongListReadsOnlyTheRowsItShowsAndFindsTheOthersWhenAsked)
{
    JsonValue seed = JsonValue::parseString(armoury(0, 0, 0, 0));
    for (int k = 10; k < 70; ++k) {
        JsonValue& sword = seed["item"]["s" + std::to_string(k)];
        sword["iid"] = "100002";
        sword["lv"] = k % 7 + 1;
    }
    MProduce* forge = open<MProduce>("menu_produce.ccbi", seed.toCompactString());
    ASSERT_NE(forge, nullptr);
    const std::vector<CCNode*> rows = vmtest::childrenOf(forge->getItemList()->getContainer());
    // e1 to e4 and s10 to s69: 64 swords in 22 rows.
    ASSERT_EQ(rows.size(), 22u);
    size_t read = 0;
    for (CCNode* row : rows)
        read += vmtest::childrenOf(row).empty() ? 0 : 1;
    EXPECT_GT(read, 0u);
    EXPECT_LT(read, 8u);
    EXPECT_TRUE(vmtest::childrenOf(rows.back()).empty());
    EXPECT_EQ(cellOf(forge, "s69"), nullptr);

    HGDroppableMenuItemImage* last = forge->itemDroppable("s69");
    ASSERT_NE(last, nullptr);
    CCNode* cell = last->getParent()->getParent();
    EXPECT_EQ(text(cell->getChildByTag(2)), "Lv." + std::to_string(69 % 7 + 1));
    EXPECT_FALSE(vmtest::childrenOf(rows.back()).empty());

    handleRequest("blacksmith.forge", [](devserver::GatewayContext& context) {
        JsonValue reply = devserver::Changes(context).reply();
        reply["data"]["upgrade"] = 1;
        return reply;
    });
    EXPECT_FALSE(forge->onItemDropped(last, last->getDraggable(), forge->getSlot()));
    frames(1);
    EXPECT_EQ(forge->slotUuid(), "s69");
    forge->onButtonProduce(nullptr);
    deliverReplies();
    EXPECT_EQ(text(cell->getChildByTag(2)), "Lv." + std::to_string(69 % 7 + 2));
}

TEST_F(ProduceTest, ADroppedItemShowsItsFigures)
{
    MProduce* forge = open<MProduce>("menu_produce.ccbi", armoury(0, 0, 0, 0));
    ASSERT_NE(forge, nullptr);
    drag(cellOf(forge, "e4"), vmtest::centreOf(forge->getSlot()));
    frames(2);
    ASSERT_EQ(forge->slotUuid(), "e4");
    // The dragged icon went home: the list still shows it.
    EXPECT_NE(cellOf(forge, "e4"), nullptr);
    // batk 100 + 12.5 a level, rarity 7 (not clamped), 2 × 200 × 1.5.
    EXPECT_EQ(shown("m_pLabelBasePropName", forge), getLocalizedString("item_hint_034"));
    EXPECT_EQ(shown("m_pLabelBasePropCurr", forge), "112>");
    EXPECT_EQ(shown("m_pLabelBasePropNext", forge), "125");
    EXPECT_EQ(shown("m_pLabelItemLevelCurr", forge), "2>");
    EXPECT_EQ(shown("m_pLabelItemLevelNext", forge), "3");
    EXPECT_EQ(shown("m_pLabelProduceCost", forge), "600");
    EXPECT_EQ(shown("m_pLabelSuccessRate", forge), "-19%");

    // The evolution bonus comes on top; the slot's icon dropped on the list stays.
    forge->setItem("e1");
    frames(2);
    EXPECT_EQ(shown("m_pLabelBasePropCurr", forge), "147>");  // 20 + trunc(120 + 3.5 × 2)
    EXPECT_EQ(shown("m_pLabelBasePropNext", forge), "150");  // 20 + trunc(120 + 3.5 × 3)
    drag(forge->getSlot()->getDraggable(), vmtest::centreOf(cellOf(forge, "e2")));
    frames(2);
    EXPECT_EQ(forge->slotUuid(), "e1");

    // A horse: hit points and speed, each on its own labels.
    MHorseProduce* feeding = open<MHorseProduce>("menu_horse_produce.ccbi", armoury(0, 0, 0, 0), "h1");
    ASSERT_NE(feeding, nullptr);
    EXPECT_EQ(feeding->slotUuid(), "h1");
    EXPECT_EQ(shown("m_pLabelBasePropCurr", feeding), "104>");  // 100 + 4.5
    EXPECT_EQ(shown("m_pLabelBasePropNext", feeding), "109");
    EXPECT_EQ(shown("m_pLabelBaseSpdCurr", feeding), "10>");
    EXPECT_EQ(shown("m_pLabelBaseSpdNext", feeding), "11");
}

// A forge button with nothing in the slot has nothing to act on: it shows
// itself disabled, and a tap on it sends nothing. The produce button stays
// enabled while the cool-down blocks, since it then offers the clear.
TEST_F(ProduceTest, TheForgeButtonsShowDisabledUntilTheSlotHoldsAnItem)
{
    const struct {
        const char* name;
        int cumulative;  // seconds gathered, 600 s left
        bool produceEnabled;
    } cases[] = {{"free", 0, false}, {"blocked", 1800, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MProduce* forge = open<MProduce>("menu_produce.ccbi", armoury(c.cumulative, 600, 0, 0));
        ASSERT_NE(forge, nullptr);
        CCMenuItem* produce = member<CCMenuItem>("produce", forge);
        CCMenuItem* gold = member<CCMenuItem>("gold", forge);
        ASSERT_TRUE(produce && gold);
        EXPECT_EQ(produce->isEnabled(), c.produceEnabled);
        EXPECT_FALSE(gold->isEnabled());
        // The caption says so too: grey on a disabled button, white otherwise.
        const ccColor3B caption = member<CCLabelTTF>("m_pLabelUpgrade", forge)->getColor();
        EXPECT_EQ(caption.r == 255, c.produceEnabled) << int(caption.r);
        tap(gold);
        frames(2);
        EXPECT_TRUE(gatewayRequests().empty()) << allLines();

        drag(cellOf(forge, "e4"), vmtest::centreOf(forge->getSlot()));
        frames(2);
        ASSERT_EQ(forge->slotUuid(), "e4");
        EXPECT_TRUE(produce->isEnabled());
        EXPECT_TRUE(gold->isEnabled());
    }
    // The horse feeding shares the design.
    MHorseProduce* feeding = open<MHorseProduce>("menu_horse_produce.ccbi", armoury(0, 0, 0, 0));
    ASSERT_NE(feeding, nullptr);
    CCMenuItem* feed = menuItemBoundTo(feeding, "onButtonProduce");
    ASSERT_NE(feed, nullptr);
    EXPECT_FALSE(feed->isEnabled());
    feeding->setItem("h1");
    frames(2);
    EXPECT_TRUE(feed->isEnabled());
}

TEST_F(ProduceTest, TheCooldownBlocksFromItsThresholdAndOffersTheClear)
{
    EXPECT_EQ(ProducePanel::clearPrice(1), 5);
    EXPECT_EQ(ProducePanel::clearPrice(299), 5);
    EXPECT_EQ(ProducePanel::clearPrice(300), 10);
    EXPECT_EQ(ProducePanel::clearPrice(1799), 30);
    EXPECT_EQ(ProducePanel::clearPrice(3600), 65);
    const int rates[] = {98, 91, 79, 62, 40, 13};
    for (int rarity = 1; rarity <= 6; ++rarity)
        EXPECT_EQ(ProducePanel::successRate(rarity), rates[rarity - 1]) << rarity;

    // 1799 s gathered, 600 s left: not blocked, so the produce button forges.
    MProduce* forge = open<MProduce>("menu_produce.ccbi", armoury(1799, 600, 3600, 900), "e2");
    ASSERT_NE(forge, nullptr);
    EXPECT_EQ(shown("m_pLabelUpgrade", forge), getLocalizedString("item_hint_049"));
    EXPECT_TRUE(member("m_pLabelProduceCooldown", forge)->isVisible());
    EXPECT_EQ(shown("m_pLabelProduceCooldown", forge).substr(0, 3), "00:");
    EXPECT_NE(shown("m_pLabelProduceCooldown", forge), "00:00:00");
    handleRequest("blacksmith.forge", [](devserver::GatewayContext& context) {
        devserver::Changes changes(context);
        changes.set({"user", "coin"}, 99850);
        JsonValue reply = changes.reply();
        reply["data"]["upgrade"] = 1;
        return reply;
    });
    forge->onButtonProduce(nullptr);
    deliverReplies();
    ASSERT_EQ(gatewayRequests().size(), 1u) << allLines();
    EXPECT_EQ(gatewayRequests()[0].name, "blacksmith.forge");
    EXPECT_EQ(gatewayRequests()[0].params.toCompactString(), R"(["e2","1"])");
    // The level shows at once though "base_data" does not carry the item.
    EXPECT_EQ(playerData()["item"]["e2"]["lv"].intOrZero(), 2);
    EXPECT_EQ(text(cellNode(forge, "e2")->getChildByTag(2)), "Lv.2");
    EXPECT_EQ(shown("m_pLabelItemLevelCurr", forge), "2>");
    EXPECT_EQ(hud->refreshes, 1);
    EXPECT_TRUE(hud->messages.empty());

    // 1800: blocked; the produce button offers the clear, the gold one still forges.
    MProduce* blocked = open<MProduce>("menu_produce.ccbi", armoury(1800, 600, 0, 0));
    ASSERT_NE(blocked, nullptr);
    EXPECT_EQ(shown("m_pLabelUpgrade", blocked), getLocalizedString("item_hint_048"));
    blocked->onButtonProduce(nullptr);
    frames(1);
    EXPECT_TRUE(gatewayRequests().empty());
    EXPECT_NE(vmtest::alertViewText(vmtest::findFirst<NUIAlertView>(blocked))
                  .find(getLocalizedString("item_hint_035") + "15"),
        std::string::npos)
        << vmtest::alertViewText(vmtest::findFirst<NUIAlertView>(blocked));

    // The horse's own cool-down: 3599 feeds, 3600 blocks, the blacksmith's is not its.
    MHorseProduce* feeding = open<MHorseProduce>("menu_horse_produce.ccbi", armoury(1800, 600, 3599, 600));
    ASSERT_NE(feeding, nullptr);
    EXPECT_EQ(shown("m_pLabelUpgrade", feeding), "喂养");
    EXPECT_FALSE(feeding->isBlocked());
    MHorseProduce* horseBlocked = open<MHorseProduce>("menu_horse_produce.ccbi", armoury(0, 0, 3600, 600));
    ASSERT_NE(horseBlocked, nullptr);
    EXPECT_EQ(shown("m_pLabelUpgrade", horseBlocked), "加速");
    EXPECT_TRUE(horseBlocked->isBlocked());
}

TEST_F(ProduceTest, TheServerForgesFeedsAndClears)
{
    // A forge that fails on its draw: the tip, no level, the price taken.
    MProduce* forge = open<MProduce>("menu_produce.ccbi", armoury(0, 0, 0, 0), "e2");
    ASSERT_NE(forge, nullptr);
    handleRequest("blacksmith.forge", [](devserver::GatewayContext& context) {
        JsonValue world = context.world;
        world["forge"]["outcome"] = "failure";
        devserver::GatewayContext forced {context.player, world, context.request, context.now};
        devserver::GatewayHandlerTable table;
        return (*table.find("blacksmith.forge"))(forced);
    });
    forge->onButtonProduce(nullptr);
    deliverReplies();
    EXPECT_EQ(playerData()["item"]["e2"]["lv"].intOrZero(), 1);
    EXPECT_EQ(playerData()["user"]["coin"].intOrZero(), 100000 - 450);  // 1 × 300 × 1.5
    ASSERT_EQ(hud->messages.size(), 1u);
    EXPECT_EQ(hud->messages[0], getLocalizedString("item_hint_047"));
    EXPECT_EQ(playerData()["city"]["blacksmith"]["cumulative_time"].intOrZero(), 600);

    // A gold feed always takes; then clearing the cool-down it started.
    MHorseProduce* feeding = open<MHorseProduce>("menu_horse_produce.ccbi", armoury(0, 0, 3000, 4190), "h1");
    ASSERT_NE(feeding, nullptr);
    feeding->onButtonProduceGold(nullptr);
    deliverReplies();
    ASSERT_EQ(gatewayRequests().size(), 1u);
    EXPECT_EQ(gatewayRequests()[0].params.toCompactString(), R"(["h1","2"])");
    EXPECT_EQ(playerData()["item"]["h1"]["lv"].intOrZero(), 3);
    EXPECT_TRUE(feeding->isBlocked());
    server().forgetRequests();
    const int gold = playerData()["user"]["gold"].intOrZero();
    // The game's clock a little ahead, as the server's runs on while frames are stepped.
    CCClock::set(static_cast<long>(std::time(nullptr)) + 5, 0);
    feeding->requestClearForgeTime(nullptr);
    deliverReplies();
    ASSERT_EQ(gatewayRequests().size(), 1u);
    EXPECT_EQ(gatewayRequests()[0].name, "samuraibase.clear_forge_time");
    EXPECT_EQ(gatewayRequests()[0].params.toCompactString(), "[]");
    EXPECT_FALSE(feeding->isBlocked());
    EXPECT_FALSE(member("m_pLabelProduceCooldown", feeding)->isVisible());
    // About 4190 + 1200 s were left: 18 started blocks of 300 s.
    EXPECT_EQ(playerData()["user"]["gold"].intOrZero(), gold - 90);

    // A refusal shows its alert over the panel.
    handleRequest("samuraibase.forge", [](devserver::GatewayContext&) { return devserver::failure(1100); });
    feeding->onButtonProduceGold(nullptr);
    deliverReplies();
    EXPECT_NE(dynamic_cast<NUIAlert*>(feeding->getChildByTag(1)), nullptr);
    EXPECT_EQ(feeding->getChildByTag(LoadingLayer::kLoadingOverlayTag), nullptr);
}

// A forge or a feed the server carried out, its reply spoilt on the way: the
// player's data is read again and the slot's level, its cost and the
// cool-down are the server's, under the words that it may have gone through.
TEST_F(ProduceTest, AForgeOrAFeedWhoseReplyWasSpoiltShowsTheItemTheServerKeeps)
{
    const struct {
        const char* request;
        bool horse;
        const char* uuid;
    } cases[] = {
        {"blacksmith.forge", false, "e2"},
        {"samuraibase.forge", true, "h1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        ProducePanel* panel = c.horse ? static_cast<ProducePanel*>(open<MHorseProduce>(
                                            "menu_horse_produce.ccbi", armoury(0, 0, 0, 0), c.uuid))
                                      : open<MProduce>("menu_produce.ccbi", armoury(0, 0, 0, 0), c.uuid);
        ASSERT_NE(panel, nullptr);
        const int before = playerData()["item"][c.uuid]["lv"].intOrZero();
        ASSERT_TRUE(server().server().setFault("gateway", devserver::Fault::OtherReply, 1, {c.request}));
        panel->onButtonProduceGold(nullptr);
        deliverReplies();
        EXPECT_EQ(server().server().faultsFired(), 1);
        server().server().clearFaults();
        JsonValue record;
        ASSERT_TRUE(server().server().playerSnapshot(vmtest::GameServer::kPlayerUid, record));
        const int level = record["item"][c.uuid]["lv"].intOrZero();
        ASSERT_EQ(level, before + 1) << "the server did not raise it";
        EXPECT_EQ(shown("m_pLabelItemLevelCurr", panel), std::to_string(level) + ">");
        EXPECT_EQ(shown("m_pLabelItemLevelNext", panel), std::to_string(level + 1));
        CCNode* cell = cellNode(panel, c.uuid);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(text(cell->getChildByTag(2)), "Lv." + std::to_string(level));
        EXPECT_TRUE(member("m_pLabelProduceCooldown", panel)->isVisible()) << "the cool-down it started";
        auto* alert = dynamic_cast<NUIAlert*>(panel->getChildByTag(1));
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(text(alert->getLabelText()), getLocalizedString("net_reply_unread_reread"));
        EXPECT_EQ(panel->getChildByTag(LoadingLayer::kLoadingOverlayTag), nullptr);
    }
}

TEST_F(ProduceTest, ATappedCellNamesWhoWearsIt)
{
    MProduce* forge = open<MProduce>("menu_produce.ccbi", armoury(0, 0, 0, 0));
    ASSERT_NE(forge, nullptr);
    const JsonValue& samurai = DatModule::sharedDatModule()->_samuriBase["base"]["base"];
    auto nameOf = [&samurai](const char* sid) {
        for (const JsonValue& row : samurai.arrayOrEmpty())
            if (row["ID"].stringOrEmpty() == sid)
                return "R" + row["Rare"].stringOrEmpty() + row["Name_sc"].stringOrEmpty();
        return std::string();
    };
    forge->onListItemTapped(cellOf(forge, "e2"));
    forge->onListItemTapped(cellOf(forge, "e3"));
    forge->onListItemTapped(cellOf(forge, "e1"));  // nobody
    ASSERT_EQ(hud->messages.size(), 2u);
    EXPECT_EQ(hud->messages[0], nameOf("1") + getLocalizedString("item_hint_145"));
    EXPECT_EQ(hud->messages[1], nameOf("2") + "(" + getLocalizedString("item_hint_147") + ")");
}

TEST_F(ProduceTest, RepliesAfterThePanelLeftTouchNothingFreed)
{
    // The forge (`horse` false) or the feeding on a fresh screen, its item
    // in the slot; `blocked` with a cool-down to clear.
    const auto opened = [this](bool horse, bool blocked) {
        return [this, horse, blocked]() -> CCNode* {
            hud = equipmenttest::RecordingHud::create();
            run(hud);
            const std::string seed = blocked ? armoury(1800, 600, 3600, 600) : armoury(0, 0, 0, 0);
            if (horse)
                return open<MHorseProduce>("menu_horse_produce.ccbi", seed, "h1");
            return open<MProduce>("menu_produce.ccbi", seed, "e2");
        };
    };
    const auto forged = [](CCNode* panel) {
        static_cast<ProducePanel*>(panel)->onButtonProduceGold(nullptr);
    };
    const auto cleared = [](CCNode* panel) {
        static_cast<ProducePanel*>(panel)->requestClearForgeTime(nullptr);
    };
    const auto close = [](CCNode* panel) { static_cast<ProducePanel*>(panel)->onButtonCloseForm(nullptr); };
    sweepLateReplies({
        {"a forge, the panel closed", "blacksmith.forge", opened(false, false), forged, close},
        {"the forge's cool-down cleared, the screen gone", "blacksmith.clear_forge_time", opened(false, true),
            cleared, leaveScene()},
        {"a feeding, the screen gone", "samuraibase.forge", opened(true, false), forged, leaveScene()},
        {"the feeding's cool-down cleared, the panel closed", "samuraibase.clear_forge_time",
            opened(true, true), cleared, close},
    });
}

}  // namespace
