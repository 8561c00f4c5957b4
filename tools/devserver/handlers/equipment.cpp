// The equipment feature's gateway requests: evolving an item, researching
// techniques in the laboratory, the temple or the church, choosing between
// the temple and the church, and putting a family crest to use or smelting
// crests into it. The evolution bonus comes from the game's
// evolution table, an item's kind and rarity from its item table, a
// technique's levels, costs and times from the technique table, a crest's
// levels from the crest experience table.
#include "game/foundation/data/CrestRules.h"
#include "game/foundation/data/GameRules.h"
#include "tools/devserver/ErrorCodes.h"
#include "tools/devserver/GatewayHandlers.h"
#include "tools/devserver/HandlerKit.h"
#include "tools/devserver/InputRules.h"
#include "tools/devserver/WornItems.h"
#include "tools/devserver/handlers/TaskProgress.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace devserver {

using JsonBox::JsonValue;

namespace {

// A refusal the panels read by its code: "data" and "error" alike.
JsonValue refusal(int code)
{
    JsonValue reply = failure(code);
    reply["error"] = code;
    return reply;
}

bool isMaterial(const GatewayContext& context, const std::string& iid)
{
    const JsonValue& row = context.tables.row("item_base", iid);
    return textOf(row["type"]) == "8" && textOf(row["equip"]["subtype"]) == "15";
}

int evolutionLevelOf(const JsonValue& item)
{
    return item["evolution"].holdsNull() ? 0 : intOf(item["evolution"]["lv"]);
}

// Whether an evolution succeeds: gold always; coin by its rate, unless the
// world's "evolution"."outcome" forces "success" or "failure".
bool evolutionSucceeds(const GatewayContext& context, bool gold, int rate)
{
    if (gold)
        return true;
    const std::string forced = textOf(context.world["evolution"]["outcome"]);
    if (forced == "success")
        return true;
    if (forced == "failure")
        return false;
    return static_cast<int>(context.now % 100) < rate;
}

// Prices by the evolution level reached.
int evolutionCoinCost(int level)
{
    return level == 1 ? 100000 : level == 2 ? 300000 : 600000;
}

int evolutionGoldCost(int level)
{
    return level == 1 ? 60 : level == 2 ? 200 : 300;
}

// [{"0": uuid, "1": uuid}, "coin" | "gold"]: the first item evolves, the
// second (an item of the same kind and evolution level, or a material) is
// used up on success.
JsonValue evolveItem(GatewayContext& context)
{
    const JsonValue& pair = context.request[1];
    const bool gold = textOf(context.request[2]) == "gold";
    Changes changes(context);
    const JsonValue& record = changes.view();
    const std::string first = textOf(pair["0"]);
    const std::string second = textOf(pair["1"]);
    const JsonValue& item = record["item"][first];
    const JsonValue& other = record["item"][second];
    if (first.empty() || first == second || item.holdsNull() || other.holdsNull())
        return failure(kErrorBadRequest);
    const std::string iid = textOf(item["iid"]);
    const JsonValue& row = context.tables.row("item_base", iid);
    if (isMaterial(context, iid) || row.holdsNull())
        return failure(kErrorBadRequest);
    if (intOf(row["equip"]["rare"]) <= 2)
        return refusal(kErrorEvolveRarity);
    if (intOf(item["lv"]) <= 19)
        return refusal(kErrorEvolveLevel);
    const int level = evolutionLevelOf(item);
    if (level >= 3)
        return refusal(kErrorEvolveTop);
    const bool material = isMaterial(context, textOf(other["iid"]));
    if (!material && (textOf(other["iid"]) != iid || evolutionLevelOf(other) != level))
        return refusal(textOf(row["type"]) == "20" ? kErrorEvolveHorsePairing : kErrorEvolvePairing);

    const int next = level + 1;
    const char* currency = gold ? "gold" : "coin";
    const int price = gold ? evolutionGoldCost(next) : evolutionCoinCost(next);
    const int purse = intOf(record["user"][currency]);
    if (purse < price)
        return refusal(gold ? kErrorNoGold : kErrorNoCoin);
    changes.set({"user", currency}, purse - price);

    const bool success = evolutionSucceeds(context, gold, 100 - 20 * next);
    if (success) {
        const std::string evolutionId = textOf(row["equip"]["rare"]) + "00" + std::to_string(next);
        const int added = context.tables.figure("evolution_base", evolutionId, "base_add1");
        const int base = item["evolution"].holdsNull() ? 0 : intOf(item["evolution"]["base"]);
        {
            // A worn item's wearer gains what the item gains.
            RefitWorn refit(changes, context.tables, first);
            changes.set({"item", first, "evolution", "lv"}, next);
            changes.set({"item", first, "evolution", "base"}, clampedSum(base, added));
        }
        const int left = material ? intOf(other["num"]) - 1 : 0;
        if (left > 0) {
            changes.set({"item", second, "num"}, left);
        } else {
            // The item used up leaves its wearer with its figures (the panel
            // offers worn items too, marked as worn).
            takeOffEverywhere(changes, context.tables, second);
            changes.remove({"item", second});
        }
    }
    JsonValue reply = changes.reply();
    reply["data"]["upgrade"] = success ? 1 : 0;
    return reply;
}

// The technique table's row of technique `id` at `level` for building
// `type` (1 laboratory, 2 temple, 3 church); null when there is none.
const JsonValue& techRow(const GatewayContext& context, const std::string& id, int type, int level)
{
    for (const JsonValue& row : context.tables.rows("tech_base"))
        if (textOf(row["ID"]) == id && intOf(row["ResearchBuilding"]) == type &&
            intOf(row["ResearchLevel"]) == level)
            return row;
    static const JsonValue none;
    return none;
}

// Researches the next level of technique `id` in building `key`.
JsonValue research(GatewayContext& context, const std::string& key, int type, const std::string& id)
{
    Changes changes(context);
    const JsonValue& record = changes.view();
    const JsonValue& building = record["city"][key];
    if (id.empty() || building.holdsNull())
        return failure(kErrorBadRequest);
    if (timeOf(building["next_research_time"]) > context.now)
        return failure(kErrorResearchRunning);
    const int level = intOf(record["research"][id]);
    const JsonValue& next = techRow(context, id, type, level + 1);
    if (next.holdsNull())
        return techRow(context, id, type, level).holdsNull() ? failure(kErrorBadRequest)
                                                             : failure(kErrorResearchTopLevel);
    if (intOf(building["lv"]) < intOf(next["ResearchBaseLevel"]))
        return failure(kErrorBuildingTooLow);
    const int coin = intOf(record["user"]["coin"]);
    const int kizuna = intOf(record["user"]["kizuna"]);
    const int coinCost = intOf(next["CostNormal"]);
    const int kizunaCost = intOf(next["CostKizuna"]);
    if (coin < coinCost)
        return failure(kErrorNoCoin);
    if (kizuna < kizunaCost)
        return failure(kErrorNoKizuna);
    changes.set({"user", "coin"}, coin - coinCost);
    changes.set({"user", "kizuna"}, kizuna - kizunaCost);
    changes.set({"research", id}, level + 1);
    const long long time = intOf(next["ResearchTime"]);
    changes.set({"city", key, "next_research_time"}, context.now + (time < 0 ? -time : time));
    return changes.reply();
}

JsonValue researchInLab(GatewayContext& context)
{
    return research(context, "lab", 1, textOf(context.request[1]));
}

// ["temple" | "church", technique id]
JsonValue researchInTempleOrChurch(GatewayContext& context)
{
    const std::string side = textOf(context.request[1]);
    if (side != "temple" && side != "church")
        return failure(kErrorBadRequest);
    return research(context, side, side == "temple" ? 2 : 3, textOf(context.request[2]));
}

// Ends the running cooldown of building `key` for gold: 5 for every started
// 300 seconds left.
JsonValue clearCooldown(GatewayContext& context, const std::string& key)
{
    Changes changes(context);
    const JsonValue& record = changes.view();
    const long long left = timeOf(record["city"][key]["next_research_time"]) - context.now;
    if (key.empty() || left <= 0)
        return failure(kErrorNoCooldown);
    const int price = static_cast<int>(5 * (left / 300 + 1));
    const int gold = intOf(record["user"]["gold"]);
    if (gold < price)
        return failure(kErrorNoGold);
    changes.set({"user", "gold"}, gold - price);
    changes.set({"city", key, "next_research_time"}, context.now);
    return changes.reply();
}

JsonValue clearLabCooldown(GatewayContext& context)
{
    return clearCooldown(context, "lab");
}

// The temple's or the church's, whichever is counting down.
JsonValue clearTempleChurchCooldown(GatewayContext& context)
{
    const JsonValue& city = static_cast<const JsonValue&>(context.player)["city"];
    for (const char* key : {"temple", "church"})
        if (timeOf(city[key]["next_research_time"]) > context.now)
            return clearCooldown(context, key);
    return failure(kErrorNoCooldown);
}

// ["temple" | "church"]: only while neither is built (both levels -1).
JsonValue chooseTempleOrChurch(GatewayContext& context)
{
    const std::string side = textOf(context.request[1]);
    Changes changes(context);
    const JsonValue& city = changes.view()["city"];
    if (side != "temple" && side != "church")
        return failure(kErrorBadRequest);
    if (intOf(city["temple"]["lv"]) != -1 || intOf(city["church"]["lv"]) != -1)
        return failure(kErrorChosenAlready);
    changes.set({"city", side, "lv"}, 1);
    return changes.reply();
}

// ["family key"]: the crest the family worships from now on.
JsonValue worshipCrest(GatewayContext& context)
{
    const std::string key = textOf(context.request[1]);
    Changes changes(context);
    if (key.empty() || changes.view()["family"][key].holdsNull())
        return failure(kErrorBadRequest);
    changes.set({"use_family_mark"}, key);
    return changes.reply();
}

// T(level) of the crest experience table.
int crestTotalExp(const GatewayContext& context, int level)
{
    return intOf(context.tables.table("markexp")["base"]["base"][std::to_string(level)]);
}

int crestLevelForExp(const GatewayContext& context, int experience)
{
    const int count =
        static_cast<int>(context.tables.table("markexp")["base"]["base"].objectOrEmpty().size());
    int level = 1;
    while (level <= count && crestTotalExp(context, level) <= experience)
        ++level;
    return level < kTopCrestLevel ? level : kTopCrestLevel;
}

// What a material crest gives, a normal smelt's rate and a smelt's price
// follow the panel's rules (game/foundation/data/CrestRules.h).

// Whether a normal smelt succeeds: by its rate, unless the world's
// "family"."outcome" forces "success" or "failure".
bool smeltSucceeds(const GatewayContext& context, float rate)
{
    const std::string forced = textOf(context.world["family"]["outcome"]);
    if (forced == "success")
        return true;
    if (forced == "failure")
        return false;
    return static_cast<float>(context.now % 1000) / 10.0f < rate;
}

// [target key, {"0": material key, ...}, "1" normal | "2" high]
JsonValue smeltCrests(GatewayContext& context)
{
    const std::string target = textOf(context.request[1]);
    const JsonValue& materials = context.request[2];
    const bool high = textOf(context.request[3]) == "2";
    Changes changes(context);
    const JsonValue& record = changes.view();
    const JsonValue& crest = record["family"][target];
    if (target.empty() || crest.holdsNull() || !materials.holdsObject() || materials.objectOrEmpty().empty())
        return failure(kErrorBadRequest);
    const std::string inUse = textOf(record["use_family_mark"]);
    // Each crest counts once, however often the list names it.
    const std::vector<std::string> keys = distinctEntries(materials);
    int gained = 0;
    for (const std::string& key : keys) {
        const JsonValue& used = record["family"][key];
        if (key == target || key == inUse || used.holdsNull())
            return failure(kErrorBadRequest);
        gained = clampedSum(gained, getFamilyMarkMaterialExp(intOf(used["level"]), intOf(used["exp"])));
    }
    const int experience = clampedSum(intOf(crest["exp"]), gained);
    const int level = intOf(crest["level"]);
    const int next = crestLevelForExp(context, experience);
    const int price = high ? familyMarkSmeltGold(next) : familyMarkSmeltCoins(next);
    const char* currency = high ? "gold" : "coin";
    const int purse = intOf(record["user"][currency]);
    if (purse < price)
        return failure(high ? kErrorNoGold : kErrorNoCoin);
    changes.set({"user", currency}, purse - price);
    const bool success = high || smeltSucceeds(context, getFamilyMarkSmeltRate(level, next));
    if (success) {
        changes.set({"family", target, "exp"}, experience);
        changes.set({"family", target, "level"}, next > level ? next : level);
        for (const std::string& key : keys)
            changes.remove({"family", key});
    }
    JsonValue reply = changes.reply();
    reply["data"]["upgrade"] = success ? 1 : 0;
    return reply;
}

// What forging asks of a building: the city entry holding its cool-down,
// the item kind it raises, the seconds one forge adds to the cool-down and
// the cumulative seconds from which a running cool-down blocks.
struct Forge {
    const char* cityEntry;
    const char* itemType;
    int addedSeconds;
    int blockAt;
};
const Forge kBlacksmith = {"blacksmith", "1", 600, 1800};
const Forge kSamuraiBase = {"samuri", "20", 1200, 3600};

// Seconds the cool-down still runs; 0 when it is over.
long long forgeCooldownLeft(const GatewayContext& context, const JsonValue& building)
{
    const long long end = timeOf(building["last_forge_time"]) + timeOf(building["cumulative_time"]);
    return end > context.now ? end - context.now : 0;
}

// The price of one forge at `level` in coins: level × bcost × updatecost,
// in single precision as the panel shows it.
int forgeCoins(const JsonValue& row, int level)
{
    const float bcost = static_cast<float>(std::atoi(textOf(row["equip"]["bcost"]).c_str()));
    const float factor = static_cast<float>(std::atof(textOf(row["equip"]["updatecost"]).c_str()));
    const float coins = static_cast<float>(level) * (bcost * factor);
    // Held within an int: a price past it is one no purse holds.
    return coins >= 2147483520.0f ? INT_MAX : coins <= 0.0f ? 0 : static_cast<int>(coins);
}

// The gold a forge paid in gold costs: a thousandth of the coins, at least one.
int forgeGold(int coins)
{
    return coins / 1000 > 0 ? coins / 1000 : 1;
}

// The chance of a forge in per cent by rarity (not clamped).
int forgeRate(int rarity)
{
    const double r = rarity;
    return static_cast<int>(100.0 - r * ((r - 1) * 2.5 + 2.0));
}

// Whether a coin forge succeeds: a draw seeded by the clock and the item,
// unless the world's "forge"."outcome" forces "success" or "failure".
bool forgeSucceeds(const GatewayContext& context, const std::string& uuid, int level, int rate)
{
    const std::string forced = textOf(context.world["forge"]["outcome"]);
    if (forced == "success")
        return true;
    if (forced == "failure")
        return false;
    unsigned long long seed = static_cast<unsigned long long>(context.now) * 6364136223846793005ULL +
        static_cast<unsigned long long>(level) * 1442695040888963407ULL;
    for (char c : uuid)
        seed = seed * 31 + static_cast<unsigned char>(c);
    return static_cast<int>((seed >> 33) % 100) < rate;
}

// [uuid, "1" coins | "2" gold]: tries to raise the item one level. The
// price is taken either way; the building's cool-down grows by a step.
JsonValue forgeItem(GatewayContext& context, const Forge& forge)
{
    const std::string uuid = textOf(context.request[1]);
    const bool gold = textOf(context.request[2]) == "2";
    Changes changes(context);
    const JsonValue& record = changes.view();
    const JsonValue& owned = record["item"][uuid];
    const JsonValue& row = context.tables.row("item_base", textOf(owned["iid"]));
    if (uuid.empty() || !owned.holdsObject() || textOf(row["type"]) != forge.itemType)
        return failure(kErrorBadRequest);
    const JsonValue& building = record["city"][forge.cityEntry];
    const long long left = forgeCooldownLeft(context, building);
    if (!gold && left > 0 && timeOf(building["cumulative_time"]) >= forge.blockAt)
        return refusal(kErrorCooldownRunning);
    const int level = intOf(owned["lv"]);
    const int coins = forgeCoins(row, level);
    const char* currency = gold ? "gold" : "coin";
    const int price = gold ? forgeGold(coins) : coins;
    const int purse = intOf(record["user"][currency]);
    if (purse < price)
        return refusal(gold ? kErrorNoGold : kErrorNoCoin);
    changes.set({"user", currency}, purse - price);
    const bool success = gold || forgeSucceeds(context, uuid, level, forgeRate(intOf(row["equip"]["rare"])));
    if (success) {
        RefitWorn refit(changes, context.tables, uuid);
        changes.set({"item", uuid, "lv"}, clampedSum(level, 1));
    }
    changes.set({"city", forge.cityEntry, "last_forge_time"}, context.now);
    changes.set({"city", forge.cityEntry, "cumulative_time"}, left + forge.addedSeconds);
    // Forged, whether the chance took or not: the price is paid either way
    // (the blacksmith's forge counts a task, the samurai base's none).
    countTaskProgress(changes, context, 1);
    JsonValue reply = changes.reply();
    reply["data"]["upgrade"] = success ? 1 : 0;
    return reply;
}

// []: ends the cool-down for 5 gold per started 300 s, plus 5.
JsonValue clearForgeTime(GatewayContext& context, const Forge& forge)
{
    Changes changes(context);
    const JsonValue& record = changes.view();
    const long long left = forgeCooldownLeft(context, record["city"][forge.cityEntry]);
    if (left <= 0)
        return refusal(kErrorNoCooldown);
    const int price = static_cast<int>(5 * (1 + left / 300));
    const int purse = intOf(record["user"]["gold"]);
    if (purse < price)
        return refusal(kErrorNoGold);
    changes.set({"user", "gold"}, purse - price);
    changes.set({"city", forge.cityEntry, "last_forge_time"}, context.now);
    changes.set({"city", forge.cityEntry, "cumulative_time"}, 0);
    return changes.reply();
}

JsonValue forgeAtBlacksmith(GatewayContext& context)
{
    return forgeItem(context, kBlacksmith);
}

JsonValue feedAtSamuraiBase(GatewayContext& context)
{
    return forgeItem(context, kSamuraiBase);
}

JsonValue clearBlacksmithForgeTime(GatewayContext& context)
{
    return clearForgeTime(context, kBlacksmith);
}

JsonValue clearSamuraiBaseForgeTime(GatewayContext& context)
{
    return clearForgeTime(context, kSamuraiBase);
}

// [crest id, "all"]: one of each of the crest's four pieces becomes a new
// crest of that kind at level 1.
JsonValue mergeCrest(GatewayContext& context)
{
    const std::string id = textOf(context.request[1]);
    const JsonValue* mark = nullptr;
    for (const JsonValue& row : context.tables.table("marklist")["base"]["mark"].arrayOrEmpty())
        if (!id.empty() && textOf(row["id"]) == id)
            mark = &row;
    if (!mark)
        return failure(kErrorBadRequest);
    Changes changes(context);
    const JsonValue& record = changes.view();
    for (int i = 1; i <= 4; ++i)
        if (intOf(record["family_piece"][textOf((*mark)["pic" + std::to_string(i)])]["num"]) < 1)
            return refusal(kErrorNoPieces);
    for (int i = 1; i <= 4; ++i) {
        const std::string piece = textOf((*mark)["pic" + std::to_string(i)]);
        const int left = intOf(record["family_piece"][piece]["num"]) - 1;
        if (left > 0)
            changes.set({"family_piece", piece, "num"}, left);
        else
            changes.remove({"family_piece", piece});
    }
    std::string key;
    for (unsigned long long n = static_cast<unsigned long long>(context.now);; ++n) {
        char made[32];
        std::snprintf(made, sizeof made, "m%07llx%016llx", n & 0xfffffffULL, n * 2654435761ULL);
        if (!record["family"].hasMember(made)) {
            key = made;
            break;
        }
    }
    JsonValue crest;
    crest["family_mark_id"] = id;
    crest["level"] = 1;
    crest["exp"] = 0;
    changes.set({"family", key}, crest);
    JsonValue reply = changes.reply();
    reply["data"]["id"] = key;
    return reply;
}

}  // namespace

void registerEquipmentHandlers(GatewayHandlerTable& table)
{
    table.add("backpack.evolution", evolveItem);
    table.add("lab.research", researchInLab);
    table.add("templechurch.research", researchInTempleOrChurch);
    table.add("lab.clear_research_cd", clearLabCooldown);
    table.add("templechurch.clear_research_cd", clearTempleChurchCooldown);
    table.add("templechurch.set_templechurch_type", chooseTempleOrChurch);
    table.add("family.family_mark_worship", worshipCrest);
    table.add("family.family_mark_upgrade", smeltCrests);
    table.add("blacksmith.forge", forgeAtBlacksmith);
    table.add("samuraibase.forge", feedAtSamuraiBase);
    table.add("blacksmith.clear_forge_time", clearBlacksmithForgeTime);
    table.add("samuraibase.clear_forge_time", clearSamuraiBaseForgeTime);
    table.add("family.merge_family_mark", mergeCrest);
}

}  // namespace devserver
