// The boards of the leaderboard (headquarters, gold spent, population,
// coins) and the arena's two (score, reputation): the player who asks
// stands among the world's stand-ins by his own figure, his row shaped as
// theirs; the gold a request takes is tallied as
// spent; the stand-ins show a recent last login and the level of their
// best samurai wherever a card of theirs opens; and no account takes a
// stand-in's uid, while one an older store gave such a uid meets no
// stand-in of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "support/control_token.h"
#include "support/handler_test.h"
#include "tests/tools/devserver/store_test_kit.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/GameTables.h"
#include "tools/devserver/HandlerKit.h"
#include "tools/devserver/core/PlayerStore.h"
#include "tools/fixtures/Files.h"

using devserver::intOf;
using devserver::textOf;
using JsonBox::JsonValue;

namespace {

// A board: its request, the figure it ranks by (as the stand-ins hold it),
// and where the player's record keeps his.
struct RankedBoard {
    const char* request;
    const char* figure;
    std::vector<std::string> recordPath;
};

const std::vector<RankedBoard>& rankedBoards()
{
    static const std::vector<RankedBoard> all = {
        {"hq.get_rank_list", "hq_level", {"city", "hq", "lv"}},
        {"player.get_gold_rank_list", "gold_cost", {"user", "gold_cost"}},
        {"player.get_population_rank_list", "population", {"user", "population"}},
        {"player.get_coin_rank_list", "coin", {"user", "coin"}},
    };
    return all;
}

// The arena's two boards, whose rows are the arena's own ("uid", the
// figures the arena shows); they too rank the player among the world.
const std::vector<RankedBoard>& arenaBoards()
{
    static const std::vector<RankedBoard> all = {
        {"arena.refresh_rank_list", "score", {"arena", "score"}},
        {"arena.refresh_challenge_rank_list", "reputation", {"user", "reputation"}},
    };
    return all;
}

JsonValue& recordFigure(JsonValue& value, const std::vector<std::string>& path)
{
    JsonValue* node = &value;
    for (const std::string& key : path)
        node = &(*node)[key];
    return *node;
}

// The uids of a board's rows, top first.
std::vector<std::string> boardUids(const JsonValue& reply)
{
    std::vector<std::string> uids;
    for (const JsonValue& row : reply["data"]["list"].arrayOrEmpty())
        uids.push_back(textOf(row[row.hasMember("uuid") ? "uuid" : "uid"]));
    return uids;
}

class BoardHandlersTest : public vmtest::HandlerTest {
protected:
    void SetUp() override
    {
        // Three stand-ins at 300, 200 and 100 of every figure, listed out
        // of order; one holds the player's own uid and is not listed twice.
        world = JsonValue::parseString(R"({"players": [
            {"uuid": "30002", "user_name": "b", "sid": "3", "away": 60},
            {"uuid": "30001", "user_name": "a", "sid": "4", "away": 60},
            {"uuid": "10001", "user_name": "me, as the world had me"},
            {"uuid": "30003", "user_name": "c", "sid": "5", "away": 60}]})");
        const std::pair<const char*, int> figures[] = {{"30001", 300}, {"30002", 200}, {"30003", 100}};
        for (std::size_t i = 0; i < world["players"].size(); ++i)
            for (const auto& figure : figures)
                if (textOf(world["players"][i]["uuid"]) == figure.first)
                    for (const RankedBoard& board : rankedBoards())
                        world["players"][i][board.figure] = figure.second;
        player =
            JsonValue::parseString(R"({"user": {"uid": "10001", "username": "今川义元", "reputation": 640},
            "samuri": {"k1": {"sid": "7", "lv": 9}, "k2": {"sid": "2", "lv": 12}},
            "corp": {"leader": "k1", "formation": "2003"}, "arena": {"rank": 42, "rate": 56.25}})");
    }
};

