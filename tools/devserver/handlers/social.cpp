// The social feature's gateway requests.
//
// The info screen: "player.get_player_info" lists the facts of the
// playerinfo table that the record holds, as [id, text] pairs in the
// table's order. "friends.code" takes another player's recommendation code
// once: the record keeps it as "code_from" and the world's
// "recommend_reward" ([{"iid", "num"}], items of item_base) is granted.
#include "tools/devserver/GatewayHandlers.h"
#include "tools/devserver/HandlerKit.h"

#include <string>

namespace devserver {

using JsonBox::JsonArray;
using JsonBox::JsonValue;

namespace {

constexpr int kErrorOwnCode = 1611;
constexpr int kErrorUnknownCode = 1612;
constexpr int kErrorCodeGiven = 1613;

// The text of fact `id` for the player; empty for a fact the record cannot
// tell.
std::string playerFact(const JsonValue& player, const std::string& id)
{
    if (id == "1")
        return player["code"].stringOrEmpty();
    if (id == "2")
        return std::to_string(player["samuri"].objectOrEmpty().size());
    if (id == "3")
        return std::to_string(player["item"].objectOrEmpty().size());
    if (id == "4")
        return std::to_string(player["friends"].arrayOrEmpty().size());
    if (id == "5")
        return std::to_string(intOf(player["user"]["reputation"]));
    if (id == "6")
        return player["arena"]["rank"].holdsInt() ? std::to_string(player["arena"]["rank"].intOrZero()) : "";
    if (id == "7") {
        int taken = 0;
        for (const auto& level : player["instance_attack_list"].objectOrEmpty())
            for (const auto& position : level.second["team_info"].objectOrEmpty())
                taken += intOf(position.second["status"]) == 1 ? 1 : 0;
        return std::to_string(taken);
    }
    return "";
}

JsonValue playerInfo(GatewayContext& context)
{
    const JsonValue& player = context.player;
    JsonArray facts;
    for (const JsonValue& row : context.tables.rows("playerinfo")) {
        const std::string id = textOf(row["id"]);
        const std::string fact = playerFact(player, id);
        if (!fact.empty())
            facts.push_back(JsonValue(JsonArray {JsonValue(id), JsonValue(fact)}));
    }
    JsonValue reply = ok();
    reply["data"] = JsonValue(facts);
    return reply;
}

JsonValue recommendCode(GatewayContext& context)
{
    const JsonValue& player = context.player;
    const std::string code = textOf(context.request[1]);
    if (!player["code_from"].stringOrEmpty().empty())
        return failure(kErrorCodeGiven);
    if (code.empty() || code == player["code"].stringOrEmpty())
        return failure(kErrorOwnCode);
    bool known = false;
    if (context.players)
        for (const auto& other : *context.players)
            known =
                known || (&other.second != &context.player && other.second["code"].stringOrEmpty() == code);
    if (!known)
        return failure(kErrorUnknownCode);

    Changes changes(context);
    changes.set({"code_from"}, code);
    for (const JsonValue& reward : context.world["recommend_reward"].arrayOrEmpty()) {
        const std::string iid = textOf(reward["iid"]);
        if (context.tables.row("item_base", iid).holdsObject() && intOf(reward["num"]) > 0)
            grantItem(changes, iid, intOf(reward["num"]));
    }
    return changes.reply();
}

}  // namespace

void registerSocialHandlers(GatewayHandlerTable& table)
{
    table.add("player.get_player_info", playerInfo);
    table.add("friends.code", recommendCode);
}

}  // namespace devserver
