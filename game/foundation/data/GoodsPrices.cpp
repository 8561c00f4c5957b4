/*
 * Works out what a shop row costs at a given moment. goodsPriceAt takes the currency from the
 * first cost column with a figure of at least 1, then applies the discount only if the sale window
 * holds and the discount passes a stricter reading than the cost did. No state is kept between
 * calls, and the caller supplies the time.
 */
#include "game/foundation/data/GoodsPrices.h"

#include <climits>
#include <cstdlib>
#include <cstring>

using JsonBox::JsonValue;

namespace {

const char kGoodsTimePattern[] = "%Y-%m-%d %H:%M:%S";

// A sale price as the table may write it: a whole number, or a text of
// decimal digits alone ("40"; not "", "abc", "0.5", "-3" or "40 gold").
bool goodsWholeFigure(const JsonValue& value, long long& figure)
{
    if (value.holdsInt()) {
        figure = value.intOrZero();
        return true;
    }
    if (!value.holdsString())
        return false;
    const std::string text = value.stringOrEmpty();
    // The limit of twelve digits keeps the sum built below within long long.
    if (text.empty() || text.size() > 12)
        return false;
    figure = 0;
    for (const char digit : text) {
        if (digit < '0' || digit > '9')
            return false;
        figure = figure * 10 + (digit - '0');
    }
    return true;
}

}  // namespace

int GoodsPrice::saleTenths() const
{
    if (!onSale || listed < 1)
        return 0;
    // Widened first so that a large sale times ten cannot overflow int. Listed 50 and sale 40 give
    // 400 / 50 = 8; sale 33 leaves a remainder and gives 0.
    const long long tenths = static_cast<long long>(sale) * 10;
    return tenths % listed == 0 ? static_cast<int>(tenths / listed) : 0;
}

int goodsFigure(const JsonValue& value)
{
    if (!value.holdsString())
        return value.intOrZero();
    // More lenient than goodsWholeFigure: "40 gold" reads as 40 and "abc" as 0.
    const long long read = std::strtoll(value.stringOrEmpty().c_str(), nullptr, 10);
    return static_cast<int>(read < INT_MIN ? INT_MIN : read > INT_MAX ? INT_MAX : read);
}

const char* goodsCurrencyMember(GoodsCurrency currency)
{
    switch (currency) {
    case GoodsCurrency::Coin:
        return "coin";
    case GoodsCurrency::Kizuna:
        return "kizuna";
    case GoodsCurrency::Gold:
        return "gold";
    case GoodsCurrency::None:
        break;
    }
    return "";
}

std::time_t localWallTime(const std::string& text)
{
    std::tm parts;
    std::memset(&parts, 0, sizeof parts);
    strptime(text.c_str(), kGoodsTimePattern, &parts);
    // A negative value lets mktime work out whether daylight saving applies on that date.
    parts.tm_isdst = -1;
    return std::mktime(&parts);
}

bool goodsSaleWindowHolds(const JsonValue& row, std::time_t now)
{
    if (row["isonsale"].stringOrEmpty() != "1")
        return false;
    return localWallTime(row["begin"].stringOrEmpty()) <= now &&
        now <= localWallTime(row["end"].stringOrEmpty());
}

GoodsPrice goodsPriceAt(const JsonValue& row, std::time_t now)
{
    static const struct {
        const char* column;
        GoodsCurrency currency;
    } columns[] = {{"cost_money", GoodsCurrency::Coin}, {"cost_kizuna", GoodsCurrency::Kizuna},
        {"cost_gold", GoodsCurrency::Gold}};
    GoodsPrice price;
    // The order of the columns matters: a row priced in both coins and gold costs coins.
    for (const auto& column : columns) {
        const int listed = goodsFigure(row[column.column]);
        if (listed < 1)
            continue;
        price.currency = column.currency;
        price.listed = listed;
        break;
    }
    // A sale lowers the price, never to nothing and never above the listed one.
    long long sale = 0;
    if (price.currency != GoodsCurrency::None && goodsSaleWindowHolds(row, now) &&
        goodsWholeFigure(row["discount"], sale) && sale >= 1 && sale < price.listed) {
        price.onSale = true;
        // The narrowing loses nothing, since the sale is below the int listed price.
        price.sale = static_cast<int>(sale);
    }
    return price;
}
