// The samurai screens: feeding experience cards to a samurai, the
// headquarters lineup (its commander, its formation and positions), merging,
// sacrificing and advancing samurai, and the collection book (the vassal
// positions are vassals.cpp's). What a card gives and the experience of each
// level come from the game's tables (item_base, samuri_exp, samuri_base).
#include "game/foundation/data/GameRules.h"
#include "tools/devserver/ErrorCodes.h"
#include "tools/devserver/GatewayHandlers.h"
#include "tools/devserver/HandlerKit.h"
#include "tools/devserver/InputRules.h"
#include "tools/devserver/WornItems.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace devserver {

using JsonBox::JsonArray;
using JsonBox::JsonValue;

namespace {

// What an experience card gives: its item row's "exchange".
int cardExperience(const GatewayContext& context, const std::string& iid)
{
    return context.tables.figure("item_base", iid, "exchange");
}

// [{"0": card, ...}, samurai]: the cards' experience goes to the samurai,
// one card of each entry named is spent. A samurai at the top level, which
// no experience raises, is refused, as the merge refuses it: no card is
// spent for nothing.
JsonValue useExperienceCards(GatewayContext& context)
{
    const JsonValue& cards = context.request[1];
    const std::string key = context.request[2].stringOrEmpty();
    Changes changes(context);
    const JsonValue& record = changes.view();
    if (!cards.holdsObject() || cards.size() == 0 || key.empty() || record["samuri"][key].holdsNull())
        return failure(kErrorBadRequest);
    if (intOf(record["samuri"][key]["lv"]) >= context.tables.samuraiTopLevel())
        return failure(kErrorSamuraiTopLevel);
    // One card of each entry named, however often the list names it.
    const std::vector<std::string> keys = distinctEntries(cards);
    for (const std::string& itemKey : keys)
        if (record["item"][itemKey].holdsNull())
            return failure(kErrorBadRequest);
    int gained = 0;
    for (const std::string& itemKey : keys) {
        const JsonValue& item = record["item"][itemKey];
        gained = clampedSum(gained, cardExperience(context, textOf(item["iid"])));
        const int left = intOf(item["num"]) - 1;
        if (left > 0)
            changes.set({"item", itemKey, "num"}, left);
        else
            changes.remove({"item", itemKey});
    }
    const JsonValue& samurai = record["samuri"][key];
    const int experience = clampedSum(intOf(samurai["exp"]), gained);
    changes.set({"samuri", key, "exp"}, experience);
    const int level = context.tables.samuraiLevel(textOf(samurai["sid"]), experience);
    changes.set({"samuri", key, "lv"}, level > intOf(samurai["lv"]) ? level : intOf(samurai["lv"]));
    return changes.reply();
}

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

// What a lineup position holds: a samurai key, or "" when it is empty. The
// game reads "0" as an empty position too and sends back whatever its copy
// of the lineup holds, so "0" is taken as "".
std::string lineupKey(const JsonValue& value)
{
    const std::string key = value.stringOrEmpty();
    return key == "0" ? std::string() : key;
}

// [formation id, {"1": key, ... "9": key}]: a formation the player owns and
// samurai the player owns, none twice; "" (or "0") leaves a position empty.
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
        const std::string key = lineupKey(positions[std::to_string(position)]);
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
        changes.set({"corp", number}, lineupKey(positions[number]));
    }
    return changes.reply();
}

// [samurai, subtype, item]: the item goes to the slot of its kind (a horse
// to "5", equipment to its subtype's) and off any samurai that wore it; the
// figures move with it.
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
    std::vector<std::pair<std::string, std::string>> wearers;  // samurai, slot
    for (const auto& samurai : record["samuri"].objectOrEmpty())
        for (int other = 1; other <= kArmSlots; ++other) {
            const std::string number = std::to_string(other);
            if (samurai.second["arm"][number].stringOrEmpty() == uuid)
                wearers.emplace_back(samurai.first, number);
        }
    for (const auto& wearer : wearers) {
        wearFigures(changes, context.tables, wearer.first, uuid, -1);
        changes.set({"samuri", wearer.first, "arm", wearer.second}, "");
    }
    const std::string number = std::to_string(slot);
    const std::string replaced = record["samuri"][key]["arm"][number].stringOrEmpty();
    if (!replaced.empty() && replaced != uuid)
        wearFigures(changes, context.tables, key, replaced, -1);
    wearFigures(changes, context.tables, key, uuid, 1);
    changes.set({"samuri", key, "arm", number}, uuid);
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
    wearFigures(changes, context.tables, key,
        changes.view()["samuri"][key]["arm"][std::to_string(slot)].stringOrEmpty(), -1);
    changes.set({"samuri", key, "arm", std::to_string(slot)}, "");
    return changes.reply();
}

