// The backpack: its grid of slots (lock mark, hidden cells, badges, equipped
// marks) built only as rows show, its tabs, the item detail's figures, and
// selling and unlocking against the development server with the scroll
// position kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/menus/CCMenuItem.h"
#include "engine/render/CCProtocols.h"
#include "game/foundation/data/BagSlots.h"
#include "game/foundation/data/TextTemplate.h"
#include "game/shop/bag/CMBag.h"
#include "game/shop/shop_test.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/dialogs/NUIAlertView.h"
#include "game/ui/lists/HGVList.h"
#include "tools/devserver/DevServer.h"

using namespace engine;
using JsonBox::JsonValue;

namespace {

// A 24-character item key ending in `n`.
std::string bagKey(int n)
{
    char text[32];
    std::snprintf(text, sizeof text, "00000000000000000000k%03d", n);
    return text;
}

class BagTest : public shoptest::ShopTest {
protected:
    void SetUp() override
    {
        ShopTest::SetUp();
        if (HasFatalFailure())
            return;
        // The test's own rows beside the game's.
        JsonValue& rows = DatModule::sharedDatModule()->_itemBase["base"]["base"];
        rows[rows.size()] = JsonValue::parseString(R"({"ID": "9001", "type": "1", "name_sc": "长枪",
            "itemdesc_sc": "0", "sale": {"price": "100", "override": "0.5"}, "image": {"imageicon": "spear.png"},
            "equip": {"rare": "3", "batk": "50", "bdef": "0", "bhp": "0", "bspd": "8", "Ub1": "2.4", "Ub2": "1",
                      "Skill": "0"}})");
        rows[rows.size()] = JsonValue::parseString(R"({"ID": "9002", "type": "1", "name_sc": "素甲",
            "equip": {"rare": "1", "batk": "0", "bdef": "0", "bhp": "0", "bspd": "0"}})");
        ASSERT_EQ(mkdir(dir.file("writable/download/item").c_str(), 0700), 0);
        ASSERT_TRUE(fixtures::writePng(
            dir.file("writable/download/item/spear.png"), fixtures::Image::solid(80, 80, {90, 90, 90, 255})));
    }

    CMBag* openBag(const std::string& seed)
    {
        seedPlayer(seed);
        if (!server().isRunning())
            startServer();
        bag = dynamic_cast<CMBag*>(loadCCBPanel(
            "menu_bag.ccbi", hud, engine::extension::CCNodeLoaderLibrary::sharedLoaderLibrary(), nullptr));
        EXPECT_NE(bag, nullptr) << allLines();
        if (!bag)
            return nullptr;
        centerPanel(bag);
        hud->addChild(bag, kOpenedPanelZOrder, kOpenedPanelTag);
        frames(2);
        return bag;
    }
    // Five stacks: a spear worn by a samurai and evolved, a plain armour,
    // scrolls, cards, and an item the table does not know.
    static std::string fiveItems(int capacity, int coin = 1000)
    {
        return fiveItems(std::to_string(capacity), coin);
    }
    // The same with the bag's value as the record keeps it (JSON text).
    static std::string fiveItems(const std::string& bagValue, int coin = 1000)
    {
        return R"({"user": {"bag": )" + bagValue + R"(, "coin": )" + std::to_string(coin) +
            R"(, "gold": 100},
            "samuri": {"s": {"sid": "1", "arm": {"1": ")" +
            bagKey(1) + R"(", "2": ""}}},
            "item": {")" +
            bagKey(1) + R"(": {"iid": "9001", "num": 2, "lv": 3, "evolution": {"lv": 3, "base": 12}},
                     ")" +
            bagKey(2) + R"(": {"iid": "9002", "num": 1, "lv": 1},
                     ")" +
            bagKey(3) + R"(": {"iid": "302001", "num": 4},
                     ")" +
            bagKey(4) + R"(": {"iid": "7001", "num": 6, "lv": 1},
                     ")" +
            bagKey(5) + R"(": {"iid": "55555", "num": 1}}})";
    }
    CCNode* row(int index) const { return bag->m_pItemList->getContainer()->getChildByTag(index); }
    // Cell `slot` of the grid, its row built first when it has not shown yet.
    CCNode* cell(int slot)
    {
        CCNode* at = row(slot / 4);
        if (!at)
            return nullptr;
        if (!at->getChildByTag(0))
            bag->buildItemRow(at);
        return at->getChildByTag(0)->getChildByTag(slot % 4);
    }
    static bool shows(CCNode* cell, int tag)
    {
        CCNode* node = cell ? cell->getChildByTag(tag) : nullptr;
        return node && node->isVisible();
    }
    // The text of a label of either kind.
    static std::string labelOf(CCNode* node)
    {
        CCLabelProtocol* label = dynamic_cast<CCLabelProtocol*>(node);
        return label && label->getString() ? label->getString() : "<none>";
    }
    void tapCell(int slot)
    {
        static_cast<CCMenuItem*>(cell(slot)->getChildByTag(4)->getChildByTag(5))->activate();
    }
    void confirm()
    {
        NUIAlertView* box = dynamic_cast<NUIAlertView*>(bag->getChildByTag(CMBag::kConfirmTag));
        ASSERT_NE(box, nullptr);
        box->onButtonOk(nullptr);
    }

    CMBag* bag = nullptr;
};

