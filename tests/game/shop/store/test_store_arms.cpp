// The arms and items page: which goods it lists (event goods, hot hours read
// as UTC+8 whatever the machine's zone), cards filled one per tick, badges,
// prices and sale windows on the server's clock (the price shown the price
// the development server takes), the item descriptions, and a purchase
// through the development server.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "engine/base/CCClock.h"
#include "engine/base/CCString.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/render/CCProtocols.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "game/shop/bag/CMBag.h"
#include "game/shop/shop_test.h"
#include "game/shop/store/CMStoreArms.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/lists/HGListNode.h"
#include "game/ui/lists/HGVList.h"
#include "support/goods_sale_cases.h"
#include "support/time_zone.h"
#include "tools/devserver/HandlerKit.h"

using namespace engine;
using JsonBox::JsonValue;

namespace {

// 2026-12-13 04:30:00 UTC, 12:30 in UTC+8: inside the table's hot hours.
constexpr long kHotNow = 1797136200;

using Zone = vmtest::TimeZone;

class StoreArmsTest : public shoptest::ShopTest {
protected:
    void TearDown() override
    {
        ShopTest::TearDown();
        CCClock::useSystemTime();
        DatModule::sharedDatModule()->_events = JsonValue();
    }
    CMStoreArms* openPage()
    {
        store = openStore(1);
        return store ? dynamic_cast<CMStoreArms*>(store->_tabContents->getChildByTag(1)) : nullptr;
    }
    static std::vector<std::string> goodsIds(CMStoreArms* page)
    {
        std::vector<std::string> ids;
        for (const JsonValue& row : page->getGoods().arrayOrEmpty())
            ids.push_back(row["id"].stringOrEmpty());
        return ids;
    }
    static CCNode* slot(CMStoreArms* page, int index)
    {
        CCArray* cards = page->m_pItemList->getContainer()->getChildren();
        CCNode* card = static_cast<CCNode*>(cards->objectAtIndex(static_cast<unsigned int>(index / 4)));
        return card->getChildByTag(index % 4);
    }
    // The text of a label of either kind.
    static std::string labelOf(CCNode* node)
    {
        CCLabelProtocol* label = dynamic_cast<CCLabelProtocol*>(node);
        return label && label->getString() ? label->getString() : "<none>";
    }
    static bool shows(CCNode* node, const std::string& frame)
    {
        CCSprite* sprite = dynamic_cast<CCSprite*>(node);
        CCSpriteFrame* wanted =
            CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(frame.c_str());
        return sprite && wanted && sprite->isFrameDisplayed(wanted) && sprite->isVisible();
    }
    static void tapSlot(CMStoreArms* page, int index)
    {
        static_cast<CCMenuItem*>(slot(page, index)->getChildByTag(4)->getChildByTag(5))->activate();
    }

