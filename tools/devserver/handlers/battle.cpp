// Campaign battles: "instance.attack" fights the level position's enemies
// with the player's formation (the battle record writer the tests use) and
// answers with the record, taking the attack's costs and giving its rewards;
// "backpack.use_item" spends one item of a bag entry (the battle's skip);
// "instance.sweep" clears a won level again without its battles;
// "instance.team_sweep" one beaten position, 5 or 10 times.
//
// The world's "instance" object tunes both (every member optional):
//   "energy_cost" (1), "attempts" a position a day (5), "gold_price" of an
//   attack past them (100), "positions" a level (3), "first_position"
//   (10001), "coin" a level of won rewards (50), "exp" for each samurai (10),
//   "drop" {"iid", "num"} (the skip item, 1), "enemy_samurai" and
//   "enemy_troops" (id lists the generated enemies take from), and
//   "enemies": {level: {position: {slot: {"samurai", "troop", "hp", "atk",
//   "def", "boss"}}}} for positions whose enemies are set by hand.
#include "tools/devserver/GatewayHandlers.h"

#include "tools/fixtures/BattleRecords.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace devserver {

using JsonBox::JsonObject;
using JsonBox::JsonValue;

// handlers/city.cpp: an item used on a samurai (the troop tree).
JsonValue useItemOnSamurai(GatewayContext& context);

