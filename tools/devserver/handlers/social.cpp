// The social screens: the friend list and its requests both ways over the
// other players of the world ("players" of world.json; the player's
// relations in the record's "friends": uuid, "status" 0 sent, 1 friends, 2
// received, and "can_help", 1 until the player helps that player, whatever
// the status), the search by part of a name, another player's
// details, and the rankings of the leaderboards. None of them shows a
// player a stand-in of his own uid, and no friend request (send, accept,
// help, cancel, delete) takes his own uid (aboutAnother).
//
// The info screen: "player.get_player_info" lists the facts of the
// playerinfo table that the record holds, as [id, text] pairs in the
// table's order. "friends.code" takes another player's recommendation code
// once: the record keeps it as "code_from" and the world's
// "recommend_reward" ([{"iid", "num"}], items of item_base) is granted.
#include "game/foundation/data/GameRules.h"
#include "tools/devserver/ErrorCodes.h"
#include "tools/devserver/GatewayHandlers.h"
#include "tools/devserver/HandlerKit.h"
#include "tools/devserver/InputRules.h"
#include "tools/devserver/handlers/BattleSides.h"
#include "tools/devserver/handlers/StandIns.h"
#include "tools/fixtures/BattleRecords.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace devserver {

using JsonBox::JsonArray;
using JsonBox::JsonValue;

