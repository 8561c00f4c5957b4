// The development server's store purchases: samurai from a slot (a voucher
// first, else the slot's currency), goods in their first priced currency,
// refusals that change nothing, the first credit of gold bringing the
// first-purchase offer's gift once, and the store's tables agreeing with
// the item and samurai tables they name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "game/foundation/data/GoodsPrices.h"
#include "game/foundation/json/JsonBox.h"
#include "support/goods_sale_cases.h"
#include "support/handler_test.h"
#include "support/store_receipt.h"
#include "support/time_zone.h"

using JsonBox::JsonValue;

namespace {

class ShopHandlersTest : public vmtest::HandlerTest {
protected:
    void SetUp() override
    {
        tables.edit("slotsbase") = JsonValue::parseString(R"({"slotsbase": {"slot": [
            {"id": "1", "cost": "1000", "costtype": "1", "itemlink": "400101", "itemlink2": "0"},
            {"id": "2", "cost": "200", "costtype": "2", "itemlink": "0", "itemlink2": "0"},
            {"id": "3", "cost": "100", "costtype": "3", "itemlink": "0", "itemlink2": "400101"}]},
            "samuri": ["2"]})");
        player = JsonValue::parseString(R"({
            "user": {"coin": 1500, "kizuna": 100, "gold": 100, "bag": 20},
            "city": {"samuri": {"samurai_max": 3}},
            "samuri": {"a": {"sid": "1"}},
            "item": {"v1": {"iid": "400101", "num": 1}}})");
    }
};

TEST_F(ShopHandlersTest, ASamuraiIsPaidByVoucherFirstThenByTheSlotsCurrency)
{
    JsonValue reply = call(R"(["shop.buy_samurai_shop", 1])");
    ASSERT_EQ(reply["result"].intOrZero(), 1);
    const std::string key = reply["data"]["id"].stringOrEmpty();
    EXPECT_EQ(key.size(), 24u);
    EXPECT_EQ(reply["data"]["data"]["sid"].stringOrEmpty(), "2");
    EXPECT_EQ(view()["samuri"][key]["sid"].stringOrEmpty(), "2");
    EXPECT_EQ(reply["data"]["data"]["hp"].intOrZero(), tables.figure("samuri_base", "2", "HP"));
    // The voucher paid: the coins stay and the stack is gone.
    EXPECT_EQ(view()["user"]["coin"].intOrZero(), 1500);
    EXPECT_FALSE(view()["item"].hasMember("v1"));
    EXPECT_TRUE(reply["base_data"]["item"].hasMember("v1"));
    // A kind never collected enters the book as a new entry naming its kind.
    const JsonValue entry = reply["base_data"]["samurai_collect"]["c1"];
    EXPECT_EQ(entry["sid"].stringOrEmpty(), "2");
    EXPECT_EQ(entry["is_show"].intOrZero(), 1);
    EXPECT_EQ(entry["num"].intOrZero(), 1);

    reply = call(R"(["shop.buy_samurai_shop", 1, 1])");
    ASSERT_EQ(reply["result"].intOrZero(), 1);
    EXPECT_EQ(view()["user"]["coin"].intOrZero(), 500);
    EXPECT_NE(reply["data"]["id"].stringOrEmpty(), key);
    // Collected again: the same entry counts one more, and stays as it was seen.
    EXPECT_EQ(view()["samurai_collect"].size(), 1u);
    EXPECT_EQ(view()["samurai_collect"]["c1"]["num"].intOrZero(), 2);
    EXPECT_FALSE(reply["base_data"]["samurai_collect"]["c1"].hasMember("is_show"));
}

