// The league's rival list: a refresh deals players the list did not hold,
// for the gold the player's record names, and refuses without it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/handler_test.h"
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

}  // namespace
