// The league's rival list: a refresh deals players the list did not hold,
// for the gold the player's record names, and refuses without it.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <string>
#include <vector>

#include "support/handler_test.h"
#include "tools/devserver/GameTables.h"
#include "tools/devserver/HandlerKit.h"

using JsonBox::JsonValue;

namespace {

class ArenaHandlersTest : public vmtest::HandlerTest {
protected:
    void SetUp() override
    {
        player = JsonValue::parseString(R"({"user": {"uid": "10001", "gold": 25},
            "arena": {"refresh_gold_cost": 10, "today_rivals": [{"uid": "30001"}, {"uid": "30002"}]}})");
        world = JsonValue::parseString(R"({"players": [
            {"uuid": "30001", "user_name": "a", "sid": "4", "hq_level": 18, "score": 1500, "rate": 56},
            {"uuid": "30002", "user_name": "b", "sid": "3", "hq_level": 12, "score": 700, "rate": 45},
            {"uuid": "10001", "user_name": "me"},
            {"uuid": "30003", "user_name": "c", "sid": "5", "hq_level": 15, "score": 1100, "rate": 61}]})");
    }
    std::vector<std::string> rivals() const
    {
        std::vector<std::string> uids;
        for (const JsonValue& rival : view()["arena"]["today_rivals"].arrayOrEmpty())
            uids.push_back(rival["uid"].stringOrEmpty());
        return uids;
    }
};

TEST_F(ArenaHandlersTest, ARefreshDealsNewRivalsFirstAndChargesItsGold)
{
    const JsonValue reply = call(R"(["arena.refresh_enemy_list"])");
    ASSERT_EQ(reply["result"].intOrZero(), 1) << reply.toCompactString();
    // The one the list lacked comes first, then the earlier ones; never the player.
    EXPECT_EQ(rivals(), (std::vector<std::string> {"30003", "30001", "30002"}));
    EXPECT_EQ(view()["user"]["gold"].intOrZero(), 15);
    EXPECT_EQ(reply["base_data"]["user"]["gold"].intOrZero(), 15);
    const JsonValue& first = view()["arena"]["today_rivals"][0];
    EXPECT_EQ(first["user_name"].stringOrEmpty(), "c");
    EXPECT_EQ(first["score"].intOrZero(), 1100);
    EXPECT_EQ(first["rate"].intOrZero(), 61);
}

TEST_F(ArenaHandlersTest, WithoutTheGoldTheListStays)
{
    call(R"(["arena.refresh_enemy_list"])");
    call(R"(["arena.refresh_enemy_list"])");
    EXPECT_EQ(view()["user"]["gold"].intOrZero(), 5);
    const std::vector<std::string> before = rivals();
    const JsonValue reply = call(R"(["arena.refresh_enemy_list"])");
    EXPECT_EQ(reply["result"].intOrZero(), 0);
    EXPECT_EQ(view()["user"]["gold"].intOrZero(), 5);
    EXPECT_EQ(rivals(), before);
}