TEST_F(ShopHandlersTest, RefusalsForFundsAndAFullBaseChangeNothing)
{
    player["item"] = JsonValue(JsonBox::JsonObject());
    struct {
        const char* request;
        int code;
    } cases[] = {{R"(["shop.buy_samurai_shop", 2])", 1103}, {R"(["shop.buy_samurai_shop", 3, 0])", 1104},
        {R"(["shop.buy_samurai_shop", 9])", 1002}};
    player["user"]["gold"] = 99;
    for (const auto& refused : cases) {
        const JsonValue before = player;
        const JsonValue reply = call(refused.request);
        EXPECT_EQ(reply["result"].intOrZero(), 0) << refused.request;
        EXPECT_EQ(reply["data"].intOrZero(), refused.code) << refused.request;
        EXPECT_EQ(player, before) << refused.request;
    }
    player["samuri"]["b"]["sid"] = "1";
    player["samuri"]["c"]["sid"] = "1";
    const JsonValue before = player;
    EXPECT_EQ(call(R"(["shop.buy_samurai_shop", 1])")["data"].intOrZero(), 1127);
    EXPECT_EQ(player, before);
}

TEST_F(ShopHandlersTest, GoodsChargeTheirFirstPricedCurrencyAndAddTheirCount)
{
    tables.edit("shoppage1") = JsonValue::parseString(R"({"shop": {"base": [
        {"id": "1", "uuid": "302001", "count": "5", "cost_money": "0", "cost_kizuna": "30", "cost_gold": "100"},
        {"id": "2", "uuid": "7001", "count": "2", "cost_money": "1000", "cost_kizuna": "0", "cost_gold": "0"},
        {"id": "3", "uuid": "7001", "count": "1", "cost_money": "0", "cost_kizuna": "0", "cost_gold": "500"}]}})");
    JsonValue reply = call(R"(["shop.buy_normal", "1"])");
    ASSERT_EQ(reply["result"].intOrZero(), 1);
    EXPECT_EQ(view()["user"]["kizuna"].intOrZero(), 70);
    EXPECT_EQ(view()["user"]["gold"].intOrZero(), 100);
    std::string scrolls;
    for (const auto& item : view()["item"].objectOrEmpty())
        if (item.second["iid"].stringOrEmpty() == "302001")
            scrolls = item.first;
    ASSERT_EQ(scrolls.size(), 24u);
    EXPECT_EQ(view()["item"][scrolls]["num"].intOrZero(), 5);
    EXPECT_EQ(reply["base_data"]["item"][scrolls]["num"].intOrZero(), 5);

    // A held kind grows its stack.
    call(R"(["shop.buy_normal", "1"])");
    EXPECT_EQ(view()["item"][scrolls]["num"].intOrZero(), 10);

    const JsonValue before = player;
    EXPECT_EQ(call(R"(["shop.buy_normal", "3"])")["data"].intOrZero(), 1104);
    EXPECT_EQ(call(R"(["shop.buy_normal", "4"])")["data"].intOrZero(), 1002);
    EXPECT_EQ(player, before);
}

// Goods cost what the store's page shows: the sale price while the row's
// sale window holds the server's clock, read as the machine zone's wall
// clock as the game reads it, the listed price before, after and without a
// sale, and whenever the sale price would make the row free or dearer; in
// each currency (the cases the page's tests hold the page to,
// tests/support/goods_sale_cases.h).
TEST_F(ShopHandlersTest, GoodsOnSaleCostTheirSalePriceWhileTheWindowHoldsTheServersClock)
{
    vmtest::TimeZone zone(vmtest::kGoodsSaleZone);
    for (const vmtest::GoodsSaleCase& c : vmtest::goodsSaleCases()) {
        SCOPED_TRACE(c.name);
        tables.edit("shoppage1")["shop"]["base"][0] = vmtest::goodsSaleRow(c, "1");
        const JsonValue before = player;
        ASSERT_EQ(call(R"(["shop.buy_normal", "1"])", vmtest::kGoodsSaleNow)["result"].intOrZero(), 1);
        for (const char* member : {"coin", "kizuna", "gold"})
            EXPECT_EQ(before["user"][member].intOrZero() - view()["user"][member].intOrZero(),
                std::string(member) == c.member ? c.charged : 0)
                << member;
        player = before;
    }

    // The test's fault: the listed price taken while the page shows the sale's.
    chargeListedPrices = true;
    tables.edit("shoppage1")["shop"]["base"][0] = vmtest::goodsSaleRow(vmtest::goodsSaleCases()[2], "1");
    call(R"(["shop.buy_normal", "1"])", vmtest::kGoodsSaleNow);
    EXPECT_EQ(view()["user"]["gold"].intOrZero(), 50);
}

