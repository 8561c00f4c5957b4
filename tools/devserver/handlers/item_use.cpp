// "backpack.use_item": one item of a bag entry spent, as the item says: the
// battle's skip, an upgrade's speed-up on a building, a samurai card drawn,
// a consumable's figures, or (through handlers/city.cpp and
// handlers/samurai.cpp) an item used on a samurai.
#include "game/foundation/data/GameRules.h"
#include "tools/devserver/ErrorCodes.h"
#include "tools/devserver/GatewayHandlers.h"
#include "tools/devserver/HandlerKit.h"
#include "tools/devserver/WornItems.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace devserver {

using JsonBox::JsonObject;
using JsonBox::JsonValue;

// handlers/city.cpp: an item used on a samurai (the troop tree).
JsonValue useItemOnSamurai(GatewayContext& context);
// handlers/samurai.cpp: an advancement card used on a samurai.
bool isAdvancementCardUse(const GatewayContext& context);
JsonValue useAdvancementCard(GatewayContext& context);

namespace {

// Takes one item from the bag entry `key`; false when the entry holds none.
bool spendOne(Changes& changes, const std::string& key)
{
    const JsonValue& entry = changes.view()["item"][key];
    if (key.empty() || !entry.holdsObject() || intOf(entry["num"]) < 1)
        return false;
    const int left = intOf(entry["num"]) - 1;
    if (left > 0) {
        changes.set({"item", key, "num"}, left);
        // The whole entry: the client drops a used stack before it merges.
        changes.show({"item", key});
    } else {
        changes.remove({"item", key});
    }
    return true;
}

// The city entry a building's request module names.
std::string cityEntryOf(const JsonValue& record, const std::string& module)
{
    if (module == "templechurch")
        return intOf(record["city"]["temple"]["lv"]) == -1 ? "church" : "temple";
    if (module == "samuraibase")
        return "samuri";
    return module;
}

// [key, {"building_name": module}]: a speed-up item moves the building's
// running upgrade two hours, five hours or to now nearer its end.
JsonValue useItemOnBuilding(GatewayContext& context)
{
    const std::string key = textOf(context.request[1]);
    Changes changes(context);
    const JsonValue& view = changes.view();
    const std::string iid = textOf(view["item"][key]["iid"]);
    const int shortening = iid == "301001" ? 7200 : iid == "301002" ? 18000 : iid == "301003" ? -1 : 0;
    const std::string entry = cityEntryOf(view, textOf(context.request[2]["building_name"]));
    const JsonValue& building = view["city"][entry];
    if (shortening == 0 || !building.holdsObject())
        return failure(kErrorBadRequest);
    const long long estimated = timeOf(building["estimated"]);
    if (estimated <= context.now)
        return failure(kErrorBadRequest);
    if (!spendOne(changes, key))
        return failure(kErrorNoItem);
    const long long moved =
        shortening < 0 ? context.now : std::max<long long>(context.now, estimated - shortening);
    changes.set({"city", entry, "estimated"}, moved);
    return changes.reply();
}

// A samurai drawn from the store's pool for a samurai card, seeded by the
// clock and the samurai held.
JsonValue drawSamurai(GatewayContext& context, const JsonValue& record, std::string* sid)
{
    const JsonBox::JsonArray& pool = context.tables.table("slotsbase")["samuri"].arrayOrEmpty();
    SeededDraw next(static_cast<unsigned long long>(context.now) * 6364136223846793005ULL +
        record["samuri"].objectOrEmpty().size() * 40503ULL + 1442695040888963407ULL);
    *sid = pool.empty() ? std::string("1")
                        : textOf(pool[static_cast<std::size_t>(next(static_cast<int>(pool.size())))]);
    return newSamuraiRecord(context.tables, *sid, next);
}

// [key] of a consumable (item type "4"): one is spent; a samurai card
// (subtype "9") brings a new samurai, the only one "base_data"."samuri"
// then holds.
JsonValue useConsumable(GatewayContext& context)
{
    const std::string key = textOf(context.request[1]);
    Changes changes(context);
    const JsonValue& view = changes.view();
    const JsonValue& row = context.tables.row("item_base", textOf(view["item"][key]["iid"]));
    if (!spendOne(changes, key))
        return failure(kErrorNoItem);
    if (textOf(row["equip"]["subtype"]) == "9") {
        std::string sid;
        const JsonValue samurai = drawSamurai(context, view, &sid);
        changes.set({"samuri", newKey(view, context.now)}, samurai);
        collectKind(changes, sid);
    }
    changes.set({"user", "sore"}, intOf(view["user"]["sore"]));
    return changes.reply();
}

bool isConsumable(GatewayContext& context)
{
    const std::string key = textOf(context.request[1]);
    const JsonValue& entry = static_cast<const JsonValue&>(context.player)["item"][key];
    return entry.holdsObject() &&
        textOf(context.tables.row("item_base", textOf(entry["iid"]))["type"]) == "4";
}

// ["backpack.use_item", bag entry key (, what the item is used on)]: one item
// of the entry is spent; an entry spent out leaves the bag.
JsonValue useItem(GatewayContext& context)
{
    if (isAdvancementCardUse(context))
        return useAdvancementCard(context);
    if (context.request[2]["building_name"].holdsString())
        return useItemOnBuilding(context);
    if (isConsumable(context))
        return useConsumable(context);
    // An item used on a samurai turns the samurai's troop.
    if (context.request[2]["samurai_uuid"].holdsString())
        return useItemOnSamurai(context);
    const std::string key = textOf(context.request[1]);
    Changes changes(context);
    const JsonValue& view = changes.view();
    if (key.empty() || !view["item"][key].holdsObject() || intOf(view["item"][key]["num"]) < 1)
        return failure(kErrorNoItem);
    const int left = intOf(view["item"][key]["num"]) - 1;
    if (left > 0) {
        changes.set({"item", key, "num"}, left);
        changes.show({"item", key});
    } else {
        takeOffEverywhere(changes, context.tables, key);  // a worn item leaves with its figures
        changes.remove({"item", key});
    }
    return changes.reply();
}

}  // namespace

void registerItemUseHandlers(GatewayHandlerTable& table)
{
    table.add("backpack.use_item", useItem);
}

}  // namespace devserver