TEST_F(BoardHandlersTest, ThePlayerStandsOnEveryBoardByHisOwnFigure)
{
    // His figure, and the board's uids from the top: below a figure he only
    // equals, since its holder reached it first.
    const struct {
        int figure;
        std::vector<std::string> order;
    } places[] = {
        {500, {"10001", "30001", "30002", "30003"}},
        {300, {"30001", "10001", "30002", "30003"}},
        {150, {"30001", "30002", "10001", "30003"}},
        {0, {"30001", "30002", "30003", "10001"}},
    };
    for (const RankedBoard& board : rankedBoards()) {
        for (const auto& place : places) {
            SCOPED_TRACE(std::string(board.request) + " at " + std::to_string(place.figure));
            recordFigure(player, board.recordPath) = place.figure;
            const JsonValue before = player;
            const JsonValue reply = call(std::string("[\"") + board.request + "\"]");
            ASSERT_EQ(reply["result"].intOrZero(), 1) << reply.toCompactString();
            EXPECT_EQ(boardUids(reply), place.order);
            EXPECT_EQ(view(), before) << "a board changes nothing";

            const std::size_t mine = static_cast<std::size_t>(
                std::find(place.order.begin(), place.order.end(), "10001") - place.order.begin());
            const JsonValue& row = reply["data"]["list"][mine];
            EXPECT_EQ(intOf(row[board.figure]), place.figure);
            EXPECT_EQ(textOf(row["user_name"]), "今川义元");
            // What the row and the card it opens show, from his record.
            EXPECT_EQ(textOf(row["sid"]), "7") << "his leader's portrait";
            EXPECT_EQ(intOf(row["reputation"]), 640);
            EXPECT_EQ(intOf(row["rank"]), 42);
            EXPECT_EQ(intOf(row["rate"]), 56);
            EXPECT_EQ(intOf(row["samurai_max_level"]), 12);
            EXPECT_EQ(row["last_login_time"].wholeOrZero(), vmtest::kHandlerNow);
            EXPECT_EQ(textOf(row["formation"]), "2003");
        }
    }
}

TEST_F(BoardHandlersTest, HisOwnRowOpensHisOwnDetails)
{
    const JsonValue reply = call(R"(["player.player_detail", "10001"])");
    ASSERT_EQ(reply["result"].intOrZero(), 1) << reply.toCompactString();
    EXPECT_EQ(reply["samurai"], view()["samuri"]);
    EXPECT_EQ(reply["corp"], view()["corp"]);
    EXPECT_EQ(call(R"(["player.player_detail", "10002"])")["result"].intOrZero(), 0) << "nobody's";
}