// A store receipt ({"product-id", "transaction-id"} in Base64) is credited
// once, and only for the package it was bought as; sent again it is
// answered as the credit it was, without a second one.
TEST_F(ShopHandlersTest, AReceiptIsCreditedOnceAndOnlyForItsPackage)
{
    // {"product-id":"com.vastmerel.gold60","transaction-id":"t-1"}
    const std::string receipt =
        "eyJwcm9kdWN0LWlkIjoiY29tLnZhc3RtZXJlbC5nb2xkNjAiLCJ0cmFuc2FjdGlvbi1pZCI6InQtMSJ9";
    auto exchange = [this, &receipt](const char* package) {
        const std::string order =
            call(std::string(R"(["shop.place_order", ")") + package + R"("])")["transaction_id"]
                .stringOrEmpty();
        return call(R"(["shop.buy_exchange", {"receipt": ")" + receipt + R"(", "transaction_id": ")" + order +
            R"("}])");
    };
    JsonValue reply = exchange("1");
    ASSERT_EQ(reply["result"].intOrZero(), 1);
    EXPECT_EQ(view()["user"]["gold"].intOrZero(), 160);
    EXPECT_EQ(view()["user"]["is_buy_gold"].intOrZero(), 1);
    reply = exchange("1");
    EXPECT_EQ(reply["result"].intOrZero(), 1) << "answered as the credit it was";
    EXPECT_EQ(view()["user"]["gold"].intOrZero(), 160);
    EXPECT_EQ(exchange("2")["err"].intOrZero(), 1303) << "bought as another package";
    EXPECT_EQ(view()["user"]["gold"].intOrZero(), 160);
}

// A receipt is credited once on the whole server: credited to one player,
// it is refused as used when another sends it, and changes nothing there;
// its own player still has it answered as the credit it was.
TEST_F(ShopHandlersTest, AReceiptCreditedToOnePlayerIsRefusedToAnother)
{
    // {"product-id":"com.vastmerel.gold60","transaction-id":"t-1"}
    const std::string receipt =
        "eyJwcm9kdWN0LWlkIjoiY29tLnZhc3RtZXJlbC5nb2xkNjAiLCJ0cmFuc2FjdGlvbi1pZCI6InQtMSJ9";
    auto exchange = [this, &receipt]() {
        const std::string order = call(R"(["shop.place_order", "1"])")["transaction_id"].stringOrEmpty();
        return call(R"(["shop.buy_exchange", {"receipt": ")" + receipt + R"(", "transaction_id": ")" + order +
            R"("}])");
    };
    player["user"]["uid"] = "20001";
    ASSERT_EQ(exchange()["result"].intOrZero(), 1);
    const JsonValue buyer = player;

    player = JsonValue::parseString(R"({"user": {"uid": "20002", "gold": 5}})");
    const JsonValue refused = exchange();
    EXPECT_EQ(refused["result"].intOrZero(), 0);
    EXPECT_EQ(refused["err"].intOrZero(), 1302) << refused;
    EXPECT_EQ(refused["repeat"].intOrZero(), 0) << "the game drops its pending record";
    EXPECT_EQ(view()["user"]["gold"].intOrZero(), 5);
    EXPECT_FALSE(view()["user"].hasMember("is_buy_gold"));

    player = buyer;
    const JsonValue again = exchange();
    EXPECT_EQ(again["result"].intOrZero(), 1);
    EXPECT_EQ(again["data"]["credited_before"].intOrZero(), 1);
    EXPECT_EQ(view()["user"]["gold"].intOrZero(), buyer["user"]["gold"].intOrZero());
}

