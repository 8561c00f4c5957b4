// The equipment feature's gateway requests: evolving an item. The evolution
// bonus comes from the game's evolution table, an item's kind and rarity from
// its item table.
#include "tools/devserver/GatewayHandlers.h"
#include "tools/devserver/HandlerKit.h"

#include <string>

namespace devserver {

using JsonBox::JsonValue;

namespace {

constexpr int kErrorNotEnoughCoins = 1100;
constexpr int kErrorNotEnoughGold = 1103;
constexpr int kErrorRarity = 7016;
constexpr int kErrorLevel = 7017;
constexpr int kErrorTopEvolution = 7018;
constexpr int kErrorPairing = 7019;
constexpr int kErrorHorsePairing = 7119;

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
        return refusal(kErrorRarity);
    if (intOf(item["lv"]) <= 19)
        return refusal(kErrorLevel);
    const int level = evolutionLevelOf(item);
    if (level >= 3)
        return refusal(kErrorTopEvolution);
    const bool material = isMaterial(context, textOf(other["iid"]));
    if (!material && (textOf(other["iid"]) != iid || evolutionLevelOf(other) != level))
        return refusal(textOf(row["type"]) == "20" ? kErrorHorsePairing : kErrorPairing);

    const int next = level + 1;
    const char* currency = gold ? "gold" : "coin";
    const int price = gold ? evolutionGoldCost(next) : evolutionCoinCost(next);
    const int purse = intOf(record["user"][currency]);
    if (purse < price)
        return refusal(gold ? kErrorNotEnoughGold : kErrorNotEnoughCoins);
    changes.set({"user", currency}, purse - price);

    const bool success = evolutionSucceeds(context, gold, 100 - 20 * next);
    if (success) {
        const std::string evolutionId = textOf(row["equip"]["rare"]) + "00" + std::to_string(next);
        const int added = context.tables.figure("evolution_base", evolutionId, "base_add1");
        const int base = item["evolution"].holdsNull() ? 0 : intOf(item["evolution"]["base"]);
        changes.set({"item", first, "evolution", "lv"}, next);
        changes.set({"item", first, "evolution", "base"}, base + added);
        const int left = material ? intOf(other["num"]) - 1 : 0;
        if (left > 0)
            changes.set({"item", second, "num"}, left);
        else
            changes.remove({"item", second});
    }
    JsonValue reply = changes.reply();
    reply["data"]["upgrade"] = success ? 1 : 0;
    return reply;
}

}  // namespace

void registerEquipmentHandlers(GatewayHandlerTable& table)
{
    table.add("backpack.evolution", evolveItem);
}

}  // namespace devserver
