// The samurai screens: the five vassal positions (placing a samurai, rolling
// a position's attribute), feeding experience cards to a samurai, and the
// headquarters lineup (its commander, its formation and positions). The
// figures the real server takes from its tables (attribute rows, what a card
// gives, experience per level) come from the world's "samurai" settings, with
// defaults that match the game's own tables in content/tables.
#include "tools/devserver/GatewayHandlers.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace devserver {

using JsonBox::JsonArray;
using JsonBox::JsonObject;
using JsonBox::JsonValue;

namespace {

constexpr int kVassalPositions = 5;
constexpr int kPlaceCost = 10000;  // coins, only when a position's samurai is replaced
constexpr int kRollCost = 300;  // soul points
constexpr int kErrorNotEnoughCoins = 1100;
constexpr int kErrorNotEnoughSoul = 1101;
constexpr int kHqUnlock[kVassalPositions] = {5, 15, 30, 50, 55};

JsonValue failure(int code)
{
    JsonValue data;
    data["result"] = 0;
    data["data"] = code;
    return data;
}

// A parameter given as text or number, as the client may send either.
int intParameter(const JsonValue& value)
{
    if (value.holdsInt())
        return value.intOrZero();
    return std::atoi(value.stringOrEmpty().c_str());
}

int intOf(const JsonValue& value)
{
    return value.intOrZero();
}

const JsonValue& settings(const GatewayContext& context)
{
    return context.world["samurai"];
}

// The position number (1 to 5) the request names, 0 when it is none or the
// headquarters has not unlocked it.
int unlockedPosition(const GatewayContext& context)
{
    const int position = intParameter(context.request[1]);
    if (position < 1 || position > kVassalPositions)
        return 0;
    const JsonValue& record = context.player;
    if (intOf(record["city"]["hq"]["lv"]) < kHqUnlock[position - 1])
        return 0;
    return position;
}

struct Attribute {
    int id;
    std::string type;  // "1" attack, "2" defence, anything else HP
};

std::vector<Attribute> attributes(const GatewayContext& context)
{
    std::vector<Attribute> rows;
    for (const JsonValue& row : settings(context)["attributes"].arrayOrEmpty())
        rows.push_back({intOf(row["id"]), row["type"].stringOrEmpty()});
    if (rows.empty())
        rows = {{1001, "1"}, {1002, "2"}, {1003, "3"}, {1004, "1"}, {1008, "2"}, {1012, "3"}};
    return rows;
}

bool isBondAttribute(int id)
{
    return id == 1004 || id == 1008 || id == 1012;
}

// The totals and the achieved skill follow from the positions, as the game
// server derives them after every change.
void recomputeVassalSummary(GatewayContext& context)
{
    JsonValue& vassal = context.player["vassal"];
    const std::vector<Attribute> rows = attributes(context);
    int totals[3] = {0, 0, 0};
    int ids[kVassalPositions] = {0, 0, 0, 0, 0};
    for (int position = 1; position <= kVassalPositions; ++position) {
        const JsonValue& entry = vassal["pos"][std::to_string(position)];
        if (entry.holdsNull())
            continue;
        ids[position - 1] = intOf(entry["id"]);
        int slot = 2;
        for (const Attribute& row : rows)
            if (row.id == ids[position - 1])
                slot = row.type == "1" ? 0 : row.type == "2" ? 1 : 2;
        totals[slot] += intOf(entry["val"]);
    }
    int bonds = 0;
    for (int i = 0; i < kVassalPositions; ++i)
        if (isBondAttribute(ids[i]) && isBondAttribute(ids[(i + 1) % kVassalPositions]))
            ++bonds;
    vassal["addition"]["1"] = totals[0];
    vassal["addition"]["2"] = totals[1];
    vassal["addition"]["3"] = totals[2];
    JsonArray skill;
    if (bonds >= 2)
        skill.push_back(JsonValue(bonds >= 4 ? 3 : bonds - 1));
    vassal["skill"] = JsonValue(std::move(skill));
}

// What changed, in the shape the client merges: the whole "vassal" object
// (an emptied skill list must replace the old one, so it is sent as it is),
// and the player's funds.
JsonValue vassalReply(GatewayContext& context)
{
    JsonValue data;
    data["result"] = 1;
    const JsonValue& record = context.player;
    data["base_data"]["vassal"] = record["vassal"];
    data["base_data"]["user"]["coin"] = intOf(record["user"]["coin"]);
    data["base_data"]["user"]["sore"] = intOf(record["user"]["sore"]);
    data["base_data"]["samuri"] = record["samuri"];
    return data;
}

JsonValue changeVassal(GatewayContext& context)
{
    const int position = unlockedPosition(context);
    const std::string key = context.request[2].stringOrEmpty();
    // Refusals read through a const view, so they leave the record as it was.
    const JsonValue& record = context.player;
    if (position == 0 || key.empty() || record["samuri"][key].holdsNull())
        return failure(kErrorBadRequest);
    const JsonValue& held = record["vassal"]["pos"][std::to_string(position)];
    const std::string previous = held.holdsNull() ? std::string() : held["sid"].stringOrEmpty();
    const int coins = intOf(record["user"]["coin"]);
    if (!previous.empty() && coins < kPlaceCost)
        return failure(kErrorNotEnoughCoins);
    JsonValue& pos = context.player["vassal"]["pos"];
    JsonValue& entry = pos[std::to_string(position)];
    if (!previous.empty()) {
        context.player["user"]["coin"] = coins - kPlaceCost;
        context.player["samuri"][previous]["duty"] = "";
    }
    // A samurai holds one position: placing it elsewhere frees the old one.
    for (int other = 1; other <= kVassalPositions; ++other) {
        JsonValue& held = pos[std::to_string(other)];
        if (other != position && !held.holdsNull() && held["sid"].stringOrEmpty() == key)
            held["sid"] = "";
    }
    if (entry.holdsNull()) {
        entry["id"] = attributes(context).front().id;
        entry["rate"] = 100;
        entry["val"] = 0;
    }
    entry["sid"] = key;
    context.player["samuri"][key]["duty"] = "vassal";
    recomputeVassalSummary(context);
    return vassalReply(context);
}

JsonValue rollVassalAttribute(GatewayContext& context)
{
    const int position = unlockedPosition(context);
    if (position == 0)
        return failure(kErrorBadRequest);
    const JsonValue& record = context.player;
    const int soul = intOf(record["user"]["sore"]);
    if (soul < kRollCost)
        return failure(kErrorNotEnoughSoul);
    context.player["user"]["sore"] = soul - kRollCost;
    // The clock and the position make the roll: different per request, the
    // same for a replayed one.
    unsigned long long seed =
        static_cast<unsigned long long>(context.now) * 2654435761ULL + position * 40503ULL;
    auto next = [&seed](int range) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<int>((seed >> 33) % static_cast<unsigned long long>(range));
    };
    const std::vector<Attribute> rows = attributes(context);
    JsonValue& entry = context.player["vassal"]["pos"][std::to_string(position)];
    if (entry.holdsNull())
        entry["sid"] = "";
    entry["id"] = rows[static_cast<size_t>(next(static_cast<int>(rows.size())))].id;
    entry["rate"] = 50 + next(151);
    // The bonus is the rate's share of the placed samurai's leadership, or a
    // flat roll while the position holds nobody.
    const std::string key = entry["sid"].stringOrEmpty();
    const int base = key.empty() ? 100 + next(400) : intOf(record["samuri"][key]["led"]) * 10;
    entry["val"] = base * intOf(entry["rate"]) / 1000;
    recomputeVassalSummary(context);
    return vassalReply(context);
}