// A payment channel's order carries the channel's order data; checking it
// credits the package's gold once, by either of its keys, while an order
// without a channel answers its transaction id alone.
TEST_F(ShopHandlersTest, AChannelOrderIsCreditedByItsFirstCheckOnly)
{
    const JsonValue plain = call(R"(["shop.place_order", "1"])");
    EXPECT_FALSE(plain["transaction_id"].stringOrEmpty().empty());
    EXPECT_FALSE(plain.hasMember("order_data"));

    const JsonValue order = call(R"(["shop.place_order", "5", "3"])");
    ASSERT_EQ(order["result"].intOrZero(), 1);
    const std::string transaction = order["transaction_id"].stringOrEmpty();
    const JsonValue& data = order["order_data"];
    const std::string orderId = data["order_id"].stringOrEmpty();
    EXPECT_FALSE(orderId.empty());
    EXPECT_NE(orderId, transaction);
    EXPECT_FALSE(data["submit_time"].stringOrEmpty().empty());
    EXPECT_FALSE(data["cpparam"].stringOrEmpty().empty());

    const JsonValue checked = call(R"(["shop.check_finished_order", ")" + orderId + R"("])");
    ASSERT_EQ(checked["result"].intOrZero(), 1);
    const int gold = 100 + tables.figure("shoppage2", "5", "gold");
    EXPECT_EQ(view()["user"]["gold"].intOrZero(), gold);
    EXPECT_EQ(checked["base_data"]["user"]["gold"].intOrZero(), gold);
    EXPECT_EQ(view()["user"]["is_buy_gold"].intOrZero(), 1);

    const struct {
        std::string key;
        int code;
    } refusals[] = {{orderId, 1304}, {transaction, 1304}, {"P999", 1300}, {"", 1300}};
    for (const auto& refusal : refusals) {
        const JsonValue again = call(R"(["shop.check_finished_order", ")" + refusal.key + R"("])");
        EXPECT_EQ(again["result"].intOrZero(), 0) << refusal.key;
        EXPECT_EQ(again["data"].intOrZero(), refusal.code) << refusal.key;
    }
    EXPECT_EQ(view()["user"]["gold"].intOrZero(), gold);

    // The order placed without a channel waits for its receipt: no check finishes it.
    const JsonValue other =
        call(R"(["shop.check_finished_order", ")" + plain["transaction_id"].stringOrEmpty() + R"("])");
    EXPECT_EQ(other["result"].intOrZero(), 0);
    EXPECT_EQ(other["data"].intOrZero(), 1300);
    EXPECT_EQ(view()["user"]["gold"].intOrZero(), gold);
}

// The temporary backpack's entries as "iid x num", in key order: what the
// first-purchase gift is held against.
std::multiset<std::string> giftWaiting(const JsonValue& waiting)
{
    std::multiset<std::string> entries;
    for (const auto& entry : waiting.objectOrEmpty())
        entries.insert(
            entry.second["iid"].stringOrEmpty() + " x" + std::to_string(entry.second["num"].intOrZero()));
    return entries;
}

// What the first-purchase offer shows, read from the tables as its panel
// reads them: f_recharge's "missionlink", that mission row's five items.
std::multiset<std::string> offeredGift(const devserver::GameTables& tables)
{
    const JsonValue& offer = tables.table("f_recharge")["base"]["base"];
    const JsonValue& row = tables.row("mission", offer["missionlink"].stringOrEmpty());
    std::multiset<std::string> items;
    for (int slot = 1; slot <= 5; ++slot) {
        const JsonValue& item = row["item" + std::to_string(slot)];
        const std::string iid = item["id"].stringOrEmpty();
        if (!iid.empty() && iid != "0")
            items.insert(iid + " x" + item["count"].stringOrEmpty());
    }
    return items;
}

