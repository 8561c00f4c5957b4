#pragma once
// The ground of the development server's handler tests: one request at a
// time through the gateway's handler table, against a player's record and a
// world the test sets up, at a clock the test chooses, with the game's tables
// (a test may change its copy).
//
//   class ShopHandlersTest : public vmtest::HandlerTest {
//       void SetUp() override { player = JsonValue::parseString(R"({"user": {"gold": 10}})"); }
//   };
//   TEST_F(ShopHandlersTest, BuyingSpendsGold)
//   {
//       EXPECT_EQ(call(R"(["shop.buy", "1"])")["result"].intOrZero(), 1);
//       EXPECT_EQ(view()["user"]["gold"].intOrZero(), 0);
//   }

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "game/foundation/json/JsonBox.h"
#include "tools/devserver/GatewayHandlers.h"

namespace vmtest {

// The server's clock in the requests a test does not time itself.
constexpr long long kHandlerNow = 1700000000;

class HandlerTest : public ::testing::Test {
protected:
    // The reply of the handler of the request `json` (an array: the name,
    // then the parameters), handled at `now`; null when no handler has that
    // name.
    JsonBox::JsonValue call(const std::string& json, long long now = kHandlerNow)
    {
        const JsonBox::JsonValue request = JsonBox::JsonValue::parseString(json);
        const devserver::GatewayHandler* handler = table.find(request[0].stringOrEmpty());
        EXPECT_NE(handler, nullptr) << json;
        if (!handler)
            return JsonBox::JsonValue();
        devserver::GatewayContext context {player, world, request, now, tables};
        context.receipts = &receipts;
        context.chargeListedPrices = chargeListedPrices;
        context.withholdFirstPurchaseGift = withholdFirstPurchaseGift;
        return (*handler)(context);
    }
    // The player's record, read only.
    const JsonBox::JsonValue& view() const { return player; }

    // The parameter lists of the sweeps that send every request the server
    // answers (each list "" or ", a, b", to follow the name): missing, wrong
    // kinds, negative, zero, huge, INT_MAX, keys named twice, unknown ids,
    // and the record's own keys, so that known ids meet hostile companions.
    static std::vector<std::string> sweepParameterLists(const JsonBox::JsonValue& record)
    {
        const auto firstKey = [](const JsonBox::JsonValue& object) {
            return object.objectOrEmpty().empty() ? std::string() : object.objectOrEmpty().begin()->first;
        };
        const std::string item = "\"" + firstKey(record["item"]) + "\"";
        const std::string samurai = "\"" + firstKey(record["samuri"]) + "\"";
        const std::string waiting = "\"" + firstKey(record["tmp_backpack"]) + "\"";
        const std::vector<std::string> values = {"null", "true", "1.5", "\"\"", "\"nosuch\"", "0", "-1", "1",
            "2147483647", "-2147483648", "\"2147483647\"", "\"-5\"", "\"99999999999999999999\"", "{}", "[]",
            "{\"0\": " + item + ", \"1\": " + item + "}", "[" + samurai + ", " + samurai + "]",
            "{\"0\": " + waiting + ", \"1\": " + waiting + "}", item, samurai, waiting};
        const std::vector<std::string> companions = {"-1", "0", "2147483647", "\"x\"", "{}", item, samurai};
        std::vector<std::string> lists = {""};
        for (const std::string& value : values)
            lists.push_back(", " + value);
        for (const std::string& first : {item, samurai})
            for (const std::string& second : companions)
                lists.push_back(", " + first + ", " + second);
        // A known id (the first level, row or slot of most tables) with
        // hostile companions.
        lists.push_back(", \"1\", 2147483647");
        lists.push_back(", 1, -1, \"x\"");
        lists.push_back(", " + samurai + ", " + item + ", -1");
        lists.push_back(", " + item + ", 2147483647, 2147483647");
        return lists;
    }

    devserver::GatewayHandlerTable table;
    JsonBox::JsonValue world, player;
    devserver::GameTables tables = devserver::GameTables::game();
    // The receipts credited so far, as the server's book keeps them.
    devserver::ReceiptBook receipts;
    // The server's fault of charging goods on sale their listed price.
    bool chargeListedPrices = false;
    // The server's fault of a first purchase that brings no gift.
    bool withholdFirstPurchaseGift = false;
};

// The server's lookup of a recommendation code among `players` (uid ->
// record), for a handler run beside them without a server.
inline std::function<std::string(const std::string&)> codeHolderAmong(
    const std::map<std::string, JsonBox::JsonValue>& players)
{
    return [&players](const std::string& code) {
        for (const auto& other : players)
            if (!code.empty() && other.second["code"].stringOrEmpty() == code)
                return other.first;
        return std::string();
    };
}

}  // namespace vmtest
