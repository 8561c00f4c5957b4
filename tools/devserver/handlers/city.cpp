// The city's own dialogs and panels: the player's name (checked, or proposed
// at random), the report of help between friends, and the troop tree, where
// an item turns a samurai's troop into the next one. The tree comes from the
// world's "trooper" settings, with a default that matches the game's own
// tables in content/tables (stree.json).
#include "tools/devserver/GatewayHandlers.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace devserver {

using JsonBox::JsonArray;
using JsonBox::JsonObject;
using JsonBox::JsonValue;

namespace {

constexpr int kErrorEmptyName = 1201;
constexpr int kErrorNameTaken = 1202;
constexpr int kErrorNoSamurai = 1203;
constexpr int kErrorNoItem = 1108;
// Answered when the item exists but turns the samurai's troop into none of
// the troops that follow it: nothing is spent.
constexpr int kResultWrongTroop = 2;

JsonValue refused(int code)
{
    JsonValue data;
    data["result"] = 0;
    data["data"] = code;
    return data;
}

std::string textOf(const JsonValue& value)
{
    if (value.holdsInt())
        return std::to_string(value.intOrZero());
    return value.stringOrEmpty();
}

bool isBlank(const std::string& name)
{
    return name.find_first_not_of(" \t\r\n") == std::string::npos;
}

std::vector<std::string> textList(const JsonValue& list, std::vector<std::string> fallback)
{
    std::vector<std::string> texts;
    for (const JsonValue& value : list.arrayOrEmpty())
        texts.push_back(textOf(value));
    return texts.empty() ? fallback : texts;
}

// Names other players already hold.
std::vector<std::string> takenNames(const GatewayContext& context)
{
    return textList(context.world["city"]["taken_names"], {"Nobunaga", "Hideyoshi", "Ieyasu"});
}

std::vector<std::string> randomNames(const GatewayContext& context)
{
    return textList(context.world["city"]["random_names"],
        {"Kagetora", "Motonari", "Yoshimoto", "Masamune", "Yukimura", "Kanetsugu", "Ujiyasu", "Dosan"});
}

bool isTaken(const GatewayContext& context, const std::string& name)
{
    for (const std::string& taken : takenNames(context))
        if (taken == name)
            return true;
    return false;
}

JsonValue setUserName(GatewayContext& context)
{
    const std::string name = textOf(context.request[1]);
    if (isBlank(name))
        return refused(kErrorEmptyName);
    if (isTaken(context, name))
        return refused(kErrorNameTaken);
    context.player["user"]["username"] = name;
    JsonValue data;
    data["result"] = 1;
    data["base_data"]["user"]["username"] = name;
    return data;
}

JsonValue randomName(GatewayContext& context)
{
    const std::vector<std::string> names = randomNames(context);
    const size_t start = static_cast<size_t>(context.now < 0 ? 0 : context.now) % names.size();
    std::string name = names[start];
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string& candidate = names[(start + i) % names.size()];
        if (!isTaken(context, candidate)) {
            name = candidate;
            break;
        }
    }
    JsonValue data;
    data["result"] = 1;
    data["data"] = name;
    return data;
}

JsonValue resetFriendsHelp(GatewayContext& context)
{
    context.player["helped_friends_times"] = 0;
    context.player["help_friends_times"] = 0;
    JsonValue data;
    data["result"] = 1;
    data["base_data"]["helped_friends_times"] = 0;
    data["base_data"]["help_friends_times"] = 0;
    return data;
}

struct TroopStep {
    std::string item;  // the item that turns a samurai into this troop
    std::vector<std::string> next;
};

// Lines 1 to 4: the first troop leads to the second and third, those to the
// fourth and fifth; line 7: the first leads to the second and third. The item
// of a troop is 60000 + its id.
TroopStep defaultStep(const std::string& troop)
{
    const int id = std::atoi(troop.c_str());
    const int line = id / 1000, step = id % 1000;
    TroopStep result;
    const bool known =
        ((line >= 1 && line <= 4) && step >= 1 && step <= 5) || (line == 7 && step >= 1 && step <= 3);
    if (!known)
        return result;
    result.item = std::to_string(60000 + id);
    if (step == 1)
        result.next = {std::to_string(id + 1), std::to_string(id + 2)};
    else if ((step == 2 || step == 3) && line != 7)
        result.next = {std::to_string(id + 2)};
    return result;
}

TroopStep stepOf(const GatewayContext& context, const std::string& troop)
{
    const JsonValue& tree = context.world["trooper"]["tree"];
    if (!tree.holdsObject())
        return defaultStep(troop);
    const JsonValue& row = tree[troop];
    TroopStep result;
    result.item = textOf(row["titem"]);
    result.next = textList(row["next"], {});
    return result;
}

}  // namespace

// ["backpack.use_item", item key, {"samurai_uuid": key}], handed over by the
// battle's handler of "backpack.use_item": the item turns the samurai's troop
// into the next troop it names. One item of the entry is spent; an entry
// spent out leaves the bag.
JsonValue useItemOnSamurai(GatewayContext& context)
{
    const std::string itemKey = textOf(context.request[1]);
    const std::string samurai = textOf(context.request[2]["samurai_uuid"]);
    const JsonValue& view = context.player;
    if (samurai.empty() || !view["samuri"][samurai].holdsObject())
        return refused(kErrorNoSamurai);
    const JsonValue& entry = view["item"][itemKey];
    if (itemKey.empty() || !entry.holdsObject() || entry["num"].intOrZero() < 1)
        return refused(kErrorNoItem);
    const std::string item = textOf(entry["iid"]);
    std::string target;
    for (const std::string& next : stepOf(context, textOf(view["samuri"][samurai]["tid"])).next)
        if (stepOf(context, next).item == item)
            target = next;
    if (target.empty()) {
        JsonValue data;
        data["result"] = kResultWrongTroop;
        return data;
    }
    JsonValue data;
    data["result"] = 1;
    JsonValue& items = context.player["item"];
    const int left = items[itemKey]["num"].intOrZero() - 1;
    if (left > 0) {
        items[itemKey]["num"] = left;
        data["base_data"]["item"][itemKey] = items[itemKey];
    } else {
        items.objectRef().erase(itemKey);
        data["base_data"]["item"][itemKey] = JsonValue();
    }
    context.player["samuri"][samurai]["tid"] = target;
    data["base_data"]["samuri"][samurai]["tid"] = target;
    return data;
}

void registerCityHandlers(GatewayHandlerTable& table)
{
    table.add("player.set_user_name", setUserName);
    table.add("player.get_rand_name", randomName);
    table.add("friends.reset_friends_help", resetFriendsHelp);
}

}  // namespace devserver