namespace {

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
    if (!context.codeHolder || context.codeHolder(code).empty())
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
// Helping a friend costs what the client asks the player to hold
// (kFriendHelpCoins, GameRules.h).

const JsonValue& worldPlayer(const GatewayContext& context, const std::string& uuid)
{
    if (const JsonValue* other = standInMet(context.world, context.player, uuid))
        return *other;
    static const JsonValue none;
    return none;
}

// The relation's index in the record's "friends"; -1 when there is none.
int relationIndex(const GatewayContext& context, const std::string& uuid)
{
    const JsonArray& relations = static_cast<const JsonValue&>(context.player)["friends"].arrayOrEmpty();
    for (size_t i = 0; i < relations.size(); ++i)
        if (textOf(relations[i]["uuid"]) == uuid)
            return static_cast<int>(i);
    return -1;
}

int statusWith(const GatewayContext& context, const std::string& uuid)
{
    return relationStatus(context.player, uuid);
}

// What the lists show of another player: the world's summary, without the
// details only "player.player_detail" sends, with the figures worked out
// from the server's clock and the stand-in's samurai.
JsonValue summaryOf(const GatewayContext& context, const JsonValue& other)
{
    JsonValue entry = other;
    entry.objectRef().erase("detail");
    entry.objectRef().erase("away");
    entry["last_login_time"] = standInLastLogin(other, context.now);
    entry["samurai_max_level"] = standInTopSamuraiLevel(other);
    entry["status"] = statusWith(context, textOf(other["uuid"]));
    return entry;
}

std::string requested(const GatewayContext& context)
{
    return textOf(context.request[1]);
}

JsonValue friendsInfo(GatewayContext& context)
{
    JsonArray list;
    const JsonValue& record = context.player;
    for (const JsonValue& relation : record["friends"].arrayOrEmpty()) {
        const JsonValue& other = worldPlayer(context, textOf(relation["uuid"]));
        if (other.holdsNull())
            continue;
        JsonValue entry = summaryOf(context, other);
        entry["can_help"] = intOf(relation["can_help"]);
        list.push_back(entry);
    }
    JsonValue reply = ok();
    reply["friends_info"] = JsonValue(list);
    return reply;
}

// Writes the relations back, through "base_data" too.
JsonValue storeRelations(GatewayContext& context, JsonArray relations)
{
    Changes changes(context);
    changes.set({"friends"}, JsonValue(std::move(relations)));
    // The day's rivals carry the relation the card reads: they follow it.
    const JsonValue& arena = changes.view()["arena"];
    if (arena["today_rivals"].holdsArray()) {
        JsonArray rivals = arena["today_rivals"].arrayOrEmpty();
        bool changed = false;
        for (JsonValue& rival : rivals) {
            const int status = relationStatus(changes.view(), textOf(rival["uid"]));
            changed = changed || !rival["status"].holdsInt() || rival["status"].intOrZero() != status;
            rival["status"] = status;
        }
        if (changed)
            changes.set({"arena", "today_rivals"}, JsonValue(std::move(rivals)));
    }
    return changes.reply();
}

JsonArray relationsOf(const GatewayContext& context)
{
    const JsonValue& record = context.player;
    return record["friends"].arrayOrEmpty();
}

JsonValue accept(GatewayContext& context)
{
    const std::string uuid = requested(context);
    const int index = relationIndex(context, uuid);
    if (index < 0 || statusWith(context, uuid) != 2)
        return failureWithErr(kErrorNoRelation);
    // Only the status changes, as the friend list changes its own entry:
    // whether the player has helped this player is kept, so the list the
    // game keeps after an accept agrees with the record.
    JsonArray relations = relationsOf(context);
    relations[static_cast<size_t>(index)]["status"] = 1;
    return storeRelations(context, std::move(relations));
}

JsonValue removeRelation(GatewayContext& context, std::initializer_list<int> statuses)
{
    const std::string uuid = requested(context);
    const int index = relationIndex(context, uuid);
    if (index < 0)
        return failure(kErrorNoRelation);
    const int status = statusWith(context, uuid);
    if (std::find(statuses.begin(), statuses.end(), status) == statuses.end())
        return failure(kErrorNoRelation);
    JsonArray relations = relationsOf(context);
    relations.erase(relations.begin() + index);
    return storeRelations(context, std::move(relations));
}

JsonValue help(GatewayContext& context)
{
    const std::string uuid = requested(context);
    const int index = relationIndex(context, uuid);
    if (index < 0 || statusWith(context, uuid) != 1)
        return failure(kErrorNoRelation);
    JsonArray relations = relationsOf(context);
    if (intOf(relations[static_cast<size_t>(index)]["can_help"]) == 0)
        return failure(kErrorNoRelation);
    const JsonValue& record = context.player;
    const int coins = intOf(record["user"]["coin"]);
    if (coins < kFriendHelpCoins)
        return failure(kErrorNoCoin);
    relations[static_cast<size_t>(index)]["can_help"] = 0;
    Changes changes(context);
    changes.set({"friends"}, JsonValue(std::move(relations)));
    changes.set({"user", "coin"}, coins - kFriendHelpCoins);
    // Counted for the city's assistance report, which names what it cost.
    changes.set({"help_friends_times"}, clampedSum(std::max(0, intOf(record["help_friends_times"])), 1));
    return changes.reply();
}

JsonValue search(GatewayContext& context)
{
    const std::string text = requested(context);
    JsonArray found;
    for (const JsonValue* other : standInsMet(context.world, context.player))
        if (textOf((*other)["user_name"]).find(text) != std::string::npos)
            found.push_back(summaryOf(context, *other));
    if (found.empty())
        return failure(kErrorUnknownPlayer);
    JsonValue reply = ok();
    reply["friend_info"] = JsonValue(found);
    return reply;
}

JsonValue send(GatewayContext& context)
{
    const std::string uuid = requested(context);
    if (worldPlayer(context, uuid).holdsNull())
        return failureWithErr(kErrorUnknownPlayer);
    if (relationIndex(context, uuid) >= 0)
        return failureWithErr(kErrorAskedAlready);
    JsonArray relations = relationsOf(context);
    JsonValue relation;
    relation["uuid"] = uuid;
    relation["status"] = 0;
    relation["can_help"] = 1;  // not helped yet: a friend once accepted
    relations.push_back(relation);
    return storeRelations(context, std::move(relations));
}

JsonValue playerDetail(GatewayContext& context)
{
    // The player's own row of a board opens his own card: its details are
    // his record's.
    const JsonValue& record = context.player;
    const std::string self = textOf(record["user"]["uid"]);
    if (!self.empty() && requested(context) == self) {
        JsonValue reply = ok();
        reply["samurai"] = record["samuri"];
        for (const char* part : {"item", "corp", "formation", "family"})
            reply[part] = record[part];
        return reply;
    }
    const JsonValue& other = worldPlayer(context, requested(context));
    if (other.holdsNull())
        return failure(kErrorUnknownPlayer);
    JsonValue reply = ok();
    for (const char* part : {"samurai", "item", "corp", "formation", "family"})
        reply[part] = other["detail"][part];
    return reply;
}

// A board: the world's players and the one who asks, ranked by one figure,
// highest first (rankAmongTheWorld); the client numbers the places by their
// order. Only the world and his own record are read, so a board costs the
// same however many players the store holds.
GatewayHandler ranking(const std::string& figure)
{
    return [figure](GatewayContext& context) {
        std::vector<JsonValue> players;
        for (const JsonValue* other : standInsMet(context.world, context.player))
            players.push_back(summaryOf(context, *other));
        rankAmongTheWorld(players, playerBoardRow(context.player, context.now), figure);
        JsonValue reply = ok();
        reply["data"]["list"] = JsonValue(JsonArray(players.begin(), players.end()));
        return reply;
    };
}

fixtures::BattleSide sideOf(
    const JsonValue& samurai, const JsonValue& corp, const std::string& name, int keyBase)
{
    fixtures::BattleSide side;
    side.username = name;
    for (int slot = 1; slot <= kLineupPositions; ++slot) {
        const std::string key = textOf(corp[std::to_string(slot)]);
        if (key.empty() || !samurai[key].holdsObject())
            continue;
        fixtures::BattleUnit unit;
        unit.slot = slot;
        unit.key = std::to_string(keyBase + slot);
        unit.samurai = textOf(samurai[key]["sid"]);
        unit.troop = textOf(samurai[key]["tid"]);
        unit.hp = std::max(1, intOf(samurai[key]["mhp"]) > 0 ? intOf(samurai[key]["mhp"]) : 200);
        unit.atk = std::max(1, intOf(samurai[key]["atk"]));
        unit.def = std::max(0, intOf(samurai[key]["def"]));
        side.units.push_back(unit);
    }
    return side;
}

// ["arena.get_battle_history", sender, replay id]: the battle a message of
// the player reports, fought again from the two sides' lineups with the
// replay id as its seed, so the same replay plays the same battle.
JsonValue battleHistory(GatewayContext& context)
{
    const std::string sender = textOf(context.request[1]);
    const int replay = std::atoi(textOf(context.request[2]).c_str());
    const JsonValue& record = context.player;
    bool reported = false;
    for (const JsonValue& message : record["messages"].arrayOrEmpty())
        if (replay >= 1 && intOf(message["content"]["replay_id"]) == replay)
            reported = true;
    if (!reported)
        return failure(kErrorNoReplay);
    const std::vector<const JsonValue*> met = standInsMet(context.world, record);
    const JsonValue* rival = met.empty() ? nullptr : met.front();
    for (const JsonValue* other : met)
        if (textOf((*other)["user_name"]) == sender || textOf((*other)["uuid"]) == sender)
            rival = other;
    if (!rival)
        return failure(kErrorNoReplay);
    const JsonValue& opponent = *rival;
    fixtures::BattleDescription battle;
    battle.player = sideOf(record["samuri"], record["corp"], textOf(record["user"]["username"]), 100);
    battle.opponent =
        sideOf(opponent["detail"]["samurai"], opponent["detail"]["corp"], textOf(opponent["user_name"]), 200);
    dressAsRival(battle.opponent, context.tables);
    if (battle.player.units.empty() || battle.opponent.units.empty())
        return failure(kErrorNoReplay);
    battle.seed = static_cast<unsigned>(replay);
    const fixtures::BattleRecord fought = fixtures::fightBattle(battle);
    JsonValue reply = ok();
    reply["data"] = JsonValue::parseString(fixtures::battleRecordText(fought));
    return reply;
}

}  // namespace