// Whether samurai `key` is free to be used up: not in the lineup, on no
// post, no vassal, not locked.
bool isFree(const JsonValue& record, const std::string& key)
{
    const JsonValue& samurai = record["samuri"][key];
    if (samurai.holdsNull() || !textOf(samurai["duty"]).empty() || intOf(samurai["is_locked"]) == 1)
        return false;
    for (int position = 1; position <= kLineupPositions; ++position)
        if (textOf(record["corp"][std::to_string(position)]) == key)
            return false;
    for (const auto& position : record["vassal"]["pos"].objectOrEmpty())
        if (textOf(position.second["sid"]) == key)
            return false;
    return true;
}

// A rarity as merging ranks it: the two highest count as 5.
int mergeRank(const GatewayContext& context, const std::string& sid)
{
    const std::string rare = textOf(context.tables.row("samuri_base", sid)["Rare"]);
    return rare == "9" || rare == "99" ? 5 : std::atoi(rare.c_str());
}

// [target, {"0": material, ...}]: the materials' experience goes to the
// target, and the materials are used up. A target at the top level, which
// no experience raises, is refused, and so is a material with no level:
// nothing would be spent for nothing, and a merge done always gives.
JsonValue mergeSamurai(GatewayContext& context)
{
    const std::string target = context.request[1].stringOrEmpty();
    const JsonValue& materials = context.request[2];
    Changes changes(context);
    const JsonValue& record = changes.view();
    if (target.empty() || record["samuri"][target].holdsNull() || !materials.holdsObject() ||
        materials.objectOrEmpty().empty())
        return failure(kErrorBadRequest);
    if (intOf(record["samuri"][target]["lv"]) >= context.tables.samuraiTopLevel())
        return failure(kErrorSamuraiTopLevel);
    std::vector<std::string> keys;
    for (const auto& material : materials.objectOrEmpty()) {
        const std::string key = material.second.stringOrEmpty();
        // A samurai of no level has no experience to give.
        if (key == target || !isFree(record, key) || intOf(record["samuri"][key]["lv"]) < 1)
            return failure(kErrorNotMaterial);
        keys.push_back(key);
    }
    const JsonValue& samurai = record["samuri"][target];
    const int rank = mergeRank(context, textOf(samurai["sid"]));
    int gained = 0;
    for (const std::string& key : keys) {
        const JsonValue& material = record["samuri"][key];
        if (material.holdsNull())
            continue;  // named twice
        const int other = mergeRank(context, textOf(material["sid"]));
        const int level = intOf(material["lv"]);
        double rarity = 1;
        if (other > rank)
            rarity = 1 + 0.4 * static_cast<double>(other - rank);
        else if (other < rank)
            rarity = 1 + (-0.2) * static_cast<double>(rank - other);
        const double growth =
            level >= 2 ? 1 + 0.8 * static_cast<double>(level - 1) : static_cast<double>(level);
        gained =
            clampedSum(gained, static_cast<long long>(std::min(std::ceil((rarity * growth) * 200), 1e9)));
        changes.remove({"samuri", key});
    }
    const int experience = clampedSum(intOf(samurai["exp"]), gained);
    changes.set({"samuri", target, "exp"}, experience);
    const int level = context.tables.samuraiLevel(textOf(samurai["sid"]), experience);
    changes.set({"samuri", target, "lv"}, level > intOf(samurai["lv"]) ? level : intOf(samurai["lv"]));
    return changes.reply();
}

// A recipe's wall-clock time of UTC+8 as seconds on the scale of the clock
// moved by 8 hours; -1 when it does not read.
long long recipeTime(const std::string& text)
{
    std::tm parts;
    std::memset(&parts, 0, sizeof parts);
    if (!strptime(text.c_str(), "%Y-%m-%d %H:%M:%S", &parts))
        return -1;
    return static_cast<long long>(timegm(&parts));
}

