// The arena's league: "arena.refresh_enemy_list" replaces the day's rivals
// with players of the world the list does not hold yet, for the gold the
// player's "arena" "refresh_gold_cost" names.
#include <set>
#include <string>

#include "tools/devserver/GatewayHandlers.h"
#include "tools/devserver/HandlerKit.h"

namespace devserver {

using JsonBox::JsonValue;

namespace {

constexpr int kErrorNoGold = 1104;
constexpr std::size_t kRivalsDealt = 3;

// A world player as a row of the league's list.
JsonValue rivalOf(const JsonValue& other)
{
    JsonValue rival;
    rival["uid"] = other["uuid"].stringOrEmpty();
    rival["sid"] = other["sid"].stringOrEmpty();
    rival["user_name"] = other["user_name"].stringOrEmpty();
    rival["hq_level"] = other["hq_level"].intOrZero();
    rival["score"] = other["score"].intOrZero();
    rival["rate"] = other["rate"].intOrZero();
    rival["rank"] = other["rank"].intOrZero();
    rival["status"] = 0;
    return rival;
}

JsonValue refreshEnemyList(GatewayContext& context)
{
    const JsonValue& view = context.player;
    const int cost = view["arena"]["refresh_gold_cost"].intOrZero();
    const int gold = view["user"]["gold"].intOrZero();
    if (cost < 0 || gold < cost)
        return failure(kErrorNoGold);
    // Those on today's list make way for the others; when the world has too
    // few others, some come round again.
    std::set<std::string> current;
    for (const JsonValue& rival : view["arena"]["today_rivals"].arrayOrEmpty())
        current.insert(rival["uid"].stringOrEmpty());
    const std::string self = view["user"]["uid"].stringOrEmpty();
    JsonBox::JsonArray fresh, again;
    for (const JsonValue& other : context.world["players"].arrayOrEmpty()) {
        const std::string uid = other["uuid"].stringOrEmpty();
        if (uid.empty() || uid == self)
            continue;
        (current.count(uid) ? again : fresh).push_back(rivalOf(other));
    }
    for (const JsonValue& rival : again)
        fresh.push_back(rival);
    if (fresh.size() > kRivalsDealt)
        fresh.resize(kRivalsDealt);
    Changes changes(context);
    changes.set({"user", "gold"}, gold - cost);
    changes.set({"arena", "today_rivals"}, JsonValue(fresh));
    return changes.reply();
}

}  // namespace

void registerArenaHandlers(GatewayHandlerTable& table)
{
    table.add("arena.refresh_enemy_list", refreshEnemyList);
}

}  // namespace devserver
