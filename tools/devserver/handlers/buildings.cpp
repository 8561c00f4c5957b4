// The castle town's buildings: starting the next level of a building (its
// price taken, its end time set; the level rises once that time is due),
// the barrack's troopers (bought for coins or taken free when due) and the
// house's taxes; a headquarters level that opens buildings raises them to
// level 1. The figures follow the game's level tables in content/tables
// (base_barrack, base_house, base_hq, ...); the world's "buildings" settings
// may replace the defaults.
#include "tools/devserver/GatewayHandlers.h"

#include <cstdlib>
#include <string>

namespace devserver {

using JsonBox::JsonValue;

namespace {

constexpr int kErrorNotEnoughCoins = 1100;
constexpr int kErrorUpgradeRunning = 3010;
constexpr int kErrorTopLevel = 3011;
constexpr int kErrorPopulationFull = 3012;
constexpr int kErrorNotDue = 3013;

// Building keys in the player's "city" record.
const char* const kBuildingKeys[] = {
    "temple", "church", "samuri", "hq", "barrack", "lab", "dojo", "blacksmith", "house"};

JsonValue failure(int code)
{
    JsonValue data;
    data["result"] = 0;
    data["data"] = code;
    return data;
}

int intOf(const JsonValue& value)
{
    if (value.holdsInt())
        return value.intOrZero();
    return std::atoi(value.stringOrEmpty().c_str());
}

// A figure of the world's "buildings" → key settings, or `fallback`.
int setting(const GatewayContext& context, const std::string& key, const char* name, int fallback)
{
    const JsonValue& value = context.world["buildings"][key][name];
    return value.holdsNull() ? fallback : intOf(value);
}

int maxLevel(const GatewayContext& context, const std::string& key)
{
    // The headquarters goes further: its level 20 opens the family marks.
    return setting(context, key, "max_level", key == "hq" ? 20 : 10);
}

// The headquarters' level that opens a building; the temple and the church
// wait for the player's choice instead. The world's "buildings" → key →
// "opens_at" may change it.
struct Opening {
    const char* key;
    int hqLevel;
};
const Opening kOpenings[] = {{"samuri", 2}, {"blacksmith", 2}, {"lab", 3}, {"dojo", 4}};

// Raises every building the headquarters' level now opens, and that is not
// built yet (level 0 or no record), to level 1, as a fresh record of it.
void openBuildings(GatewayContext& context, JsonValue& baseData)
{
    const JsonValue& record = context.player;
    const int hqLevel = intOf(record["city"]["hq"]["lv"]);
    for (const Opening& opening : kOpenings) {
        if (hqLevel < setting(context, opening.key, "opens_at", opening.hqLevel))
            continue;
        if (intOf(record["city"][opening.key]["lv"]) != 0)
            continue;
        JsonValue building;
        building["lv"] = 1;
        building["estimated"] = 0;
        if (std::string(opening.key) == "samuri")
            building["samurai_max"] = 30;
        else if (std::string(opening.key) == "lab")
            building["next_research_time"] = 0;
        else if (std::string(opening.key) == "dojo")
            building["props"] = JsonValue(JsonBox::JsonArray());
        else if (std::string(opening.key) == "blacksmith")
            building["last_forge_time"] = 0;
        context.player["city"][opening.key] = building;
        baseData["city"][opening.key] = building;
    }
}

// The price of reaching `level`, as the level tables' "Cost".
int levelCost(const GatewayContext& context, const std::string& key, int level)
{
    const int factor = key == "hq" ? 400 : key == "barrack" ? 200 : key == "house" ? 150 : 250;
    return level <= 1 ? 0 : setting(context, key, "cost_factor", factor) * level * level;
}

// Seconds the upgrade to `level` takes, as the level tables' "Time".
int levelSeconds(const GatewayContext& context, const std::string& key, int level)
{
    return setting(context, key, "time_factor", 30) * (level - 1) * (level - 1);
}

int troopersLimit(const GatewayContext& context)
{
    const JsonValue& record = context.player;
    return 100 * intOf(record["city"]["hq"]["lv"]);
}

int trooperPrice(int barrackLevel)
{
    return 10 + 2 * (barrackLevel - 1);
}

int freeTroopers(int barrackLevel)
{
    return 20 + 5 * (barrackLevel - 1);
}

int houseProduction(int houseLevel)
{
    return 100 * houseLevel;
}

// An upgrade whose end time has come raises the level; "upgrade_to" marks a
// running one. Returns whether anything changed.
bool settleUpgrades(GatewayContext& context, JsonValue& baseData)
{
    bool changed = false;
    for (const char* key : kBuildingKeys) {
        const JsonValue& record = context.player;
        const JsonValue& building = record["city"][key];
        if (!building.holdsObject() || !building.hasMember("upgrade_to"))
            continue;
        if (intOf(building["estimated"]) > context.now)
            continue;
        JsonValue& writable = context.player["city"][key];
        writable["lv"] = intOf(building["upgrade_to"]);
        writable.objectRef().erase("upgrade_to");
        baseData["city"][key]["lv"] = intOf(writable["lv"]);
        if (std::string(key) == "hq")
            openBuildings(context, baseData);
        changed = true;
    }
    return changed;
}

JsonValue success(GatewayContext& context, JsonValue baseData)
{
    JsonValue data;
    data["result"] = 1;
    const JsonValue& record = context.player;
    baseData["user"]["coin"] = intOf(record["user"]["coin"]);
    data["base_data"] = std::move(baseData);
    return data;
}

// Starts the next level of `key`: the price is taken at once, the level
// rises when "estimated" is due (at once for an upgrade that takes no time).
JsonValue upgrade(GatewayContext& context, const std::string& key)
{
    JsonValue baseData;
    settleUpgrades(context, baseData);
    const JsonValue& record = context.player;
    const JsonValue& building = record["city"][key];
    const int level = intOf(building["lv"]);
    if (level < 1)
        return failure(kErrorBadRequest);
    if (intOf(building["estimated"]) > context.now)
        return failure(kErrorUpgradeRunning);
    if (level >= maxLevel(context, key))
        return failure(kErrorTopLevel);
    const int price = levelCost(context, key, level + 1);
    const int coins = intOf(record["user"]["coin"]);
    if (coins < price)
        return failure(kErrorNotEnoughCoins);
    context.player["user"]["coin"] = coins - price;
    JsonValue& writable = context.player["city"][key];
    const int seconds = levelSeconds(context, key, level + 1);
    writable["estimated"] = static_cast<int>(context.now + seconds);
    if (seconds <= 0)
        writable["lv"] = level + 1;
    else
        writable["upgrade_to"] = level + 1;
    baseData["city"][key]["lv"] = intOf(writable["lv"]);
    baseData["city"][key]["estimated"] = intOf(writable["estimated"]);
    if (key == "hq" && seconds <= 0)
        openBuildings(context, baseData);
    return success(context, std::move(baseData));
}

// The temple and the church share one module: the one that stands is
// upgraded (the temple when both do).
JsonValue upgradeTempleOrChurch(GatewayContext& context)
{
    const JsonValue& record = context.player;
    return upgrade(context, intOf(record["city"]["temple"]["lv"]) >= 1 ? "temple" : "church");
}

JsonValue collectTroopers(GatewayContext& context)
{
    JsonValue baseData;
    settleUpgrades(context, baseData);
    const JsonValue& record = context.player;
    const int level = intOf(record["city"]["barrack"]["lv"]);
    const int population = intOf(record["user"]["population"]);
    const int room = troopersLimit(context) - population;
    if (level < 1)
        return failure(kErrorBadRequest);
    if (room <= 0)
        return failure(kErrorPopulationFull);
    const std::string mode = context.request[1].stringOrEmpty();
    int gained = 0;
    if (mode == "free") {
        if (intOf(record["city"]["barrack"]["next_collect_time"]) > context.now)
            return failure(kErrorNotDue);
        gained = freeTroopers(level) < room ? freeTroopers(level) : room;
        const int next = static_cast<int>(context.now + setting(context, "barrack", "free_interval", 3600));
        context.player["city"]["barrack"]["next_collect_time"] = next;
        baseData["city"]["barrack"]["next_collect_time"] = next;
    } else if (mode == "cost") {
        gained = intOf(context.request[2]);
        if (gained < 1)
            return failure(kErrorBadRequest);
        if (gained > room)
            return failure(kErrorPopulationFull);
        const long long price = static_cast<long long>(trooperPrice(level)) * gained;
        const int coins = intOf(record["user"]["coin"]);
        if (coins < price)
            return failure(kErrorNotEnoughCoins);
        context.player["user"]["coin"] = static_cast<int>(coins - price);
    } else {
        return failure(kErrorBadRequest);
    }
    context.player["user"]["population"] = population + gained;
    baseData["user"]["population"] = population + gained;
    JsonValue data = success(context, std::move(baseData));
    data["task"] = JsonValue(JsonBox::JsonObject());
    return data;
}

JsonValue collectTaxes(GatewayContext& context)
{
    JsonValue baseData;
    settleUpgrades(context, baseData);
    const JsonValue& record = context.player;
    const int level = intOf(record["city"]["house"]["lv"]);
    if (level < 1)
        return failure(kErrorBadRequest);
    if (intOf(record["city"]["house"]["next_collect_time"]) > context.now)
        return failure(kErrorNotDue);
    const int coins = houseProduction(level);
    context.player["user"]["coin"] = intOf(record["user"]["coin"]) + coins;
    const int next = static_cast<int>(context.now + setting(context, "house", "collect_interval", 1800));
    context.player["city"]["house"]["next_collect_time"] = next;
    baseData["city"]["house"]["next_collect_time"] = next;
    JsonValue data = success(context, std::move(baseData));
    data["data"]["coin"] = coins;
    return data;
}

}  // namespace

void registerBuildingsHandlers(GatewayHandlerTable& table)
{
    table.add("templechurch.upgrade", upgradeTempleOrChurch);
    table.add("samuraibase.upgrade", [](GatewayContext& context) { return upgrade(context, "samuri"); });
    table.add("hq.upgrade", [](GatewayContext& context) { return upgrade(context, "hq"); });
    table.add("barrack.upgrade", [](GatewayContext& context) { return upgrade(context, "barrack"); });
    table.add("lab.upgrade", [](GatewayContext& context) { return upgrade(context, "lab"); });
    table.add("dojo.upgrade", [](GatewayContext& context) { return upgrade(context, "dojo"); });
    table.add("house.upgrade", [](GatewayContext& context) { return upgrade(context, "house"); });
    table.add("blacksmith.upgrade", [](GatewayContext& context) { return upgrade(context, "blacksmith"); });
    table.add("barrack.collect", collectTroopers);
    table.add("house.collect", collectTaxes);
}

}  // namespace devserver