TEST_F(BagTest, TheAllTabShowsEveryUnlockedSlotAndOneLockedOne)
{
    ASSERT_NE(openBag(fiveItems(20)), nullptr);
    ASSERT_EQ(bag->m_pItemList->getContainer()->getChildrenCount(), 6u);
    // Only the rows in view are built.
    EXPECT_NE(row(0)->getChildByTag(0), nullptr);
    EXPECT_EQ(row(5)->getChildByTag(0), nullptr);
    for (int slot = 0; slot < 5; ++slot)
        EXPECT_TRUE(shows(cell(slot), 6)) << slot;
    EXPECT_FALSE(shows(cell(5), 6));
    EXPECT_FALSE(shows(cell(19), 7));
    EXPECT_TRUE(shows(cell(20), 7));
    for (int slot = 21; slot < 24; ++slot)
        EXPECT_FALSE(cell(slot)->isVisible()) << slot;
    // Keys in order; the worn spear is marked and carries its evolution badge.
    EXPECT_EQ(labelOf(cell(0)->getChildByTag(2)), "长枪");
    EXPECT_EQ(labelOf(cell(0)->getChildByTag(3)), "Lv.3");
    EXPECT_EQ(labelOf(cell(0)->getChildByTag(8)), "2");
    EXPECT_TRUE(shows(cell(0), 9));
    EXPECT_FALSE(shows(cell(1), 9));
    EXPECT_EQ(cell(0)->getChildByTag(6)->getChildrenCount(), 2u) << "picture and badge";
    // An item the table lacks reads as an empty name.
    EXPECT_EQ(labelOf(cell(4)->getChildByTag(2)), "");
    // The first item is selected and described.
    EXPECT_EQ(bag->getSelectedKey(), bagKey(1));

    // Reading the grid inserted nothing into the player's data.
    const JsonValue before = playerData();
    bag->refreshItemList();
    for (int slot = 0; slot < 24; ++slot)
        cell(slot);
    EXPECT_EQ(playerData(), before);
}

TEST_F(BagTest, TabsFilterTheItemsAndCapTheSlots)
{
    ASSERT_NE(openBag(fiveItems(400)), nullptr);
    EXPECT_EQ(bag->m_pItemList->getContainer()->getChildrenCount(), 100u);
    EXPECT_FALSE(shows(cell(399), 7));
    bag->onButtonDisplayWeapon();
    EXPECT_EQ(bag->getDisplayMode(), 1);
    ASSERT_EQ(bag->m_pItemList->getContainer()->getChildrenCount(), 1u);
    EXPECT_TRUE(shows(cell(1), 6));
    EXPECT_FALSE(shows(cell(2), 6));
    EXPECT_TRUE(cell(2)->isVisible());
    EXPECT_FALSE(shows(cell(2), 7));
    EXPECT_TRUE(bag->m_pSpriteDisplayWeapon->isVisible());
    EXPECT_FALSE(bag->m_pSpriteDisplayAll->isVisible());
    bag->onButtonDisplayItem();
    EXPECT_EQ(labelOf(cell(0)->getChildByTag(2)), "扫荡卷轴");
    EXPECT_FALSE(shows(cell(3), 6));
}

