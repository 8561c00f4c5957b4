// The backpack's trades: a sold stack is credited in coins at the item
// table's sale price (rising with the item's level), and one more slot is
// bought in coins up to 30 slots and in gold beyond, at the prices the bag
// shows. Rewards waiting in the temporary backpack move into the bag
// under their own keys when taken.
#include "tools/devserver/GatewayHandlers.h"
#include "tools/devserver/HandlerKit.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace devserver {

using JsonBox::JsonValue;

namespace {

constexpr int kErrorUnknownItem = 1201;
constexpr int kErrorNoCoin = 1100;
constexpr int kErrorNoGold = 1104;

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
    const long long unit = static_cast<long long>(std::ceil(price * (intOf(entry["lv"]) * rise + 1)));
    const long long total = unit * intOf(entry["num"]);
    changes.set({"user", "coin"}, static_cast<int>(intOf(changes.view()["user"]["coin"]) + total));
    changes.remove({"item", key});
    return changes.reply();
}

JsonValue unlockSlot(GatewayContext& context)
{
    Changes changes(context);
    const JsonValue& user = changes.view()["user"];
    const int capacity = intOf(user["bag"]);
    const bool inGold = capacity > 30;
    const int price = inGold ? 10 * capacity - 300 : 4000 * capacity - 56000;
    const char* currency = inGold ? "gold" : "coin";
    const int held = intOf(user[currency]);
    if (held < price)
        return failure(inGold ? kErrorNoGold : kErrorNoCoin);
    if (price > 0)
        changes.set({"user", currency}, held - price);
    changes.set({"user", "bag"}, capacity + 1);
    return changes.reply();
}

JsonValue takeRewards(GatewayContext& context)
{
    const JsonBox::JsonObject& picks = context.request[1].objectOrEmpty();
    Changes changes(context);
    const JsonValue& waiting = changes.view()["tmp_backpack"];
    if (picks.empty())
        return failure(kErrorBadRequest);
    for (const auto& pick : picks)
        if (!waiting.hasMember(textOf(pick.second)))
            return failure(kErrorUnknownItem);
    for (const auto& pick : picks) {
        const std::string key = textOf(pick.second);
        const JsonValue entry = waiting[key];
        changes.set({"item", key}, entry);
        changes.remove({"tmp_backpack", key});
    }
    return changes.reply();
}

}  // namespace

void registerBagHandlers(GatewayHandlerTable& table)
{
    table.add("backpack.delete", sellStack);
    table.add("backpack.unlock", unlockSlot);
    table.add("tmpbackpack.get", takeRewards);
}

}  // namespace devserver