    CMStore* store = nullptr;
};

TEST_F(StoreArmsTest, EventAndHotGoodsShowOnlyWhileOpenAndCardsFillOnePerTick)
{
    Zone zone("UTC");
    CCClock::set(kHotNow + 3 * 3600, 0);  // past the hot hours
    CMStoreArms* page = openPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(
        goodsIds(page), (std::vector<std::string> {"1", "2", "3", "4", "5", "6", "7", "10", "11", "12"}));
    EXPECT_EQ(page->m_pItemList->getContainer()->getChildrenCount(), 3u);
    EXPECT_EQ(page->getBuiltCount(), 4) << "the first card on entering";
    EXPECT_EQ(labelOf(slot(page, 4)->getChildByTag(2)), "");
    frames(7);
    EXPECT_EQ(page->getBuiltCount(), 8) << "the second card";
    EXPECT_EQ(labelOf(slot(page, 4)->getChildByTag(2)), itemColumn("7001", "name_sc"));
    frames(7);
    EXPECT_EQ(page->getBuiltCount(), 10);
    // The third card's last slots have no goods and stay as laid out: an
    // empty cell, with no count, no currency and no picture frame.
    for (int empty : {10, 11}) {
        EXPECT_FALSE(slot(page, empty)->getChildByTag(1)->isVisible());
        EXPECT_EQ(labelOf(slot(page, empty)->getChildByTag(8)), "");
        EXPECT_FALSE(slot(page, empty)->getChildByTag(9)->isVisible());
        EXPECT_FALSE(slot(page, empty)->getChildByTag(6)->isVisible());
    }
    EXPECT_TRUE(slot(page, 9)->getChildByTag(9)->isVisible()) << "a filled slot shows its currency";
    EXPECT_TRUE(slot(page, 9)->getChildByTag(6)->isVisible());
    EXPECT_EQ(DatModule::sharedDatModule()->_shopPage1["_visited"].intOrZero(), 1);

    DatModule::sharedDatModule()->_events = JsonValue::parseString(R"({"event": {"base": [
        {"id": "1", "isOpen": "1", "date": "2026/12/13", "startTime": "00:00:00", "endTime": "23:59:59"}]}})");
    CCClock::set(kHotNow, 0);
    store->onButtonArms();
    page = dynamic_cast<CMStoreArms*>(store->_tabContents->getChildByTag(1));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(goodsIds(page),
        (std::vector<std::string> {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}));
    EXPECT_EQ(page->m_pItemList->getContainer()->getChildrenCount(), 3u);

    // The arms tutorial hides both kinds whatever is open.
    store->removeFromParentAndCleanup(true);
    store = openStore(1, [](CCNode* s) { ShopLinks::get().setStoreTutorialPart(s, StoreTutorial::Item); });
    ASSERT_NE(store, nullptr);
    page = dynamic_cast<CMStoreArms*>(store->_tabContents->getChildByTag(1));
    EXPECT_EQ(goodsIds(page).size(), 10u);
    EXPECT_FALSE(page->m_pItemList->scrollEnabled);
}

TEST_F(StoreArmsTest, HotHoursAreUtcPlusEightInEveryZone)
{
    const JsonValue hot = JsonValue::parseString(
        R"({"day": [{"openday": "2026-12-13", "time": [{"begin": "12:00:00", "end": "14:00:00"}]}]})");
    struct {
        long utc;
        bool open;
    } times[] = {{kHotNow, true}, {kHotNow - 1801, false}, {kHotNow - 1800, true}, {kHotNow + 5400, true},
        {kHotNow + 5401, false}, {kHotNow - 86400, false}};
    for (const char* name : {"UTC", "America/New_York", "Asia/Tokyo"}) {
        Zone zone(name);
        for (const auto& t : times) {
            CCClock::set(t.utc, 0);
            EXPECT_EQ(CMStoreArms::hotRowOpen(hot, CMStoreArms::hotTimeNow()), t.open)
                << name << " " << t.utc;
        }
    }
}

TEST_F(StoreArmsTest, BadgesPricesAndSalesFollowEachRow)
{
    CMStoreArms* page = openPage();
    ASSERT_NE(page, nullptr);
    frames(20);
    struct {
        int index;
        const char* badge;  // null: the layout's hidden badge
        const char* icon;
        const char* price;
    } rows[] = {
        {0, "ui__app__icon_new_sc.png", "ui__arena__icon_coin.png", "8000"},
        {1, nullptr, "ui__arena__icon_kizuna.png", "300"},
        {2, nullptr, "ui__arena__icon_gold.png", "20"},
        {3, "ui__store__HOT_sc.png", "ui__arena__icon_coin.png", "2000"},
    };
    for (const auto& row : rows) {
        CCNode* at = slot(page, row.index);
        if (row.badge)
            EXPECT_TRUE(shows(at->getChildByTag(7), row.badge)) << row.index;
        else
            EXPECT_FALSE(at->getChildByTag(7)->isVisible()) << row.index;
        EXPECT_TRUE(shows(at->getChildByTag(9), row.icon)) << row.index;
        EXPECT_EQ(labelOf(at->getChildByTag(3)), row.price) << row.index;
        EXPECT_FALSE(at->getChildByTag(10)->isVisible()) << row.index;
    }
    // Row 7's sale window holds the server's clock: 40 of its 50, "8折".
    CCNode* sale = slot(page, 6);
    EXPECT_TRUE(shows(sale->getChildByTag(7), "ui__store__20off_sc.png"));
    EXPECT_TRUE(sale->getChildByTag(10)->isVisible());
    EXPECT_EQ(labelOf(sale->getChildByTag(10)), "40");
    EXPECT_TRUE(sale->getChildByTag(11)->isVisible());
    EXPECT_EQ(labelOf(slot(page, 2)->getChildByTag(8)), "5");
}