// A bag an older server grew past the most shows every slot it holds, and
// no locked one to buy.
// Whether the record keeps the count as a number, a whole number written
// with a point, or its digits, the bag shows the slots the server fills.
TEST_F(BagTest, ABagPastTheMostShowsEverySlotItHolds)
{
    for (const char* stored : {"405", "405.0", R"("405")"}) {
        SCOPED_TRACE(stored);
        ASSERT_NE(openBag(fiveItems(std::string(stored))), nullptr);
        EXPECT_EQ(bag->m_pItemList->getContainer()->getChildrenCount(), 102u);
        EXPECT_EQ(
            labelOf(bag->m_pLabelSlots), fillTextTemplate(getLocalizedString("bag_slots"), {"5", "405"}));
        for (int slot = 400; slot < 405; ++slot) {
            ASSERT_NE(cell(slot), nullptr) << slot;
            EXPECT_TRUE(cell(slot)->isVisible()) << slot;
            EXPECT_FALSE(shows(cell(slot), 7)) << slot;
        }
        for (int slot = 405; slot < 408; ++slot)
            EXPECT_FALSE(cell(slot)->isVisible()) << slot;
        bag->removeFromParentAndCleanup(true);
    }
}

// A bag past kMostStoredBagSlots (an int's top, 1e20) is too large to be
// real: the grid is built at once, with the cells of any damaged bag (a
// fraction), never a cell for each slot the record names; the bound itself
// is a bag's, every slot shown.
TEST_F(BagTest, ABagTooLargeToBeRealShowsAsADamagedOne)
{
    ASSERT_NE(openBag(fiveItems("405.5")), nullptr);
    const unsigned int damagedRows = bag->m_pItemList->getContainer()->getChildrenCount();
    const std::string damagedSlots = labelOf(bag->m_pLabelSlots);
    EXPECT_LE(damagedRows, 1u);
    bag->removeFromParentAndCleanup(true);

    const std::string most = std::to_string(kMostStoredBagSlots);
    const std::string past = std::to_string(kMostStoredBagSlots + 1);
    for (const std::string& stored :
        {past, std::string("2147483647"), std::string("1e20"), std::string(R"("99999999999999999999")")}) {
        SCOPED_TRACE(stored);
        ASSERT_NE(openBag(fiveItems(stored)), nullptr);
        EXPECT_EQ(bag->m_pItemList->getContainer()->getChildrenCount(), damagedRows);
        EXPECT_EQ(labelOf(bag->m_pLabelSlots), damagedSlots);
        bag->removeFromParentAndCleanup(true);
    }
    ASSERT_NE(openBag(fiveItems(most)), nullptr);
    const unsigned int mostRows = kMostStoredBagSlots / CMBag::kCellsPerRow;
    EXPECT_EQ(bag->m_pItemList->getContainer()->getChildrenCount(), mostRows);
    EXPECT_EQ(labelOf(bag->m_pLabelSlots), fillTextTemplate(getLocalizedString("bag_slots"), {"5", most}));
    bag->removeFromParentAndCleanup(true);

    // A record listing more stacks than a bag can hold shows no more cells
    // on any tab.
    JsonValue crowded = JsonValue::parseString(fiveItems(most));
    for (int n = 0; n < kMostStoredBagSlots; ++n) {
        char key[32];
        std::snprintf(key, sizeof key, "c%023d", n);
        crowded["item"][key] = JsonValue::parseString(R"({"iid": "302001", "num": 1})");
    }
    ASSERT_NE(openBag(crowded.toCompactString()), nullptr);
    EXPECT_EQ(bag->m_pItemList->getContainer()->getChildrenCount(), mostRows);
    bag->onButtonDisplayItem();
    EXPECT_EQ(bag->m_pItemList->getContainer()->getChildrenCount(), mostRows);
}