// Every list of the arena hands the player card the player's relation with
// each rival, as the friend list hands it: 0 asked by him, 1 friends, 2
// asked by the rival, 3 none; the day's rivals kept in the record follow a
// relation that changes.
TEST_F(ArenaHandlersTest, RivalsCarryThePlayersRelationWithThem)
{
    world["players"].arrayRef().push_back(
        JsonValue::parseString(R"({"uuid": "30004", "user_name": "d", "reputation": 5})"));
    player["friends"] = JsonValue::parseString(
        R"([{"uuid": "30001", "status": 0}, {"uuid": "30002", "status": 1}, {"uuid": "30003", "status": 2}])");
    const std::map<std::string, int> relation = {{"30001", 0}, {"30002", 1}, {"30003", 2}, {"30004", 3}};
    auto expectRelations = [&relation](const JsonValue& rows, size_t least) {
        size_t seen = 0;
        for (const JsonValue& row : rows.arrayOrEmpty()) {
            const auto known = relation.find(row["uid"].stringOrEmpty());
            if (known == relation.end())
                continue;
            ++seen;
            EXPECT_EQ(row["status"].intOrZero(), known->second) << row.toCompactString();
            EXPECT_TRUE(row["status"].holdsInt()) << row.toCompactString();
        }
        EXPECT_GE(seen, least) << rows.toCompactString();
    };
    {
        SCOPED_TRACE("the challenge");
        const JsonValue reply = call(R"(["arena.refresh_challenge_list"])");
        ASSERT_EQ(reply["result"].intOrZero(), 1) << reply.toCompactString();
        expectRelations(reply["data"], 4);
    }
    {
        SCOPED_TRACE("the friendly match");
        const JsonValue reply = call(R"(["arena.refresh_friend_list"])");
        ASSERT_EQ(reply["result"].intOrZero(), 1) << reply.toCompactString();
        expectRelations(reply["data"], 1);
    }
    {
        SCOPED_TRACE("the league");
        const JsonValue reply = call(R"(["arena.refresh_enemy_list"])");
        ASSERT_EQ(reply["result"].intOrZero(), 1) << reply.toCompactString();
        EXPECT_EQ(rivals(), (std::vector<std::string> {"30003", "30004", "30001"}));
        expectRelations(view()["arena"]["today_rivals"], 3);
    }
    // A request sent from the card: the stranger of the day's rivals is
    // asked, and the reply tells the game so.
    const JsonValue sent = call(R"(["friends.send", "30004"])");
    ASSERT_EQ(sent["result"].intOrZero(), 1) << sent.toCompactString();
    EXPECT_EQ(view()["arena"]["today_rivals"][1]["status"].intOrZero(), 0);
    EXPECT_EQ(sent["base_data"]["arena"]["today_rivals"][1]["status"].intOrZero(), 0);
    // The rival's request accepted: a friend.
    const JsonValue accepted = call(R"(["friends.accept", "30003"])");
    ASSERT_EQ(accepted["result"].intOrZero(), 1) << accepted.toCompactString();
    EXPECT_EQ(view()["arena"]["today_rivals"][0]["status"].intOrZero(), 1);
}

}  // namespace

namespace {

// The league's battles and rank lists against a formation of one samurai.
class ArenaBattleHandlersTest : public ArenaHandlersTest {
protected:
    void SetUp() override
    {
        ArenaHandlersTest::SetUp();
        for (const char* uid : {"30001", "30002", "30003"}) {
            for (std::size_t i = 0; i < world["players"].size(); ++i) {
                JsonValue& other = world["players"][i];
                if (other["uuid"].stringOrEmpty() != uid)
                    continue;
                other["reputation"] = std::stoi(uid) % 10 * 100;
                other["detail"] = JsonValue::parseString(R"({"samurai": {"s1": {"sid": "2", "tid": "1003",
                    "lv": 10, "atk": 100, "def": 50}}, "corp": {"leader": "s1", "5": "s1"}})");
            }
        }
    }
    void setFormation(int hp, int atk)
    {
        player["corp"] = JsonValue::parseString(R"({"leader": "k", "5": "k"})");
        player["samuri"]["k"] = JsonValue::parseString(R"({"sid": "1", "tid": "1003", "lv": 30, "hp": )" +
            std::to_string(hp) + R"(, "mhp": )" + std::to_string(hp) + R"(, "atk": )" + std::to_string(atk) +
            R"(, "def": 50})");
        player["user"]["population"] = 0;
        player["arena"]["score_bonus"] = 7;
        player["arena"]["score"] = 100;
        player["arena"]["success"] = 28;
        player["arena"]["failure"] = 9;
    }
};

