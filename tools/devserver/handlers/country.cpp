// The statue's country war: "country.init" shows the war as the player sees
// it, "country.registration" enters the player for the fee and
// "country.view_battle" replays one of the war's past battles.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "game/foundation/data/GameRules.h"
#include "tools/devserver/ErrorCodes.h"
#include "tools/devserver/GatewayHandlers.h"
#include "tools/devserver/HandlerKit.h"
#include "tools/devserver/handlers/BattleSides.h"
#include "tools/devserver/handlers/StandIns.h"
#include "tools/fixtures/BattleRecords.h"

namespace devserver {

using JsonBox::JsonValue;

// The statue's country war. The world's "country" sets the war (its
// country, servers, weekday, fee, cap, the reigning general, the world
// players registered, the reward tiers and the registration's "state"); the
// player's "country" holds the player's part: whether registered, the
// current stage ("is_attack", "rank", "opponent") and the past battles
// ("battles": key → "opponent", "battle_id"). A player is named where the
// war meets one as {"uid", "server_id"}.
namespace {

int serverOf(const JsonValue& someone)
{
    const int server = intOf(someone["server_id"]);
    return server > 0 ? server : 1;
}

// A world player as the war's lists show one; `place` ({"uid",
// "server_id"}) says which server the player fights for.
JsonValue countryEntry(const JsonValue& other, const JsonValue& place)
{
    JsonValue entry;
    entry["uid"] = textOf(other["uuid"]);
    entry["sid"] = textOf(other["sid"]);
    entry["user_name"] = textOf(other["user_name"]);
    entry["hq_level"] = intOf(other["hq_level"]);
    entry["server_id"] = serverOf(place);
    return entry;
}

// The registrant or general `place` names, when the world has that player.
const JsonValue* placedPlayer(const GatewayContext& context, const JsonValue& place)
{
    return standInMet(context.world, context.player, textOf(place["uid"]));
}

bool registered(const JsonValue& player)
{
    return intOf(player["country"]["registered"]) != 0;
}

JsonValue ownEntry(const JsonValue& player)
{
    JsonValue entry;
    entry["uid"] = textOf(player["user"]["uid"]);
    entry["sid"] = textOf(player["samuri"][textOf(player["corp"]["leader"])]["sid"]);
    entry["user_name"] = textOf(player["user"]["username"]);
    entry["hq_level"] = intOf(player["city"]["hq"]["lv"]);
    entry["server_id"] = serverOf(player["user"]);
    return entry;
}

// The tiers, each reward an item of item_base (others are left out).
JsonValue countryTiers(const GatewayContext& context)
{
    JsonBox::JsonArray tiers;
    for (const JsonValue& tier : context.world["country"]["tiers"].arrayOrEmpty()) {
        JsonValue shown;
        shown["rank"] = intOf(tier["rank"]);
        shown["name"] = textOf(tier["name"]);
        JsonBox::JsonArray rewards;
        for (const JsonValue& reward : tier["bonus"].arrayOrEmpty()) {
            const int id = intOf(reward["id"]);
            if (context.tables.row("item_base", std::to_string(id)).holdsNull())
                continue;
            JsonValue kept;
            kept["id"] = id;
            kept["number"] = std::max(1, intOf(reward["number"]));
            rewards.push_back(kept);
        }
        shown["bonus"] = JsonValue(rewards);
        tiers.push_back(shown);
    }
    return JsonValue(tiers);
}

// ["country.init"]: the war as the player sees it.
JsonValue countryInit(GatewayContext& context)
{
    const JsonValue& country = context.world["country"];
    const JsonValue& player = context.player;
    const JsonValue& own = player["country"];
    JsonValue reply = ok();
    reply["my_formation"] = registered(player) ? 1 : 0;
    reply["country_id"] = intOf(country["country_id"]);
    reply["start_server"] = intOf(country["start_server"]);
    reply["end_server"] = intOf(country["end_server"]);
    reply["start_day"] = textOf(country["start_day"]);
    reply["cost_num"] = intOf(country["cost"]);
    reply["max_num"] = intOf(country["max_num"]);
    JsonBox::JsonArray users;
    for (const JsonValue& place : country["registrants"].arrayOrEmpty())
        if (const JsonValue* other = placedPlayer(context, place))
            users.push_back(countryEntry(*other, place));
    if (registered(player))
        users.push_back(ownEntry(player));
    reply["current_num"] = static_cast<int>(users.size());
    reply["user_list"] = JsonValue(users);
    const JsonValue* top = placedPlayer(context, country["top"]);
    reply["top"] = top ? countryEntry(*top, country["top"]) : JsonValue(JsonBox::JsonObject());

    JsonValue current;
    current["is_attack"] = intOf(own["is_attack"]);
    current["rank"] = intOf(own["rank"]);
    const JsonValue* opponent = placedPlayer(context, own["opponent"]);
    current["data"] = opponent ? countryEntry(*opponent, own["opponent"]) : JsonValue(JsonBox::JsonObject());
    JsonValue last = JsonValue(JsonBox::JsonObject());
    for (const auto& battle : own["battles"].objectOrEmpty()) {
        const JsonValue* rival = placedPlayer(context, battle.second["opponent"]);
        if (!rival)
            continue;
        JsonValue shown;
        shown["sid"] = textOf((*rival)["sid"]);
        shown["battle_id"] = textOf(battle.second["battle_id"]);
        last[battle.first] = shown;
    }
    reply["battle_list"]["current"] = current;
    reply["battle_list"]["last"] = last;
    reply["bonus"] = countryTiers(context);

    JsonValue detail;
    detail["corp"] = player["corp"];
    detail["formation"] = player["formation"];
    JsonValue samurai = JsonValue(JsonBox::JsonObject());
    for (const auto& entry : player["samuri"].objectOrEmpty()) {
        JsonValue shown;
        shown["sid"] = textOf(entry.second["sid"]);
        shown["lv"] = intOf(entry.second["lv"]);
        samurai[entry.first] = shown;
    }
    detail["samurai"] = samurai;
    reply["player_detail"] = detail;
    return reply;
}

// ["country.registration"]: the player joins the war for its fee; the
// refusals follow the war's "state" and the player's standing.
JsonValue countryRegistration(GatewayContext& context)
{
    const JsonValue& country = context.world["country"];
    const JsonValue& player = context.player;
    if (!country.holdsObject() || intOf(country["country_id"]) <= 0)
        return failureWithErr(kErrorNoCountry);
    const std::string state = textOf(country["state"]);
    if (state == "not_open")
        return failureWithErr(kErrorCountryNotOpen);
    if (state == "not_started")
        return failureWithErr(kErrorRegistrationNotStarted);
    if (state == "closed")
        return failureWithErr(kErrorRegistrationOver);
    if (registered(player))
        return failureWithErr(kErrorRegisteredAlready);
    const int server = serverOf(player["user"]);
    if (server < intOf(country["start_server"]) || server > intOf(country["end_server"]))
        return failureWithErr(kErrorServerLeftOut);
    const int count = static_cast<int>(country["registrants"].arrayOrEmpty().size());
    const int cap = intOf(country["max_num"]);
    if (cap > 0 && count >= cap)
        return failureWithErr(kErrorCountryFull);
    const int fee = std::max(0, intOf(country["cost"]));
    const int gold = intOf(player["user"]["gold"]);
    if (gold < fee)
        return failureWithErr(kErrorNoGoldForFee);
    Changes changes(context);
    changes.set({"user", "gold"}, gold - fee);
    changes.set({"country", "registered"}, 1);
    // A new registrant enters the first stage: every registered player.
    if (intOf(player["country"]["rank"]) <= 0)
        changes.set({"country", "rank"}, cap > 0 ? cap : count + 1);
    return changes.reply();
}

// A lineup (samurai by key, the formation's cells) as a battle side.
fixtures::BattleSide countrySide(
    const JsonValue& samurai, const JsonValue& corp, const std::string& name, int keyBase)
{
    fixtures::BattleSide side;
    side.username = name;
    for (int slot = 1; slot <= kLineupPositions; ++slot) {
        const std::string key = textOf(corp[std::to_string(slot)]);
        if (key.empty() || key == "0" || !samurai[key].holdsObject())
            continue;
        const JsonValue& one = samurai[key];
        fixtures::BattleUnit unit;
        unit.slot = slot;
        unit.key = std::to_string(keyBase + slot);
        unit.samurai = textOf(one["sid"]);
        unit.troop = textOf(one["tid"]);
        unit.hp = std::max(1, intOf(one["mhp"]) > 0 ? intOf(one["mhp"]) : 200);
        unit.atk = std::max(1, intOf(one["atk"]));
        unit.def = std::max(0, intOf(one["def"]));
        side.units.push_back(unit);
        if (key == textOf(corp["leader"]))
            side.leaderSlot = slot;
    }
    return side;
}

// ["country.view_battle", battle id]: a past battle the war listed, fought
// again from the two lineups with the battle id as its seed, so a replay
// always plays the same battle.
JsonValue countryViewBattle(GatewayContext& context)
{
    const std::string battleId = textOf(context.request[1]);
    const JsonValue& player = context.player;
    const JsonValue* rival = nullptr;
    for (const auto& battle : player["country"]["battles"].objectOrEmpty())
        if (!battleId.empty() && textOf(battle.second["battle_id"]) == battleId)
            rival = placedPlayer(context, battle.second["opponent"]);
    if (!rival)
        return failure(kErrorNoSuchBattle);
    fixtures::BattleDescription battle;
    battle.player = countrySide(player["samuri"], player["corp"], textOf(player["user"]["username"]), 100);
    battle.opponent = countrySide(
        (*rival)["detail"]["samurai"], (*rival)["detail"]["corp"], textOf((*rival)["user_name"]), 200);
    dressAsRival(battle.opponent, context.tables);
    if (battle.player.units.empty() || battle.opponent.units.empty())
        return failure(kErrorNoSuchBattle);
    battle.maxRounds = 30;
    battle.seed = static_cast<unsigned>(std::strtoul(battleId.c_str(), nullptr, 10));
    const fixtures::BattleRecord fought = fixtures::fightBattle(battle);
    JsonValue reply = ok();
    reply["data"] = JsonValue::parseString(fixtures::battleRecordText(fought));
    return reply;
}

}  // namespace

void registerCountryHandlers(GatewayHandlerTable& table)
{
    table.add("country.init", countryInit);
    table.add("country.registration", countryRegistration);
    table.add("country.view_battle", countryViewBattle);
}

}  // namespace devserver
