// The arena's league: "arena.refresh_enemy_list" replaces the day's rivals
// with players of the world the list does not hold yet, for the gold the
// player's "arena" "refresh_gold_cost" names; "arena.today_battle" fights a
// rival of the day with the formation (the battle record writer the tests
// use), a won rival leaving the list and another of the world joining it;
// "arena.refresh_rank_list" and "arena.refresh_challenge_rank_list" rank the
// world's players and the player among them by score and by reputation,
// with the reward each range of places earns;
// "arena.refresh_friend_list" lists the player's friends, each marked when
// fought today, and "arena.friend_battle" fights one of them once a day;
// "arena.refresh_challenge_list" deals the challenge's rivals,
// "arena.challenge_battle" spends a credit on one of them (a lost challenge
// starts a cool-down, a won one brings reputation) and
// "arena.buy_challenge_credit" sells one credit for gold up to the limit.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/foundation/data/GameRules.h"
#include "tools/devserver/ErrorCodes.h"
#include "tools/devserver/GatewayHandlers.h"
#include "tools/devserver/HandlerKit.h"
#include "tools/devserver/handlers/BattleSides.h"
#include "tools/devserver/handlers/StandIns.h"
#include "tools/devserver/handlers/TaskProgress.h"
#include "tools/fixtures/BattleRecords.h"