TEST_F(BagTest, TheDetailGrowsWithTheLevelAndNamesTheEvolution)
{
    ASSERT_NE(openBag(fiveItems(20)), nullptr);
    // 50 + 2 × 2.4 = 54.8 shows 54; speed 8 + 2 × 1; the evolution's base ends the last line.
    EXPECT_TRUE(bag->m_pNodePropEquip->isVisible());
    EXPECT_EQ(labelOf(bag->m_pLabelBasePropName), text("item_hint_034") + "\n速度\n");
    EXPECT_EQ(labelOf(bag->m_pLabelBasePropValue), "+54\n+10(12)");
    EXPECT_EQ(labelOf(bag->m_pLabelBaseAddPropName), text("item_hint_232"));
    EXPECT_EQ(labelOf(bag->m_pLabelBaseAddPropValue), "+0%");
    EXPECT_EQ(labelOf(bag->m_pLabelDesc), "");
    // No blacksmith: forging is off once an item shows.
    EXPECT_FALSE(bag->m_pMenuItemImageProduce->isEnabled());

    struct {
        const char* entry;
        std::string values;
        std::string bonus;
    } cases[] = {
        {R"({"iid": "9002", "lv": 1, "evolution": {"lv": 2, "base": 12, "adv_type": 2, "adv": 15}})", "(12)",
            text("item_hint_233")},
        {R"({"iid": "9002", "lv": 1, "evolution": {"lv": 0, "base": 12, "adv": 15}})", "", ""},
        {R"({"iid": "9001", "lv": 1})", "+50\n+8\n", ""},
    };
    for (const auto& c : cases) {
        const CMBag::EquipmentLines lines = CMBag::equipmentLines(JsonValue::parseString(c.entry));
        EXPECT_EQ(lines.values, c.values) << c.entry;
        EXPECT_EQ(lines.bonusName, c.bonus) << c.entry;
    }

    tapCell(2);
    EXPECT_FALSE(bag->m_pNodePropEquip->isVisible());
    EXPECT_EQ(labelOf(bag->m_pLabelPropItem), "可跳过一场战斗。");
    EXPECT_EQ(bag->getSelectedKey(), bagKey(3));
    EXPECT_FALSE(shows(cell(0), 1));
}

TEST_F(BagTest, PricesOfSalesAndSlots)
{
    struct {
        const char* entry;
        long long unit;
    } sales[] = {{R"({"iid": "9001", "lv": 3})", 250}, {R"({"iid": "9001"})", 100}};
    for (const auto& s : sales)
        EXPECT_EQ(CMBag::unitPrice(JsonValue::parseString(s.entry)), s.unit) << s.entry;
    JsonValue& rows = DatModule::sharedDatModule()->_itemBase["base"]["base"];
    rows[rows.size()] =
        JsonValue::parseString(R"({"ID": "9003", "sale": {"price": "99", "override": "0.15"}})");
    EXPECT_EQ(CMBag::unitPrice(JsonValue::parseString(R"({"iid": "9003", "lv": 1})")), 114);

    struct {
        int capacity;
        int amount;
        bool gold;
    } slots[] = {{20, 24000, false}, {30, 64000, false}, {31, 10, true}, {40, 100, true}};
    for (const auto& s : slots) {
        EXPECT_EQ(CMBag::unlockPrice(s.capacity).amount, s.amount) << s.capacity;
        EXPECT_EQ(CMBag::unlockPrice(s.capacity).inGold, s.gold) << s.capacity;
    }
    EXPECT_EQ(CMBag::unlockConfirmation(31),
        "##C(0,0,0)##" + text("item_hint_035") + "10##I(ui__city__icon_gold.png)##" + text("item_hint_036"));
    EXPECT_EQ(CMBag::saleConfirmation(JsonValue::parseString(R"({"iid": "9001", "num": 2, "lv": 3})")),
        "##C(0,0,0)##" + text("item_hint_042") + "##C(0,127,0)##长枪x2##C(0,0,0)##" + text("item_hint_043") +
            "\n" + text("item_hint_044") + "500##I(ui__city__icon_coin.png)##");
}

