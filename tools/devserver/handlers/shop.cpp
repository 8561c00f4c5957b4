// The shop's store purchases: the client places an order for the shop row
// a stored purchase names, then exchanges the store's receipt under the
// order's transaction id for the gold it bought. An order placed with a
// payment channel's type also gets the channel's order data; the client
// then asks whether that order is finished, and the first such check
// credits the row's gold (no payment service stands behind the development
// server, so every channel order counts as paid). Only an order placed
// through a payment plug-in (it names the route's channel type, even an
// empty one) can be finished by a check; the store's own orders wait for
// their receipts. The gold per row is the recharge table's "gold"
// (shoppage2): a row the table does not list is refused when it is ordered.
// The player's first credit of gold, by either way, also brings the
// first-purchase offer's gift into the temporary backpack, once.
// A receipt is credited once on the whole server (the server's receipt
// book, never the player's record), known by a digest of its decoded
// content (its "transaction-id" when it names one); its Base64 is read
// strictly, so no other spelling of it decodes to a receipt of its own.
// Sent again by the player it was credited to, it is answered as credited
// (the game that sends it again never had the first answer); sent by
// another player, it is refused as used. A player keeps at most kPendingOrdersKept
// orders waiting (the oldest is dropped) and remembers the newest
// kFinishedOrdersKept finished ones. A player record may script refusals of
// the exchange: each entry of its "exchange_refusals" ({"err": code,
// "repeat": 0 or 1}) answers one exchange, in order, and is used up.
//
// The store's purchases take their figures from the game's tables: a samurai
// slot's price and currency from slotsbase (a voucher of the slot's links
// pays instead), the samurai drawn from its "samuri" pool (samuri_base
// rows); goods from shoppage1, charged in the first currency with a price,
// at the sale price while the row's sale window holds the server's clock
// (game/foundation/data/GoodsPrices.h, the rule the store's page shows),
// giving "count" items of item_base.
#include "tools/devserver/ErrorCodes.h"
#include "tools/devserver/GatewayHandlers.h"
#include "tools/devserver/HandlerKit.h"
#include "tools/devserver/InputRules.h"
#include "tools/devserver/ReceiptBook.h"
#include "tools/devserver/handlers/TaskProgress.h"

#include "game/foundation/crypto/MD5.h"
#include "game/foundation/data/GoodsPrices.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace devserver {

using JsonBox::JsonArray;
using JsonBox::JsonObject;
using JsonBox::JsonValue;

namespace {

constexpr std::size_t kPendingOrdersKept = 50;
constexpr std::size_t kFinishedOrdersKept = 100;

// The bytes of a Base64 text, read strictly: groups of four characters of
// the alphabet, "=" only as the last group's padding. Anything else (a line
// break, a space, a byte outside the alphabet) leaves the text unread:
// false. The game removes white space from a receipt before it sends one.
bool fromBase64(const std::string& text, std::string& bytes)
{
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    bytes.clear();
    if (text.empty() || text.size() % 4 != 0)
        return false;
    const std::size_t padding = text.compare(text.size() - 2, 2, "==") == 0 ? 2 : text.back() == '=' ? 1 : 0;
    unsigned int buffer = 0;
    int bits = 0;
    for (std::size_t i = 0; i < text.size() - padding; ++i) {
        const std::size_t value = alphabet.find(text[i]);
        if (value == std::string::npos)
            return false;
        buffer = (buffer << 6) | static_cast<unsigned int>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<char>((buffer >> bits) & 0xff));
        }
    }
    return true;
}

// The user member a currency takes from, and the refusal when it is short.
struct Currency {
    const char* member;
    int refusal;
};

// Charges `price` of a currency; false (nothing changed) when it is short.
bool charge(Changes& changes, const Currency& currency, int price)
{
    const int held = intOf(changes.view()["user"][currency.member]);
    if (held < price)
        return false;
    if (price > 0)
        changes.set({"user", currency.member}, held - price);
    return true;
}

// Takes one item of kind `iid` from the player's bag; false when none is held.
bool useItem(Changes& changes, const std::string& iid)
{
    if (iid.empty() || iid == "0")
        return false;
    for (const auto& item : changes.view()["item"].objectOrEmpty()) {
        if (textOf(item.second["iid"]) != iid || intOf(item.second["num"]) < 1)
            continue;
        const int left = intOf(item.second["num"]) - 1;
        if (left > 0)
            changes.set({"item", item.first, "num"}, left);
        else
            changes.remove({"item", item.first});
        return true;
    }
    return false;
}