// The page shows the price the server takes, and the sale badge of the
// ratio it sells at, on the server's clock whatever the device's: each row
// of the shared cases bought through the development server's own handler,
// at the cases' moment on the server's clock, with the device's clock an
// hour and a day ahead of it and behind it (the offset the login recorded).
TEST_F(StoreArmsTest, EachRowShowsThePriceTheServerTakesWhateverTheDevicesClock)
{
    Zone zone(vmtest::kGoodsSaleZone);
    const std::vector<vmtest::GoodsSaleCase>& cases = vmtest::goodsSaleCases();
    JsonValue shop;
    for (std::size_t i = 0; i < cases.size(); ++i)
        shop["shop"]["base"][i] = vmtest::goodsSaleRow(cases[i], std::to_string(i + 1));
    DatModule::sharedDatModule()->_shopPage1 = shop;
    // The server sells the same rows at the cases' moment of its clock.
    devserver::GameTables serverTables = devserver::GameTables::game();
    serverTables.edit("shoppage1") = shop;
    handleRequest("shop.buy_normal", vmtest::goodsSoldFrom(serverTables, vmtest::kGoodsSaleNow));
    seedPlayer(R"({"user": {"coin": 90000, "kizuna": 90000, "gold": 90000}})");
    startServer();
    const auto kept = [this] {
        JsonValue record;
        EXPECT_TRUE(server().server().playerSnapshot(vmtest::GameServer::kPlayerUid, record));
        return record;
    };
    const struct {
        const char* currency;
        const char* picture;
    } currencies[] = {{"coin", CMStoreArms::kCoinPicture}, {"kizuna", CMStoreArms::kKizunaPicture},
        {"gold", CMStoreArms::kGoldPicture}};
    for (const long long deviceAhead : {3600LL, -3600LL, 86400LL, -86400LL}) {
        CCClock::set(static_cast<long>(vmtest::kGoodsSaleNow + deviceAhead), 0);
        DatModule::sharedDatModule()->_serverLoginData["time_diff"] = JsonValue(deviceAhead);
        CMStoreArms* page = openPage();
        ASSERT_NE(page, nullptr);
        frames(60);
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const vmtest::GoodsSaleCase& c = cases[i];
            SCOPED_TRACE(std::string(c.name) + ", the device " + std::to_string(deviceAhead) + " s ahead");
            CCNode* at = page->goodsSlot(std::to_string(i + 1));
            ASSERT_NE(at, nullptr);
            // What a player reads: the sale's figure over the struck listed
            // one, else the listed one, in the currency its picture shows.
            CCNode* sale = at->getChildByTag(CMStoreArms::kSalePriceTag);
            const bool onSale = sale->isVisible();
            EXPECT_EQ(at->getChildByTag(11)->isVisible(), onSale) << "the listed price struck through";
            const std::string shown =
                labelOf(onSale ? sale : at->getChildByTag(CMStoreArms::kListedPriceTag));
            std::string currency;
            for (const auto& known : currencies)
                if (shows(at->getChildByTag(CMStoreArms::kCurrencyIconTag), known.picture))
                    currency = known.currency;
            EXPECT_EQ(shown + " " + currency, std::to_string(c.charged) + " " + c.member);
            if (c.tenthsOff)
                EXPECT_TRUE(
                    shows(at->getChildByTag(7), "ui__store__" + std::to_string(c.tenthsOff) + "0off_sc.png"));
            else
                EXPECT_FALSE(at->getChildByTag(7)->isVisible()) << "no badge";

            const JsonValue before = kept();
            static_cast<CCMenuItem*>(at->getChildByTag(4)->getChildByTag(5))->activate();
            store->onButtonPurchase();
            deliverReplies();
            const JsonValue after = kept();
            for (const auto& known : currencies)
                EXPECT_EQ(
                    before["user"][known.currency].intOrZero() - after["user"][known.currency].intOrZero(),
                    known.currency == currency ? std::atoi(shown.c_str()) : 0)
                    << "taken of " << known.currency;
        }
        store->removeFromParentAndCleanup(true);
    }
}

