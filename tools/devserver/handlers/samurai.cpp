// The samurai screens: the five vassal positions (placing a samurai, rolling
// a position's attribute), feeding experience cards to a samurai, and the
// headquarters lineup (its commander, its formation and positions). The
// attribute rows, what a card gives and the experience of each level come
// from the game's tables (vassal, item_base, samuri_exp, samuri_base).
#include "tools/devserver/GatewayHandlers.h"
#include "tools/devserver/HandlerKit.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace devserver {

using JsonBox::JsonArray;
using JsonBox::JsonValue;

namespace {

constexpr int kVassalPositions = 5;
constexpr int kPlaceCost = 10000;  // coins, only when a position's samurai is replaced
constexpr int kRollCost = 300;  // soul points
constexpr int kErrorNotEnoughCoins = 1100;
constexpr int kErrorNotEnoughSoul = 1101;
constexpr int kHqUnlock[kVassalPositions] = {5, 15, 30, 50, 55};

// The position number (1 to 5) the request names, 0 when it is none or the
// headquarters has not unlocked it.
int unlockedPosition(const GatewayContext& context)
{
    const int position = intOf(context.request[1]);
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
    for (const JsonValue& row : context.tables.rows("vassal"))
        rows.push_back({intOf(row["ID"]), textOf(row["type"])});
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
JsonValue vassalReply(Changes& changes)
{
    changes.show({"vassal"});
    changes.set({"user", "coin"}, intOf(changes.view()["user"]["coin"]));
    changes.set({"user", "sore"}, intOf(changes.view()["user"]["sore"]));
    changes.show({"samuri"});
    return changes.reply();
}

JsonValue changeVassal(GatewayContext& context)
{
    const int position = unlockedPosition(context);
    const std::string key = context.request[2].stringOrEmpty();
    const std::vector<Attribute> rows = attributes(context);
    Changes changes(context);
    // Refusals read through a const view, so they leave the record as it was.
    const JsonValue& record = changes.view();
    if (position == 0 || key.empty() || record["samuri"][key].holdsNull() || rows.empty())
        return failure(kErrorBadRequest);
    const std::string number = std::to_string(position);
    const JsonValue& held = record["vassal"]["pos"][number];
    const std::string previous = held.holdsNull() ? std::string() : held["sid"].stringOrEmpty();
    const int coins = intOf(record["user"]["coin"]);
    if (!previous.empty() && coins < kPlaceCost)
        return failure(kErrorNotEnoughCoins);
    if (!previous.empty()) {
        changes.set({"user", "coin"}, coins - kPlaceCost);
        changes.set({"samuri", previous, "duty"}, "");
    }
    // A samurai holds one position: placing it elsewhere frees the old one.
    for (int other = 1; other <= kVassalPositions; ++other) {
        const JsonValue& placed = record["vassal"]["pos"][std::to_string(other)];
        if (other != position && !placed.holdsNull() && placed["sid"].stringOrEmpty() == key)
            changes.set({"vassal", "pos", std::to_string(other), "sid"}, "");
    }
    if (held.holdsNull()) {
        changes.set({"vassal", "pos", number, "id"}, rows.front().id);
        changes.set({"vassal", "pos", number, "rate"}, 100);
        changes.set({"vassal", "pos", number, "val"}, 0);
    }
    changes.set({"vassal", "pos", number, "sid"}, key);
    changes.set({"samuri", key, "duty"}, "vassal");
    recomputeVassalSummary(context);
    return vassalReply(changes);
}

JsonValue rollVassalAttribute(GatewayContext& context)
{
    const int position = unlockedPosition(context);
    const std::vector<Attribute> rows = attributes(context);
    if (position == 0 || rows.empty())
        return failure(kErrorBadRequest);
    Changes changes(context);
    const JsonValue& record = changes.view();
    const int soul = intOf(record["user"]["sore"]);
    if (soul < kRollCost)
        return failure(kErrorNotEnoughSoul);
    changes.set({"user", "sore"}, soul - kRollCost);
    // The clock and the position make the roll: different per request, the
    // same for a replayed one.
    unsigned long long seed =
        static_cast<unsigned long long>(context.now) * 2654435761ULL + position * 40503ULL;
    auto next = [&seed](int range) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<int>((seed >> 33) % static_cast<unsigned long long>(range));
    };
    const std::string number = std::to_string(position);
    const JsonValue& entry = record["vassal"]["pos"][number];
    if (entry.holdsNull())
        changes.set({"vassal", "pos", number, "sid"}, "");
    changes.set(
        {"vassal", "pos", number, "id"}, rows[static_cast<size_t>(next(static_cast<int>(rows.size())))].id);
    const int rate = 50 + next(151);
    changes.set({"vassal", "pos", number, "rate"}, rate);
    // The bonus is the rate's share of the placed samurai's leadership, or a
    // flat roll while the position holds nobody.
    const std::string key = record["vassal"]["pos"][number]["sid"].stringOrEmpty();
    const int base = key.empty() ? 100 + next(400) : intOf(record["samuri"][key]["led"]) * 10;
    changes.set({"vassal", "pos", number, "val"}, base * rate / 1000);
    recomputeVassalSummary(context);
    return vassalReply(changes);
}

// What an experience card gives: its item row's "exchange".
int cardExperience(const GatewayContext& context, const std::string& iid)
{
    return context.tables.figure("item_base", iid, "exchange");
}

JsonValue useExperienceCards(GatewayContext& context)
{
    const JsonValue& cards = context.request[1];
    const std::string key = context.request[2].stringOrEmpty();
    Changes changes(context);
    const JsonValue& record = changes.view();
    if (!cards.holdsObject() || cards.size() == 0 || key.empty() || record["samuri"][key].holdsNull())
        return failure(kErrorBadRequest);
    for (const auto& card : cards.objectOrEmpty())
        if (record["item"][card.second.stringOrEmpty()].holdsNull())
            return failure(kErrorBadRequest);
    int gained = 0;
    for (const auto& card : cards.objectOrEmpty()) {
        const std::string itemKey = card.second.stringOrEmpty();
        const JsonValue& item = record["item"][itemKey];
        if (item.holdsNull())
            continue;  // named twice: already spent
        gained += cardExperience(context, textOf(item["iid"]));
        const int left = intOf(item["num"]) - 1;
        if (left > 0)
            changes.set({"item", itemKey, "num"}, left);
        else
            changes.remove({"item", itemKey});
    }
    const JsonValue& samurai = record["samuri"][key];
    const int experience = intOf(samurai["exp"]) + gained;
    changes.set({"samuri", key, "exp"}, experience);
    const int level = context.tables.samuraiLevel(textOf(samurai["sid"]), experience);
    changes.set({"samuri", key, "lv"}, level > intOf(samurai["lv"]) ? level : intOf(samurai["lv"]));
    return changes.reply();
}

constexpr int kLineupPositions = 9;

// The commander is set on its own: the client sends it before the lineup
// that places it, so it need not stand in the saved lineup yet.
JsonValue setCommander(GatewayContext& context)
{
    const std::string key = context.request[1].stringOrEmpty();
    Changes changes(context);
    const JsonValue& record = changes.view();
    if (key.empty() || record["samuri"][key].holdsNull())
        return failure(kErrorBadRequest);
    // A commander from outside the lineup takes the old commander's
    // position, as the samurai list shows it.
    const std::string old = record["corp"]["leader"].stringOrEmpty();
    bool standing = false;
    for (int position = 1; position <= kLineupPositions; ++position)
        standing = standing || record["corp"][std::to_string(position)].stringOrEmpty() == key;
    for (int position = 1; position <= kLineupPositions && !standing && !old.empty(); ++position) {
        const std::string number = std::to_string(position);
        if (record["corp"][number].stringOrEmpty() == old) {
            changes.set({"corp", number}, key);
            break;
        }
    }
    changes.set({"corp", "leader"}, key);
    return changes.reply();
}

// [uuid, 1 or 0]: locks or unlocks one of the player's samurai.
JsonValue lockSamurai(GatewayContext& context)
{
    const std::string key = context.request[1].stringOrEmpty();
    Changes changes(context);
    if (key.empty() || changes.view()["samuri"][key].holdsNull())
        return failure(kErrorBadRequest);
    changes.set({"samuri", key, "is_locked"}, intOf(context.request[2]) != 0 ? 1 : 0);
    return changes.reply();
}

// [formation id, {"1": key, ... "9": key}]: a formation the player owns and
// samurai the player owns, none twice; "" leaves a position empty.
JsonValue setLineup(GatewayContext& context)
{
    const std::string formation = context.request[1].stringOrEmpty();
    const JsonValue& positions = context.request[2];
    Changes changes(context);
    const JsonValue& record = changes.view();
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
    changes.set({"corp", "formation"}, formation);
    for (int position = 1; position <= kLineupPositions; ++position) {
        const std::string number = std::to_string(position);
        changes.set({"corp", number}, positions[number].stringOrEmpty());
    }
    return changes.reply();
}

constexpr int kArmSlots = 5;

// [samurai, subtype, item]: the item goes to the slot of its kind (a horse
// to "5", equipment to its subtype's) and off any samurai that wore it.
JsonValue equipItem(GatewayContext& context)
{
    const std::string key = context.request[1].stringOrEmpty();
    const std::string uuid = context.request[3].stringOrEmpty();
    Changes changes(context);
    const JsonValue& record = changes.view();
    if (key.empty() || uuid.empty() || record["samuri"][key].holdsNull() || record["item"][uuid].holdsNull())
        return failure(kErrorBadRequest);
    const JsonValue& row = context.tables.row("item_base", textOf(record["item"][uuid]["iid"]));
    const std::string type = textOf(row["type"]);
    int slot = 0;
    if (type == "20")
        slot = kArmSlots;
    else if (type == "1")
        slot = std::atoi(textOf(row["equip"]["subtype"]).c_str());
    if (slot < 1 || slot > kArmSlots)
        return failure(kErrorBadRequest);
    for (const auto& samurai : record["samuri"].objectOrEmpty())
        for (int other = 1; other <= kArmSlots; ++other) {
            const std::string number = std::to_string(other);
            if (samurai.second["arm"][number].stringOrEmpty() == uuid)
                changes.set({"samuri", samurai.first, "arm", number}, "");
        }
    changes.set({"samuri", key, "arm", std::to_string(slot)}, uuid);
    return changes.reply();
}

// [samurai, slot "1" to "5"]: empties the slot.
JsonValue unloadItem(GatewayContext& context)
{
    const std::string key = context.request[1].stringOrEmpty();
    const int slot = std::atoi(textOf(context.request[2]).c_str());
    Changes changes(context);
    if (key.empty() || changes.view()["samuri"][key].holdsNull() || slot < 1 || slot > kArmSlots)
        return failure(kErrorBadRequest);
    changes.set({"samuri", key, "arm", std::to_string(slot)}, "");
    return changes.reply();
}

}  // namespace

void registerSamuraiHandlers(GatewayHandlerTable& table)
{
    table.add("vassal.change", changeVassal);
    table.add("vassal.randAttr", rollVassalAttribute);
    table.add("backpack.use_expcard", useExperienceCards);
    table.add("samuraibase.set_commander", setCommander);
    table.add("hq.set_lineup", setLineup);
    table.add("samurai.samurai_locked", lockSamurai);
    table.add("samurai.samurai_equip", equipItem);
    table.add("samurai.samurai_unload", unloadItem);
}

}  // namespace devserver