JsonValue buySamurai(GatewayContext& context)
{
    const std::string slotId = textOf(context.request[1]);
    const JsonValue& table = context.tables.table("slotsbase");
    const JsonValue* slot = nullptr;
    for (const JsonValue& row : table["slotsbase"]["slot"].arrayOrEmpty())
        if (textOf(row["id"]) == slotId)
            slot = &row;
    const JsonArray& pool = table["samuri"].arrayOrEmpty();
    // The purchase's number within its post (the five of one batch are 0 to 4).
    const int number = intOf(context.request[2]);
    if (!slot || pool.empty() || number < 0 || static_cast<std::size_t>(number) >= kMaxGatewayRequests)
        return failure(kErrorBadRequest);

    Changes changes(context);
    const JsonValue& record = changes.view();
    if (static_cast<int>(record["samuri"].objectOrEmpty().size()) >=
        intOf(record["city"]["samuri"]["samurai_max"]))
        return failure(kErrorSamuraiFull);
    if (!useItem(changes, textOf((*slot)["itemlink"])) && !useItem(changes, textOf((*slot)["itemlink2"]))) {
        static const Currency currencies[] = {{"coin", kErrorNoCoin}, {"kizuna", kErrorNoKizuna},
            {"gold", kErrorNoGold}, {"sore", kErrorNoSoul}};
        const int type = intOf((*slot)["costtype"]);
        if (type < 1 || type > 4)
            return failure(kErrorBadRequest);
        const Currency& currency = currencies[type - 1];
        if (!charge(changes, currency, intOf((*slot)["cost"])))
            return failure(currency.refusal);
    }

    // The clock, the purchase's number in its batch and the samurai held
    // make the draw: five purchases of one batch differ.
    SeededDraw next(static_cast<unsigned long long>(context.now) * 6364136223846793005ULL +
        static_cast<unsigned long long>(number + 1) * 1442695040888963407ULL +
        record["samuri"].objectOrEmpty().size() * 40503ULL);
    const std::string sid = textOf(pool[static_cast<std::size_t>(next(static_cast<int>(pool.size())))]);
    const JsonValue samurai = newSamuraiRecord(context.tables, sid, next);

    const std::string key = newKey(record, context.now);
    changes.record()["samuri"][key] = samurai;
    collectKind(changes, sid);
    // Each samurai of a five-draw is one recruited.
    countTaskProgress(changes, context, 1);
    JsonValue data = changes.reply();
    data["data"]["id"] = key;
    data["data"]["data"] = samurai;
    return data;
}

// The refusal of a purchase whose player is short of `currency`.
int refusalShortOf(GoodsCurrency currency)
{
    switch (currency) {
    case GoodsCurrency::Coin:
        return kErrorNoCoin;
    case GoodsCurrency::Kizuna:
        return kErrorNoKizuna;
    case GoodsCurrency::Gold:
    case GoodsCurrency::None:
        break;
    }
    return kErrorNoGold;
}

JsonValue buyGoods(GatewayContext& context)
{
    const std::string rowId = textOf(context.request[1]);
    const JsonValue* goods = nullptr;
    for (const JsonValue& row : context.tables.table("shoppage1")["shop"]["base"].arrayOrEmpty())
        if (textOf(row["id"]) == rowId)
            goods = &row;
    if (!goods || context.tables.row("item_base", textOf((*goods)["uuid"])).holdsNull())
        return failure(kErrorBadRequest);

    Changes changes(context);
    // The price the store's page shows: the sale's while its window holds
    // the server's clock (read in the machine's zone, as the game reads it).
    const GoodsPrice price = goodsPriceAt(*goods, static_cast<std::time_t>(context.now));
    if (price.currency != GoodsCurrency::None) {
        const Currency currency {goodsCurrencyMember(price.currency), refusalShortOf(price.currency)};
        if (!charge(changes, currency, context.chargeListedPrices ? price.listed : price.charged()))
            return failure(currency.refusal);
    }

    grantItem(changes, textOf((*goods)["uuid"]), intOf((*goods)["count"]));
    return changes.reply();
}

// The exchange's refusals carry the code twice ("data" and "err", for the
// two readers of it) and whether the client may send the receipt again.
JsonValue refused(int code, int repeat)
{
    JsonValue data = failure(code);
    data["err"] = code;
    data["repeat"] = repeat;
    return data;
}

// The gold a recharge row buys; 0 for a row the table does not list.
int packageGold(GatewayContext& context, const std::string& row)
{
    return row.empty() ? 0 : std::max(0, context.tables.figure("shoppage2", row, "gold"));
}

