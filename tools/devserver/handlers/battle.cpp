// Campaign battles: "instance.attack" fights the level position's enemies
// with the player's formation (the battle record writer the tests use) and
// answers with the record, taking the attack's costs and giving its rewards;
// "instance.sweep" clears a won level again without its battles;
// "instance.team_sweep" one beaten position, 5 or 10 times.
//
// A level's positions are those of its data file, the one the game reads
// ("level/<id>/data.json" of the campaign's levels), in order: the last is
// the boss, and its first win opens the next level's first position when
// that level has data. Each position's enemies grow with its "level"
// ("Lv.N"); its reward's first item is what a win drops.
//
// The world's "instance" object tunes both (every member optional):
//   "energy_cost" (1), "attempts" a position a day (5), "gold_price" of an
//   attack past them (100), "positions" a level and "first_position"
//   (10001), which set every level's shape in place of its data (a test's
//   own levels; 3 positions for a level without data), "coin" a level of won rewards (50), "exp" for each samurai (10),
//   "drop" {"iid", "num"} (the skip item, 1), "enemy_samurai" and
//   "enemy_troops" (id lists the generated enemies take from), and
//   "enemies": {level: {position: {slot: {"samurai", "troop", "hp", "atk",
//   "def", "boss"}}}} for positions whose enemies are set by hand.
#include "game/foundation/data/GameRules.h"
#include "tools/devserver/ErrorCodes.h"
#include "tools/devserver/GatewayHandlers.h"
#include "tools/devserver/HandlerKit.h"
#include "tools/devserver/WornItems.h"
#include "tools/devserver/handlers/BattleSides.h"
#include "tools/devserver/handlers/TaskProgress.h"

#include "tools/fixtures/BattleRecords.h"
#include "tools/fixtures/CampaignLevels.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace devserver {

using JsonBox::JsonObject;
using JsonBox::JsonValue;

namespace {

int setting(const JsonValue& world, const char* key, int fallback)
{
    const JsonValue& value = world["instance"][key];
    return value.holdsInt() ? value.intOrZero() : fallback;
}

std::string pickId(const JsonValue& world, const char* list, unsigned index)
{
    const JsonBox::JsonArray& ids = world["instance"][list].arrayOrEmpty();
    if (ids.empty())
        return std::to_string(1 + index % 3);
    return textOf(ids[index % ids.size()]);
}

// One campaign position as the level's data describes it.
struct Position {
    std::string id;
    int level = 1;  // the "Lv.N" figure
    std::string drop;  // the first item of its reward
    std::vector<std::string> drops;  // every item of its reward
};

// The positions of each level the campaign's data files describe, by level id.
const std::map<std::string, std::vector<Position>>& campaignPositions()
{
    static const std::map<std::string, std::vector<Position>> levels = [] {
        std::map<std::string, std::vector<Position>> out;
        for (const auto& file : fixtures::campaignLevelFiles()) {
            const std::string& path = file.first;
            const std::string suffix = "/data.json";
            if (path.compare(0, 6, "level/") != 0 || path.size() <= suffix.size() ||
                path.compare(path.size() - suffix.size(), suffix.size(), suffix) != 0)
                continue;
            const std::string id = path.substr(6, path.size() - 6 - suffix.size());
            const JsonValue data = JsonValue::parseString(file.second);
            for (const JsonValue& entry : data["EnemyPosList"]["EnemyPos"].arrayOrEmpty()) {
                Position p;
                p.id = textOf(entry["id"]);
                const std::string figure = textOf(entry["level"]);
                const std::size_t dot = figure.find('.');
                p.level = std::max(1, std::atoi(figure.c_str() + (dot == std::string::npos ? 0 : dot + 1)));
                const std::string reward = textOf(entry["reward"]);
                p.drop = reward.substr(0, reward.find(','));
                for (std::size_t at = 0; at < reward.size();) {
                    const std::size_t comma = std::min(reward.find(',', at), reward.size());
                    if (comma > at)
                        p.drops.push_back(reward.substr(at, comma - at));
                    at = comma + 1;
                }
                if (!p.id.empty())
                    out[id].push_back(p);
            }
        }
        return out;
    }();
    return levels;
}

// A level's positions: the world's shape when it sets one, else the level's
// data, else three positions from 10001.
std::vector<Position> levelPositions(const JsonValue& world, const std::string& levelId)
{
    const bool shaped =
        world["instance"]["positions"].holdsInt() || world["instance"]["first_position"].holdsInt();
    const auto known = campaignPositions().find(levelId);
    if (!shaped && known != campaignPositions().end())
        return known->second;
    std::vector<Position> positions;
    const int first = setting(world, "first_position", 10001);
    const int count = std::max(1, setting(world, "positions", 3));
    for (int i = 0; i < count; ++i) {
        Position p;
        p.id = std::to_string(first + i);
        p.level = std::max(1, std::atoi(levelId.c_str()));
        positions.push_back(p);
    }
    return positions;
}

bool levelExists(const JsonValue& world, const std::string& levelId)
{
    const bool shaped =
        world["instance"]["positions"].holdsInt() || world["instance"]["first_position"].holdsInt();
    return shaped || campaignPositions().count(levelId) > 0;
}

}  // namespace

