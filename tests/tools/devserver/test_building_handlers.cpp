// The development server's building handlers: an upgrade takes its price and
// raises the level when its time is due, refusals change nothing, the
// barrack's troopers stay within the coins and the population ceiling, and
// the house's taxes come once per collection time.
#include <gtest/gtest.h>

#include <string>

#include "game/foundation/json/JsonBox.h"
#include "support/handler_test.h"

using JsonBox::JsonValue;

namespace {

constexpr long long kBuildingNow = vmtest::kHandlerNow;

class BuildingHandlersTest : public vmtest::HandlerTest {
protected:
    void SetUp() override
    {
        player = JsonValue::parseString(R"({"user": {"coin": 5000, "population": 95},
            "city": {"hq": {"lv": 1, "estimated": 0}, "barrack": {"lv": 1, "estimated": 0, "next_collect_time": 0},
                     "house": {"lv": 2, "estimated": 0, "next_collect_time": 0},
                     "temple": {"lv": -1}, "church": {"lv": 1, "estimated": 0}, "lab": {"lv": 0}}})");
    }
};

TEST_F(BuildingHandlersTest, AnUpgradeTakesItsPriceAndRaisesTheLevelWhenDue)
{
    JsonValue reply = call(R"(["barrack.upgrade"])");
    ASSERT_EQ(reply["result"].intOrZero(), 1);
    EXPECT_EQ(view()["user"]["coin"].intOrZero(), 5000 - 800);
    EXPECT_EQ(reply["base_data"]["user"]["coin"].intOrZero(), 4200);
    EXPECT_EQ(reply["base_data"]["city"]["barrack"]["estimated"].intOrZero(), kBuildingNow + 30);
    EXPECT_EQ(view()["city"]["barrack"]["lv"].intOrZero(), 1) << "not before its time";

    // A running upgrade refuses another; once due, the next request raises the level.
    EXPECT_EQ(call(R"(["barrack.upgrade"])", kBuildingNow + 29)["data"].intOrZero(), 3010);
    reply = call(R"(["house.collect"])", kBuildingNow + 30);
    EXPECT_EQ(view()["city"]["barrack"]["lv"].intOrZero(), 2);
    EXPECT_EQ(reply["base_data"]["city"]["barrack"]["lv"].intOrZero(), 2);

    // The temple and the church share one request: the one that stands rises.
    reply = call(R"(["templechurch.upgrade"])");
    EXPECT_EQ(reply["result"].intOrZero(), 1);
    EXPECT_TRUE(reply["base_data"]["city"].hasMember("church"));
}

TEST_F(BuildingHandlersTest, RefusedUpgradesChangeNothing)
{
    player["city"]["hq"]["lv"] = 55;
    player["user"]["coin"] = 100;
    const JsonValue before = player;
    struct {
        const char* request;
        int code;
    } cases[] = {
        {R"(["hq.upgrade"])", 3011},  // the top level
        {R"(["house.upgrade"])", 1100},  // 1350 coins needed
        {R"(["lab.upgrade"])", 1002},  // not built
    };
    for (const auto& c : cases) {
        JsonValue reply = call(c.request);
        EXPECT_EQ(reply["result"].intOrZero(), 0) << c.request;
        EXPECT_EQ(reply["data"].intOrZero(), c.code) << c.request;
        EXPECT_EQ(player, before) << c.request;
    }
}