// The first-purchase offer's gift: the items of the mission row its table
// (f_recharge's "missionlink") links, with their counts, as the offer's
// panel shows them, each a new entry of the temporary backpack.
void holdFirstPurchaseGift(Changes& changes)
{
    const GameTables& tables = changes.tables();
    const JsonValue& offer = tables.table("f_recharge")["base"]["base"];
    const JsonValue& row = tables.row("mission", textOf(offer["missionlink"]));
    for (int slot = 1; slot <= 5; ++slot) {
        const JsonValue& item = row["item" + std::to_string(slot)];
        const std::string iid = textOf(item["id"]);
        const int count = intOf(item["count"]);
        if (iid.empty() || iid == "0" || count < 1 || tables.row("item_base", iid).holdsNull())
            continue;
        holdReward(changes, iid, count);
    }
}

// Credits the gold of a recharge row and marks the player as a buyer. The
// purchase that first makes the player a buyer brings the offer's gift:
// the record's mark, written with the gift in the same change, decides, so
// a receipt sent again, a later purchase or one after a restart finds the
// player a buyer already and brings nothing more.
JsonValue creditPackage(GatewayContext& context, Changes& changes, int gold)
{
    const bool firstPurchase = intOf(changes.view()["user"]["is_buy_gold"]) != 1;
    changes.set({"user", "gold"}, clampedSum(intOf(changes.view()["user"]["gold"]), gold));
    changes.set({"user", "is_buy_gold"}, 1);
    if (firstPurchase && !context.withholdFirstPurchaseGift)
        holdFirstPurchaseGift(changes);
    return changes.reply();
}

// The orders are the server's own book, never shown to the client: "shop_orders"
// (transaction → row) waiting, "shop_channel_orders" (order id → transaction)
// of those placed with a channel, "finished_orders" (transaction → row).
// Transactions are "T<n>", n counting up in "shop_order_count".
long long orderNumber(const std::string& transaction)
{
    return transaction.size() > 1 ? std::atoll(transaction.c_str() + 1) : 0;
}

// Forgets the channel order of `transaction`, if it has one.
void dropChannelOrder(JsonValue& record, const std::string& transaction)
{
    if (!static_cast<const JsonValue&>(record)["shop_channel_orders"].holdsObject())
        return;
    JsonBox::JsonObject& channel = record["shop_channel_orders"].objectRef();
    for (auto it = channel.begin(); it != channel.end();) {
        if (it->second.stringOrEmpty() == transaction)
            it = channel.erase(it);
        else
            ++it;
    }
}

// The member of `book` with the lowest order number.
std::string oldestOrder(const JsonValue& book)
{
    std::string oldest;
    for (const auto& order : book.objectOrEmpty())
        if (oldest.empty() || orderNumber(order.first) < orderNumber(oldest))
            oldest = order.first;
    return oldest;
}

// Moves `transaction` from the waiting orders to the finished ones; a
// channel order keeps its order id while it is remembered as finished.
void finishOrder(JsonValue& record, const std::string& transaction, const std::string& row)
{
    const JsonValue& view = record;
    record["shop_orders"].objectRef().erase(transaction);
    record["finished_orders"][transaction] = row;
    while (view["finished_orders"].size() > kFinishedOrdersKept) {
        const std::string oldest = oldestOrder(view["finished_orders"]);
        record["finished_orders"].objectRef().erase(oldest);
        dropChannelOrder(record, oldest);
    }
}

JsonValue placeOrder(GatewayContext& context)
{
    const std::string row = context.request[1].stringOrEmpty();
    if (row.empty())
        return refused(kErrorBadRequest, 0);
    if (packageGold(context, row) < 1)
        return refused(kErrorUnknownPackage, 0);
    JsonValue& record = context.player;
    const JsonValue& view = record;
    const int number = clampedSum(intOf(view["shop_order_count"]), 1);
    const std::string transaction = "T" + std::to_string(number);
    if (view["shop_orders"].hasMember(transaction) || view["finished_orders"].hasMember(transaction))
        return refused(kErrorBadRequest, 0);  // the count has run out
    record["shop_order_count"] = number;
    record["shop_orders"][transaction] = row;
    // An order that waited while kPendingOrdersKept newer ones were placed
    // was given up by the store.
    while (view["shop_orders"].size() > kPendingOrdersKept) {
        const std::string oldest = oldestOrder(view["shop_orders"]);
        record["shop_orders"].objectRef().erase(oldest);
        dropChannelOrder(record, oldest);
    }

    JsonValue data = Changes(context).reply();
    data["transaction_id"] = transaction;
    // A payment channel's order: its own id, the time it was placed and the
    // parameter the channel hands back, all naming the transaction.
    // An order placed through a payment plug-in names the route's channel
    // type, empty on a route without one; the store's own orders name none.
    // Only the plug-in's orders are the check's to finish.
    const std::string channel = textOf(context.request[2]);
    const std::string orderId = "P" + std::to_string(number);
    if (context.request.size() > 2)
        record["shop_channel_orders"][orderId] = transaction;
    if (!channel.empty()) {
        data["order_data"]["order_id"] = orderId;
        data["order_data"]["submit_time"] = std::to_string(context.now);
        data["order_data"]["cpparam"] = channel + "_" + transaction;
    }
    return data;
}