// The world the server plays: every stand-in's samurai have the level their
// experience gives by the tables, and each list a card of theirs opens from
// shows the best of those levels and a login of the last days.
TEST(StandIns, CardsShowARecentLoginAndTheLevelOfTheirBestSamurai)
{
    const devserver::GameTables& tables = devserver::GameTables::game();
    const JsonValue world = JsonValue::parseFile(std::string(VM_DEVSERVER_CONTENT_DIR) + "/world.json");
    ASSERT_GE(world["players"].size(), 3u);
    for (const JsonValue& other : world["players"].arrayOrEmpty()) {
        SCOPED_TRACE(textOf(other["uuid"]));
        EXPECT_TRUE(tables.row("samuri_base", textOf(other["sid"])).holdsObject());
        EXPECT_LE(intOf(other["hq_level"]), tables.topLevel("hq"));
        EXPECT_FALSE(other.hasMember("samurai_max_level")) << "read off the samurai, never kept beside them";
        for (const auto& samurai : other["detail"]["samurai"].objectOrEmpty())
            EXPECT_EQ(intOf(samurai.second["lv"]),
                tables.samuraiLevel(textOf(samurai.second["sid"]), intOf(samurai.second["exp"])))
                << samurai.first << "'s level and experience";
    }

    // A record in the arena with friends among them, asking a year after
    // any date a file could hold.
    constexpr long long kNow = 1800000000;
    constexpr long long kWeek = 7 * 86400;
    devserver::GatewayHandlerTable table;
    JsonValue player = JsonValue::parseString(R"({"user": {"uid": "10001", "gold": 100},
        "arena": {"refresh_gold_cost": 10}, "friends": [{"uuid": "30001", "status": 1, "can_help": 1}]})");
    // The rows of a request's reply, found by `member`: "" the reply's
    // "data", "list" its "data" "list", any other that member of the reply.
    const auto rows = [&](const char* json, const std::string& member) {
        const JsonValue request = JsonValue::parseString(json);
        devserver::GatewayContext context {player, world, request, kNow, tables};
        const JsonValue reply = (*table.find(textOf(request[0])))(context);
        EXPECT_EQ(reply["result"].intOrZero(), 1) << json << " " << reply.toCompactString();
        if (member.empty())
            return reply["data"].arrayOrEmpty();
        return member == "list" ? reply["data"]["list"].arrayOrEmpty() : reply[member].arrayOrEmpty();
    };
    const struct {
        const char* request;
        const char* member;  // where the reply lists them
    } lists[] = {
        {R"(["arena.refresh_challenge_list"])", ""},
        {R"(["arena.refresh_friend_list"])", ""},
        {R"(["arena.refresh_challenge_rank_list"])", "list"},
        {R"(["arena.refresh_rank_list"])", "list"},
        {R"(["hq.get_rank_list"])", "list"},
        {R"(["friends.get_friends_info"])", "friends_info"},
        {R"(["friends.search", "义"])", "friend_info"},
    };
    for (const auto& list : lists) {
        SCOPED_TRACE(list.request);
        const JsonBox::JsonArray shown = rows(list.request, list.member);
        EXPECT_FALSE(shown.empty());
        for (const JsonValue& row : shown) {
            if (textOf(row["uuid"]) == "10001" || textOf(row["uid"]) == "10001")
                continue;  // the player's own row of a board
            const long long login = row["last_login_time"].wholeOrZero();
            EXPECT_LE(login, kNow) << row.toCompactString();
            EXPECT_GT(login, kNow - kWeek) << row.toCompactString();
            EXPECT_GE(intOf(row["samurai_max_level"]), 1) << row.toCompactString();
            EXPECT_LE(intOf(row["samurai_max_level"]), tables.samuraiTopLevel()) << row.toCompactString();
        }
    }
    // The league's rivals are dealt into the record, as recent as the deal.
    rows(R"(["arena.refresh_enemy_list"])", "");
    const JsonValue& dealt = player;
    EXPECT_FALSE(dealt["arena"]["today_rivals"].arrayOrEmpty().empty());
    for (const JsonValue& rival : dealt["arena"]["today_rivals"].arrayOrEmpty()) {
        EXPECT_GT(rival["last_login_time"].wholeOrZero(), kNow - kWeek) << rival.toCompactString();
        EXPECT_GE(intOf(rival["samurai_max_level"]), 1) << rival.toCompactString();
    }
}

// Through the server: a new visitor, named, and the veteran find their own
// row on each board, the arena's two among them, at the place their figure
// earns among the world's stand-ins, and the gold a
// request takes is added to what his gold board counts; a start record's
// rivals of the day are dealt again as recent as his account.
class BoardServerTest : public ::testing::Test {
protected:
    void start(const char* record, const std::string& store = ":memory:")
    {
        devserver::DevServerOptions options;
        options.contentDir = VM_DEVSERVER_CONTENT_DIR;
        options.storePath = store;
        options.replyMode = devserver::ReplyMode::Plain;
        options.passwordHashIterations = vmtest::kTestPasswordHashIterations;
        options.logSink = [](const std::string&) {};
        if (record)
            options.newPlayerRecord = record;
        server_.reset(new devserver::DevServer(options));
        ASSERT_TRUE(server_->start());
        world_ = JsonValue::parseFile(std::string(VM_DEVSERVER_CONTENT_DIR) + "/world.json");
    }
    void TearDown() override
    {
        if (server_)
            server_->stop();
    }
    // The place (from 0) the record's figure earns among the stand-ins:
    // below every one that holds as much.
    std::size_t placeOf(const RankedBoard& board, int figure) const
    {
        std::size_t above = 0;
        for (const JsonValue& other : world_["players"].arrayOrEmpty())
            above += intOf(other[board.figure]) >= figure ? 1 : 0;
        return above;
    }