TEST_F(ArenaBattleHandlersTest, ADaysBattleIsFoughtAndAWinDealsTheNextRival)
{
    struct Case {
        int hp, atk;
        int result;
        std::vector<std::string> rivals;
        int success, failure, score;
        double rate;  // to the hundredth the arena shows: it moves with every battle
    } cases[] = {
        {100000, 100000, 1, {"30002", "30003"}, 29, 9, 107, 76.32},
        {1, 1, 0, {"30001", "30002"}, 28, 10, 100, 73.68},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        SetUp();
        setFormation(c.hp, c.atk);
        const JsonValue reply = call(R"(["arena.today_battle", "30001"])");
        ASSERT_EQ(reply["result"].intOrZero(), 1) << reply.toCompactString();
        const JsonValue& battle = reply["data"];
        EXPECT_EQ(battle["data"]["type"].intOrZero(), 1);
        EXPECT_EQ(battle["base"]["result"]["result"].intOrZero() >= 1, c.result == 1);
        // Both formations lead troops 1003: the rival's wear its red twin.
        for (const char* side : {"player", "opp"}) {
            ASSERT_FALSE(battle["base"][side]["samuri"].objectOrEmpty().empty()) << side;
            for (const auto& unit : battle["base"][side]["samuri"].objectOrEmpty())
                EXPECT_EQ(unit.second["tid"].stringOrEmpty(), side == std::string("opp") ? "91003" : "1003");
        }
        EXPECT_EQ(rivals(), c.rivals);
        const JsonValue& append = battle["base"]["today_rivals_append"];
        EXPECT_EQ(append.arrayOrEmpty().size(), c.result == 1 ? 1u : 0u);
        EXPECT_EQ(battle["base"]["arena"]["success"].intOrZero(), c.success);
        EXPECT_EQ(view()["arena"]["failure"].intOrZero(), c.failure);
        EXPECT_EQ(view()["arena"]["score"].intOrZero(), c.score);
        EXPECT_DOUBLE_EQ(view()["arena"]["rate"].doubleOrZero(), c.rate);
        EXPECT_DOUBLE_EQ(battle["base"]["arena"]["rate"].doubleOrZero(), c.rate);
    }
}

TEST_F(ArenaBattleHandlersTest, ABattleWithSomeoneOffTheListOrWithoutAFormationIsRefused)
{
    EXPECT_EQ(call(R"(["arena.today_battle", "30001"])")["result"].intOrZero(), 0);  // no formation
    setFormation(100, 100);
    EXPECT_EQ(call(R"(["arena.today_battle", "30003"])")["result"].intOrZero(), 0);  // not today's rival
    EXPECT_EQ(call(R"(["arena.today_battle"])")["result"].intOrZero(), 0);
    EXPECT_EQ(rivals(), (std::vector<std::string> {"30001", "30002"}));
}