// [recipe id]: one free samurai of each material kind becomes the result
// kind, for the recipe's price.
JsonValue evolveSamurai(GatewayContext& context)
{
    const std::string id = textOf(context.request[1]);
    const JsonValue* recipe = nullptr;
    for (const JsonValue& row : context.tables.table("scombo")["combo"]["base"].arrayOrEmpty())
        if (textOf(row["id"]) == id)
            recipe = &row;
    if (id.empty() || !recipe)
        return failure(kErrorBadRequest);
    const long long now = context.now + 8 * 3600;
    const long long begin = recipeTime(textOf((*recipe)["begin"]));
    const long long end = recipeTime(textOf((*recipe)["end"]));
    if (begin < 0 || end < 0 || now < begin || now > end)
        return failure(kErrorRecipeClosed);
    Changes changes(context);
    const JsonValue& record = changes.view();
    std::vector<std::string> used;
    for (const char* column : {"texture1", "texture2"}) {
        const std::string kind = textOf((*recipe)[column]);
        std::string found;
        for (const auto& samurai : record["samuri"].objectOrEmpty()) {
            const bool taken = std::find(used.begin(), used.end(), samurai.first) != used.end();
            if (!taken && textOf(samurai.second["sid"]) == kind && isFree(record, samurai.first)) {
                found = samurai.first;
                break;
            }
        }
        if (found.empty())
            return failure(kErrorNoMaterials);
        used.push_back(found);
    }
    const std::string type = textOf((*recipe)["costtype"]);
    const char* currency = type == "1" ? "coin" : type == "2" ? "kizuna" : type == "3" ? "gold" : "sore";
    const int cost = std::atoi(textOf((*recipe)["cost"]).c_str());
    const int funds = intOf(record["user"][currency]);
    if (funds < cost)
        return failure(kErrorNoFunds);
    changes.set({"user", currency}, funds - cost);
    for (const std::string& key : used)
        changes.remove({"samuri", key});
    const std::string key = newKey(record, context.now);
    const std::string result = textOf((*recipe)["resultunit1"]);
    const JsonValue& row = context.tables.row("samuri_base", result);
    const int hp = std::atoi(textOf(row["HP"]).c_str());
    changes.set({"samuri", key}, JsonValue(JsonBox::JsonObject {}));
    changes.set({"samuri", key, "sid"}, result);
    changes.set({"samuri", key, "tid"}, "1001");
    changes.set({"samuri", key, "lv"}, 1);
    changes.set({"samuri", key, "exp"}, 0);
    changes.set({"samuri", key, "hp"}, hp);
    changes.set({"samuri", key, "mhp"}, hp);
    changes.set({"samuri", key, "atk"}, 121);
    changes.set({"samuri", key, "def"}, 95);
    changes.set({"samuri", key, "led"}, std::atoi(textOf(row["Led"]).c_str()));
    changes.set({"samuri", key, "pow"}, std::atoi(textOf(row["Pow"]).c_str()));
    changes.set({"samuri", key, "int"}, std::atoi(textOf(row["Int"]).c_str()));
    changes.set({"samuri", key, "duty"}, "");
    changes.set({"samuri", key, "is_locked"}, 0);
    changes.set({"samuri", key, "promotion"}, 0);
    return changes.reply();
}

constexpr int kMaxPromotion = 5;

// The samurai advances one level: "promotion" grows by one and its
// leadership, power and intelligence by that level's gains of the promotion
// table's row for its kind's rarity (none when the table has no row), so the
// record shows what the advancement panel promised.
void advanceOneLevel(Changes& changes, const GameTables& tables, const std::string& key)
{
    const JsonValue& samurai = changes.view()["samuri"][key];
    const int promotion = intOf(samurai["promotion"]) + 1;
    const std::string rare = textOf(tables.row("samuri_base", textOf(samurai["sid"]))["Rare"]);
    const JsonValue* gains = nullptr;
    for (const JsonValue& row : tables.rows("promotion"))
        if (!gains && textOf(row["rare"]) == rare)
            gains = &row["star" + std::to_string(promotion)];
    if (gains) {
        const int led = clampedSum(intOf(samurai["led"]), std::atoi(textOf((*gains)["Led"]).c_str()));
        const int pow = clampedSum(intOf(samurai["pow"]), std::atoi(textOf((*gains)["Pow"]).c_str()));
        const int intelligence =
            clampedSum(intOf(samurai["int"]), std::atoi(textOf((*gains)["Int"]).c_str()));
        changes.set({"samuri", key, "led"}, led);
        changes.set({"samuri", key, "pow"}, pow);
        changes.set({"samuri", key, "int"}, intelligence);
    }
    changes.set({"samuri", key, "promotion"}, promotion);
}