// A channel order is asked after by its order id or its transaction id; the
// first check credits it, later ones are told it is finished already. An
// order placed without a channel is no order the check knows.
JsonValue checkFinishedOrder(GatewayContext& context)
{
    const std::string key = textOf(context.request[1]);
    JsonValue& record = context.player;
    const JsonValue& view = record;
    const JsonValue& channel = view["shop_channel_orders"];
    std::string transaction = channel[key].stringOrEmpty();
    for (const auto& order : channel.objectOrEmpty())
        if (transaction.empty() && !key.empty() && order.second.stringOrEmpty() == key)
            transaction = key;
    if (transaction.empty())
        return failure(kErrorUnknownOrder);
    if (view["finished_orders"].hasMember(transaction))
        return failure(kErrorOrderFinished);
    const std::string row = view["shop_orders"][transaction].stringOrEmpty();
    const int gold = packageGold(context, row);
    if (gold < 1)
        return failure(kErrorUnknownPackage);

    finishOrder(record, transaction, row);
    Changes changes(context);
    return creditPackage(context, changes, gold);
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
    if (receipt.size() > kMaxReceiptBytes)
        return refused(kErrorBadRequest, 0);
    const std::string row = view["shop_orders"][transaction].stringOrEmpty();
    if (receipt.empty() || row.empty())
        return refused(kErrorUnknownOrder, 0);
    const int gold = packageGold(context, row);
    if (gold < 1)
        return refused(kErrorUnknownPackage, 0);

    // A store receipt names its product and transaction: it must be the
    // ordered package's product, and it is credited once whatever the order,
    // known by its transaction or else by what it decodes to.
    std::string bytes;
    if (!fromBase64(receipt, bytes) || bytes.empty() || !context.receipts)
        return refused(kErrorBadRequest, 0);
    const JsonValue decoded = JsonValue::parseString(bytes);
    const std::string product = decoded["product-id"].stringOrEmpty();
    const std::string sentId = decoded["transaction-id"].stringOrEmpty();
    const std::string receiptId = canonicalReceiptId(sentId);
    // Kept by a digest of fixed size, whatever the id's length, of the id in
    // its one form.
    const std::string credited = sha256Hex(receiptId.empty() ? "bytes:" + bytes : "id:" + receiptId);
    if (!product.empty()) {
        const std::string sold = context.tables.row("shoppage2", row)["cost_gold"].stringOrEmpty();
        if (!sold.empty() && sold != product)
            return refused(kErrorReceiptProduct, 0);
    }
    const std::string uid = textOf(view["user"]["uid"]);
    const std::string* creditedTo = context.receipts->creditedTo(credited);
    // A credit an earlier server kept under the id as it was sent.
    if (!creditedTo && !receiptId.empty() && sentId != receiptId)
        creditedTo = context.receipts->creditedTo(sha256Hex("id:" + sentId));
    if (creditedTo && *creditedTo != uid)
        return refused(kErrorReceiptUsed, 0);  // another player's purchase
    if (creditedTo) {
        // Sent again by a game that never had the answer (it stopped after
        // the credit): the purchase stands as credited, so the answer is the
        // credit's, and the new order is closed without a second one.
        finishOrder(record, transaction, row);
        Changes changes(context);
        changes.show({"user", "gold"});
        JsonValue reply = changes.reply();
        reply["data"]["credited_before"] = 1;
        return reply;
    }
    context.receipts->credit(credited, uid);
    finishOrder(record, transaction, row);
    Changes changes(context);
    return creditPackage(context, changes, gold);
}

// Gift codes are the world's "gift_codes" (code -> [{"iid", "num"}], items
// of item_base); each player redeems a code once, as typed, and the record
// keeps the codes used under "gift_codes_used".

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
    table.add("shop.check_finished_order", checkFinishedOrder);
    table.add("admin.get_gift_bag", redeemGiftCode, givesItems(failure));
    table.add("shop.buy_samurai_shop", buySamurai);
    table.add("shop.buy_normal", buyGoods, givesItems(failure));
}

}  // namespace devserver