std::vector<std::string> formationKeys(const JsonValue& player)
{
    std::vector<std::string> keys(kLineupPositions + 1);
    for (int slot = 1; slot <= kLineupPositions; ++slot) {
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

void dressAsRival(fixtures::BattleSide& side, const GameTables& tables)
{
    for (fixtures::BattleUnit& unit : side.units)
        if (!unit.troop.empty() && !tables.row("soldier_base", "9" + unit.troop).holdsNull())
            unit.troop = "9" + unit.troop;
}

fixtures::BattleSide playerSide(Changes& changes)
{
    fixtures::BattleSide side;
    const JsonValue& view = changes.view();
    side.username = view["user"]["username"].stringOrEmpty();
    const std::string leader = textOf(view["corp"]["leader"]);
    const int population = intOf(view["user"]["population"]);
    int left = population;
    const std::vector<std::string> keys = formationKeys(view);
    for (int slot = 1; slot <= kLineupPositions; ++slot) {
        const std::string& key = keys[slot];
        if (key.empty())
            continue;
        const JsonValue& samurai = view["samuri"][key];
        const int max = intOf(samurai["mhp"]);
        int hp = std::max(0, intOf(samurai["hp"]));
        const int refill = std::min(std::max(0, max - hp), std::max(0, left));
        if (refill > 0) {
            hp += refill;
            left -= refill;
            changes.set({"samuri", key, "hp"}, hp);
        }
        // The battle reads its units by number: a samurai whose key is no
        // number is named by its slot's number in the record (the slot
        // leads back to the samurai).
        fixtures::BattleUnit u;
        u.slot = slot;
        if (std::strtoll(key.c_str(), nullptr, 10) > 0)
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
    if (left != population)
        changes.set({"user", "population"}, left);
    return side;
}

void keepTroopsBrought(Changes& changes, const fixtures::BattleSide& brought, fixtures::BattleRecord& record)
{
    const std::vector<std::string> keys = formationKeys(changes.view());
    long long lost = 0;
    for (const fixtures::BattleUnitOutcome& unit : record.units) {
        if (unit.side != 0 || unit.slot < 1 || unit.slot > kLineupPositions || keys[unit.slot].empty())
            continue;
        int held = 0;
        for (const fixtures::BattleUnit& one : brought.units)
            if (one.slot == unit.slot)
                held = std::max(0, one.hp);
        const int kept = std::min(held, std::max(0, unit.endHp));
        lost += held - kept;
        changes.set({"samuri", keys[unit.slot], "hp"}, kept);
    }
    record.description.result.lost = clampedSum(0, lost);
}

namespace {

// The position's enemies: set by hand in the world, else grown with the
// level and the position (or, for a position of the campaign's data, with
// its "Lv." figure); the last position of a level has a boss.
fixtures::BattleSide enemySide(
    const JsonValue& world, int level, const Position& position, int index, bool last, bool fromData)
{
    fixtures::BattleSide side;
    const JsonValue& given = world["instance"]["enemies"][std::to_string(level)][position.id];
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
    const int count = fromData ? std::min(9, 1 + index) : std::min(9, 2 + level / 2 + index);
    static const int kSlots[] = {5, 2, 8, 4, 6, 1, 3, 7, 9};
    for (int i = 0; i < count; ++i) {
        fixtures::BattleUnit u;
        u.slot = kSlots[i];
        u.samurai = pickId(world, "enemy_samurai", static_cast<unsigned>(level + i));
        u.troop = pickId(world, "enemy_troops", static_cast<unsigned>(level * 3 + i));
        if (fromData) {
            const int n = position.level;
            u.hp = 50 + 10 * n;
            u.atk = 15 + 2 * n;
            u.def = 2 + n;
        } else {
            u.hp = 80 + 40 * level + 20 * index;
            u.atk = 25 + 8 * level + 3 * index;
            u.def = 5 + 3 * level;
        }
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
    const JsonValue& regrown = user["last_energy_regrow_time"];
    long long last = regrown.holdsInt() || regrown.holdsDouble() ? timeOf(regrown) : now;
    if (energy >= kEnergyRegrowLimit || last > now) {
        last = now;
    } else {
        const long long grown = (now - last) / kEnergyRegrowSeconds;
        energy = static_cast<int>(std::min<long long>(kEnergyRegrowLimit, energy + grown));
        last = energy >= kEnergyRegrowLimit ? now : last + grown * kEnergyRegrowSeconds;
    }
    user["energy"] = energy;
    user["last_energy_regrow_time"] = last;
}

// The experience a battle gives raises the samurai's level as the game's
// experience table says.
void addExperience(const GatewayContext& context, Changes& changes, const std::string& key, int exp)
{
    const JsonValue& samurai = changes.view()["samuri"][key];
    const int experience = clampedSum(intOf(samurai["exp"]), exp);
    changes.set({"samuri", key, "exp"}, experience);
    const int level = context.tables.samuraiLevel(textOf(samurai["sid"]), experience);
    if (level > intOf(samurai["lv"]))
        changes.set({"samuri", key, "lv"}, level);
}

// Whether one more "iid" fits the player's bag: one that joins a stack
// (stackOf) always does; a new entry only while the bag has a free slot of
// the slots it holds (bagSlots; the requests that ask are declared as
// giving, so a damaged bag was refused before they ran). Reads through a
// const view, so asking never adds a "bag" member.
bool bagTakes(const JsonValue& view, const GameTables& tables, const std::string& iid)
{
    const std::optional<int> slots = bagSlots(view);
    return (slots && view["item"].objectOrEmpty().size() < static_cast<std::size_t>(*slots)) ||
        !stackOf(view, tables, iid).empty();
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
// for an attack past the day's attempts. Refusals name their code in "err",
// as the start panel reads it.
JsonValue attack(GatewayContext& context)
{
    const JsonValue& request = context.request;
    const std::string levelId = textOf(request[1]), positionId = textOf(request[2]);
    const int level = std::atoi(levelId.c_str()), position = std::atoi(positionId.c_str());
    const bool paid = textOf(request[3]) == "1";
    if (level < 1 || position < 1)
        return failureWithErr(kErrorBadRequest);
    const JsonValue& world = context.world;
    const std::vector<Position> positions = levelPositions(world, levelId);
    int index = -1;
    for (std::size_t i = 0; i < positions.size(); ++i)
        if (positions[i].id == positionId)
            index = static_cast<int>(i);
    if (index < 0)
        return failureWithErr(kErrorBadRequest);
    const bool fromData = !world["instance"]["positions"].holdsInt() &&
        !world["instance"]["first_position"].holdsInt() && campaignPositions().count(levelId) > 0;

    Changes changes(context);
    const JsonValue& view = changes.view();
    const JsonValue& known = view["instance_attack_list"][levelId]["team_info"][positionId];
    if (!known.holdsObject() && !(level == 1 && index == 0))
        return failureWithErr(kErrorLevelLocked);
    if (!hasFormation(view))
        return failureWithErr(kErrorNoFormation);

    // Energy regrows with the clock whether or not the attack goes ahead.
    regrowEnergy(changes.record()["user"], context.now);
    const JsonValue& user = view["user"];
    const int cost = setting(world, "energy_cost", 1);
    if (intOf(user["energy"]) < cost)
        return failureWithErr(kErrorNoEnergyOrGold);

    // The day's attempts at this position.
    JsonValue state = known.holdsObject() ? known : openPosition();
    const long long day = context.now / kDaySeconds;
    int used = state["attack_day"].intOrZero() == static_cast<int>(day) ? state["attack_num"].intOrZero() : 0;
    const int attempts = setting(world, "attempts", 5);
    if (used >= attempts) {
        if (!paid) {
            JsonValue data = ok();
            data["data"]["restNum"] = -1;
            return data;
        }
        const int price = setting(world, "gold_price", 100);
        if (intOf(user["gold"]) < price)
            return failureWithErr(kErrorNoEnergyOrGold);
        changes.set({"user", "gold"}, intOf(user["gold"]) - price);
    }

    fixtures::BattleDescription battle;
    battle.player = playerSide(changes);
    const bool lastPosition = index + 1 == static_cast<int>(positions.size());
    battle.opponent = enemySide(world, level, positions[index], index, lastPosition, fromData);
    battle.levelId = levelId;
    battle.maxRounds = 30;
    battle.seed = static_cast<unsigned>(context.now) ^
        static_cast<unsigned>(
            std::hash<std::string> {}(levelId + "/" + positionId + "/" + std::to_string(used)));
    fixtures::BattleRecord record = fixtures::fightBattle(battle);
    const fixtures::BattleResult& result = record.description.result;
    const bool won = result.result == 1;

    changes.set({"user", "energy"}, intOf(user["energy"]) - cost);
    changes.show({"user", "last_energy_regrow_time"});

    // Troops lost stay lost; the population refills them before the next attack.
    keepTroopsBrought(changes, battle.player, record);
    const std::vector<std::string> keys = formationKeys(view);

    ++used;
    state["attack_day"] = static_cast<int>(day);
    state["attack_num"] = used;
    state["is_first_attack"] = 0;
    JsonValue rewards = JsonValue(JsonObject());
    if (won) {
        const bool firstWin = state["status"].intOrZero() == 0;
        countTaskProgress(changes, context, 1);
        state["status"] = 1;
        state["star"] = std::max(state["star"].intOrZero(), result.star);
        const int coin = clampedSum(0, static_cast<long long>(setting(world, "coin", 50)) * level);
        const int exp = setting(world, "exp", 10);
        changes.set({"user", "coin"}, clampedSum(intOf(user["coin"]), coin));
        for (const fixtures::BattleUnitOutcome& unit : record.units)
            if (unit.side == 0 && unit.slot >= 1 && unit.slot <= kLineupPositions && !keys[unit.slot].empty())
                addExperience(context, changes, keys[unit.slot], exp);
        const JsonValue& drop = world["instance"]["drop"];
        const std::string ownDrop = positions[index].drop.empty() ? "302001" : positions[index].drop;
        const std::string iid = drop.holdsObject() ? textOf(drop["iid"]) : ownDrop;
        const int num = drop.holdsObject() ? intOf(drop["num"]) : 1;
        if (!iid.empty() && num > 0) {
            grantItem(changes, iid, num);
            rewards["iid"] = iid;
            rewards["num"] = num;
            // What the lottery rolls over: the position's possible drops,
            // the won one among them.
            JsonBox::JsonArray dropList;
            bool listed = false;
            for (const std::string& possible : positions[index].drops) {
                JsonValue entry;
                entry["iid"] = std::atoi(possible.c_str());
                entry["num"] = possible == iid ? num : 1;
                listed = listed || possible == iid;
                dropList.push_back(entry);
            }
            if (!listed) {
                JsonValue entry;
                entry["iid"] = std::atoi(iid.c_str());
                entry["num"] = num;
                dropList.push_back(entry);
            }
            rewards["drop_list"] = JsonValue(std::move(dropList));
        }
        rewards["coin"] = coin;
        rewards["exp"] = exp;
        // A first win opens the next position, or the next level after the last.
        const std::string nextLevel = lastPosition ? std::to_string(level + 1) : levelId;
        const std::vector<Position> nextPositions =
            lastPosition ? levelPositions(world, nextLevel) : std::vector<Position>();
        if (firstWin && (!lastPosition || (levelExists(world, nextLevel) && !nextPositions.empty()))) {
            const std::string next = lastPosition ? nextPositions.front().id : positions[index + 1].id;
            if (!view["instance_attack_list"][nextLevel]["team_info"][next].holdsObject())
                changes.set({"instance_attack_list", nextLevel, "team_info", next}, openPosition());
        }
    }
    changes.set({"instance_attack_list", levelId, "team_info", positionId}, state);
    record.description.rewardsJson = rewards.toCompactString();

    JsonValue data = changes.reply();
    data["data"]["battle_data"] = JsonValue::parseString(fixtures::battleRecordText(record));
    data["data"]["restNum"] = std::max(0, attempts - used);
    return data;
}

// One reward entry of a sweep: on every `every`-th entry the drop item; an
// item that does not fit the bag comes back as status 1. A sweep pays its
// drops only: an entry has no place for coins, so none are given unseen.
JsonValue sweepEntry(Changes& changes, int index, int every, const std::string& iid, int num)
{
    JsonValue entry;
    entry["stat"] = 0;
    entry["iid"] = "0";
    entry["num"] = 0;
    if (index % every == 0 && !iid.empty() && num > 0) {
        if (bagTakes(changes.view(), changes.tables(), iid)) {
            grantItem(changes, iid, num);
            entry["iid"] = iid;
            entry["num"] = num;
        } else {
            entry["stat"] = 1;
        }
    }
    return entry;
}

// ["instance.sweep", level id]: the level's positions fought again without
// battles, one reward entry each ("1" … n), at the energy of one attack per
// position. Sweeps past the free ones a day cost "sweep_gold" (20) gold
// each; "sweep_free" (3) sets how many are free. Every
// "sweep_drop_every"-th position's entry (2) gives the "drop" item; an item
// that does not fit the bag comes back as a status-1 entry instead.
JsonValue sweep(GatewayContext& context)
{
    const std::string levelId = textOf(context.request[1]);
    const int level = std::atoi(levelId.c_str());
    if (level < 1)
        return failure(kErrorBadRequest);
    Changes changes(context);
    const JsonValue& view = changes.view();
    const JsonValue& world = context.world;
    bool won = false;
    for (const auto& position : view["instance_attack_list"][levelId]["team_info"].objectOrEmpty())
        won = won || position.second["status"].intOrZero() > 0;
    if (!won)
        return failure(kErrorNeverWon);

    const int positions = static_cast<int>(std::max<std::size_t>(1, levelPositions(world, levelId).size()));
    regrowEnergy(changes.record()["user"], context.now);
    const JsonValue& user = view["user"];
    const int energy = positions * setting(world, "energy_cost", 1);
    if (intOf(user["energy"]) < energy)
        return failure(kErrorNoEnergyOrGold);

    const JsonValue& free = view["sweep"]["free"];
    const int freeSweeps = free.holdsNull() ? setting(world, "sweep_free", 3) : intOf(free);
    const int current = intOf(view["sweep"]["current"]);
    const int price = current >= freeSweeps ? setting(world, "sweep_gold", 20) : 0;
    if (intOf(user["gold"]) < price)
        return failure(kErrorNoEnergyOrGold);
    changes.set({"user", "gold"}, intOf(user["gold"]) - price);
    changes.set({"sweep", "free"}, freeSweeps);
    changes.set({"sweep", "current"}, clampedSum(current, 1));
    changes.set({"user", "energy"}, intOf(user["energy"]) - energy);
    changes.show({"user", "last_energy_regrow_time"});

    const JsonValue& drop = world["instance"]["drop"];
    const std::string iid = drop.holdsObject() ? textOf(drop["iid"]) : "302001";
    const int num = drop.holdsObject() ? intOf(drop["num"]) : 1;
    const int every = std::max(1, setting(world, "sweep_drop_every", 2));
    JsonValue rewards = JsonValue(JsonObject());
    for (int i = 1; i <= positions; ++i)
        rewards[std::to_string(i)] = sweepEntry(changes, i, every, iid, num);

    JsonValue data = changes.reply();
    data["data"]["rewards"][levelId] = rewards;
    return data;
}

// ["instance.team_sweep", level id, enemy position id, mode]: a beaten
// position fought again without battles, 5 times (mode "1") or 10. Each
// sweep costs one attack's energy; energy short is paid with "team_sweep_gold"
// (5) gold a sweep. Every "sweep_drop_every"-th sweep (2) gives the "drop"
// item; one that does not fit the bag comes back as status 1. Refusals name
// their code in "err", as the sweep panel reads it.
JsonValue teamSweep(GatewayContext& context)
{
    const JsonValue& request = context.request;
    const std::string levelId = textOf(request[1]), positionId = textOf(request[2]);
    const int count = textOf(request[3]) == "1" ? 5 : 10;
    Changes changes(context);
    const JsonValue& view = changes.view();
    const JsonValue& world = context.world;
    if (levelId.empty() || positionId.empty())
        return failureWithErr(kErrorBadRequest);
    if (view["instance_attack_list"][levelId]["team_info"][positionId]["status"].intOrZero() <= 0)
        return failureWithErr(kErrorNeverWon);

    regrowEnergy(changes.record()["user"], context.now);
    const JsonValue& user = view["user"];
    const int cost = setting(world, "energy_cost", 1);
    const int energy = intOf(user["energy"]);
    const int energyShort = std::max(0, count * cost - energy);
    const int gold = energyShort > 0 ? count * setting(world, "team_sweep_gold", 5) : 0;
    if (intOf(user["gold"]) < gold)
        return failureWithErr(kErrorNoEnergyOrGold);
    changes.set({"user", "energy"}, std::max(0, energy - count * cost));
    changes.set({"user", "gold"}, intOf(user["gold"]) - gold);
    changes.show({"user", "last_energy_regrow_time"});

    const JsonValue& drop = world["instance"]["drop"];
    const std::string iid = drop.holdsObject() ? textOf(drop["iid"]) : "302001";
    const int num = drop.holdsObject() ? intOf(drop["num"]) : 1;
    const int every = std::max(1, setting(world, "sweep_drop_every", 2));
    JsonBox::JsonArray results;
    for (int i = 1; i <= count; ++i)
        results.push_back(sweepEntry(changes, i, every, iid, num));

    JsonValue data = changes.reply();
    data["data"]["rewards"][levelId][positionId] = results;
    return data;
}

}  // namespace

void registerBattleHandlers(GatewayHandlerTable& table)
{
    table.add("instance.attack", attack, givesItems(failureWithErr));
    table.add("instance.sweep", sweep, givesItems(failure));
    table.add("instance.team_sweep", teamSweep, givesItems(failureWithErr));
}

}  // namespace devserver