TEST_F(BuildingHandlersTest, ARefusalLeavesDueUpgradesToTheNextAnswer)
{
    // The house's upgrade to level 3 fell due a second ago; the player has no coins.
    player["user"]["coin"] = 0;
    player["city"]["house"]["upgrade_to"] = 3;
    player["city"]["house"]["estimated"] = static_cast<int>(kNow - 1);
    const JsonValue before = player;
    struct {
        const char* request;
        int code;
    } cases[] = {
        {R"(["barrack.collect", "cost", 5])", 1100},
        {R"(["barrack.collect", "later"])", 1002},
        {R"(["barrack.upgrade"])", 1100},
        {R"(["templechurch.upgrade"])", 1100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        JsonValue reply = call(c.request);
        EXPECT_EQ(reply["result"].intOrZero(), 0);
        EXPECT_EQ(reply["data"].intOrZero(), c.code);
        EXPECT_EQ(player, before) << "the refusal said nothing of a change";
    }
    // The next answered request settles the upgrade and says so.
    JsonValue reply = call(R"(["barrack.collect", "free"])");
    ASSERT_EQ(reply["result"].intOrZero(), 1);
    EXPECT_EQ(reply["base_data"]["city"]["house"]["lv"].intOrZero(), 3);
    EXPECT_EQ(view()["city"]["house"]["lv"].intOrZero(), 3);
}

TEST_F(BuildingHandlersTest, TheHeadquartersOpensTheBuildingsItsNewLevelAllows)
{
    // An upgrade that takes time opens them when its level arrives.
    player["user"]["coin"] = 100000;
    ASSERT_EQ(call(R"(["hq.upgrade"])")["result"].intOrZero(), 1);
    EXPECT_FALSE(view()["city"].hasMember("samuri")) << "not before the level";
    JsonValue reply = call(R"(["house.collect"])", kBuildingNow + 30);
    EXPECT_EQ(view()["city"]["hq"]["lv"].intOrZero(), 2);
    EXPECT_EQ(reply["base_data"]["city"]["samuri"]["lv"].intOrZero(), 1);
    EXPECT_EQ(view()["city"]["samuri"]["samurai_max"].intOrZero(), 30);
    EXPECT_EQ(view()["city"]["lab"]["lv"].intOrZero(), 0) << "the laboratory waits for level 3";

    // An upgrade that takes no time opens them in its own reply; the temple
    // and the church wait for the player's choice, a built one keeps its level.
    for (JsonValue& row : tables.edit("base_hq")["base"]["base"].arrayRef())
        row["Time"] = "0";
    player["city"]["samuri"]["lv"] = 4;
    reply = call(R"(["hq.upgrade"])", kBuildingNow + 30);
    ASSERT_EQ(reply["result"].intOrZero(), 1);
    EXPECT_EQ(reply["base_data"]["city"]["hq"]["lv"].intOrZero(), 3);
    EXPECT_EQ(reply["base_data"]["city"]["lab"]["lv"].intOrZero(), 1);
    EXPECT_EQ(view()["city"]["lab"]["lv"].intOrZero(), 1);
    EXPECT_EQ(view()["city"]["samuri"]["lv"].intOrZero(), 4);
    EXPECT_EQ(view()["city"]["temple"]["lv"].intOrZero(), -1);
    EXPECT_FALSE(view()["city"].hasMember("dojo")) << "the dojo waits for level 4";
}

TEST_F(BuildingHandlersTest, TroopersStayWithinTheCoinsAndTheCeiling)
{
    // Ceiling 100 at headquarters level 1, 10 coins a trooper at barrack level 1.
    EXPECT_EQ(call(R"(["barrack.collect", "cost", 6])")["data"].intOrZero(), 3012);
    JsonValue reply = call(R"(["barrack.collect", "cost", 5])");
    ASSERT_EQ(reply["result"].intOrZero(), 1);
    EXPECT_TRUE(reply["task"].holdsObject());
    EXPECT_EQ(view()["user"]["population"].intOrZero(), 100);
    EXPECT_EQ(view()["user"]["coin"].intOrZero(), 4950);
    EXPECT_EQ(call(R"(["barrack.collect", "free"])")["data"].intOrZero(), 3012);

    player["user"]["population"] = 90;
    player["user"]["coin"] = 49;
    EXPECT_EQ(call(R"(["barrack.collect", "cost", 5])")["data"].intOrZero(), 1100);
    EXPECT_EQ(call(R"(["barrack.collect", "cost", 0])")["data"].intOrZero(), 1002);

    // The free batch (20) is cut to the room left and comes once per hour.
    reply = call(R"(["barrack.collect", "free"])");
    ASSERT_EQ(reply["result"].intOrZero(), 1);
    EXPECT_EQ(reply["base_data"]["user"]["population"].intOrZero(), 100);
    EXPECT_EQ(reply["base_data"]["city"]["barrack"]["next_collect_time"].intOrZero(), kBuildingNow + 3600);
    player["user"]["population"] = 10;
    EXPECT_EQ(call(R"(["barrack.collect", "free"])", kBuildingNow + 3599)["data"].intOrZero(), 3013);
    EXPECT_EQ(call(R"(["barrack.collect", "free"])", kBuildingNow + 3600)["result"].intOrZero(), 1);
    EXPECT_EQ(view()["user"]["population"].intOrZero(), 30);
}

TEST_F(BuildingHandlersTest, TaxesComeOncePerCollectionTime)
{
    JsonValue reply = call(R"(["house.collect"])");
    ASSERT_EQ(reply["result"].intOrZero(), 1);
    EXPECT_EQ(reply["data"]["coin"].intOrZero(), 200);  // house level 2
    EXPECT_EQ(reply["base_data"]["user"]["coin"].intOrZero(), 5200);
    EXPECT_EQ(reply["base_data"]["city"]["house"]["next_collect_time"].intOrZero(), kBuildingNow + 1800);
    const JsonValue before = player;
    EXPECT_EQ(call(R"(["house.collect"])", kBuildingNow + 1799)["data"].intOrZero(), 3013);
    EXPECT_EQ(player, before);
}

// Times past 2^31 seconds (2038) are kept whole: the taxes come once per
// collection time and an upgrade ends when due, on either side of the edge.
TEST_F(BuildingHandlersTest, TimersStayRightPastTheThirtyTwoBitEdge)
{
    for (const long long start : {(1LL << 31) - 100, (1LL << 31) + 100, 4102444800LL}) {
        SCOPED_TRACE(start);
        SetUp();
        JsonValue reply = call(R"(["house.collect"])", start);
        ASSERT_EQ(reply["result"].intOrZero(), 1);
        EXPECT_EQ(reply["base_data"]["city"]["house"]["next_collect_time"].wholeOrZero(), start + 1800);
        EXPECT_EQ(call(R"(["house.collect"])", start + 1)["data"].intOrZero(), 3013) << "paid once";
        EXPECT_EQ(call(R"(["house.collect"])", start + 1799)["data"].intOrZero(), 3013);
        EXPECT_EQ(call(R"(["house.collect"])", start + 1800)["result"].intOrZero(), 1);
        EXPECT_EQ(view()["user"]["coin"].intOrZero(), 5000 + 2 * 200);

        ASSERT_EQ(call(R"(["barrack.upgrade"])", start)["result"].intOrZero(), 1);
        EXPECT_EQ(view()["city"]["barrack"]["estimated"].wholeOrZero(), start + 30);
        EXPECT_EQ(call(R"(["barrack.upgrade"])", start + 29)["data"].intOrZero(), 3010) << "still running";
        EXPECT_EQ(view()["city"]["barrack"]["lv"].intOrZero(), 1);
        ASSERT_EQ(call(R"(["house.collect"])", start + 3600)["result"].intOrZero(), 1);
        EXPECT_EQ(view()["city"]["barrack"]["lv"].intOrZero(), 2) << "due, it ended with the next answer";
    }
}

}  // namespace