namespace devserver {

using JsonBox::JsonValue;

namespace {

constexpr int kCoolDownSeconds = 600;
constexpr std::size_t kRivalsDealt = 3;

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
    JsonBox::JsonArray fresh, again;
    for (const JsonValue* other : standInsMet(context.world, view)) {
        const std::string uid = (*other)["uuid"].stringOrEmpty();
        if (uid.empty())
            continue;
        (current.count(uid) ? again : fresh).push_back(standInRival(*other, context.player, context.now));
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

void openArena(GatewayContext& context, Changes& changes)
{
    if (changes.view().hasMember("arena"))
        return;
    JsonBox::JsonArray rivals;
    for (const JsonValue* other : standInsMet(context.world, changes.view()))
        if (rivals.size() < kRivalsDealt && !textOf((*other)["uuid"]).empty())
            rivals.push_back(standInRival(*other, context.player, context.now));
    JsonValue arena(JsonBox::JsonObject {});
    for (const char* figure : {"rank", "kizuna", "honour", "title", "today_score", "score", "success",
             "failure", "rate", "series_success"})
        arena[figure] = 0;
    arena["payoff_time"] = context.now + 7 * kDaySeconds;
    arena["refresh_gold_cost"] = kArenaCreditGold;
    arena["score_bonus"] = 30;
    arena["today_rivals"] = JsonValue(rivals);
    JsonValue challenge(JsonBox::JsonObject {});
    for (const char* figure : {"rank", "cd_time", "challenge_rank", "rank_up_down", "start_time"})
        challenge[figure] = 0;
    challenge["credit"] = 5;
    challenge["energy"] = 5;
    challenge["limit"] = 5;
    challenge["payoff_time"] = context.now + kDaySeconds;
    challenge["celebrity"]["rank"] = 0;
    challenge["celebrity"]["from_arena"] = 0;
    arena["challenge"] = challenge;
    changes.set({"arena"}, arena);
}

namespace {

// A world player's formation as the opposing side: its samurai's attack
// and defence as they are, their HP grown with their level.
fixtures::BattleSide rivalSide(const JsonValue& other)
{
    fixtures::BattleSide side;
    side.username = other["user_name"].stringOrEmpty();
    const JsonValue& detail = other["detail"];
    const std::string leader = textOf(detail["corp"]["leader"]);
    for (int slot = 1; slot <= kLineupPositions; ++slot) {
        const std::string key = textOf(detail["corp"][std::to_string(slot)]);
        const JsonValue& samurai = detail["samurai"][key];
        if (key.empty() || !samurai.holdsObject())
            continue;
        fixtures::BattleUnit u;
        u.slot = slot;
        u.samurai = textOf(samurai["sid"]);
        u.troop = textOf(samurai["tid"]);
        u.hp = clampedSum(100, 20LL * intOf(samurai["lv"]));
        u.maxHp = u.hp;
        u.atk = intOf(samurai["atk"]);
        u.def = intOf(samurai["def"]);
        side.units.push_back(u);
        if (key == leader)
            side.leaderSlot = slot;
    }
    return side;
}

// A battle of the player's formation against `other`, of the arena's kind
// `type`, drawn from `seed`. Troops lost stay lost (the population refills
// them before the next battle): the troops the player's samurai brought and
// kept go into `changes`, and the record reports as lost only troops the
// player had (keepTroopsBrought).
fixtures::BattleRecord fightRival(
    Changes& changes, const GameTables& tables, const JsonValue& other, int type, unsigned seed)
{
    fixtures::BattleDescription battle;
    battle.player = playerSide(changes);
    battle.opponent = rivalSide(other);
    dressAsRival(battle.opponent, tables);
    battle.type = type;
    battle.maxRounds = 30;
    battle.seed = seed;
    fixtures::BattleRecord record = fixtures::fightBattle(battle);
    keepTroopsBrought(changes, battle.player, record);
    return record;
}

// A list of rivals as the lists' refresh answers it.
JsonValue listReply(JsonBox::JsonArray rows)
{
    JsonValue reply = ok();
    reply["data"] = JsonValue(std::move(rows));
    return reply;
}

// A won arena battle of any kind, league, friendly match or challenge,
// scores the player's "arena" "score_bonus" in the league: the figures it
// credits go into `delta` ("score", "today_score" and the "score_bonus"
// credited), which the reply carries, so that what the reward box shows is
// what the record holds.
void creditScoreBonus(const JsonValue& arena, JsonValue& delta)
{
    const int bonus = std::max(0, intOf(arena["score_bonus"]));
    delta["score"] = clampedSum(intOf(arena["score"]), bonus);
    delta["today_score"] = clampedSum(intOf(arena["today_score"]), bonus);
    delta["score_bonus"] = bonus;
}

// ["arena.today_battle", uid]: the rival of the day with that uid fought.
// A win scores the player's "score_bonus" and takes the rival off the day's
// list, and a player of the world not on it joins ("today_rivals_append");
// either way the battle's figures go into the player's "arena".
JsonValue todayBattle(GatewayContext& context)
{
    const std::string uid = textOf(context.request[1]);
    Changes changes(context);
    const JsonValue& view = changes.view();
    const JsonValue& arena = view["arena"];
    JsonBox::JsonArray rivals = arena["today_rivals"].arrayOrEmpty();
    const auto fought = std::find_if(
        rivals.begin(), rivals.end(), [&uid](const JsonValue& rival) { return textOf(rival["uid"]) == uid; });
    const JsonValue* other = standInMet(context.world, context.player, uid);
    if (uid.empty() || fought == rivals.end() || !other)
        return failure(kErrorNoRival);
    if (!hasFormation(view))
        return failure(kErrorNoFormation);

    const int played = clampedSum(intOf(arena["success"]), intOf(arena["failure"]));
    const fixtures::BattleRecord record = fightRival(changes, context.tables, *other, 1,
        static_cast<unsigned>(context.now) ^
            static_cast<unsigned>(std::hash<std::string> {}(uid + "/" + std::to_string(played))));
    const bool won = record.description.result.result == 1;

    JsonValue delta;
    const int success = clampedSum(intOf(arena["success"]), won ? 1 : 0);
    const int lost = clampedSum(intOf(arena["failure"]), won ? 0 : 1);
    delta["success"] = success;
    delta["failure"] = lost;
    // The share of battles won in percent, to the hundredth the arena shows.
    delta["rate"] =
        std::round(success * 10000.0 / std::max(1LL, static_cast<long long>(success) + lost)) / 100.0;
    delta["series_success"] = won ? clampedSum(intOf(arena["series_success"]), 1) : 0;
    if (won)
        creditScoreBonus(arena, delta);
    JsonBox::JsonArray append;
    if (won) {
        rivals.erase(fought);
        std::set<std::string> listed = {uid};
        for (const JsonValue& rival : rivals)
            listed.insert(textOf(rival["uid"]));
        for (const JsonValue* candidate : standInsMet(context.world, view)) {
            if (listed.count(textOf((*candidate)["uuid"])) == 0) {
                append.push_back(standInRival(*candidate, view, context.now));
                break;
            }
        }
    }
    for (const JsonValue& rival : append)
        rivals.push_back(rival);
    for (const auto& member : delta.objectOrEmpty())
        changes.set({"arena", member.first}, member.second);
    changes.set({"arena", "today_rivals"}, JsonValue(rivals));
    countTaskProgress(changes, context, 1);

    JsonValue reply = changes.reply();
    JsonValue record_ = JsonValue::parseString(fixtures::battleRecordText(record));
    record_["base"]["today_rivals_append"] = JsonValue(append);
    record_["base"]["arena"] = delta;
    reply["data"] = record_;
    return reply;
}

// The world's players the player meets by `figure`, best first.
std::vector<const JsonValue*> rankedPlayers(const GatewayContext& context, const char* figure)
{
    std::vector<const JsonValue*> ranked = standInsMet(context.world, context.player);
    std::stable_sort(ranked.begin(), ranked.end(), [figure](const JsonValue* a, const JsonValue* b) {
        return intOf((*a)[figure]) > intOf((*b)[figure]);
    });
    return ranked;
}

// The reward ranges: first place, second and third, fourth to tenth, then
// to the fiftieth; each gives items of the item table, fewer further down.
JsonBox::JsonArray rewardRanges(const GameTables& tables)
{
    static const int kRanges[][2] = {{1, 1}, {2, 3}, {4, 10}, {11, 50}};
    // Arms and armour first: they are what a place in the arena is worth.
    std::vector<const JsonValue*> items;
    for (const JsonValue& row : tables.rows("item_base")) {
        const JsonValue& equip = row["equip"];
        if (intOf(equip["batk"]) > 0 || intOf(equip["bdef"]) > 0 || intOf(equip["bhp"]) > 0)
            items.push_back(&row);
    }
    for (const JsonValue& row : tables.rows("item_base"))
        if (std::find(items.begin(), items.end(), &row) == items.end())
            items.push_back(&row);
    JsonBox::JsonArray ranges;
    std::size_t next = 0;
    for (std::size_t k = 0; k < std::size(kRanges); ++k) {
        JsonValue range;
        range["rank_1"] = kRanges[k][0];
        range["rank_2"] = kRanges[k][1];
        JsonBox::JsonArray bonus;
        const std::size_t count = 3 - std::min<std::size_t>(k, 2);
        for (std::size_t j = 0; j < count && !items.empty(); ++j, ++next) {
            JsonValue item;
            item["id"] = std::atoi(textOf((*items[next % items.size()])["ID"]).c_str());
            item["number"] = static_cast<int>(5 - k);
            bonus.push_back(item);
        }
        range["bonus"] = JsonValue(bonus);
        ranges.push_back(range);
    }
    return ranges;
}

// The league's board by score, the challenge's by reputation: the world's
// players and the asker among them by his own figure, as on every board.
// A row is a rival's as the league lists it, with the reputation whose
// title both tabs show and the relation the player card reads; his own is
// his board row under the arena's name for a uid. "player" is his row
// again with his place on this board as "rank", for the ranking's own row
// to show the place his row of the list shows.
JsonValue rankList(GatewayContext& context, bool challenge)
{
    std::vector<JsonValue> rows;
    for (const JsonValue* other : standInsMet(context.world, context.player)) {
        JsonValue row = standInRival(*other, context.player, context.now);
        row["reputation"] = intOf((*other)["reputation"]);
        rows.push_back(row);
    }
    JsonValue own = playerBoardRow(context.player, context.now);
    own["uid"] = own["uuid"];
    own.objectRef().erase("uuid");
    const std::size_t mine = rankAmongTheWorld(rows, own, challenge ? "reputation" : "score");
    if (challenge)
        for (std::size_t i = 0; i < rows.size(); ++i)
            rows[i]["challenge_rank"] = static_cast<int>(i + 1);
    JsonValue player = rows[mine];
    player["rank"] = static_cast<int>(mine + 1);
    JsonValue reply = ok();
    reply["data"]["list"] = JsonValue(JsonBox::JsonArray(rows.begin(), rows.end()));
    reply["data"]["player"] = player;
    reply["data"]["bonus"] = JsonValue(rewardRanges(context.tables));
    return reply;
}

JsonValue refreshRankList(GatewayContext& context)
{
    return rankList(context, false);
}

JsonValue refreshChallengeRankList(GatewayContext& context)
{
    return rankList(context, true);
}

// The friends of the record ("friends" relations of status 1) that the
// world knows, as rows of the friend match, each with "today_battle" 1 when
// fought today.
JsonBox::JsonArray friendRows(const GatewayContext& context)
{
    const JsonValue& view = context.player;
    const long long today = context.now / kDaySeconds;
    JsonBox::JsonArray rows;
    for (const JsonValue& relation : view["friends"].arrayOrEmpty()) {
        if (intOf(relation["status"]) != 1)
            continue;
        const std::string uid = textOf(relation["uuid"]);
        const JsonValue* other = standInMet(context.world, context.player, uid);
        if (!other)
            continue;
        JsonValue row = standInRival(*other, context.player, context.now);
        row["today_battle"] = timeOf(view["arena"]["friend_battles"][uid]) == today + 1 ? 1 : 0;
        rows.push_back(row);
    }
    return rows;
}

JsonValue refreshFriendList(GatewayContext& context)
{
    return listReply(friendRows(context));
}

// ["arena.friend_battle", uid]: a friend not fought today. A win gives the
// kizuna the player's "arena" "kizuna" names; won or lost, the friend is
// fought for the day. A win also scores the league's score bonus
// (creditScoreBonus); the match counts for nothing else: the formation
// fights at full strength, and neither troops nor population nor the
// league's other figures change.
JsonValue friendBattle(GatewayContext& context)
{
    const std::string uid = textOf(context.request[1]);
    const JsonBox::JsonArray rows = friendRows(context);
    const auto fought = std::find_if(
        rows.begin(), rows.end(), [&uid](const JsonValue& row) { return textOf(row["uid"]) == uid; });
    const JsonValue* other = standInMet(context.world, context.player, uid);
    if (uid.empty() || fought == rows.end() || !other)
        return failure(kErrorNoRival);
    if (intOf((*fought)["today_battle"]) != 0)
        return failure(kErrorFoughtToday);
    Changes changes(context);
    const JsonValue& view = changes.view();
    if (!hasFormation(view))
        return failure(kErrorNoFormation);

    JsonValue sparring = context.player;
    sparring["user"]["population"] = INT_MAX;
    GatewayContext sparringContext {sparring, context.world, context.request, context.now, context.tables};
    Changes unkept(sparringContext);
    fixtures::BattleRecord record = fightRival(unkept, context.tables, *other, 2,
        static_cast<unsigned>(context.now) ^
            static_cast<unsigned>(std::hash<std::string> {}("friend/" + uid)));
    // The result reports what the match cost: no troops.
    record.description.result.lost = 0;
    const bool won = record.description.result.result == 1;
    // The day is kept one up, so that a missing mark never reads as today.
    changes.set({"arena", "friend_battles", uid}, context.now / kDaySeconds + 1);
    JsonValue delta(JsonBox::JsonObject {});
    if (won) {
        changes.set(
            {"user", "kizuna"}, clampedSum(intOf(view["user"]["kizuna"]), intOf(view["arena"]["kizuna"])));
        creditScoreBonus(view["arena"], delta);
    }
    for (const auto& member : delta.objectOrEmpty())
        changes.set({"arena", member.first}, member.second);

    JsonValue reply = changes.reply();
    JsonValue played = JsonValue::parseString(fixtures::battleRecordText(record));
    played["base"]["arena"] = delta;
    reply["data"] = played;
    return reply;
}

// The challenge's rivals: the world's players by reputation, each with its place.
JsonBox::JsonArray challengeRivals(const GatewayContext& context)
{
    JsonBox::JsonArray rows;
    int place = 0;
    for (const JsonValue* other : rankedPlayers(context, "reputation")) {
        ++place;
        JsonValue row = standInRival(*other, context.player, context.now);
        row["reputation"] = intOf((*other)["reputation"]);
        row["challenge_rank"] = place;
        rows.push_back(row);
    }
    return rows;
}

JsonValue refreshChallengeList(GatewayContext& context)
{
    return listReply(challengeRivals(context));
}

// ["arena.challenge_battle", uid]: one credit for a battle with a rival of
// the challenge, refused while the cool-down runs. A win brings reputation
// (seeded, 20 to 59) and the league's score bonus (creditScoreBonus), a
// loss starts the cool-down.
JsonValue challengeBattle(GatewayContext& context)
{
    const std::string uid = textOf(context.request[1]);
    const JsonValue* other = standInMet(context.world, context.player, uid);
    if (uid.empty() || !other)
        return failure(kErrorNoRival);
    Changes changes(context);
    const JsonValue& view = changes.view();
    const JsonValue& challenge = view["arena"]["challenge"];
    if (intOf(challenge["energy"]) < 1)
        return failure(kErrorNoChallenges);
    if (timeOf(challenge["cd_time"]) > context.now)
        return failure(kErrorChallengeCoolingDown);
    if (!hasFormation(view))
        return failure(kErrorNoFormation);

    const unsigned seed = static_cast<unsigned>(context.now) ^
        static_cast<unsigned>(std::hash<std::string> {}("challenge/" + uid));
    const fixtures::BattleRecord record = fightRival(changes, context.tables, *other, 4, seed);
    const bool won = record.description.result.result == 1;
    changes.set({"arena", "challenge", "energy"}, intOf(challenge["energy"]) - 1);
    const int reputation = won ? 20 + static_cast<int>(seed % 40) : 0;
    JsonValue delta(JsonBox::JsonObject {});
    if (won) {
        changes.set({"user", "reputation"}, clampedSum(intOf(view["user"]["reputation"]), reputation));
        creditScoreBonus(view["arena"], delta);
    } else {
        changes.set({"arena", "challenge", "cd_time"}, context.now + kCoolDownSeconds);
    }
    for (const auto& member : delta.objectOrEmpty())
        changes.set({"arena", member.first}, member.second);
    countTaskProgress(changes, context, 1);

    JsonValue reply = changes.reply();
    JsonValue played = JsonValue::parseString(fixtures::battleRecordText(record));
    played["base"]["result"]["reputation"] = reputation;
    played["base"]["arena"] = delta;
    reply["data"] = played;
    return reply;
}

// ["arena.buy_challenge_credit"]: one credit for gold, up to the limit.
JsonValue buyChallengeCredit(GatewayContext& context)
{
    Changes changes(context);
    const JsonValue& view = changes.view();
    const JsonValue& challenge = view["arena"]["challenge"];
    const int energy = intOf(challenge["energy"]);
    if (energy >= intOf(challenge["limit"]))
        return failure(kErrorChallengesFull);
    const int gold = intOf(view["user"]["gold"]);
    if (gold < kArenaCreditGold)
        return failure(kErrorNoGold);
    changes.set({"user", "gold"}, gold - kArenaCreditGold);
    changes.set({"arena", "challenge", "energy"}, energy + 1);
    return changes.reply();
}

}  // namespace

void registerArenaHandlers(GatewayHandlerTable& table)
{
    table.add("arena.refresh_enemy_list", refreshEnemyList);
    table.add("arena.today_battle", todayBattle);
    table.add("arena.refresh_rank_list", refreshRankList);
    table.add("arena.refresh_challenge_rank_list", refreshChallengeRankList);
    table.add("arena.refresh_friend_list", refreshFriendList);
    table.add("arena.friend_battle", friendBattle);
    table.add("arena.refresh_challenge_list", refreshChallengeList);
    table.add("arena.challenge_battle", challengeBattle);
    table.add("arena.buy_challenge_credit", buyChallengeCredit);
}

}  // namespace devserver
