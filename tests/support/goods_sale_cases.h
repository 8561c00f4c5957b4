#pragma once
// Shop rows on sale and off it, with what a purchase of each costs at one
// moment of the server's clock: the table the development server's handler
// tests and the store page's tests share, so the price the page shows and
// the price the server takes are held to one list. The moment is
// kGoodsSaleNow, 2023-11-15 07:13:20 in Tokyo (the zone the cases' windows
// are read in: set it with vmtest::TimeZone). A panel test sells them
// through the development server's own handler with goodsSoldFrom.

#include <string>
#include <vector>

#include "game/foundation/json/JsonBox.h"
#include "tools/devserver/GatewayHandlers.h"

namespace vmtest {

constexpr long long kGoodsSaleNow = 1700000000;
constexpr const char* kGoodsSaleZone = "Asia/Tokyo";

struct GoodsSaleCase {
    const char* name;
    const char* column;  // the priced column, 50 in it
    const char* member;  // what the player pays it from
    const char* isOnSale;
    const char* begin;
    const char* end;
    const char* discount;  // null: the row has none
    int charged;  // what a purchase takes at kGoodsSaleNow
    int tenthsOff;  // the sale badge's tenths off; 0 for none
};

inline const std::vector<GoodsSaleCase>& goodsSaleCases()
{
    static const char* const kIn = "2023-11-15 07:00:00";
    static const char* const kOut = "2023-11-15 08:00:00";
    static const std::vector<GoodsSaleCase> cases = {
        {"coins inside the window", "cost_money", "coin", "1", kIn, kOut, "40", 40, 2},
        {"bonds inside the window", "cost_kizuna", "kizuna", "1", kIn, kOut, "40", 40, 2},
        {"gold inside the window", "cost_gold", "gold", "1", kIn, kOut, "40", 40, 2},
        {"its first second", "cost_gold", "gold", "1", "2023-11-15 07:13:20", kOut, "40", 40, 2},
        {"its last second", "cost_gold", "gold", "1", "2023-11-15 06:00:00", "2023-11-15 07:13:20", "40", 40,
            2},
        {"before the window", "cost_gold", "gold", "1", "2023-11-15 07:13:21", "2023-11-15 09:00:00", "40",
            50, 0},
        {"after the window", "cost_kizuna", "kizuna", "1", "2023-11-15 06:00:00", "2023-11-15 07:13:19", "40",
            50, 0},
        // A device whose clock is a day off the server's holds these windows.
        {"a window that ended yesterday", "cost_gold", "gold", "1", "2023-11-14 07:00:00",
            "2023-11-14 08:00:00", "40", 50, 0},
        {"a window that opens tomorrow", "cost_money", "coin", "1", "2023-11-16 07:00:00",
            "2023-11-16 08:00:00", "40", 50, 0},
        {"no sale", "cost_money", "coin", "0", kIn, kOut, "40", 50, 0},
        // A sale never makes a row free or dearer.
        {"no sale price", "cost_gold", "gold", "1", kIn, kOut, nullptr, 50, 0},
        {"an empty sale price", "cost_money", "coin", "1", kIn, kOut, "", 50, 0},
        {"a sale price that is no number", "cost_kizuna", "kizuna", "1", kIn, kOut, "abc", 50, 0},
        {"a sale price of 0", "cost_gold", "gold", "1", kIn, kOut, "0", 50, 0},
        {"a sale price below 1", "cost_gold", "gold", "1", kIn, kOut, "0.5", 50, 0},
        {"a sale price above the listed one", "cost_money", "coin", "1", kIn, kOut, "60", 50, 0},
        {"a sale price equal to the listed one", "cost_gold", "gold", "1", kIn, kOut, "50", 50, 0},
        // The badges name one to five tenths off: other sales show none.
        {"three tenths off", "cost_gold", "gold", "1", kIn, kOut, "35", 35, 3},
        {"no whole number of tenths off", "cost_gold", "gold", "1", kIn, kOut, "37", 37, 0},
        {"six tenths off", "cost_kizuna", "kizuna", "1", kIn, kOut, "20", 20, 0},
    };
    return cases;
}

// The case's shop row under `id`: 50 in its priced column, item 7003 (one
// a purchase), marked "8折" by the table whatever its sale, which the page
// does not take for a sale.
inline JsonBox::JsonValue goodsSaleRow(const GoodsSaleCase& c, const std::string& id)
{
    JsonBox::JsonValue row = JsonBox::JsonValue::parseString(R"({"uuid": "7003", "count": "1",
        "cost_money": "0", "cost_kizuna": "0", "cost_gold": "0", "issale": "2", "ishot": "0", "isnew": "0",
        "iseventitem": "0", "ishot1": "0"})");
    row["id"] = id;
    row[c.column] = "50";
    row["isonsale"] = c.isOnSale;
    row["begin"] = c.begin;
    row["end"] = c.end;
    if (c.discount)
        row["discount"] = c.discount;
    return row;
}

// The development server's own purchase of goods, selling from `tables`
// at `now` on the server's clock, whatever the machine's clock: for a
// panel test's server (GameServer::handle), whose tables are the game's.
inline devserver::GatewayHandler goodsSoldFrom(const devserver::GameTables& tables, long long now)
{
    return [&tables, now](devserver::GatewayContext& context) {
        static const devserver::GatewayHandlerTable kServersOwn;
        devserver::GatewayContext sold {context.player, context.world, context.request, now, tables};
        sold.chargeListedPrices = context.chargeListedPrices;
        return (*kServersOwn.find("shop.buy_normal"))(sold);
    };
}

}  // namespace vmtest