int cardExperience(const GatewayContext& context, const std::string& iid)
{
    const JsonValue& exchange = settings(context)["card_exchange"][iid];
    if (exchange.holdsInt())
        return exchange.intOrZero();
    return 100;
}

int levelForExperience(const GatewayContext& context, int experience)
{
    int perLevel = intOf(settings(context)["level_exp"]);
    int maxLevel = intOf(settings(context)["max_level"]);
    if (perLevel <= 0)
        perLevel = 100;
    if (maxLevel <= 0)
        maxLevel = 20;
    const int level = experience / perLevel + 1;
    return level > maxLevel ? maxLevel : level;
}

JsonValue useExperienceCards(GatewayContext& context)
{
    const JsonValue& cards = context.request[1];
    const std::string key = context.request[2].stringOrEmpty();
    const JsonValue& record = context.player;
    if (!cards.holdsObject() || cards.size() == 0 || key.empty() || record["samuri"][key].holdsNull())
        return failure(kErrorBadRequest);
    for (const auto& card : cards.objectOrEmpty())
        if (record["item"][card.second.stringOrEmpty()].holdsNull())
            return failure(kErrorBadRequest);
    JsonValue& items = context.player["item"];
    JsonValue data;
    data["result"] = 1;
    int gained = 0;
    for (const auto& card : cards.objectOrEmpty()) {
        const std::string itemKey = card.second.stringOrEmpty();
        if (!items.hasMember(itemKey))
            continue;  // named twice: already spent
        JsonValue& item = items[itemKey];
        gained += cardExperience(context, item["iid"].stringOrEmpty());
        const int left = intOf(item["num"]) - 1;
        if (left > 0) {
            item["num"] = left;
            data["base_data"]["item"][itemKey]["num"] = left;
        } else {
            items.objectRef().erase(itemKey);
            data["base_data"]["item"][itemKey] = JsonValue();  // null removes it on the client
        }
    }
    JsonValue& samurai = context.player["samuri"][key];
    const int experience = intOf(samurai["exp"]) + gained;
    samurai["exp"] = experience;
    const int level = levelForExperience(context, experience);
    if (level > intOf(samurai["lv"]))
        samurai["lv"] = level;
    data["base_data"]["samuri"][key]["exp"] = experience;
    data["base_data"]["samuri"][key]["lv"] = intOf(samurai["lv"]);
    return data;
}