TEST_F(StoreArmsTest, TheSelectedGoodsIsDescribedAndBoughtThroughTheServer)
{
    seedPlayer(R"({"user": {"coin": 9000, "kizuna": 100, "gold": 80}})");
    startServer();
    CMStoreArms* page = openPage();
    ASSERT_NE(page, nullptr);
    frames(20);
    // The first goods, a sword, starts selected and described.
    EXPECT_TRUE(slot(page, 0)->getChildByTag(1)->isVisible());
    EXPECT_TRUE(page->m_pNodePropEquip->isVisible());
    EXPECT_FALSE(page->m_pLabelPropItem->isVisible());
    EXPECT_EQ(labelOf(page->m_pLabelBasePropName), text("item_hint_034"));
    EXPECT_EQ(labelOf(page->m_pLabelBasePropValue), "+15");
    // The horse has health only; the scrolls are no equipment.
    tapSlot(page, 1);
    EXPECT_FALSE(slot(page, 0)->getChildByTag(1)->isVisible());
    EXPECT_EQ(labelOf(page->m_pLabelBasePropName), text("item_hint_032"));
    EXPECT_EQ(labelOf(page->m_pLabelBasePropValue), "+" + itemColumn("200001", "bhp", "equip"));
    tapSlot(page, 2);
    EXPECT_FALSE(page->m_pNodePropEquip->isVisible());
    EXPECT_EQ(labelOf(page->m_pLabelPropItem), "可跳过一场战斗。");

    // Kizuna 100 is short of the horse's 300: the server's refusal shows on the hub.
    tapSlot(page, 1);
    store->onButtonPurchase();
    deliverReplies();
    NUIAlert* alert = dynamic_cast<NUIAlert*>(store->getChildByTag(1));
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(store->overlay(), nullptr);
    EXPECT_EQ(hud->refreshes, 1) << "only the entry's";
    alert->removeFromParentAndCleanup(true);

    tapSlot(page, 0);
    store->onButtonPurchase();
    EXPECT_NE(store->overlay(), nullptr);
    deliverReplies();
    const std::vector<vmtest::GatewayRequest> sent = gatewayRequests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].name, "shop.buy_normal");
    EXPECT_EQ(sent[1].params.toCompactString(), R"(["1"])");
    EXPECT_EQ(playerData()["user"]["coin"].intOrZero(), 1000);
    EXPECT_EQ(hud->refreshes, 2);
    ASSERT_EQ(hud->messages.size(), 1u);
    EXPECT_EQ(hud->messages[0], "名刀" + text("item_hint_100"));
    EXPECT_EQ(store->overlay(), nullptr);

    // Row 7 on sale: the server takes the sale price the slot shows, 40
    // of its 50 gold.
    ASSERT_EQ(labelOf(slot(page, 6)->getChildByTag(CMStoreArms::kSalePriceTag)), "40");
    tapSlot(page, 6);
    store->onButtonPurchase();
    deliverReplies();
    EXPECT_EQ(playerData()["user"]["gold"].intOrZero(), 40);
    EXPECT_EQ(hud->messages.size(), 2u);
}