TEST_F(BagTest, ASaleAndAnUnlockChangeTheServersFiguresAndKeepTheScroll)
{
    ASSERT_NE(openBag(fiveItems(20, 30000)), nullptr);
    tapCell(2);
    bag->onButtonDiscard();
    ASSERT_NO_FATAL_FAILURE(confirm());
    EXPECT_NE(bag->getChildByTag(LoadingLayer::kLoadingOverlayTag), nullptr);
    CCNode* container = bag->m_pItemList->getContainer();
    container->setPositionY(container->getPositionY() + 40.6f);
    const float scrolled = container->getPositionY();
    deliverReplies();
    std::vector<vmtest::GatewayRequest> sent = gatewayRequests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].name, "backpack.delete");
    EXPECT_EQ(sent[0].params.toCompactString(), "[\"" + bagKey(3) + "\"]");
    EXPECT_FALSE(playerData()["item"].hasMember(bagKey(3)));
    // Four scrolls at 80.
    EXPECT_EQ(playerData()["user"]["coin"].intOrZero(), 30320);
    EXPECT_EQ(labelOf(cell(2)->getChildByTag(2)), itemColumn("7001", "name_sc"))
        << "the items after it moved up";
    EXPECT_FLOAT_EQ(container->getPositionY(), static_cast<float>(static_cast<int>(scrolled)));
    EXPECT_EQ(bag->getChildByTag(LoadingLayer::kLoadingOverlayTag), nullptr);
    EXPECT_EQ(hud->refreshes, 1);

    // The lock sits on slot 20; buying it makes 22 slots and moves the lock on.
    tapCell(20);
    ASSERT_NO_FATAL_FAILURE(confirm());
    deliverReplies();
    sent = gatewayRequests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].name, "backpack.unlock");
    EXPECT_EQ(sent[1].params.size(), 0u);
    EXPECT_EQ(playerData()["user"]["bag"].intOrZero(), 21);
    EXPECT_EQ(playerData()["user"]["coin"].intOrZero(), 6320);
    EXPECT_EQ(hud->refreshes, 2);
    EXPECT_FALSE(shows(cell(20), 7));
    EXPECT_TRUE(shows(cell(21), 7));
    EXPECT_TRUE(cell(21)->isVisible());
    EXPECT_FALSE(cell(22)->isVisible());

    // The next slot's 28000 coins are not there: the refusal shows and nothing changes.
    tapCell(21);
    ASSERT_NO_FATAL_FAILURE(confirm());
    deliverReplies();
    EXPECT_NE(bag->getChildByTag(CMBag::kAlertTag), nullptr);
    EXPECT_EQ(playerData()["user"]["bag"].intOrZero(), 21);
    EXPECT_EQ(playerData()["user"]["coin"].intOrZero(), 6320);
}

// The lock stands at the grid's end, below the empty slots: once it is
// bought the bag shows the player's items again, the first described, and
// the count under the grid names the new slot, where it stayed among empty
// cells before.
TEST_F(BagTest, AnUnlockBringsBackTheItemsAndCountsTheNewSlot)
{
    ASSERT_NE(openBag(fiveItems(20, 30000)), nullptr);
    const auto slots = [](int held, int unlocked) {
        return fillTextTemplate(
            getLocalizedString("bag_slots"), {std::to_string(held), std::to_string(unlocked)});
    };
    ASSERT_EQ(slots(5, 20), "背包格子：5/20");
    EXPECT_EQ(labelOf(bag->m_pLabelSlots), slots(5, 20));
    bag->m_pItemList->scrollItemIntoView(row(5));
    frames(2);
    ASSERT_FALSE(row(0)->isVisible());
    ASSERT_TRUE(row(5)->isVisible());
    tapCell(20);
    ASSERT_NO_FATAL_FAILURE(confirm());
    deliverReplies();
    frames(2);
    ASSERT_EQ(playerData()["user"]["bag"].intOrZero(), 21);
    EXPECT_TRUE(row(0)->isVisible()) << "the items' row is in view";
    EXPECT_FALSE(row(5)->isVisible());
    for (int slot = 0; slot < 4; ++slot)
        EXPECT_TRUE(shows(cell(slot), 6)) << slot;
    EXPECT_EQ(labelOf(cell(0)->getChildByTag(2)), "长枪");
    EXPECT_EQ(bag->getSelectedKey(), bagKey(1));
    EXPECT_EQ(labelOf(bag->m_pLabelSlots), slots(5, 21));
    EXPECT_FALSE(shows(cell(20), 7)) << "the slot bought is open";
    EXPECT_TRUE(shows(cell(21), 7));
}