// [{"0": key, "1": key, ...}]: the samurai are given up for their kinds'
// "Exchange" points, added to "user" "sore".
JsonValue sacrificeSamurai(GatewayContext& context)
{
    const JsonValue& sacrificed = context.request[1];
    Changes changes(context);
    const JsonValue& record = changes.view();
    if (!sacrificed.holdsObject() || sacrificed.objectOrEmpty().empty())
        return failure(kErrorBadRequest);
    std::vector<std::string> keys;
    for (const auto& member : sacrificed.objectOrEmpty()) {
        const std::string key = textOf(member.second);
        if (!isFree(record, key))
            return failure(kErrorNotSacrifice);
        if (std::find(keys.begin(), keys.end(), key) == keys.end())
            keys.push_back(key);
    }
    int points = intOf(record["user"]["sore"]);
    for (const std::string& key : keys) {
        points = clampedSum(points,
            std::atoi(
                textOf(context.tables.row("samuri_base", textOf(record["samuri"][key]["sid"]))["Exchange"])
                    .c_str()));
        changes.remove({"samuri", key});
    }
    changes.set({"user", "sore"}, points);
    changes.show({"user"});
    return changes.reply();
}

// [target, material]: the material, a free samurai of the target's kind no
// more advanced, is used up and the target advances one level.
JsonValue advanceSamurai(GatewayContext& context)
{
    const std::string target = textOf(context.request[1]);
    const std::string material = textOf(context.request[2]);
    Changes changes(context);
    const JsonValue& record = changes.view();
    const JsonValue& samurai = record["samuri"][target];
    const JsonValue& used = record["samuri"][material];
    if (target.empty() || material == target || !samurai.holdsObject() || !isFree(record, material) ||
        textOf(used["sid"]) != textOf(samurai["sid"]) ||
        intOf(used["promotion"]) > intOf(samurai["promotion"]) ||
        intOf(samurai["promotion"]) >= kMaxPromotion)
        return failure(kErrorNoAdvance);
    advanceOneLevel(changes, context.tables, target);
    changes.remove({"samuri", material});
    return changes.reply();
}

// [collection key]: the entry has been seen.
JsonValue showCollected(GatewayContext& context)
{
    const std::string key = textOf(context.request[1]);
    Changes changes(context);
    if (key.empty() || !changes.view()["samurai_collect"][key].holdsObject())
        return failure(kErrorNoEntry);
    changes.set({"samurai_collect", key, "is_show"}, 0);
    return changes.reply();
}

}  // namespace

bool isAdvancementCardUse(const GatewayContext& context)
{
    const JsonValue& record = context.player;
    const std::string iid = textOf(record["item"][textOf(context.request[1])]["iid"]);
    const JsonValue& row = context.tables.row("item_base", iid);
    return context.request[2]["samurai_uuid"].holdsString() && textOf(row["type"]) == "8" &&
        textOf(row["equip"]["subtype"]) == "14";
}

// ["backpack.use_item", card key, {"samurai_uuid": key}] with an advancement
// card: one card is spent and the samurai advances one level.
JsonValue useAdvancementCard(GatewayContext& context)
{
    const std::string itemKey = textOf(context.request[1]);
    const std::string target = textOf(context.request[2]["samurai_uuid"]);
    Changes changes(context);
    const JsonValue& record = changes.view();
    const JsonValue& samurai = record["samuri"][target];
    const int cards = intOf(record["item"][itemKey]["num"]);
    if (!samurai.holdsObject() || cards < 1 || intOf(samurai["promotion"]) >= kMaxPromotion)
        return failure(kErrorNoAdvance);
    if (cards > 1)
        changes.set({"item", itemKey, "num"}, cards - 1);
    else
        changes.remove({"item", itemKey});
    advanceOneLevel(changes, context.tables, target);
    return changes.reply();
}

void registerSamuraiHandlers(GatewayHandlerTable& table)
{
    table.add("backpack.use_expcard", useExperienceCards);
    table.add("samuraibase.set_commander", setCommander);
    table.add("hq.set_lineup", setLineup);
    table.add("samurai.samurai_locked", lockSamurai);
    table.add("samurai.samurai_equip", equipItem);
    table.add("samurai.samurai_unload", unloadItem);
    table.add("samuraibase.samurai_merge", mergeSamurai);
    table.add("samurai.samurai_evolution", evolveSamurai);
    table.add("samuraibase.samurai_sacrifice", sacrificeSamurai);
    table.add("samurai.advance", advanceSamurai);
    table.add("samurai.samurai_collect_show", showCollected);
}

}  // namespace devserver
