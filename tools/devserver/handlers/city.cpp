// The city's own dialogs and panels: the player's name (checked, or proposed
// at random), the report of help between friends, and the troop tree, where
// an item turns a samurai's troop into the next one. The tree is the game's
// own troop table (stree).
#include "game/foundation/data/GameRules.h"
#include "tools/devserver/ErrorCodes.h"
#include "tools/devserver/GatewayHandlers.h"
#include "tools/devserver/HandlerKit.h"
#include "tools/devserver/InputRules.h"

#include <algorithm>
#include <string>
#include <vector>

namespace devserver {

using JsonBox::JsonValue;

namespace {

// Answered when the item exists but turns the samurai's troop into none of
// the troops that follow it: nothing is spent.
constexpr int kResultWrongTroop = 2;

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
        return failure(kErrorEmptyName);
    if (name.size() > kMaxPlayerNameBytes)
        return failure(kErrorNameTooLong);
    if (shownTextLength(name, LineBreaks::Refused) < 0)
        return failure(kErrorBadText);
    if (isTaken(context, name))
        return failure(kErrorNameTaken);
    Changes changes(context);
    changes.set({"user", "username"}, name);
    return changes.reply();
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
    JsonValue data = ok();
    data["data"] = name;
    return data;
}

// ["friends.reset_friends_help"]: the assistance report seen. Its figures
// are what the server does with the counts: each help a friend gave pays
// kFriendHelpCoins (GameRules.h) now, the coins the report says were
// received; each help the player gave cost as much when it was given
// ("friends.help"), which the report names as spent. Both counts start
// again at 0, so a report sent again pays nothing twice.
JsonValue resetFriendsHelp(GatewayContext& context)
{
    Changes changes(context);
    const JsonValue& view = changes.view();
    const int helped = std::max(0, intOf(view["helped_friends_times"]));
    if (helped > 0)
        changes.set({"user", "coin"},
            clampedSum(intOf(view["user"]["coin"]), static_cast<long long>(helped) * kFriendHelpCoins));
    changes.set({"helped_friends_times"}, 0);
    changes.set({"help_friends_times"}, 0);
    return changes.reply();
}

// The item that turns a samurai into `troop`, and the troops that follow it.
struct TroopStep {
    std::string item;
    std::vector<std::string> next;
};

TroopStep stepOf(const GatewayContext& context, const std::string& troop)
{
    const JsonValue& row = context.tables.row("stree", troop);
    TroopStep result;
    result.item = textOf(row["titem"]);
    for (const char* column : {"nextid1", "nextid2", "nextid3", "nextid4"}) {
        const std::string next = textOf(row[column]);
        if (!next.empty() && next != "0")
            result.next.push_back(next);
    }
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
        return failure(kErrorNoSamurai);
    const JsonValue& entry = view["item"][itemKey];
    if (itemKey.empty() || !entry.holdsObject() || entry["num"].intOrZero() < 1)
        return failure(kErrorNoItem);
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
    Changes changes(context);
    const int left = entry["num"].intOrZero() - 1;
    if (left > 0) {
        changes.set({"item", itemKey, "num"}, left);
        changes.show({"item", itemKey});
    } else {
        changes.remove({"item", itemKey});
    }
    changes.set({"samuri", samurai, "tid"}, target);
    return changes.reply();
}

void registerCityHandlers(GatewayHandlerTable& table)
{
    table.add("player.set_user_name", setUserName);
    table.add("player.get_rand_name", randomName);
    table.add("friends.reset_friends_help", resetFriendsHelp);
}

}  // namespace devserver