// A sale or an unlock the server carried out, its reply spoilt on the way:
// the player's data is read again, and the bag shows the stacks, the count
// and the lock as the server keeps them, under the words that the action may
// have gone through.
TEST_F(BagTest, ASaleOrAnUnlockWhoseReplyWasSpoiltShowsTheBagTheServerKeeps)
{
    const auto slots = [](int held, int unlocked) {
        return fillTextTemplate(
            getLocalizedString("bag_slots"), {std::to_string(held), std::to_string(unlocked)});
    };
    const struct {
        const char* request;
        std::function<void()> send;
    } cases[] = {
        {"backpack.delete",
            [this] {
                tapCell(2);
                bag->onButtonDiscard();
                confirm();
            }},
        {"backpack.unlock",
            [this] {
                tapCell(20);
                confirm();
            }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        ASSERT_NE(openBag(fiveItems(20, 30000)), nullptr);
        JsonValue before;
        ASSERT_TRUE(server().server().playerSnapshot(vmtest::GameServer::kPlayerUid, before));
        ASSERT_TRUE(server().server().setFault("gateway", devserver::Fault::OtherReply, 1, {c.request}));
        c.send();
        deliverReplies();
        frames(2);
        EXPECT_EQ(server().server().faultsFired(), 1);
        server().server().clearFaults();

        JsonValue record;
        ASSERT_TRUE(server().server().playerSnapshot(vmtest::GameServer::kPlayerUid, record));
        ASSERT_FALSE(record["item"] == before["item"] && record["user"]["bag"] == before["user"]["bag"])
            << "the server did not carry it out";
        const int held = static_cast<int>(record["item"].objectOrEmpty().size());
        const int unlocked = record["user"]["bag"].intOrZero();
        EXPECT_EQ(labelOf(bag->m_pLabelSlots), slots(held, unlocked));
        EXPECT_TRUE(shows(cell(unlocked), 7)) << "the lock after the last slot the server holds";
        EXPECT_FALSE(shows(cell(unlocked - 1), 7));
        // The stacks shown are the record's: the scrolls sold are gone.
        std::vector<std::string> names;
        for (int slot = 0; slot < held + 1; ++slot)
            names.push_back(labelOf(cell(slot)->getChildByTag(2)));
        const std::string scrolls = itemColumn("302001", "name_sc");
        EXPECT_EQ(
            std::count(names.begin(), names.end(), scrolls), record["item"].hasMember(bagKey(3)) ? 1 : 0);
        auto* alert = dynamic_cast<NUIAlert*>(bag->getChildByTag(CMBag::kAlertTag));
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(labelOf(alert->getLabelText()), getLocalizedString("net_reply_unread_reread"));
        EXPECT_GE(hud->refreshes, 1) << "the HUD's figures are the server's";
        bag->removeFromParentAndCleanup(true);
        hud->refreshes = 0;
    }
}

TEST_F(BagTest, ASalesOrAnUnlocksReplyAfterTheBagLeftTouchesNothingFreed)
{
    const auto opened = [this]() -> CCNode* {
        hud = shoptest::CountingHud::create();
        run(hud);
        return openBag(fiveItems(20, 30000));
    };
    const auto sell = [this](CCNode*) {
        tapCell(2);
        bag->onButtonDiscard();
        confirm();
    };
    const auto unlock = [this](CCNode*) {
        tapCell(20);
        confirm();
    };
    const auto close = [](CCNode* panel) { static_cast<CMBag*>(panel)->onButtonCloseForm(); };
    sweepLateReplies({
        {"a sale, the bag closed", "backpack.delete", opened, sell, close},
        {"a sale, the screen gone", "backpack.delete", opened, sell, leaveScene()},
        {"an unlock, the bag closed", "backpack.unlock", opened, unlock, close},
        {"an unlock, the screen gone", "backpack.unlock", opened, unlock, leaveScene()},
    });
}

}  // namespace