long long standInLastLogin(const JsonValue& other, long long now)
{
    return now - std::max(0LL, timeOf(other["away"]));
}

int standInTopSamuraiLevel(const JsonValue& other)
{
    int top = 0;
    for (const auto& samurai : other["detail"]["samurai"].objectOrEmpty())
        top = std::max(top, intOf(samurai.second["lv"]));
    return top;
}

std::set<std::string> standInUids(const JsonValue& world)
{
    std::set<std::string> uids;
    for (const JsonValue& other : world["players"].arrayOrEmpty())
        if (!textOf(other["uuid"]).empty())
            uids.insert(textOf(other["uuid"]));
    return uids;
}

std::vector<const JsonValue*> standInsMet(const JsonValue& world, const JsonValue& player)
{
    const std::string self = textOf(player["user"]["uid"]);
    std::vector<const JsonValue*> met;
    for (const JsonValue& other : world["players"].arrayOrEmpty())
        if (self.empty() || textOf(other["uuid"]) != self)
            met.push_back(&other);
    return met;
}

const JsonValue* standInMet(const JsonValue& world, const JsonValue& player, const std::string& uid)
{
    if (uid.empty())
        return nullptr;
    for (const JsonValue* other : standInsMet(world, player))
        if (textOf((*other)["uuid"]) == uid)
            return other;
    return nullptr;
}

int relationStatus(const JsonValue& player, const std::string& uuid)
{
    for (const JsonValue& relation : player["friends"].arrayOrEmpty())
        if (!uuid.empty() && textOf(relation["uuid"]) == uuid)
            return intOf(relation["status"]);
    return 3;
}

JsonValue standInRival(const JsonValue& other, const JsonValue& player, long long now)
{
    JsonValue rival;
    rival["uid"] = textOf(other["uuid"]);
    rival["sid"] = textOf(other["sid"]);
    rival["user_name"] = textOf(other["user_name"]);
    rival["hq_level"] = intOf(other["hq_level"]);
    rival["score"] = intOf(other["score"]);
    rival["rate"] = intOf(other["rate"]);
    rival["rank"] = intOf(other["rank"]);
    rival["last_login_time"] = standInLastLogin(other, now);
    rival["samurai_max_level"] = standInTopSamuraiLevel(other);
    rival["formation"] = textOf(other["formation"]);
    rival["status"] = relationStatus(player, rival["uid"].stringOrEmpty());
    return rival;
}

