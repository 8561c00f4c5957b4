// The castle town's buildings: starting the next level of a building (its
// price taken, its end time set; the level rises once that time is due),
// the barrack's troopers (bought for coins or taken free when due) and the
// house's taxes; a headquarters level that opens buildings raises them to
// level 1; the garrisons of the barrack, the house and the dojo (posting a
// samurai, ending the post, opening the dojo's next slot). Prices, times, top levels, trooper figures and taxes come from the
// buildings' level tables in content/tables (base_barrack, base_house,
// base_hq, ..., as the city table names them; the dojo's stay and its
// experience from base_dojo's "StayTime" and "Exp"); the world's "buildings"
// settings give what no table holds (collection intervals, opening levels).
#include "game/foundation/data/GameRules.h"
#include "tools/devserver/ErrorCodes.h"
#include "tools/devserver/GatewayHandlers.h"
#include "tools/devserver/HandlerKit.h"
#include "tools/devserver/handlers/TaskProgress.h"

#include <string>

namespace devserver {

using JsonBox::JsonValue;

namespace {

// Building keys in the player's "city" record.
const char* const kBuildingKeys[] = {
    "temple", "church", "samuri", "hq", "barrack", "lab", "dojo", "blacksmith", "house"};

// A figure of the world's "buildings" → key settings, or `fallback`.
int setting(const GatewayContext& context, const std::string& key, const char* name, int fallback)
{
    const JsonValue& value = context.world["buildings"][key][name];
    return value.holdsNull() ? fallback : intOf(value);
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
void openBuildings(GatewayContext& context, Changes& changes)
{
    const JsonValue& record = changes.view();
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
        changes.set({"city", opening.key}, building);
    }
    if (hqLevel >= kArenaOpensAtHqLevel)
        openArena(context, changes);
}

// The price of reaching `level` and the seconds it takes: the level
// table's "Cost" and "Time".
int levelCost(const GatewayContext& context, const std::string& key, int level)
{
    return context.tables.levelFigure(key, level, "Cost");
}

int levelSeconds(const GatewayContext& context, const std::string& key, int level)
{
    return context.tables.levelFigure(key, level, "Time");
}

// The population the headquarters' level allows.
int troopersLimit(const GatewayContext& context, const JsonValue& record)
{
    return context.tables.levelFigure("hq", intOf(record["city"]["hq"]["lv"]), "TroopersLimit");
}

// An upgrade whose end time has come raises the level; "upgrade_to" marks a
// running one. Returns whether anything changed.
bool settleUpgrades(GatewayContext& context, Changes& changes)
{
    bool changed = false;
    for (const char* key : kBuildingKeys) {
        const JsonValue& building = changes.view()["city"][key];
        if (!building.holdsObject() || !building.hasMember("upgrade_to"))
            continue;
        if (timeOf(building["estimated"]) > context.now)
            continue;
        const int level = intOf(building["upgrade_to"]);
        // The mark of a running upgrade is the server's own: the client never
        // sees it.
        context.player["city"][key].objectRef().erase("upgrade_to");
        changes.set({"city", key, "lv"}, level);
        if (std::string(key) == "hq")
            openBuildings(context, changes);
        changed = true;
    }
    return changed;
}

// Every building reply carries the coins the player holds afterwards.
JsonValue success(Changes& changes)
{
    changes.set({"user", "coin"}, intOf(changes.view()["user"]["coin"]));
    return changes.reply();
}

// Starts the next level of `key`: the price is taken at once, the level
// rises when "estimated" is due (at once for an upgrade that takes no time).
JsonValue upgrade(GatewayContext& context, const std::string& key)
{
    Changes changes(context);
    settleUpgrades(context, changes);
    const JsonValue& record = changes.view();
    const JsonValue& building = record["city"][key];
    const int level = intOf(building["lv"]);
    if (level < 1)
        return failure(kErrorBadRequest);
    if (timeOf(building["estimated"]) > context.now)
        return failure(kErrorUpgradeRunning);
    if (level >= context.tables.topLevel(key))
        return failure(kErrorBuildingTopLevel);
    const int price = levelCost(context, key, level + 1);
    const int coins = intOf(record["user"]["coin"]);
    if (coins < price)
        return failure(kErrorNoCoin);
    changes.set({"user", "coin"}, coins - price);
    const int seconds = levelSeconds(context, key, level + 1);
    changes.set({"city", key, "estimated"}, context.now + seconds);
    if (seconds <= 0) {
        changes.set({"city", key, "lv"}, level + 1);
        if (key == "hq")
            openBuildings(context, changes);
    } else {
        changes.show({"city", key, "lv"});
        context.player["city"][key]["upgrade_to"] = level + 1;
    }
    return success(changes);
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
    Changes changes(context);
    settleUpgrades(context, changes);
    const JsonValue& record = changes.view();
    const int level = intOf(record["city"]["barrack"]["lv"]);
    const int population = intOf(record["user"]["population"]);
    const int room = troopersLimit(context, record) - population;
    if (level < 1)
        return failure(kErrorBadRequest);
    if (room <= 0)
        return failure(kErrorPopulationFull);
    const std::string mode = context.request[1].stringOrEmpty();
    int gained = 0;
    if (mode == "free") {
        if (timeOf(record["city"]["barrack"]["next_collect_time"]) > context.now)
            return failure(kErrorNotDue);
        const int free = context.tables.levelFigure("barrack", level, "TrooperFree");
        gained = free < room ? free : room;
        const long long next = context.now + setting(context, "barrack", "free_interval", 3600);
        changes.set({"city", "barrack", "next_collect_time"}, next);
    } else if (mode == "cost") {
        gained = intOf(context.request[2]);
        if (gained < 1)
            return failure(kErrorBadRequest);
        if (gained > room)
            return failure(kErrorPopulationFull);
        const long long price =
            static_cast<long long>(context.tables.levelFigure("barrack", level, "TroopersCost")) * gained;
        const int coins = intOf(record["user"]["coin"]);
        if (coins < price)
            return failure(kErrorNoCoin);
        changes.set({"user", "coin"}, static_cast<int>(coins - price));
    } else {
        return failure(kErrorBadRequest);
    }
    changes.set({"user", "population"}, clampedSum(population, gained));
    countTaskProgress(changes, context, gained);
    JsonValue data = success(changes);
    data["task"] = JsonValue(JsonBox::JsonObject());
    return data;
}

JsonValue collectTaxes(GatewayContext& context)
{
    Changes changes(context);
    settleUpgrades(context, changes);
    const JsonValue& record = changes.view();
    const int level = intOf(record["city"]["house"]["lv"]);
    if (level < 1)
        return failure(kErrorBadRequest);
    if (timeOf(record["city"]["house"]["next_collect_time"]) > context.now)
        return failure(kErrorNotDue);
    const int coins = context.tables.levelFigure("house", level, "MoneyProduct");
    changes.set({"user", "coin"}, clampedSum(intOf(record["user"]["coin"]), coins));
    const long long next = context.now + setting(context, "house", "collect_interval", 1800);
    changes.set({"city", "house", "next_collect_time"}, next);
    JsonValue data = success(changes);
    data["data"]["coin"] = coins;
    return data;
}

// --- Garrisons ---
// The barrack and the house each hold one post (entry 0 of "props"); the
// dojo holds up to nine, one per open slot, each with the time its stay
// began. A posted samurai carries the building's key as its "duty".

// The slots and what opening the next one costs in coins, by the slots open
// now (1 to 8): kDojoSlots and kDojoSlotPrices (GameRules.h).

bool inFormation(const JsonValue& record, const std::string& key)
{
    for (int i = 1; i <= 9; ++i)
        if (textOf(record["corp"][std::to_string(i)]) == key)
            return true;
    return false;
}

// Whether samurai `key` may take up a post of `building`: owned, outside
// the formation and not posted anywhere.
bool canPost(const JsonValue& record, const std::string& key)
{
    const JsonValue& samurai = record["samuri"][key];
    return !key.empty() && samurai.holdsObject() && !inFormation(record, key) &&
        textOf(samurai["duty"]).empty();
}

JsonValue postSamurai(GatewayContext& context, const std::string& building)
{
    Changes changes(context);
    const JsonValue& record = changes.view();
    const std::string key = textOf(context.request[1]);
    if (intOf(record["city"][building]["lv"]) < 1)
        return failure(kErrorBadRequest);
    if (!record["samuri"][key].holdsObject())
        return failure(kErrorNotYours);
    if (!canPost(record, key))
        return failure(kErrorOnDuty);
    const JsonValue& props = record["city"][building]["props"];
    if (!props.arrayOrEmpty().empty() && !textOf(props[0]["sid"]).empty())
        return failure(kErrorNotYours);
    JsonValue post;
    post["sid"] = key;
    JsonValue posts(JsonBox::JsonArray {post});
    changes.set({"city", building, "props"}, posts);
    changes.set({"samuri", key, "duty"}, building);
    return changes.reply();
}

JsonValue finishPost(GatewayContext& context, const std::string& building)
{
    Changes changes(context);
    const JsonValue& record = changes.view();
    const std::string key = textOf(context.request[1]);
    const JsonValue& props = record["city"][building]["props"];
    if (key.empty() || props.arrayOrEmpty().empty() || textOf(props[0]["sid"]) != key)
        return failure(kErrorNotYours);
    changes.set({"city", building, "props"}, JsonValue(JsonBox::JsonArray()));
    changes.set({"samuri", key, "duty"}, "");
    return changes.reply();
}

// The dojo's stay in seconds and the experience a full stay earns, by its
// level; the record's "exp" follows the table.
int dojoStay(const GatewayContext& context, const JsonValue& record)
{
    return context.tables.levelFigure("dojo", intOf(record["city"]["dojo"]["lv"]), "StayTime");
}

int dojoExperience(const GatewayContext& context, const JsonValue& record)
{
    return context.tables.levelFigure("dojo", intOf(record["city"]["dojo"]["lv"]), "Exp");
}

// The dojo's posts, at least `count` long (free posts are empty objects).
JsonValue dojoPosts(const JsonValue& record, int count)
{
    JsonValue posts = record["city"]["dojo"]["props"];
    if (!posts.holdsArray())
        posts = JsonValue(JsonBox::JsonArray());
    while (static_cast<int>(posts.size()) < count)
        posts.arrayRef().push_back(JsonValue(JsonBox::JsonObject()));
    return posts;
}

JsonValue dojoGarrison(GatewayContext& context)
{
    Changes changes(context);
    const JsonValue& record = changes.view();
    const std::string key = textOf(context.request[1]);
    const int slot = intOf(context.request[2]);
    if (slot < 1 || slot > intOf(record["city"]["dojo"]["garrison_num"]))
        return failure(kErrorSlotClosed);
    if (!record["samuri"][key].holdsObject())
        return failure(kErrorNotYours);
    if (!canPost(record, key))
        return failure(kErrorOnDuty);
    JsonValue posts = dojoPosts(record, slot);
    if (!textOf(posts[static_cast<size_t>(slot - 1)]["sid"]).empty())
        return failure(kErrorNotYours);
    JsonValue post;
    post["sid"] = key;
    post["start"] = context.now;
    posts.arrayRef()[static_cast<size_t>(slot - 1)] = post;
    changes.set({"city", "dojo", "props"}, posts);
    changes.set({"city", "dojo", "exp"}, dojoExperience(context, record));
    changes.set({"samuri", key, "duty"}, "dojo");
    return changes.reply();
}

// Ends a stay: the samurai earns the share of the full stay's experience
// that has passed (all of it once the stay is over) and is free again.
JsonValue dojoFinishGarrison(GatewayContext& context)
{
    Changes changes(context);
    const JsonValue& record = changes.view();
    const std::string key = textOf(context.request[1]);
    const int slot = intOf(context.request[2]);
    const JsonValue& props = record["city"]["dojo"]["props"];
    if (slot < 1 || static_cast<size_t>(slot) > props.arrayOrEmpty().size() ||
        textOf(props[static_cast<size_t>(slot - 1)]["sid"]) != key || key.empty())
        return failure(kErrorNotYours);
    const int stay = dojoStay(context, record);
    const int full = dojoExperience(context, record);
    const long long elapsed = context.now - timeOf(props[static_cast<size_t>(slot - 1)]["start"]);
    const int earned =
        stay <= 0 || elapsed >= stay ? full : static_cast<int>(static_cast<long long>(full) * elapsed / stay);
    JsonValue posts = dojoPosts(record, slot);
    posts.arrayRef()[static_cast<size_t>(slot - 1)] = JsonValue(JsonBox::JsonObject());
    changes.set({"city", "dojo", "props"}, posts);
    const JsonValue& samurai = record["samuri"][key];
    const int experience = clampedSum(intOf(samurai["exp"]), earned > 0 ? earned : 0);
    const std::string sid = textOf(samurai["sid"]);
    changes.set({"samuri", key, "exp"}, experience);
    changes.set({"samuri", key, "lv"}, context.tables.samuraiLevel(sid, experience));
    changes.set({"samuri", key, "duty"}, "");
    return changes.reply();
}

JsonValue dojoUnlock(GatewayContext& context)
{
    Changes changes(context);
    const JsonValue& record = changes.view();
    if (intOf(record["city"]["dojo"]["lv"]) < 1)
        return failure(kErrorBadRequest);
    const int open = intOf(record["city"]["dojo"]["garrison_num"]);
    if (open >= kDojoSlots)
        return failure(kErrorSlotClosed);
    const int price = open >= 1 ? kDojoSlotPrices[open - 1] : 0;
    const int coins = intOf(record["user"]["coin"]);
    if (coins < price)
        return failure(kErrorNoCoin);
    changes.set({"user", "coin"}, coins - price);
    changes.set({"city", "dojo", "garrison_num"}, open + 1);
    return changes.reply();
}

// The handlers that settle due upgrades before they look at the request:
// a refusal carries no "base_data", so the record goes back as it came, and
// the next request settles those upgrades again and reports them.
GatewayHandler refusalKeepsRecord(GatewayHandler handler)
{
    return [handler](GatewayContext& context) {
        JsonValue before = context.player;
        JsonValue reply = handler(context);
        if (intOf(static_cast<const JsonValue&>(reply)["result"]) == 0)
            context.player = std::move(before);
        return reply;
    };
}

GatewayHandler upgradeOf(const char* key)
{
    return refusalKeepsRecord([key](GatewayContext& context) { return upgrade(context, key); });
}

}  // namespace

JsonValue settleFinishedUpgrades(GatewayContext& context)
{
    Changes changes(context);
    settleUpgrades(context, changes);
    return changes.baseData();
}

void registerBuildingsHandlers(GatewayHandlerTable& table)
{
    table.add("templechurch.upgrade", refusalKeepsRecord(upgradeTempleOrChurch));
    table.add("samuraibase.upgrade", upgradeOf("samuri"));
    table.add("hq.upgrade", upgradeOf("hq"));
    table.add("barrack.upgrade", upgradeOf("barrack"));
    table.add("lab.upgrade", upgradeOf("lab"));
    table.add("dojo.upgrade", upgradeOf("dojo"));
    table.add("house.upgrade", upgradeOf("house"));
    table.add("blacksmith.upgrade", upgradeOf("blacksmith"));
    table.add("barrack.collect", refusalKeepsRecord(collectTroopers));
    table.add("house.collect", refusalKeepsRecord(collectTaxes));
    table.add("barrack.garrison", [](GatewayContext& context) { return postSamurai(context, "barrack"); });
    table.add("house.garrison", [](GatewayContext& context) { return postSamurai(context, "house"); });
    table.add(
        "barrack.finish_garrison", [](GatewayContext& context) { return finishPost(context, "barrack"); });
    table.add("house.finish_garrison", [](GatewayContext& context) { return finishPost(context, "house"); });
    table.add("dojo.garrison", dojoGarrison);
    table.add("dojo.finish_garrison", dojoFinishGarrison);
    table.add("dojo.unlock", dojoUnlock);
}

}  // namespace devserver