namespace {

// "data" codes of refused requests.
constexpr int kErrorNotEnough = 1105;  // energy or gold: the game offers the store
constexpr int kErrorNoFormation = 1106;
constexpr int kErrorLocked = 1107;
constexpr int kErrorNoItem = 1108;

constexpr int kMaxEnergy = 10;
constexpr long long kEnergyRegrowSeconds = 180;
constexpr long long kDaySeconds = 86400;

JsonValue refused(int code)
{
    JsonValue data;
    data["result"] = 0;
    data["data"] = code;
    return data;
}

// The campaign attack and the team sweep name the refusal in "err", as the
// start and sweep panels read it.
JsonValue refusedWithErr(int code)
{
    JsonValue data;
    data["result"] = 0;
    data["err"] = code;
    return data;
}

int setting(const JsonValue& world, const char* key, int fallback)
{
    const JsonValue& value = world["instance"][key];
    return value.holdsInt() ? value.intOrZero() : fallback;
}

int intOf(const JsonValue& value)
{
    if (value.holdsString())
        return std::atoi(value.stringOrEmpty().c_str());
    return value.intOrZero();
}

std::string textOf(const JsonValue& value)
{
    return value.holdsInt() ? std::to_string(value.intOrZero()) : value.stringOrEmpty();
}

std::string pickId(const JsonValue& world, const char* list, unsigned index)
{
    const JsonBox::JsonArray& ids = world["instance"][list].arrayOrEmpty();
    if (ids.empty())
        return std::to_string(1 + index % 3);
    return textOf(ids[index % ids.size()]);
}

// The player's formation: slots "1" … "9" naming samurai of "samuri" (read
// without inserting anything into the record).
std::vector<std::string> formationKeys(const JsonValue& player)
{
    std::vector<std::string> keys(10);
    for (int slot = 1; slot <= 9; ++slot) {
        const std::string key = textOf(player["corp"][std::to_string(slot)]);
        if (!key.empty() && key != "0" && player["samuri"][key].holdsObject())
            keys[slot] = key;
    }
    return keys;
}

bool hasFormation(const JsonValue& player)
{
    const std::vector<std::string> keys = formationKeys(player);
    return std::any_of(keys.begin(), keys.end(), [](const std::string& key) { return !key.empty(); });
}

// The formation as a battle side. Troops a samurai lacks are refilled from
// the population as far as it goes.
fixtures::BattleSide playerSide(JsonValue& player, JsonValue& changes)
{
    fixtures::BattleSide side;
    const JsonValue& view = player;
    side.username = view["user"]["username"].stringOrEmpty();
    const std::string leader = textOf(view["corp"]["leader"]);
    const int population = intOf(view["user"]["population"]);
    int left = population;
    const std::vector<std::string> keys = formationKeys(player);
    for (int slot = 1; slot <= 9; ++slot) {
        const std::string& key = keys[slot];
        if (key.empty())
            continue;
        JsonValue& samurai = player["samuri"][key];
        const int max = intOf(samurai["mhp"]);
        int hp = std::max(0, intOf(samurai["hp"]));
        const int refill = std::min(std::max(0, max - hp), std::max(0, left));
        if (refill > 0) {
            hp += refill;
            left -= refill;
            samurai["hp"] = hp;
            changes["samuri"][key]["hp"] = hp;
        }
        fixtures::BattleUnit u;
        u.slot = slot;
        u.key = key;
        u.samurai = textOf(samurai["sid"]);
        u.troop = textOf(samurai["tid"]);
        u.hp = hp;
        u.maxHp = max;
        u.atk = intOf(samurai["atk"]);
        u.def = intOf(samurai["def"]);
        side.units.push_back(u);
        if (key == leader)
            side.leaderSlot = slot;
    }
    if (left != population) {
        player["user"]["population"] = left;
        changes["user"]["population"] = left;
    }
    return side;
}

// The position's enemies: set by hand in the world, else grown with the
// level and the position; the last position of a level has a boss.
fixtures::BattleSide enemySide(const JsonValue& world, int level, int position, bool last)
{
    fixtures::BattleSide side;
    const JsonValue& given = world["instance"]["enemies"][std::to_string(level)][std::to_string(position)];
    if (given.holdsObject()) {
        for (const auto& entry : given.objectOrEmpty()) {
            const JsonValue& e = entry.second;
            fixtures::BattleUnit u;
            u.slot = std::atoi(entry.first.c_str());
            if (u.slot < 1 || u.slot > 9)
                continue;
            u.samurai = textOf(e["samurai"]);
            u.troop = textOf(e["troop"]);
            u.hp = intOf(e["hp"]);
            u.atk = intOf(e["atk"]);
            u.def = intOf(e["def"]);
            u.boss = e["boss"].boolOrFalse();
            side.units.push_back(u);
        }
        return side;
    }
    const int index = std::max(0, position - setting(world, "first_position", 10001));
    const int count = std::min(9, 2 + level / 2 + index);
    static const int kSlots[] = {5, 2, 8, 4, 6, 1, 3, 7, 9};
    for (int i = 0; i < count; ++i) {
        fixtures::BattleUnit u;
        u.slot = kSlots[i];
        u.samurai = pickId(world, "enemy_samurai", static_cast<unsigned>(level + i));
        u.troop = pickId(world, "enemy_troops", static_cast<unsigned>(level * 3 + i));
        u.hp = 80 + 40 * level + 20 * index;
        u.atk = 25 + 8 * level + 3 * index;
        u.def = 5 + 3 * level;
        if (last && i == 0) {
            u.boss = true;
            u.hp *= 2;
        }
        side.units.push_back(u);
    }
    return side;
}

// Energy regrows one point every 180 s up to 10 before it is spent.
void regrowEnergy(JsonValue& user, long long now)
{
    int energy = intOf(user["energy"]);
    long long last =
        user["last_energy_regrow_time"].holdsInt() ? user["last_energy_regrow_time"].intOrZero() : now;
    if (energy >= kMaxEnergy || last > now) {
        last = now;
    } else {
        const long long grown = (now - last) / kEnergyRegrowSeconds;
        energy = static_cast<int>(std::min<long long>(kMaxEnergy, energy + grown));
        last = energy >= kMaxEnergy ? now : last + grown * kEnergyRegrowSeconds;
    }
    user["energy"] = energy;
    user["last_energy_regrow_time"] = last;
}

// Adds items to the bag: to the first entry of the same item, else to a new one.
std::string addItem(JsonValue& player, const std::string& iid, int num)
{
    JsonValue& items = player["item"];
    for (auto& entry : items.objectRef())
        if (textOf(entry.second["iid"]) == iid) {
            entry.second["num"] = intOf(entry.second["num"]) + num;
            return entry.first;
        }
    int next = static_cast<int>(items.size()) + 1;
    while (items.hasMember("i" + std::to_string(next)))
        ++next;
    const std::string key = "i" + std::to_string(next);
    items[key]["iid"] = iid;
    items[key]["num"] = num;
    return key;
}

// Whether one more "iid" fits the player's bag: a kind already held always
// does. Reads through a const view, so asking never adds a "bag" member.
bool bagTakes(const JsonValue& view, const std::string& iid)
{
    bool fits = view["item"].objectOrEmpty().size() < static_cast<std::size_t>(intOf(view["user"]["bag"]));
    for (const auto& held : view["item"].objectOrEmpty())
        fits = fits || textOf(held.second["iid"]) == iid;
    return fits;
}

JsonValue openPosition()
{
    JsonValue p;
    p["status"] = 0;
    p["star"] = 0;
    p["is_first_attack"] = 1;
    return p;
}

// ["instance.attack", level id, enemy position id] or [..., "1"] to pay gold
// for an attack past the day's attempts.
JsonValue attack(GatewayContext& context)
{
    const JsonValue& request = context.request;
    const std::string levelId = textOf(request[1]), positionId = textOf(request[2]);
    const int level = std::atoi(levelId.c_str()), position = std::atoi(positionId.c_str());
    const bool paid = textOf(request[3]) == "1";
    if (level < 1 || position < 1)
        return refusedWithErr(kErrorBadRequest);
    const JsonValue& world = context.world;
    const int firstPosition = setting(world, "first_position", 10001);
    const int positions = std::max(1, setting(world, "positions", 3));
    if (position >= firstPosition + positions || position < firstPosition)
        return refusedWithErr(kErrorBadRequest);

    JsonValue& player = context.player;
    const JsonValue& view = player;
    const JsonValue& known = view["instance_attack_list"][levelId]["team_info"][positionId];
    if (!known.holdsObject() && !(level == 1 && position == firstPosition))
        return refusedWithErr(kErrorLocked);
    if (!hasFormation(player))
        return refusedWithErr(kErrorNoFormation);

    JsonValue changes;
    JsonValue& user = player["user"];
    regrowEnergy(user, context.now);
    const int cost = setting(world, "energy_cost", 1);
    if (intOf(user["energy"]) < cost)
        return refusedWithErr(kErrorNotEnough);

    // The day's attempts at this position.
    JsonValue state = known.holdsObject() ? known : openPosition();
    const long long day = context.now / kDaySeconds;
    int used = state["attack_day"].intOrZero() == static_cast<int>(day) ? state["attack_num"].intOrZero() : 0;
    const int attempts = setting(world, "attempts", 5);
    if (used >= attempts) {
        if (!paid) {
            JsonValue data;
            data["result"] = 1;
            data["data"]["restNum"] = -1;
            return data;
        }
        const int price = setting(world, "gold_price", 100);
        if (intOf(user["gold"]) < price)
            return refusedWithErr(kErrorNotEnough);
        user["gold"] = intOf(user["gold"]) - price;
        changes["user"]["gold"] = user["gold"];
    }

    fixtures::BattleDescription battle;
    battle.player = playerSide(player, changes);
    const bool lastPosition = position == firstPosition + positions - 1;
    battle.opponent = enemySide(world, level, position, lastPosition);
    battle.levelId = levelId;
    battle.maxRounds = 30;
    battle.seed = static_cast<unsigned>(context.now) ^
        static_cast<unsigned>(
            std::hash<std::string> {}(levelId + "/" + positionId + "/" + std::to_string(used)));
    fixtures::BattleRecord record = fixtures::fightBattle(battle);
    const fixtures::BattleResult& result = record.description.result;
    const bool won = result.result == 1;

    user["energy"] = intOf(user["energy"]) - cost;
    changes["user"]["energy"] = user["energy"];
    changes["user"]["last_energy_regrow_time"] = user["last_energy_regrow_time"];

    // Troops lost stay lost; the population refills them before the next attack.
    for (const fixtures::BattleUnitOutcome& unit : record.units) {
        if (unit.side != 0)
            continue;
        player["samuri"][unit.key]["hp"] = unit.endHp;
        changes["samuri"][unit.key]["hp"] = unit.endHp;
    }

    ++used;
    state["attack_day"] = static_cast<int>(day);
    state["attack_num"] = used;
    state["is_first_attack"] = 0;
    JsonValue rewards = JsonValue(JsonObject());
    if (won) {
        const bool firstWin = state["status"].intOrZero() == 0;
        state["status"] = 1;
        state["star"] = std::max(state["star"].intOrZero(), result.star);
        const int coin = setting(world, "coin", 50) * level;
        const int exp = setting(world, "exp", 10);
        user["coin"] = intOf(user["coin"]) + coin;
        changes["user"]["coin"] = user["coin"];
        for (const fixtures::BattleUnitOutcome& unit : record.units) {
            if (unit.side != 0)
                continue;
            JsonValue& samurai = player["samuri"][unit.key];
            samurai["exp"] = intOf(samurai["exp"]) + exp;
            changes["samuri"][unit.key]["exp"] = samurai["exp"];
        }
        const JsonValue& drop = world["instance"]["drop"];
        const std::string iid = drop.holdsObject() ? textOf(drop["iid"]) : "302001";
        const int num = drop.holdsObject() ? intOf(drop["num"]) : 1;
        if (!iid.empty() && num > 0) {
            const std::string key = addItem(player, iid, num);
            changes["item"][key] = player["item"][key];
            rewards["iid"] = iid;
            rewards["num"] = num;
        }
        rewards["coin"] = coin;
        rewards["exp"] = exp;
        // A first win opens the next position, or the next level after the last.
        if (firstWin) {
            JsonValue& levels = player["instance_attack_list"];
            if (!lastPosition) {
                const std::string next = std::to_string(position + 1);
                if (!view["instance_attack_list"][levelId]["team_info"][next].holdsObject()) {
                    levels[levelId]["team_info"][next] = openPosition();
                    changes["instance_attack_list"][levelId]["team_info"][next] = openPosition();
                }
            } else {
                const std::string nextLevel = std::to_string(level + 1),
                                  first = std::to_string(firstPosition);
                if (!view["instance_attack_list"][nextLevel]["team_info"][first].holdsObject()) {
                    levels[nextLevel]["team_info"][first] = openPosition();
                    changes["instance_attack_list"][nextLevel]["team_info"][first] = openPosition();
                }
            }
        }
    }
    JsonValue& levels = player["instance_attack_list"];
    levels[levelId]["team_info"][positionId] = state;
    changes["instance_attack_list"][levelId]["team_info"][positionId] = state;
    record.description.rewardsJson = rewards.toCompactString();

    JsonValue data;
    data["result"] = 1;
    data["data"]["battle_data"] = JsonValue::parseString(fixtures::battleRecordText(record));
    data["data"]["restNum"] = std::max(0, attempts - used);
    data["base_data"] = changes;
    return data;
}

// ["backpack.use_item", bag entry key (, what the item is used on)]: one item
// of the entry is spent; an entry spent out leaves the bag.
JsonValue useItem(GatewayContext& context)
{
    // An item used on a samurai turns the samurai's troop.
    if (context.request[2]["samurai_uuid"].holdsString())
        return useItemOnSamurai(context);
    const std::string key = textOf(context.request[1]);
    const JsonValue& view = context.player;
    if (key.empty() || !view["item"][key].holdsObject() || intOf(view["item"][key]["num"]) < 1)
        return refused(kErrorNoItem);
    JsonValue& items = context.player["item"];
    JsonValue& entry = items[key];
    const int left = intOf(entry["num"]) - 1;
    JsonValue data;
    data["result"] = 1;
    if (left > 0) {
        entry["num"] = left;
        data["base_data"]["item"][key] = entry;
    } else {
        items.objectRef().erase(key);
        data["base_data"]["item"][key] = JsonValue();
    }
    return data;
}

// ["instance.sweep", level id]: the level's positions fought again without
// battles, one reward entry each ("1" … n), at the energy of one attack per
// position. Sweeps past the free ones a day cost "sweep_gold" (20) gold
// each; "sweep_free" (3) sets how many are free. A position's entry gives
// the level's coin share and, on every "sweep_drop_every"-th position (2),
// the "drop" item; an item that does not fit the bag comes back as a
// status-1 entry instead.
JsonValue sweep(GatewayContext& context)
{
    const std::string levelId = textOf(context.request[1]);
    const int level = std::atoi(levelId.c_str());
    if (level < 1)
        return refused(kErrorBadRequest);
    JsonValue& player = context.player;
    const JsonValue& view = player;
    const JsonValue& world = context.world;
    bool won = false;
    for (const auto& position : view["instance_attack_list"][levelId]["team_info"].objectOrEmpty())
        won = won || position.second["status"].intOrZero() > 0;
    if (!won)
        return refused(kErrorLocked);

    const int positions = std::max(1, setting(world, "positions", 3));
    JsonValue& user = player["user"];
    regrowEnergy(user, context.now);
    const int energy = positions * setting(world, "energy_cost", 1);
    if (intOf(user["energy"]) < energy)
        return refused(kErrorNotEnough);

    JsonValue changes;
    const JsonValue& free = view["sweep"]["free"];
    const int freeSweeps = free.holdsNull() ? setting(world, "sweep_free", 3) : intOf(free);
    const int current = intOf(view["sweep"]["current"]);
    const int price = current >= freeSweeps ? setting(world, "sweep_gold", 20) : 0;
    if (intOf(user["gold"]) < price)
        return refused(kErrorNotEnough);
    user["gold"] = intOf(user["gold"]) - price;
    JsonValue& counter = player["sweep"];
    counter["free"] = freeSweeps;
    counter["current"] = current + 1;
    user["energy"] = intOf(user["energy"]) - energy;

    const JsonValue& drop = world["instance"]["drop"];
    const std::string iid = drop.holdsObject() ? textOf(drop["iid"]) : "302001";
    const int num = drop.holdsObject() ? intOf(drop["num"]) : 1;
    const int every = std::max(1, setting(world, "sweep_drop_every", 2));
    const int coinShare = setting(world, "coin", 50) * level / positions;
    JsonValue rewards = JsonValue(JsonObject());
    for (int i = 1; i <= positions; ++i) {
        JsonValue entry;
        entry["stat"] = 0;
        entry["iid"] = "0";
        entry["num"] = 0;
        user["coin"] = intOf(user["coin"]) + coinShare;
        if (i % every == 0 && !iid.empty() && num > 0) {
            if (bagTakes(view, iid)) {
                const std::string key = addItem(player, iid, num);
                changes["item"][key] = player["item"][key];
                entry["iid"] = iid;
                entry["num"] = num;
            } else {
                entry["stat"] = 1;
            }
        }
        rewards[std::to_string(i)] = entry;
    }
    for (const char* key : {"energy", "gold", "coin", "last_energy_regrow_time"})
        changes["user"][key] = user[key];
    changes["sweep"] = counter;

    JsonValue data;
    data["result"] = 1;
    data["data"]["rewards"][levelId] = rewards;
    data["base_data"] = changes;
    return data;
}

// ["instance.team_sweep", level id, enemy position id, mode]: a beaten
// position fought again without battles, 5 times (mode "1") or 10. Each
// sweep costs one attack's energy; energy short is paid with "team_sweep_gold"
// (5) gold a sweep. Every "sweep_drop_every"-th sweep (2) gives the "drop"
// item; one that does not fit the bag comes back as status 1.
JsonValue teamSweep(GatewayContext& context)
{
    const JsonValue& request = context.request;
    const std::string levelId = textOf(request[1]), positionId = textOf(request[2]);
    const int count = textOf(request[3]) == "1" ? 5 : 10;
    JsonValue& player = context.player;
    const JsonValue& view = player;
    const JsonValue& world = context.world;
    if (levelId.empty() || positionId.empty())
        return refusedWithErr(kErrorBadRequest);
    if (view["instance_attack_list"][levelId]["team_info"][positionId]["status"].intOrZero() <= 0)
        return refusedWithErr(kErrorLocked);

    JsonValue& user = player["user"];
    regrowEnergy(user, context.now);
    const int cost = setting(world, "energy_cost", 1);
    const int energy = intOf(user["energy"]);
    const int energyShort = std::max(0, count * cost - energy);
    const int gold = energyShort > 0 ? count * setting(world, "team_sweep_gold", 5) : 0;
    if (intOf(user["gold"]) < gold)
        return refusedWithErr(kErrorNotEnough);
    user["energy"] = std::max(0, energy - count * cost);
    user["gold"] = intOf(user["gold"]) - gold;

    JsonValue changes;
    const JsonValue& drop = world["instance"]["drop"];
    const std::string iid = drop.holdsObject() ? textOf(drop["iid"]) : "302001";
    const int num = drop.holdsObject() ? intOf(drop["num"]) : 1;
    const int every = std::max(1, setting(world, "sweep_drop_every", 2));
    const int coin = setting(world, "coin", 50) * std::max(1, std::atoi(levelId.c_str())) /
        std::max(1, setting(world, "positions", 3));
    JsonBox::JsonArray results;
    for (int i = 1; i <= count; ++i) {
        JsonValue entry;
        entry["stat"] = 0;
        entry["iid"] = "0";
        entry["num"] = 0;
        user["coin"] = intOf(user["coin"]) + coin;
        if (i % every == 0 && !iid.empty() && num > 0) {
            if (bagTakes(view, iid)) {
                const std::string key = addItem(player, iid, num);
                changes["item"][key] = player["item"][key];
                entry["iid"] = iid;
                entry["num"] = num;
            } else {
                entry["stat"] = 1;
            }
        }
        results.push_back(entry);
    }
    for (const char* key : {"energy", "gold", "coin", "last_energy_regrow_time"})
        changes["user"][key] = user[key];

    JsonValue data;
    data["result"] = 1;
    data["data"]["rewards"][levelId][positionId] = results;
    data["base_data"] = changes;
    return data;
}

}  // namespace

void registerBattleHandlers(GatewayHandlerTable& table)
{
    table.add("instance.attack", attack);
    table.add("backpack.use_item", useItem);
    table.add("instance.sweep", sweep);
    table.add("instance.team_sweep", teamSweep);
}

}  // namespace devserver