    // The uids of the world's stand-ins.
    std::set<std::string> standInUids() const
    {
        std::set<std::string> uids;
        for (const JsonValue& other : world_["players"].arrayOrEmpty())
            uids.insert(textOf(other["uuid"]));
        return uids;
    }

    fixtures::TempDir dir_;  // outlives the server on its store
    std::unique_ptr<devserver::DevServer> server_;
    JsonValue world_;
};

// A store as a server leaves it: its settings, the next uid among them, and
// the visitor accounts of `visitors` (uid, device).
void writeStore(const std::string& file, long long nextUid,
    const std::vector<std::pair<std::string, std::string>>& visitors)
{
    std::string why;
    std::unique_ptr<devserver::PlayerStore> store = devserver::PlayerStore::open(file, why);
    ASSERT_TRUE(store) << why;
    devserver::PlayerStore::Transaction transaction(*store);
    for (const auto& visitor : visitors) {
        devserver::StoredAccount account;
        account.uid = visitor.first;
        account.mac = devserver::keptDigest(visitor.second);
        account.visitor = true;
        transaction.putAccount(account);
    }
    transaction.putSetting("seeded", 1);
    transaction.putSetting("next_uid", nextUid);
    transaction.putSetting("clock_offset", 0);
    ASSERT_TRUE(transaction.commit(why)) << why;
}

// A new visitor, named, and the veteran (score 412, reputation 800), each on
// the four boards of the leaderboard and the arena's two.
TEST_F(BoardServerTest, ANewVisitorAndTheVeteranFindTheirOwnRowOnEveryBoard)
{
    for (const char* start_ : {static_cast<const char*>(nullptr), "veteran"}) {
        SCOPED_TRACE(start_ ? start_ : "a new visitor");
        start(start_);
        storetest::Client client(server_->baseUrl());
        const std::string uid = client.logIn("visitor_login.php", "mac=board%2Dvisitor");
        ASSERT_FALSE(uid.empty());
        if (!start_)
            ASSERT_EQ(client.one(R"(["player.set_user_name", "今川义元"])")["result"].intOrZero(), 1);
        JsonValue record = client.one(R"(["player.getinfo"])");
        const std::string name = textOf(record["user"]["username"]);
        ASSERT_FALSE(name.empty());
        std::vector<RankedBoard> boards = rankedBoards();
        boards.insert(boards.end(), arenaBoards().begin(), arenaBoards().end());
        for (const RankedBoard& board : boards) {
            SCOPED_TRACE(board.request);
            const JsonValue reply = client.one(std::string("[\"") + board.request + "\"]");
            ASSERT_EQ(reply["result"].intOrZero(), 1) << reply.toCompactString();
            const std::vector<std::string> uids = boardUids(reply);
            ASSERT_EQ(uids.size(), world_["players"].size() + 1);
            ASSERT_EQ(std::count(uids.begin(), uids.end(), uid), 1);
            const int figure = intOf(recordFigure(record, board.recordPath));
            const std::size_t place =
                static_cast<std::size_t>(std::find(uids.begin(), uids.end(), uid) - uids.begin());
            EXPECT_EQ(place, placeOf(board, figure)) << "his figure " << figure;
            const JsonValue& row = reply["data"]["list"][place];
            EXPECT_EQ(intOf(row[board.figure]), figure);
            EXPECT_EQ(textOf(row["user_name"]), name);
            // The rest stay in the board's order.
            for (std::size_t i = 1; i < uids.size(); ++i)
                EXPECT_GE(intOf(reply["data"]["list"][i - 1][board.figure]),
                    intOf(reply["data"]["list"][i][board.figure]));
        }
        if (start_) {
            // The veteran's own figures, among the world's: last by score,
            // fifth by reputation, above the stand-in of 600.
            EXPECT_EQ(intOf(record["arena"]["score"]), 412);
            EXPECT_EQ(intOf(record["user"]["reputation"]), 800);
            EXPECT_EQ(placeOf(arenaBoards()[0], 412), 5u);
            EXPECT_EQ(placeOf(arenaBoards()[1], 800), 4u);
        }
        server_->stop();
        server_.reset();
    }
}