// Both boards of the arena rank the world's players and the player among
// them by his own figure (the league's score, the challenge's reputation),
// below a figure he only equals; "player" is his row again with the place
// his row of the list has. The stand-in of his own uid is one he never
// meets: he stands in its place.
TEST_F(ArenaBattleHandlersTest, RankListsPlaceThePlayerByHisOwnFigureAndNameTheRewardsOfEachRange)
{
    player["user"]["username"] = "今川";
    player["arena"]["rate"] = 40.4;
    player["arena"]["rank"] = 42;
    player["friends"] = JsonValue::parseString(R"([{"uuid": "30001", "status": 1}])");
    // The stand-ins' scores: a 1500, c 1100, b 700; reputations: c 300, b 200, a 100.
    const struct {
        const char* request;
        const char* figure;
        std::vector<std::string> recordPath;
        int own;
        std::vector<std::string> names;  // top first
    } cases[] = {
        {"arena.refresh_rank_list", "score", {"arena", "score"}, 2000, {"今川", "a", "c", "b"}},
        {"arena.refresh_rank_list", "score", {"arena", "score"}, 1100, {"a", "c", "今川", "b"}},
        {"arena.refresh_rank_list", "score", {"arena", "score"}, 0, {"a", "c", "b", "今川"}},
        {"arena.refresh_challenge_rank_list", "reputation", {"user", "reputation"}, 400,
            {"今川", "c", "b", "a"}},
        {"arena.refresh_challenge_rank_list", "reputation", {"user", "reputation"}, 200,
            {"c", "b", "今川", "a"}},
        {"arena.refresh_challenge_rank_list", "reputation", {"user", "reputation"}, 0,
            {"c", "b", "a", "今川"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.request) + " at " + std::to_string(c.own));
        JsonValue* held = &player;
        for (const std::string& key : c.recordPath)
            held = &(*held)[key];
        *held = c.own;
        const JsonValue before = player;
        const JsonValue reply = call(std::string("[\"") + c.request + "\"]");
        ASSERT_EQ(reply["result"].intOrZero(), 1) << reply.toCompactString();
        EXPECT_EQ(view(), before) << "a board changes nothing";
        const JsonBox::JsonArray& rows = reply["data"]["list"].arrayOrEmpty();
        std::vector<std::string> names;
        for (const JsonValue& row : rows)
            names.push_back(row["user_name"].stringOrEmpty());
        EXPECT_EQ(names, c.names);
        const std::size_t mine =
            static_cast<std::size_t>(std::find(names.begin(), names.end(), "今川") - names.begin());
        ASSERT_LT(mine, rows.size());
        const JsonValue& own = rows[mine];
        EXPECT_EQ(own["uid"].stringOrEmpty(), "10001");
        EXPECT_EQ(own[c.figure].intOrZero(), c.own);
        const JsonValue& shown = reply["data"]["player"];
        EXPECT_EQ(shown[c.figure].intOrZero(), c.own);
        EXPECT_EQ(shown["rank"].intOrZero(), static_cast<int>(mine + 1)) << "the place his row has";
        if (std::string(c.figure) == "score") {
            EXPECT_EQ(own["rate"].intOrZero(), 40) << "in whole percent";
            EXPECT_EQ(shown["rate"].intOrZero(), 40);
            EXPECT_EQ(rows[0]["rate"].intOrZero(), mine == 0 ? 40 : 56);
        } else {
            for (std::size_t i = 0; i < rows.size(); ++i)
                EXPECT_EQ(rows[i]["challenge_rank"].intOrZero(), static_cast<int>(i + 1));
        }
        // Every row carries the reputation whose title both tabs show, and
        // the relation the player card opened from it reads: a stranger's
        // card offers friendship, a friend's his details.
        const std::map<std::string, int> reputations = {
            {"a", 100}, {"b", 200}, {"c", 300}, {"今川", before["user"]["reputation"].intOrZero()}};
        for (const JsonValue& row : rows) {
            const std::string name = row["user_name"].stringOrEmpty();
            EXPECT_EQ(row["reputation"].intOrZero(), reputations.at(name)) << name;
            EXPECT_EQ(row["status"].intOrZero(), name == "a" ? 1 : 3) << name;
        }
        EXPECT_EQ(own["rank"].intOrZero(), 42) << "his card's arena rank";
    }

    const JsonValue league = call(R"(["arena.refresh_rank_list"])");
    const JsonBox::JsonArray& ranges = league["data"]["bonus"].arrayOrEmpty();
    ASSERT_FALSE(ranges.empty());
    EXPECT_EQ(ranges[0]["rank_1"].intOrZero(), 1);
    EXPECT_EQ(ranges[0]["rank_2"].intOrZero(), 1);
    EXPECT_EQ(ranges[0]["bonus"].arrayOrEmpty().size(), 3u);
    for (const JsonValue& range : ranges) {
        EXPECT_LE(range["rank_1"].intOrZero(), range["rank_2"].intOrZero());
        for (const JsonValue& item : range["bonus"].arrayOrEmpty())
            EXPECT_TRUE(devserver::GameTables::game()
                            .row("item_base", std::to_string(item["id"].intOrZero()))
                            .holdsObject())
                << item.toCompactString();
    }
}

}  // namespace

namespace {

TEST_F(ArenaBattleHandlersTest, FriendsAreFoughtOnceADayAndAWinGivesTheKizuna)
{
    player["friends"] =
        JsonValue::parseString(R"([{"uuid": "30001", "status": 1}, {"uuid": "30002", "status": 0},
        {"uuid": "30003", "status": 1}])");
    setFormation(100000, 100000);
    player["user"]["kizuna"] = 10;
    player["arena"]["kizuna"] = 4;
    auto listed = [this](long long now) {
        std::vector<std::string> rows;
        const JsonValue reply = call(R"(["arena.refresh_friend_list"])", now);
        for (const JsonValue& row : reply["data"].arrayOrEmpty())
            rows.push_back(
                row["uid"].stringOrEmpty() + ":" + std::to_string(row["today_battle"].intOrZero()));
        return rows;
    };
    // Only accepted friendships count.
    EXPECT_EQ(listed(vmtest::kHandlerNow), (std::vector<std::string> {"30001:0", "30003:0"}));

