// The backpack's trades: a sold stack is credited in coins at the item
// table's sale price (rising with the item's level), a worn one taken off
// its wearer with its figures first, and one more slot is bought in coins
// up to 30 slots and in gold beyond, at the prices the bag shows, until the
// bag holds its most (kMostBagSlots). Rewards waiting in the temporary
// backpack join the bag when taken, as every item given does (grantItem).
// The market's offers live in the player's record ("city" → "market" →
// "base", one page each); an exchange takes every cost from the page's
// holdings and gives the offer's item or samurai, or is refused with an
// "error" code.
#include "game/foundation/data/GameRules.h"
#include "tools/devserver/ErrorCodes.h"
#include "tools/devserver/GatewayHandlers.h"
#include "tools/devserver/HandlerKit.h"
#include "tools/devserver/WornItems.h"
#include "tools/devserver/handlers/TaskProgress.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace devserver {

using JsonBox::JsonValue;

namespace {

JsonValue sellStack(GatewayContext& context)
{
    const std::string key = textOf(context.request[1]);
    Changes changes(context);
    const JsonValue& entry = changes.view()["item"][key];
    if (key.empty() || entry.holdsNull())
        return failure(kErrorUnknownItem);
    const JsonValue& sale = context.tables.row("item_base", textOf(entry["iid"]))["sale"];
    const double price = std::atoi(textOf(sale["price"]).c_str());
    const double rise = std::atof(textOf(sale["override"]).c_str());
    // Worked out in floating point and clamped: a stack worth more than the
    // coins can hold fills them, it never wraps round to fewer.
    const double worth = std::ceil(price * (intOf(entry["lv"]) * rise + 1)) * intOf(entry["num"]);
    const long long coins = intOf(changes.view()["user"]["coin"]) +
        static_cast<long long>(std::clamp(worth, 0.0, double(std::numeric_limits<int>::max())));
    changes.set(
        {"user", "coin"}, static_cast<int>(std::min<long long>(coins, std::numeric_limits<int>::max())));
    // A worn item is sold off its wearer, and its figures go with it.
    takeOffEverywhere(changes, context.tables, key);
    changes.remove({"item", key});
    // The bag sends nothing when it opens: its sale and its unlock are the
    // requests only a player looking into it sends.
    countTaskProgress(changes, context, 1);
    return changes.reply();
}

JsonValue unlockSlot(GatewayContext& context)
{
    Changes changes(context);
    const JsonValue& user = changes.view()["user"];
    // A bag that is no count of slots (a fraction, text, a count below 0)
    // is damage: nothing is priced from it.
    const std::optional<int> slots = bagSlots(changes.view());
    if (!slots)
        return failure(kErrorDamagedRecord);
    const int capacity = *slots;
    // The bag shows no locked slot once it holds its most, but a request
    // sent anyway buys none; a bag an older server grew past the most keeps
    // its slots and is answered alike.
    if (capacity >= kMostBagSlots)
        return failure(kErrorBagFull);
    const bool inGold = capacity > 30;
    // Worked out in 64 bits; a small bag's slots cost nothing.
    const long long price = std::max(0LL, inGold ? 10LL * capacity - 300 : 4000LL * capacity - 56000);
    const char* currency = inGold ? "gold" : "coin";
    const int held = intOf(user[currency]);
    if (held < price)
        return failure(inGold ? kErrorNoGold : kErrorNoCoin);
    if (price > 0)
        changes.set({"user", currency}, static_cast<int>(held - price));
    changes.set({"user", "bag"}, capacity + 1);
    countTaskProgress(changes, context, 1);
    return changes.reply();
}

JsonValue takeRewards(GatewayContext& context)
{
    Changes changes(context);
    const JsonValue& waiting = changes.view()["tmp_backpack"];
    // Each entry named once, however often the request names it.
    std::vector<std::string> keys;
    for (const auto& pick : context.request[1].objectOrEmpty()) {
        const std::string key = textOf(pick.second);
        if (!waiting.hasMember(key))
            return failure(kErrorUnknownItem);
        if (std::find(keys.begin(), keys.end(), key) == keys.end())
            keys.push_back(key);
    }
    if (keys.empty())
        return failure(kErrorBadRequest);
    // A reward joins the bag as every item given does: onto the stack of
    // its kind and level, or a new one.
    for (const std::string& key : keys) {
        const JsonValue entry = waiting[key];
        changes.remove({"tmp_backpack", key});
        const std::string iid = textOf(entry["iid"]);
        if (!iid.empty() && intOf(entry["num"]) > 0)
            grantItem(changes, iid, intOf(entry["num"]));
    }
    return changes.reply();
}

constexpr int kMarketGiftsMost = 99;

JsonValue refusedExchange(int code)
{
    JsonValue reply;
    reply["result"] = 0;
    reply["error"] = code;
    return reply;
}

JsonValue exchangeOffer(GatewayContext& context)
{
    const int id = intOf(context.request[1]);
    Changes changes(context);
    const JsonValue& pages = changes.view()["city"]["market"]["base"];
    for (const char* page : {"general", "equip", "samurai"}) {
        for (const JsonValue& offer : pages[page]["goods"].arrayOrEmpty()) {
            if (intOf(offer["id"]) != id)
                continue;
            const JsonValue& held = pages[page]["user"];
            for (const auto& cost : offer["cost"].objectOrEmpty())
                if (intOf(held[cost.first]) < intOf(cost.second))
                    return refusedExchange(kErrorShortOfExchange);
            // The samurai page gives samurai; the others give items.
            if (std::string(page) != "samurai" && !bagSlots(changes.view()))
                return refusedExchange(kErrorDamagedRecord);
            const JsonValue given = offer["exchange"];
            for (const auto& cost : offer["cost"].objectOrEmpty())
                changes.set({"city", "market", "base", page, "user", cost.first},
                    intOf(held[cost.first]) - intOf(cost.second));
            for (const auto& gift : given.objectOrEmpty()) {
                if (std::string(page) == "samurai") {
                    // Every samurai a new entry under a key of its own: two
                    // exchanges of one offer in one second give two.
                    const std::string key = newKey(changes.view(), context.now);
                    JsonValue samurai;
                    samurai["sid"] = gift.first;
                    samurai["lv"] = 1;
                    samurai["exp"] = 0;
                    samurai["duty"] = "";
                    changes.set({"samuri", key}, samurai);
                    collectKind(changes, gift.first);
                } else {
                    grantItem(
                        changes, gift.first, std::min(kMarketGiftsMost, std::max(1, intOf(gift.second))));
                }
            }
            return changes.reply();
        }
    }
    return refusedExchange(kErrorUnknownOffer);
}

}  // namespace

void registerBagHandlers(GatewayHandlerTable& table)
{
    table.add("backpack.delete", sellStack);
    table.add("backpack.unlock", unlockSlot);
    table.add("tmpbackpack.get", takeRewards, givesItems(failure));
    table.add("shop.market_exchange", exchangeOffer, asksTheBagItself());
}

}  // namespace devserver