void redealStartRivals(JsonValue& record, const JsonValue& world, long long now)
{
    const JsonValue& view = record;
    if (!view["arena"]["today_rivals"].holdsArray())
        return;
    const std::string self = textOf(view["user"]["uid"]);
    JsonArray rivals;
    for (const JsonValue& rival : view["arena"]["today_rivals"].arrayOrEmpty()) {
        if (!self.empty() && textOf(rival["uid"]) == self)
            continue;
        const JsonValue* other = standInMet(world, view, textOf(rival["uid"]));
        rivals.push_back(other ? standInRival(*other, view, now) : rival);
    }
    record["arena"]["today_rivals"] = JsonValue(std::move(rivals));
}

JsonValue playerBoardRow(const JsonValue& player, long long now)
{
    const JsonValue& user = player["user"];
    const JsonValue& arena = player["arena"];
    JsonValue row;
    row["uuid"] = textOf(user["uid"]);
    row["user_name"] = textOf(user["username"]);
    row["sid"] = textOf(player["samuri"][textOf(player["corp"]["leader"])]["sid"]);
    row["hq_level"] = intOf(player["city"]["hq"]["lv"]);
    row["rank"] = intOf(arena["rank"]);
    // The card shows the rate in whole percent; a battle keeps it to the
    // hundredth.
    const JsonValue& rate = arena["rate"];
    row["rate"] = rate.holdsDouble() ? static_cast<int>(std::lround(rate.doubleOrZero())) : intOf(rate);
    row["last_login_time"] = now;  // he is asking now
    row["reputation"] = intOf(user["reputation"]);
    int top = 0;
    for (const auto& samurai : player["samuri"].objectOrEmpty())
        top = std::max(top, intOf(samurai.second["lv"]));
    row["samurai_max_level"] = top;
    // The gold he has spent, which the gateway tallies as it goes.
    row["gold_cost"] = intOf(user["gold_cost"]);
    row["population"] = intOf(user["population"]);
    row["coin"] = intOf(user["coin"]);
    row["score"] = intOf(arena["score"]);
    row["formation"] = textOf(player["corp"]["formation"]);
    row["status"] = 3;  // no relation: the card offers what it offers a stranger
    return row;
}

std::size_t rankAmongTheWorld(std::vector<JsonValue>& rows, const JsonValue& own, const std::string& figure)
{
    std::stable_sort(rows.begin(), rows.end(),
        [&](const JsonValue& a, const JsonValue& b) { return intOf(a[figure]) > intOf(b[figure]); });
    const auto place = std::upper_bound(rows.begin(), rows.end(), intOf(own[figure]),
        [&](int value, const JsonValue& row) { return value > intOf(row[figure]); });
    return static_cast<std::size_t>(rows.insert(place, own) - rows.begin());
}

namespace {

// A friend request names another player: one that names the player's own
// uid (a relation an older server let him hold with a stand-in of that uid)
// is refused (9002) before its handler looks, in the refusal form the
// request's panel reads.
GatewayHandler aboutAnother(GatewayHandler handler, JsonValue (*refusal)(int))
{
    return [handler = std::move(handler), refusal](GatewayContext& context) {
        const std::string uuid = requested(context);
        const JsonValue& record = context.player;
        if (!uuid.empty() && uuid == textOf(record["user"]["uid"]))
            return refusal(kErrorAskedSelf);
        return handler(context);
    };
}

}  // namespace

void registerSocialHandlers(GatewayHandlerTable& table)
{
    table.add("player.get_player_info", playerInfo);
    table.add("friends.code", recommendCode, givesItems(failure));
    table.add("friends.get_friends_info", friendsInfo);
    table.add("friends.accept", aboutAnother(accept, failureWithErr));
    table.add("friends.help", aboutAnother(help, failure));
    table.add("friends.cancel",
        aboutAnother(
            [](GatewayContext& context) {
                return removeRelation(context, {0, 2});
            },
            failure));
    table.add("friends.delete",
        aboutAnother([](GatewayContext& context) { return removeRelation(context, {1}); }, failure));
    table.add("friends.search", search);
    table.add("friends.send", aboutAnother(send, failureWithErr));
    table.add("player.player_detail", playerDetail);
    table.add("country.player_detail", playerDetail);
    table.add("hq.get_rank_list", ranking("hq_level"));
    table.add("player.get_gold_rank_list", ranking("gold_cost"));
    table.add("player.get_population_rank_list", ranking("population"));
    table.add("player.get_coin_rank_list", ranking("coin"));
    table.add("arena.get_battle_history", battleHistory);
}

}  // namespace devserver