    const JsonValue won = call(R"(["arena.friend_battle", "30003"])");
    ASSERT_EQ(won["result"].intOrZero(), 1) << won.toCompactString();
    EXPECT_EQ(won["data"]["data"]["type"].intOrZero(), 2);
    EXPECT_GE(won["data"]["base"]["result"]["result"].intOrZero(), 1);
    EXPECT_EQ(view()["user"]["kizuna"].intOrZero(), 14);
    EXPECT_EQ(listed(vmtest::kHandlerNow), (std::vector<std::string> {"30001:0", "30003:1"}));
    // Once a day: again refused today, open again tomorrow; no friendship, no battle.
    EXPECT_EQ(call(R"(["arena.friend_battle", "30003"])")["result"].intOrZero(), 0);
    EXPECT_EQ(call(R"(["arena.friend_battle", "30002"])")["result"].intOrZero(), 0);
    EXPECT_EQ(listed(vmtest::kHandlerNow + 86400), (std::vector<std::string> {"30001:0", "30003:0"}));
    EXPECT_EQ(view()["user"]["kizuna"].intOrZero(), 14);
}

}  // namespace

namespace {

// A friendly match counts for nothing but the friend's kizuna and, won, the
// league's score bonus: won or lost, with wounded samurai or not, it takes
// no troops and no population and leaves the league's other figures as they
// were. The reply says what it credited.
TEST_F(ArenaBattleHandlersTest, AFriendlyMatchTakesNoTroopsNoPopulationAndScoresOnlyAWin)
{
    struct Case {
        int hp, atk;
        bool won;
    } cases[] = {{100000, 100000, true}, {300, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.won);
        SetUp();
        player["friends"] = JsonValue::parseString(R"([{"uuid": "30001", "status": 1}])");
        setFormation(c.hp, c.atk);
        player["samuri"]["k"]["hp"] = c.hp / 2;
        player["user"]["population"] = 1500;
        const JsonValue before = player;
        const JsonValue reply = call(R"(["arena.friend_battle", "30001"])");
        ASSERT_EQ(reply["result"].intOrZero(), 1) << reply.toCompactString();
        EXPECT_EQ(reply["data"]["base"]["result"]["result"].intOrZero() >= 1, c.won);
        EXPECT_EQ(view()["user"]["population"].intOrZero(), 1500);
        EXPECT_EQ(view()["samuri"], before["samuri"]);
        EXPECT_EQ(reply["data"]["base"]["result"]["lost"].intOrZero(), 0)
            << "the result reports no troops lost";
        EXPECT_EQ(view()["arena"]["score"].intOrZero(), c.won ? 107 : 100);
        EXPECT_EQ(view()["arena"]["success"], before["arena"]["success"]);
        EXPECT_EQ(view()["arena"]["failure"], before["arena"]["failure"]);
        EXPECT_FALSE(reply["base_data"].hasMember("samuri"));
        const JsonValue& delta = reply["data"]["base"]["arena"];
        if (c.won) {
            EXPECT_EQ(delta["score_bonus"].intOrZero(), 7) << "the bonus credited";
            EXPECT_EQ(delta["score"].intOrZero(), 107);
            EXPECT_EQ(reply["base_data"]["arena"]["score"].intOrZero(), 107);
        } else {
            EXPECT_EQ(delta.size(), 0u);
        }
    }
}

}  // namespace

