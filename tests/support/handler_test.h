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

#include <string>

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
        return (*handler)(context);
    }
    // The player's record, read only.
    const JsonBox::JsonValue& view() const { return player; }

    devserver::GatewayHandlerTable table;
    JsonBox::JsonValue world, player;
    devserver::GameTables tables = devserver::GameTables::game();
    // The receipts credited so far, as the server's book keeps them.
    devserver::ReceiptBook receipts;
};

}  // namespace vmtest