TEST_F(BoardServerTest, GoldARequestTakesIsCountedAsSpentAndARefusalCountsNone)
{
    start("veteran");
    storetest::Client client(server_->baseUrl());
    const std::string uid = client.logIn("visitor_login.php", "mac=board%2Dveteran");
    const auto myRow = [&] {
        const JsonValue reply = client.one(R"(["player.get_gold_rank_list"])");
        for (const JsonValue& row : reply["data"]["list"].arrayOrEmpty())
            if (textOf(row["uuid"]) == uid)
                return row;
        ADD_FAILURE() << "no row of " << uid << ": " << reply.toCompactString();
        return JsonValue();
    };
    const int spent = intOf(myRow()["gold_cost"]);
    JsonValue record = client.one(R"(["player.getinfo"])");
    const int cost = intOf(record["arena"]["refresh_gold_cost"]);
    ASSERT_GT(cost, 0);
    ASSERT_EQ(client.one(R"(["arena.refresh_enemy_list"])")["result"].intOrZero(), 1);
    EXPECT_EQ(intOf(myRow()["gold_cost"]), spent + cost);
    // A request refused whole takes nothing and counts nothing.
    EXPECT_EQ(client.one(R"(["arena.today_battle", "nobody"])")["result"].intOrZero(), 0);
    EXPECT_EQ(intOf(myRow()["gold_cost"]), spent + cost);

    // The veteran's rivals of the day, dealt from his start record, logged
    // in lately on the server's clock (the machine's: no leap was asked).
    const JsonBox::JsonArray& rivals = record["arena"]["today_rivals"].arrayOrEmpty();
    EXPECT_FALSE(rivals.empty());
    const long long weekAgo = static_cast<long long>(std::time(nullptr)) - 7 * 86400;
    for (const JsonValue& rival : rivals) {
        EXPECT_GE(intOf(rival["samurai_max_level"]), 1) << rival.toCompactString();
        EXPECT_GT(rival["last_login_time"].wholeOrZero(), weekAgo) << rival.toCompactString();
    }
}

// The 10,001st account, after 20001 to 30000 (the store's counter set
// where ten thousand accounts leave it), takes no uid a stand-in of the
// world uses: each board shows the five stand-ins and him, and he cannot
// ask himself to be a friend (9002), which changes nothing.
TEST_F(BoardServerTest, TheTenThousandAndFirstAccountTakesNoStandInsUid)
{
    const std::string store = dir_.file("players.sqlite");
    writeStore(store, 30001, {{"30000", "device-10000"}});
    start(nullptr, store);
    const std::set<std::string> standIns = standInUids();
    ASSERT_EQ(standIns.size(), 5u);
    ASSERT_TRUE(standIns.count("30001")) << "the world this test is about";

    storetest::Client client(server_->baseUrl());
    const std::string uid = client.logIn("visitor_login.php", "mac=device%2D10001");
    EXPECT_EQ(standIns.count(uid), 0u) << uid;
    EXPECT_GT(std::stoll(uid), 30000) << "after every uid the store gave";
    const JsonValue registered = storetest::postJson(
        server_->baseUrl() + "/account/register.php", "email=next%40example.com&password=secret9&mac=d2");
    const std::string next = registered["data"]["uid"].stringOrEmpty();
    EXPECT_EQ(standIns.count(next), 0u) << next;
    EXPECT_NE(next, uid);

    for (const RankedBoard& board : rankedBoards()) {
        SCOPED_TRACE(board.request);
        const std::vector<std::string> uids =
            boardUids(client.one(std::string("[\"") + board.request + "\"]"));
        std::set<std::string> expected = standIns;
        expected.insert(uid);
        EXPECT_EQ(std::set<std::string>(uids.begin(), uids.end()), expected);
        EXPECT_EQ(uids.size(), 6u);
    }

    const JsonValue before = client.one(R"(["player.getinfo"])");
    const JsonValue refused = client.one(R"(["friends.send", ")" + uid + R"("])");
    EXPECT_EQ(refused["result"].intOrZero(), 0);
    EXPECT_EQ(refused["err"].intOrZero(), 9002) << refused.toCompactString();
    EXPECT_TRUE(client.one(R"(["player.getinfo"])") == before);
}