constexpr int kLineupPositions = 9;

// The commander is set on its own: the client sends it before the lineup
// that places it, so it need not stand in the saved lineup yet.
JsonValue setCommander(GatewayContext& context)
{
    const std::string key = context.request[1].stringOrEmpty();
    const JsonValue& record = context.player;
    if (key.empty() || record["samuri"][key].holdsNull())
        return failure(kErrorBadRequest);
    context.player["corp"]["leader"] = key;
    JsonValue data;
    data["result"] = 1;
    data["base_data"]["corp"]["leader"] = key;
    return data;
}

// [formation id, {"1": key, ... "9": key}]: a formation the player owns and
// samurai the player owns, none twice; "" leaves a position empty.
JsonValue setLineup(GatewayContext& context)
{
    const std::string formation = context.request[1].stringOrEmpty();
    const JsonValue& positions = context.request[2];
    const JsonValue& record = context.player;
    if (formation.empty() || !record["formation"].hasMember(formation) || !positions.holdsObject())
        return failure(kErrorBadRequest);
    std::vector<std::string> keys;
    for (int position = 1; position <= kLineupPositions; ++position) {
        const std::string key = positions[std::to_string(position)].stringOrEmpty();
        if (key.empty())
            continue;
        if (record["samuri"][key].holdsNull())
            return failure(kErrorBadRequest);
        for (const std::string& seen : keys)
            if (seen == key)
                return failure(kErrorBadRequest);
        keys.push_back(key);
    }
    JsonValue data;
    data["result"] = 1;
    JsonValue& corp = context.player["corp"];
    corp["formation"] = formation;
    data["base_data"]["corp"]["formation"] = formation;
    for (int position = 1; position <= kLineupPositions; ++position) {
        const std::string number = std::to_string(position);
        const std::string key = positions[number].stringOrEmpty();
        corp[number] = key;
        data["base_data"]["corp"][number] = key;
    }
    return data;
}

}  // namespace

void registerSamuraiHandlers(GatewayHandlerTable& table)
{
    table.add("vassal.change", changeVassal);
    table.add("vassal.randAttr", rollVassalAttribute);
    table.add("backpack.use_expcard", useExperienceCards);
    table.add("samuraibase.set_commander", setCommander);
    table.add("hq.set_lineup", setLineup);
}

}  // namespace devserver