namespace {

TEST_F(ArenaBattleHandlersTest, ChallengesSpendCreditsAndALossStartsTheCoolDown)
{
    player["user"]["gold"] = 15;
    player["user"]["reputation"] = 100;
    player["arena"]["challenge"] = JsonValue::parseString(R"({"energy": 1, "limit": 2, "cd_time": 0})");
    const JsonValue list = call(R"(["arena.refresh_challenge_list"])");
    ASSERT_EQ(list["result"].intOrZero(), 1);
    EXPECT_EQ(list["data"][0]["uid"].stringOrEmpty(), "30003");
    EXPECT_EQ(list["data"][0]["challenge_rank"].intOrZero(), 1);

    // One credit bought for gold, then the limit refuses another.
    EXPECT_EQ(call(R"(["arena.buy_challenge_credit"])")["result"].intOrZero(), 1);
    EXPECT_EQ(view()["user"]["gold"].intOrZero(), 5);
    EXPECT_EQ(view()["arena"]["challenge"]["energy"].intOrZero(), 2);
    EXPECT_EQ(call(R"(["arena.buy_challenge_credit"])")["result"].intOrZero(), 0);

    setFormation(100000, 100000);
    player["arena"]["challenge"]["energy"] = 2;
    const JsonValue won = call(R"(["arena.challenge_battle", "30001"])");
    ASSERT_EQ(won["result"].intOrZero(), 1) << won.toCompactString();
    EXPECT_EQ(won["data"]["data"]["type"].intOrZero(), 4);
    const int gained = won["data"]["base"]["result"]["reputation"].intOrZero();
    EXPECT_GE(gained, 20);
    EXPECT_EQ(view()["user"]["reputation"].intOrZero(), 100 + gained);
    // A win scores the league's bonus too, and the reply says how much.
    EXPECT_EQ(view()["arena"]["score"].intOrZero(), 107);
    EXPECT_EQ(won["data"]["base"]["arena"]["score_bonus"].intOrZero(), 7);
    EXPECT_EQ(view()["arena"]["challenge"]["energy"].intOrZero(), 1);

    setFormation(1, 1);
    const JsonValue lost = call(R"(["arena.challenge_battle", "30001"])");
    ASSERT_EQ(lost["result"].intOrZero(), 1);
    EXPECT_EQ(lost["data"]["base"]["result"]["reputation"].intOrZero(), 0);
    EXPECT_EQ(view()["arena"]["score"].intOrZero(), 100) << "a loss scores nothing";
    EXPECT_FALSE(lost["data"]["base"]["arena"].hasMember("score_bonus"));
    EXPECT_GT(view()["arena"]["challenge"]["cd_time"].intOrZero(), vmtest::kHandlerNow);
    // No credit left, and the cool-down runs.
    player["arena"]["challenge"]["energy"] = 1;
    EXPECT_EQ(call(R"(["arena.challenge_battle", "30001"])")["result"].intOrZero(), 0);
    EXPECT_EQ(
        call(R"(["arena.challenge_battle", "30001"])", vmtest::kHandlerNow + 601)["result"].intOrZero(), 1);
}

// A battle's result reports the troops the player had and lost, and the
// formation keeps no more than it brought: a formation without troops (no
// population to refill it) is sent in at full strength, as the battle plays
// it, yet loses nothing of the player's and gains nothing.
TEST_F(ArenaBattleHandlersTest, ABattleWithoutTroopsReportsNoneLostAndKeepsNone)
{
    const char* const requests[] = {
        R"(["arena.challenge_battle", "30001"])", R"(["arena.today_battle", "30001"])"};
    for (const char* request : requests) {
        for (int held : {0, 40}) {
            SCOPED_TRACE(std::string(request) + " with " + std::to_string(held));
            SetUp();
            setFormation(300, 1);
            player["samuri"]["k"]["hp"] = held;
            player["arena"]["challenge"] =
                JsonValue::parseString(R"({"energy": 1, "limit": 2, "cd_time": 0})");
            const JsonValue reply = call(request);
            ASSERT_EQ(reply["result"].intOrZero(), 1) << reply.toCompactString().substr(0, 400);
            const JsonValue& result = reply["data"]["base"]["result"];
            const int kept = view()["samuri"]["k"]["hp"].intOrZero();
            EXPECT_LE(kept, held) << "no troops from nothing";
            EXPECT_EQ(result["lost"].intOrZero(), held - kept);
            EXPECT_EQ(view()["user"]["population"].intOrZero(), 0);
            if (held == 0)
                EXPECT_EQ(result["lost"].intOrZero(), 0) << "nothing to lose";
            else
                EXPECT_GT(result["lost"].intOrZero(), 0) << "a weak formation loses what it brought";
        }
    }
}

}  // namespace

