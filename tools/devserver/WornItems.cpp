/*
 * Keeps a samurai's stored attack, defence and hit points in step with the items it wears. An
 * item's figures are worked out from its table row, level and evolution, then added or subtracted
 * through Changes. Since the sums are stored, an item has to come off with the same level and
 * evolution it went on with; RefitWorn sees to this around a change to the item, subtracting when
 * built and adding when destroyed.
 */
#include "tools/devserver/WornItems.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace devserver {

using JsonBox::JsonValue;

namespace {

// What a worn item adds to its samurai, as the item's detail shows it: the
// row's base figure, its growth ("Ub1") for every level above the first and
// the evolution's base.
struct WornFigures {
    int attack = 0, defence = 0, hp = 0;
};

WornFigures wornFigures(const GameTables& tables, const JsonValue& item)
{
    const JsonValue& equip = tables.row("item_base", textOf(item["iid"]))["equip"];
    const float growth = std::strtof(textOf(equip["Ub1"]).c_str(), nullptr);
    const int level = intOf(item["lv"]);
    const int extra = intOf(item["evolution"]["base"]);
    // A column whose base is 0 stays 0 whatever the level. Otherwise base 10, growth 1.5, level 5
    // and evolution 3 give 10 + 1.5 * 4 + 3 = 19; a fraction is cut off.
    auto value = [&](const char* column) {
        const int base = std::atoi(textOf(equip[column]).c_str());
        if (base == 0)
            return 0;
        // Worked out as the detail shows it, held within what an int holds.
        const double figure = static_cast<double>(
            static_cast<float>(base) + growth * static_cast<float>(level - 1) + static_cast<float>(extra));
        return static_cast<int>(std::clamp(figure, -double(INT_MAX), double(INT_MAX)));
    };
    WornFigures figures;
    figures.attack = value("batk");
    figures.defence = value("bdef");
    figures.hp = value("bhp");
    return figures;
}

}  // namespace

void wearFigures(
    Changes& changes, const GameTables& tables, const std::string& key, const std::string& uuid, int sign)
{
    const JsonValue& item = changes.view()["item"][uuid];
    const JsonValue& samurai = changes.view()["samuri"][key];
    if (uuid.empty() || item.holdsNull() || samurai.holdsNull())
        return;
    const WornFigures worn = wornFigures(tables, item);
    const long long way = sign < 0 ? -1 : 1;
    if (worn.attack != 0)
        changes.set({"samuri", key, "atk"}, clampedSum(intOf(samurai["atk"]), way * worn.attack));
    if (worn.defence != 0)
        changes.set({"samuri", key, "def"}, clampedSum(intOf(samurai["def"]), way * worn.defence));
    if (worn.hp != 0) {
        // Both figures stay at 1 or more, and hp within the new maximum: 50 of 200 less an item's
        // 80 becomes 1 of 120.
        const int most = std::max(1, clampedSum(intOf(samurai["mhp"]), way * worn.hp));
        changes.set({"samuri", key, "mhp"}, most);
        changes.set({"samuri", key, "hp"},
            std::min(most, std::max(1, clampedSum(intOf(samurai["hp"]), way * worn.hp))));
    }
}

std::vector<std::pair<std::string, std::string>> wearersOf(const JsonValue& record, const std::string& uuid)
{
    std::vector<std::pair<std::string, std::string>> wearers;
    if (uuid.empty())
        return wearers;
    for (const auto& samurai : record["samuri"].objectOrEmpty())
        for (int slot = 1; slot <= kArmSlots; ++slot) {
            const std::string number = std::to_string(slot);
            if (samurai.second["arm"][number].stringOrEmpty() == uuid)
                wearers.emplace_back(samurai.first, number);
        }
    return wearers;
}

// The item must still be in the record, since wearFigures changes nothing for one that is gone.
// wearersOf returns copies, so emptying slots does not disturb the loop.
void takeOffEverywhere(Changes& changes, const GameTables& tables, const std::string& uuid)
{
    for (const auto& wearer : wearersOf(changes.view(), uuid)) {
        wearFigures(changes, tables, wearer.first, uuid, -1);
        changes.set({"samuri", wearer.first, "arm", wearer.second}, "");
    }
}

// wearers_ is filled from uuid_, the parameter having been moved from, so the class has to declare
// uuid_ before it.
RefitWorn::RefitWorn(Changes& changes, const GameTables& tables, std::string uuid)
    : changes_(changes), tables_(tables), uuid_(std::move(uuid)), wearers_(wearersOf(changes.view(), uuid_))
{
    for (const auto& wearer : wearers_)
        wearFigures(changes_, tables_, wearer.first, uuid_, -1);
}

// Works the figures out anew from the item as it now stands, for the wearers found at
// construction.
RefitWorn::~RefitWorn()
{
    for (const auto& wearer : wearers_)
        wearFigures(changes_, tables_, wearer.first, uuid_, 1);
}

}  // namespace devserver
