#include "tools/devserver/StartRecords.h"

#include "game/foundation/data/GameRules.h"
#include "tools/devserver/HandlerKit.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <vector>

namespace devserver {

using JsonBox::JsonValue;

namespace {

// Item kinds held one to an entry, each piece with its own level: equipment
// and horses. Every other kind stacks.
const unsigned kItemStamp = 0x6a170000;
const unsigned kSamuraiStamp = 0x6a175000;

bool isPiece(const JsonValue& row)
{
    const std::string type = textOf(row["type"]);
    return type == "1" || type == "20";
}

// A key of the shape the server gives new entries (24 hexadecimal digits:
// the bag passes its keys along joined, a key to every 24 characters),
// `stamp` and a number, that neither `taken` nor `alsoTaken` holds yet.
std::string freeKey(const JsonValue& taken, const JsonValue& alsoTaken, unsigned stamp, unsigned& counter)
{
    for (;; ++counter) {
        char key[32];
        std::snprintf(key, sizeof key, "%08x%016x", stamp, counter);
        if (!taken.hasMember(key) && !alsoTaken.hasMember(key))
            return key;
    }
}

}  // namespace

JsonValue grownRecord(const JsonValue& base, int items, int samurai, const GameTables& tables)
{
    JsonValue record = base;
    JsonValue& bag = record["item"];
    JsonValue& owned = record["samuri"];
    unsigned counter = 1;

    // A stack of each stackable kind the bag lacks, then pieces in turn.
    std::set<std::string> held;
    for (const auto& entry : bag.objectOrEmpty())
        held.insert(textOf(entry.second["iid"]));
    std::vector<std::string> pieces;
    for (const JsonValue& row : tables.rows("item_base")) {
        const std::string iid = textOf(row["ID"]);
        if (isPiece(row)) {
            pieces.push_back(iid);
        } else if (!held.count(iid) && static_cast<int>(bag.size()) < items) {
            const std::string key = freeKey(bag, owned, kItemStamp, counter);
            bag[key]["iid"] = iid;
            bag[key]["num"] = 1 + static_cast<int>(counter % 5);
        }
    }
    for (std::size_t n = 0; !pieces.empty() && static_cast<int>(bag.size()) < items; ++n) {
        const std::string key = freeKey(bag, owned, kItemStamp, counter);
        bag[key]["iid"] = pieces[n % pieces.size()];
        bag[key]["num"] = 1;
        bag[key]["lv"] = 1 + static_cast<int>(n % 20);
    }

    // Samurai of each kind in turn, leading the troops the record's own lead.
    std::vector<std::string> troops;
    for (const auto& entry : base["samuri"].objectOrEmpty()) {
        const std::string tid = textOf(entry.second["tid"]);
        if (std::find(troops.begin(), troops.end(), tid) == troops.end())
            troops.push_back(tid);
    }
    if (troops.empty())
        troops.push_back("1001");
    const JsonBox::JsonArray& kinds = tables.rows("samuri_base");
    for (std::size_t n = 0; !kinds.empty() && static_cast<int>(owned.size()) < samurai; ++n) {
        const JsonValue& kind = kinds[n % kinds.size()];
        const std::string sid = textOf(kind["ID"]);
        const int experience = static_cast<int>((n * 137) % 3000);
        const int level = tables.samuraiLevel(sid, experience);
        const int hp = intOf(kind["HP"]) + intOf(kind["HPAdd"]) * (level - 1);
        const std::string key = freeKey(owned, bag, kSamuraiStamp, counter);
        JsonValue& one = owned[key];
        one["sid"] = sid;
        one["tid"] = troops[n % troops.size()];
        one["lv"] = level;
        one["exp"] = experience;
        one["hp"] = std::max(1, hp);
        one["mhp"] = std::max(1, hp);
        one["atk"] = 40 + 6 * level;
        one["def"] = 30 + 3 * level;
        one["led"] = std::max(1, intOf(kind["Led"]) + level);
        one["pow"] = std::max(1, intOf(kind["Pow"]) + level);
        one["int"] = std::max(1, intOf(kind["Int"]) + level);
        one["duty"] = "";
        one["is_locked"] = 0;
        one["promotion"] = 0;
        for (const char* slot : {"1", "2", "3", "4", "5"})
            one["arm"][slot] = "";
    }

    // Room for what the grown record holds, and for a few rewards more, in
    // a bag no larger than a player can unlock (a bag that is no count of
    // slots is given that room; a larger one stays as it was written).
    const int room = std::min(kMostBagSlots, static_cast<int>(bag.size()) + 20);
    if (bagSlots(record).value_or(0) < room)
        record["user"]["bag"] = room;
    JsonValue& samuraiBase = record["city"]["samuri"];
    samuraiBase["samurai_max"] =
        std::max(intOf(samuraiBase["samurai_max"]), static_cast<int>(owned.size()) + 10);
    return record;
}

JsonValue loadStartRecord(const std::string& contentDir, const std::string& name, const GameTables& tables)
{
    JsonValue record = JsonValue::parseFile(contentDir + "/players/" + name + ".json");
    const JsonValue& grow = static_cast<const JsonValue&>(record)["grow"];
    if (!record.holdsObject() || !grow.holdsObject()) {
        collectHeldKinds(record);
        return record;
    }
    const std::string from = textOf(grow["from"]);
    if (from.empty() || from == name)
        return JsonValue();
    const JsonValue base = JsonValue::parseFile(contentDir + "/players/" + from + ".json");
    if (!base.holdsObject() || base.hasMember("grow"))
        return JsonValue();
    JsonValue grown = grownRecord(base, intOf(grow["items"]), intOf(grow["samurai"]), tables);
    collectHeldKinds(grown);
    return grown;
}

}  // namespace devserver