// The first credit of gold a player ever has, by either way the server
// credits gold for money, puts the first-purchase offer's items into the
// temporary backpack, beside what waited there, under keys nothing holds,
// and the reply carries them; a later purchase, the receipt sent again and
// the order checked again bring nothing more.
TEST_F(ShopHandlersTest, TheFirstCreditOfGoldByEitherWayBringsTheOffersGiftOnce)
{
    const std::multiset<std::string> offered = offeredGift(tables);
    ASSERT_EQ(offered.size(), 5u) << "the offer shows five items";
    // Each way, buying the package with a new receipt or order of its own;
    // a replay sends the first again.
    const struct {
        const char* name;
        std::function<JsonValue(int)> buy;
        std::function<JsonValue()> replay;
    } ways[] = {
        {"a store receipt",
            [this](int n) {
                const std::string order =
                    call(R"(["shop.place_order", "1"])")["transaction_id"].stringOrEmpty();
                return call(R"(["shop.buy_exchange", {"receipt": ")" +
                    vmtest::storeReceipt("gift-" + std::to_string(n)) + R"(", "transaction_id": ")" + order +
                    R"("}])");
            },
            [this] {
                const std::string order =
                    call(R"(["shop.place_order", "1"])")["transaction_id"].stringOrEmpty();
                return call(R"(["shop.buy_exchange", {"receipt": ")" + vmtest::storeReceipt("gift-1") +
                    R"(", "transaction_id": ")" + order + R"("}])");
            }},
        {"a channel's order",
            [this](int) {
                const JsonValue order = call(R"(["shop.place_order", "1", "3"])");
                return call(R"(["shop.check_finished_order", ")" +
                    order["order_data"]["order_id"].stringOrEmpty() + R"("])");
            },
            [this] { return call(R"(["shop.check_finished_order", "P1"])"); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        receipts = devserver::ReceiptBook();
        player = JsonValue::parseString(R"({"user": {"uid": "30001", "gold": 10, "is_buy_gold": 0},
            "item": {"000000000000000000000001": {"iid": "7001", "num": 1, "lv": 0}},
            "tmp_backpack": {"000000000000000000000002": {"iid": "5001", "num": 2, "lv": 0}}})");
        const JsonValue first = way.buy(1);
        ASSERT_EQ(first["result"].intOrZero(), 1) << first;
        EXPECT_EQ(view()["user"]["gold"].intOrZero(), 70);
        std::multiset<std::string> expected = offered;
        expected.insert("5001 x2");
        EXPECT_EQ(giftWaiting(view()["tmp_backpack"]), expected);
        EXPECT_EQ(view()["item"].size(), 1u) << "the gift waits to be taken";
        // The reply brings each new entry as the record keeps it, and no
        // key the bag or the backpack held before.
        const JsonValue& shown = first["base_data"]["tmp_backpack"];
        EXPECT_EQ(giftWaiting(shown), offered);
        for (const auto& entry : shown.objectOrEmpty()) {
            EXPECT_TRUE(entry.second == view()["tmp_backpack"][entry.first]) << entry.first;
            EXPECT_NE(entry.first, "000000000000000000000001");
            EXPECT_NE(entry.first, "000000000000000000000002");
        }

        const JsonValue afterFirst = view()["tmp_backpack"];
        const JsonValue replayed = way.replay();
        EXPECT_FALSE(replayed["base_data"].hasMember("tmp_backpack")) << replayed;
        const JsonValue second = way.buy(2);
        ASSERT_EQ(second["result"].intOrZero(), 1) << second;
        EXPECT_EQ(view()["user"]["gold"].intOrZero(), 130);
        EXPECT_FALSE(second["base_data"].hasMember("tmp_backpack")) << second;
        EXPECT_TRUE(view()["tmp_backpack"] == afterFirst);
    }
}