// The headquarters' level that opens the arena gives a player without an
// arena record one: today's league rivals dealt from the world's players and
// the challenge's energy, so that each mode has someone to fight; a record
// that holds an arena keeps it.
TEST_F(BuildingHandlersTest, TheHeadquartersLevelThatOpensTheArenaDealsItsRivals)
{
    world["players"] = JsonValue::parseString(R"([{"uuid": "30001", "user_name": "a", "hq_level": 18},
        {"uuid": "30002", "user_name": "b", "hq_level": 12}, {"uuid": "30003", "user_name": "c"},
        {"uuid": "30004", "user_name": "d"}])");
    player["user"]["coin"] = 20000;
    player["city"]["hq"]["lv"] = 3;
    JsonValue reply = call(R"(["hq.upgrade"])");
    ASSERT_EQ(reply["result"].intOrZero(), 1);
    EXPECT_FALSE(view().hasMember("arena")) << "not before the level is reached";
    reply = call(R"(["house.collect"])", kBuildingNow + 270);
    EXPECT_EQ(view()["city"]["hq"]["lv"].intOrZero(), 4);
    const JsonValue& rivals = reply["base_data"]["arena"]["today_rivals"];
    ASSERT_EQ(rivals.arrayOrEmpty().size(), 3u) << reply.toCompactString();
    EXPECT_EQ(rivals[static_cast<size_t>(0)]["uid"].stringOrEmpty(), "30001");
    EXPECT_EQ(view()["arena"]["challenge"]["energy"].intOrZero(), 5);
    EXPECT_EQ(view()["arena"]["score"].intOrZero(), 0);

    // The next level keeps the arena the player has.
    player["arena"]["score"] = 77;
    player["city"]["hq"]["estimated"] = 0;
    ASSERT_EQ(call(R"(["hq.upgrade"])", kBuildingNow + 300)["result"].intOrZero(), 1);
    call(R"(["house.collect"])", kBuildingNow + 2100);  // the taxes due again, the upgrade with them
    EXPECT_EQ(view()["city"]["hq"]["lv"].intOrZero(), 5);
    EXPECT_EQ(view()["arena"]["score"].intOrZero(), 77);
}
