// The shop's store purchases: the client places an order for the shop row
// a stored purchase names, then exchanges the store's receipt under the
// order's transaction id for the gold it bought. The gold per row comes from
// the world's "shop" → "gold" (row id → gold), 100 for a row it does not
// list. A player record may script refusals of the exchange: each entry of
// its "exchange_refusals" ({"err": code, "repeat": 0 or 1}) answers one
// exchange, in order, and is used up.
#include "tools/devserver/GatewayHandlers.h"
#include "tools/devserver/HandlerKit.h"

#include <string>

namespace devserver {

using JsonBox::JsonArray;
using JsonBox::JsonObject;
using JsonBox::JsonValue;

namespace {

constexpr int kDefaultGold = 100;
constexpr int kErrorUnknownOrder = 1300;

// The exchange's refusals carry the code twice ("data" and "err", for the
// two readers of it) and whether the client may send the receipt again.
JsonValue refused(int code, int repeat)
{
    JsonValue data = failure(code);
    data["err"] = code;
    data["repeat"] = repeat;
    return data;
}

JsonValue placeOrder(GatewayContext& context)
{
    const std::string row = context.request[1].stringOrEmpty();
    if (row.empty())
        return refused(kErrorBadRequest, 0);
    // The orders are the server's own book: the client is told none of it.
    JsonValue& record = context.player;
    const int number = record["shop_order_count"].intOrZero() + 1;
    record["shop_order_count"] = number;
    const std::string transaction = "T" + std::to_string(number);
    record["shop_orders"][transaction] = row;

    JsonValue data = Changes(context).reply();
    data["transaction_id"] = transaction;
    return data;
}

JsonValue buyExchange(GatewayContext& context)
{
    JsonValue& record = context.player;
    const JsonValue& view = record;
    const JsonArray refusals = view["exchange_refusals"].arrayOrEmpty();
    if (!refusals.empty()) {
        const JsonValue refusal = refusals[0];
        record["exchange_refusals"] = JsonValue(JsonArray(refusals.begin() + 1, refusals.end()));
        return refused(refusal["err"].intOrZero(), refusal["repeat"].intOrZero());
    }

    const JsonValue& parameters = context.request[1];
    const std::string transaction = parameters["transaction_id"].stringOrEmpty();
    const std::string receipt = parameters["receipt"].stringOrEmpty();
    const JsonValue& orders = view["shop_orders"];
    const std::string row = orders[transaction].stringOrEmpty();
    if (receipt.empty() || row.empty())
        return refused(kErrorUnknownOrder, 0);

    // Each order is exchanged once.
    JsonObject left = orders.objectOrEmpty();
    left.erase(transaction);
    record["shop_orders"] = JsonValue(left);

    const JsonValue& gold = context.world["shop"]["gold"][row];
    const int bought = gold.holdsInt() ? gold.intOrZero() : kDefaultGold;
    Changes changes(context);
    changes.set({"user", "gold"}, view["user"]["gold"].intOrZero() + bought);
    changes.set({"user", "is_buy_gold"}, 1);
    return changes.reply();
}

// Gift codes are the world's "gift_codes" (code -> [{"iid", "num"}], items
// of item_base); each player redeems a code once, as typed, and the record
// keeps the codes used under "gift_codes_used".
constexpr int kErrorUnknownGiftCode = 1601;
constexpr int kErrorGiftCodeUsed = 1602;

JsonValue redeemGiftCode(GatewayContext& context)
{
    const JsonValue& view = context.player;
    if (textOf(context.request[1]) != textOf(view["user"]["uid"]))
        return failure(kErrorBadRequest);
    const std::string code = textOf(context.request[2]);
    const JsonValue& gifts = context.world["gift_codes"];
    if (code.empty() || !gifts.hasMember(code))
        return failure(kErrorUnknownGiftCode);
    for (const JsonValue& used : view["gift_codes_used"].arrayOrEmpty())
        if (used.stringOrEmpty() == code)
            return failure(kErrorGiftCodeUsed);

    Changes changes(context);
    JsonArray used = view["gift_codes_used"].arrayOrEmpty();
    used.push_back(JsonValue(code));
    changes.record()["gift_codes_used"] = JsonValue(used);
    for (const JsonValue& gift : gifts[code].arrayOrEmpty()) {
        const std::string iid = textOf(gift["iid"]);
        if (context.tables.row("item_base", iid).holdsObject() && intOf(gift["num"]) > 0)
            grantItem(changes, iid, intOf(gift["num"]));
    }
    return changes.reply();
}

}  // namespace

void registerShopHandlers(GatewayHandlerTable& table)
{
    table.add("shop.place_order", placeOrder);
    table.add("shop.buy_exchange", buyExchange);
    table.add("admin.get_gift_bag", redeemGiftCode);
}

}  // namespace devserver