// The gift is the offer's row as the tables stand, whichever row the offer
// links; a player who bought before, and a server that withholds the gift
// (the roads' ledger's fault), put nothing into the temporary backpack.
TEST_F(ShopHandlersTest, TheGiftFollowsTheOffersRowAndComesOnlyToANewBuyer)
{
    const struct {
        const char* name;
        const char* missionlink;
        int isBuyGold;
        bool withheld;
        std::multiset<std::string> gift;
    } cases[] = {
        {"the offer's row", "1", 0, false, offeredGift(tables)},
        {"another row linked", "102", 0, false, {"7002 x2", "5001 x1"}},
        {"a buyer already", "1", 1, false, {}},
        {"the gift withheld", "1", 0, true, {}},
    };
    for (const auto& gift : cases) {
        SCOPED_TRACE(gift.name);
        tables.edit("f_recharge")["base"]["base"]["missionlink"] = gift.missionlink;
        withholdFirstPurchaseGift = gift.withheld;
        player = JsonValue::parseString(R"({"user": {"gold": 0}})");
        player["user"]["is_buy_gold"] = gift.isBuyGold;
        const JsonValue order = call(R"(["shop.place_order", "2", ""])");
        ASSERT_EQ(call(R"(["shop.check_finished_order", ")" + order["transaction_id"].stringOrEmpty() +
                      R"("])")["result"]
                      .intOrZero(),
            1);
        EXPECT_EQ(giftWaiting(view()["tmp_backpack"]), gift.gift);
        EXPECT_EQ(view()["user"]["is_buy_gold"].intOrZero(), 1);
    }
}

// Every id the store's tables name is a row of the table it names, so the
// server and the client price and deliver the same things.
TEST(ShopTablesTest, TheStoresTablesNameRowsOfTheItemAndSamuraiTables)
{
    const devserver::GameTables& game = devserver::GameTables::game();
    const JsonValue& slots = game.table("slotsbase");
    ASSERT_GE(slots["slotsbase"]["slot"].size(), 1u);
    std::set<std::string> types;
    for (const JsonValue& slot : slots["slotsbase"]["slot"].arrayOrEmpty()) {
        types.insert(slot["costtype"].stringOrEmpty());
        EXPECT_GT(std::stoi(slot["cost"].stringOrEmpty()), 0);
        for (const char* link : {"itemlink", "itemlink2"}) {
            const std::string id = slot[link].stringOrEmpty();
            if (id != "0")
                EXPECT_FALSE(game.row("item_base", id).holdsNull()) << link << " " << id;
        }
    }
    EXPECT_EQ(types, (std::set<std::string> {"1", "2", "3", "4"}));
    for (const JsonValue& sid : slots["samuri"].arrayOrEmpty())
        EXPECT_FALSE(game.row("samuri_base", sid.stringOrEmpty()).holdsNull()) << sid.stringOrEmpty();
    const JsonValue& goods = game.table("shoppage1")["shop"]["base"];
    ASSERT_GE(goods.size(), 1u);
    // A sale lowers a price, and some row is on sale now: the days road
    // buys one and holds the price shown against the price taken.
    int onSaleNow = 0;
    for (const JsonValue& row : goods.arrayOrEmpty()) {
        EXPECT_FALSE(game.row("item_base", row["uuid"].stringOrEmpty()).holdsNull())
            << row["id"].stringOrEmpty();
        const GoodsPrice price = goodsPriceAt(row, std::time(nullptr));
        if (row["isonsale"].stringOrEmpty() == "1") {
            const int sale = std::atoi(row["discount"].stringOrEmpty().c_str());
            EXPECT_TRUE(sale >= 1 && sale < price.listed) << row["id"].stringOrEmpty();
        }
        onSaleNow += price.onSale ? 1 : 0;
        // The table's own badge column ("issale": tenths off) says the sale
        // the page shows, and no sale where the row is sold at its price.
        EXPECT_EQ(goodsFigure(row["issale"]), price.saleTenths() ? 10 - price.saleTenths() : 0)
            << row["id"].stringOrEmpty();
        const std::string hot = row["ishot1"].stringOrEmpty();
        if (!hot.empty() && hot != "0")
            EXPECT_FALSE(game.row("shoppage_new", hot).holdsNull()) << hot;
    }
    EXPECT_GE(onSaleNow, 1);
    const JsonValue& effects = game.table("effects");
    bool reveal = false;
    for (const JsonValue& row : effects["base"]["base"].arrayOrEmpty())
        reveal = reveal || row["ID"].stringOrEmpty() == "fx_get_card";
    EXPECT_TRUE(reveal);
}

}  // namespace