// A store an older server left, whose account holds a stand-in's uid
// (30001), keeps working: the account keeps its uid and its player meets
// no stand-in of that uid. The boards, the arena's too, show him in its
// place beside the other four, the search and the challenge's rivals leave
// it out, his own uid's
// card is his, a friend request to it is refused and changes nothing; a
// new account of that store takes no stand-in's uid.
TEST_F(BoardServerTest, AnOldAccountHoldingAStandInsUidKeepsItAndMeetsNoStandInOfIt)
{
    const std::string store = dir_.file("players.sqlite");
    writeStore(store, 30002, {{"30000", "device-10000"}, {"30001", "device-10001"}});
    start(nullptr, store);
    storetest::Client client(server_->baseUrl());
    ASSERT_EQ(client.logIn("visitor_login.php", "mac=device%2D10001"), "30001");
    ASSERT_EQ(client.one(R"(["player.set_user_name", "今川义元"])")["result"].intOrZero(), 1);

    // Every board shows him once, in the stand-in's place, by his own name.
    const auto standsInPlace = [this, &client](const std::vector<RankedBoard>& boards, const char* uidKey) {
        for (const RankedBoard& board : boards) {
            SCOPED_TRACE(board.request);
            const JsonValue reply = client.one(std::string("[\"") + board.request + "\"]");
            const std::vector<std::string> uids = boardUids(reply);
            EXPECT_EQ(std::set<std::string>(uids.begin(), uids.end()), standInUids());
            ASSERT_EQ(uids.size(), 5u) << "no row twice";
            for (const JsonValue& row : reply["data"]["list"].arrayOrEmpty())
                if (textOf(row[uidKey]) == "30001")
                    EXPECT_EQ(textOf(row["user_name"]), "今川义元");
        }
    };
    standsInPlace(rankedBoards(), "uuid");
    const JsonValue mine = client.one(R"(["player.player_detail", "30001"])");
    EXPECT_EQ(mine["samurai"], client.one(R"(["player.getinfo"])")["samuri"]);

    // The stand-in's name finds nobody; the challenge lists the other four
    // as rivals, and the arena's boards show him in its place beside them.
    EXPECT_EQ(client.one(R"(["friends.search", "上杉"])")["result"].intOrZero(), 0);
    const JsonValue rivals = client.one(R"(["arena.refresh_challenge_list"])");
    ASSERT_EQ(rivals["data"].size(), 4u) << rivals.toCompactString();
    for (const JsonValue& row : rivals["data"].arrayOrEmpty())
        EXPECT_NE(textOf(row["uid"]), "30001");
    standsInPlace(arenaBoards(), "uid");

    const JsonValue before = client.one(R"(["player.getinfo"])");
    const JsonValue refused = client.one(R"(["friends.send", "30001"])");
    EXPECT_EQ(refused["err"].intOrZero(), 9002) << refused.toCompactString();
    EXPECT_TRUE(client.one(R"(["player.getinfo"])") == before);

    const std::string fresh = storetest::Client(server_->baseUrl()).logIn("visitor_login.php", "mac=new");
    EXPECT_EQ(standInUids().count(fresh), 0u) << fresh;
}

}  // namespace
