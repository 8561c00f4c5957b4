#pragma once
// The price of the store's goods (the rows of the shop table shoppage1),
// which the store's pages and the speed-up panel show and the development
// server takes alike: the row's first currency with a price (coins
// "cost_money", bonds "cost_kizuna", gold "cost_gold"), at the row's sale
// price "discount" while it is on sale, at the listed price otherwise.
//
// A row is on sale while it says so ("isonsale" "1"), its window "begin" to
// "end" holds the server's clock, and its "discount" is a whole number of at
// least 1 below the listed price: a sale never makes a row free or dearer,
// so a "discount" that is absent, empty, not a whole number, below 1 or not
// below the listed price leaves the listed price. The window's times are
// wall-clock times of the machine's zone ("%Y-%m-%d %H:%M:%S"), held against
// the server's clock: the game reads it as its own clock less the offset its
// login recorded, so a device whose clock differs from the server's shows
// the price the server takes.

#include <ctime>
#include <string>

#include "game/foundation/json/JsonBox.h"

enum class GoodsCurrency { None, Coin, Kizuna, Gold };

struct GoodsPrice {
    GoodsCurrency currency = GoodsCurrency::None;
    int listed = 0;  // the currency's column
    bool onSale = false;  // the sale holds: its window, and a price below the listed one
    int sale = 0;  // the row's "discount", while on sale
    // What a purchase of the row takes of its currency.
    int charged() const { return onSale ? sale : listed; }
    // The sale's price in tenths of the listed one (8 for a sale at 80 %),
    // as the store's "x折" badges name it; 0 while the row is not on sale
    // or its sale is no whole number of tenths.
    int saleTenths() const;
};

// A figure of a shop row, written as a number or as decimal text (0 for
// neither; clamped to the range of int).
int goodsFigure(const JsonBox::JsonValue& value);

// The member of the player's "user" record a currency is paid from
// ("coin", "kizuna", "gold"); "" for none.
const char* goodsCurrencyMember(GoodsCurrency currency);

// A text of "%Y-%m-%d %H:%M:%S" read as the machine zone's wall clock;
// the fields the text lacks stay zero ("2026-12-13" is its midnight).
std::time_t localWallTime(const std::string& text);

// Whether the row says it is on sale and its window holds `now` (seconds
// since 1970 on the server's clock), whatever its sale price.
bool goodsSaleWindowHolds(const JsonBox::JsonValue& row, std::time_t now);

// The row's price at `now` (seconds since 1970 on the server's clock).
GoodsPrice goodsPriceAt(const JsonBox::JsonValue& row, std::time_t now);