namespace {

// The arena's three battles between formations whose figures stand one below
// the top of an int (four such samurai against two rivals of such a level):
// the battle record's sums and every figure kept stay within an int and
// none goes below zero (under the sanitizers, none overflows on the way).
TEST_F(ArenaBattleHandlersTest, BattlesOfFiguresAtTheTopOfAnIntKeepTheirSumsWithin)
{
    const char* const requests[] = {R"(["arena.friend_battle", "30001"])",
        R"(["arena.challenge_battle", "30001"])", R"(["arena.today_battle", "30001"])"};
    for (const char* request : requests) {
        SCOPED_TRACE(request);
        SetUp();
        setFormation(INT_MAX - 1, INT_MAX - 1);
        player["samuri"]["k"]["def"] = INT_MAX - 1;
        player["corp"] =
            JsonValue::parseString(R"({"leader": "k", "1": "k", "2": "k2", "3": "k3", "5": "k5"})");
        for (const char* key : {"k2", "k3", "k5"})
            player["samuri"][key] = player["samuri"]["k"];
        player["friends"] = JsonValue::parseString(R"([{"uuid": "30001", "status": 1}])");
        player["arena"]["challenge"] = JsonValue::parseString(R"({"energy": 1, "limit": 2, "cd_time": 0})");
        player["user"]["kizuna"] = INT_MAX - 1;
        player["arena"]["kizuna"] = 4;
        player["user"]["reputation"] = INT_MAX - 1;
        player["arena"]["score"] = INT_MAX - 1;
        world["players"][0]["detail"] = JsonValue::parseString(R"({"samurai": {
            "s1": {"sid": "2", "tid": "1003", "lv": 2147483646, "atk": 2147483646, "def": 2147483646},
            "s2": {"sid": "3", "tid": "1003", "lv": 2147483646, "atk": 2147483646, "def": 2147483646}},
            "corp": {"leader": "s1", "5": "s1", "4": "s2"}})");

        const JsonValue reply = call(request);
        ASSERT_EQ(reply["result"].intOrZero(), 1) << reply.toCompactString().substr(0, 400);
        const JsonValue& battle = reply["data"]["base"];
        // A friendly match takes no troops: it reports none lost.
        const bool friendly = std::string(request).find("friend_battle") != std::string::npos;
        for (const char* figure : {"lost", "kill"}) {
            EXPECT_TRUE(battle["result"][figure].holdsInt()) << figure;
            if (friendly && std::string(figure) == "lost")
                EXPECT_EQ(battle["result"][figure].intOrZero(), 0) << figure;
            else
                EXPECT_GT(battle["result"][figure].intOrZero(), 0) << figure;
        }
        // A rival of that level has all the HP an int holds.
        for (const auto& unit : battle["opp"]["samuri"].objectOrEmpty())
            EXPECT_EQ(unit.second["hp"].intOrZero(), INT_MAX) << unit.first;
        // Every blow takes HP, none gives any back by wrapping round.
        int blows = 0;
        for (const JsonValue& round : battle["run"].arrayOrEmpty())
            for (const JsonValue& hp : round["c"][6].arrayOrEmpty()) {
                EXPECT_LT(hp.intOrZero(), 0) << round.toCompactString();
                ++blows;
            }
        EXPECT_GT(blows, 0);
        for (const auto& samurai : view()["samuri"].objectOrEmpty()) {
            EXPECT_GE(samurai.second["hp"].intOrZero(), 0) << samurai.first;
            EXPECT_LE(samurai.second["hp"].intOrZero(), INT_MAX - 1) << samurai.first;
        }
        for (const char* figure : {"kizuna", "reputation"})
            EXPECT_GE(view()["user"][figure].intOrZero(), INT_MAX - 1) << figure;
        EXPECT_GE(view()["arena"]["score"].intOrZero(), INT_MAX - 1);
    }
}

}  // namespace
