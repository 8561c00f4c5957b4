#include "game/foundation/data/GoodsPrices.h"

#include <climits>
#include <cstdlib>
#include <cstring>

using JsonBox::JsonValue;

namespace {

const char kGoodsTimePattern[] = "%Y-%m-%d %H:%M:%S";

}  // namespace

int goodsFigure(const JsonValue& value)
{
    if (!value.holdsString())
        return value.intOrZero();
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
    parts.tm_isdst = -1;
    return std::mktime(&parts);
}

bool goodsOnSale(const JsonValue& row, std::time_t now)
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
    for (const auto& column : columns) {
        const int listed = goodsFigure(row[column.column]);
        if (listed < 1)
            continue;
        price.currency = column.currency;
        price.listed = listed;
        break;
    }
    price.onSale = goodsOnSale(row, now);
    if (price.onSale)
        price.sale = goodsFigure(row["discount"]);
    return price;
}
