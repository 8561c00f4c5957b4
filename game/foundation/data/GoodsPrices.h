#pragma once
// The price of the arms store's goods (the rows of the shop table
// shoppage1), which the store's page shows and the development server takes
// alike: the row's first currency with a price (coins "cost_money", bonds
// "cost_kizuna", gold "cost_gold"), at the row's sale price "discount" while
// it is on sale ("isonsale" "1") and its window "begin" to "end" holds the
// clock, at the listed price otherwise. The window's times are wall-clock
// times of the machine's zone ("%Y-%m-%d %H:%M:%S"): the page holds them
// against the device's clock, the server against its own; the game and the
// development server read them in the same zone.

#include <ctime>
#include <string>

#include "game/foundation/json/JsonBox.h"

enum class GoodsCurrency { None, Coin, Kizuna, Gold };

struct GoodsPrice {
    GoodsCurrency currency = GoodsCurrency::None;
    int listed = 0;  // the currency's column
    bool onSale = false;  // the sale window holds the clock
    int sale = 0;  // the row's "discount", while on sale
    // What a purchase of the row takes of its currency.
    int charged() const { return onSale ? sale : listed; }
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

// Whether the row is on sale at `now` (seconds since 1970).
bool goodsOnSale(const JsonBox::JsonValue& row, std::time_t now);

// The row's price at `now`.
GoodsPrice goodsPriceAt(const JsonBox::JsonValue& row, std::time_t now);