// A purchase whose reply cannot be read (another batch's reply replayed in
// its place, a body that fails its checksum or is cut short, garbage) may
// have gone through: before the player can buy again the game reads what the
// server keeps, the HUD and the open bag show it, and the words say that the
// purchase may have gone through and the figures are the server's.
TEST_F(StoreArmsTest, APurchaseWhoseReplyCannotBeReadEndsWithTheServersCoinsAndBag)
{
    seedPlayer(R"({"user": {"coin": 90000, "kizuna": 100}, "item": {}})");
    startServer();
    CMStoreArms* page = openPage();
    ASSERT_NE(page, nullptr);
    frames(20);
    CMBag* bag = openOnHud<CMBag>("menu_bag.ccbi");
    ASSERT_NE(bag, nullptr);
    // The item keys the bag's rows list, in order.
    const auto keysListed = [bag] {
        std::string keys;
        for (HGListNode* row : vmtest::findAll<HGListNode>(bag->m_pItemList))
            if (CCString* text = dynamic_cast<CCString*>(row->getUserObject()))
                keys += text->getCString();
        return keys;
    };
    // How many items a bag holds, its stacks counted.
    const auto itemsIn = [](const JsonValue& items) {
        long long count = 0;
        for (const auto& entry : items.objectOrEmpty())
            count += entry.second["num"].holdsNull() ? 1 : devserver::intOf(entry.second["num"]);
        return count;
    };
    const struct {
        const char* name;
        devserver::Fault fault;
        bool wentThrough;  // the server took the coins before the reply was spoilt
    } cases[] = {
        {"another batch's reply", devserver::Fault::OtherReply, true},
        {"a bad checksum", devserver::Fault::BadCrc, true},
        {"a body cut short", devserver::Fault::CutShort, true},
        {"garbage", devserver::Fault::Garbage, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JsonValue before;
        ASSERT_TRUE(server().server().playerSnapshot(vmtest::GameServer::kPlayerUid, before));
        ASSERT_TRUE(server().server().setFault("gateway", c.fault, 1, {"shop.buy_normal"}));
        hud->refreshes = 0;
        tapSlot(page, 0);
        store->onButtonPurchase();
        deliverReplies();
        JsonValue record;
        ASSERT_TRUE(server().server().playerSnapshot(vmtest::GameServer::kPlayerUid, record));
        EXPECT_EQ(record["user"]["coin"].intOrZero(),
            before["user"]["coin"].intOrZero() - (c.wentThrough ? 8000 : 0));
        EXPECT_EQ(itemsIn(record["item"]), itemsIn(before["item"]) + (c.wentThrough ? 1 : 0));
        // The game's data, the HUD and the bag: the server's.
        EXPECT_EQ(playerData()["user"]["coin"].intOrZero(), record["user"]["coin"].intOrZero());
        EXPECT_EQ(playerData()["item"].toCompactString(), record["item"].toCompactString());
        EXPECT_GE(hud->refreshes, 1) << "the HUD shows the figures again";
        for (const auto& entry : record["item"].objectOrEmpty())
            EXPECT_NE(keysListed().find(entry.first), std::string::npos) << "the bag lists " << entry.first;
        // Said as it is known, the overlay gone: the player may act again.
        NUIAlert* alert = dynamic_cast<NUIAlert*>(store->getChildByTag(1));
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(labelOf(alert->getLabelText()), text("net_reply_unread_reread"));
        EXPECT_EQ(store->overlay(), nullptr);
        alert->removeFromParentAndCleanup(true);
    }
    // With the fault gone the next purchase is answered as usual.
    store->onButtonPurchase();
    deliverReplies();
    JsonValue record;
    ASSERT_TRUE(server().server().playerSnapshot(vmtest::GameServer::kPlayerUid, record));
    EXPECT_EQ(playerData()["user"]["coin"].intOrZero(), record["user"]["coin"].intOrZero());
    EXPECT_EQ(record["user"]["coin"].intOrZero(), 90000 - 4 * 8000);
    EXPECT_EQ(store->getChildByTag(1), nullptr) << "no alert for a purchase answered";
}

}  // namespace
