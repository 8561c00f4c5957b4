// The info screen's requests: the facts of the player info list, the one
// recommendation code a player names, and gift codes redeemed once each.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "support/handler_test.h"
#include "tools/devserver/HandlerKit.h"

using JsonBox::JsonValue;

namespace {

// Each test starts from a fresh player, world and others map built in SetUp, sends requests as
// JSON text, and checks both the reply and the stored record through view(). Requests that need no
// other player go through call(); friends.code goes through callWithPlayers(), which also gives
// the context a lookup over others. The expected sums follow from the figures in SetUp, so a
// change to a count there moves the numbers in the tests.
class InfoHandlersTest : public vmtest::HandlerTest {
protected:
    void SetUp() override
    {
        // Two of the three team entries have status 1, which is the 2 expected as fact 7; the
        // entry with status 0 adds nothing.
        player = JsonValue::parseString(
            R"({"user": {"uid": "10001", "reputation": 640, "bag": 20}, "code": "VM10001",
            "samuri": {"v1": {"sid": "1"}, "v2": {"sid": "2"}}, "item": {"i1": {"iid": "7001", "num": 3}},
            "friends": [{"uid": "30001"}], "arena": {"rank": 42},
            "instance_attack_list": {"1": {"team_info": {"10001": {"status": 1}, "10002": {"status": 0}}},
                "2": {"team_info": {"20001": {"status": 1}}}}})");
        // The reward's second row names no item: the grant must still succeed and give the first
        // row.
        world = JsonValue::parseString(
            R"({"recommend_reward": [{"iid": "7001", "num": 2}, {"iid": "no such item", "num": 9}],
            "gift_codes": {"SPRING": [{"iid": "7002", "num": 1}, {"iid": "7001", "num": 4}], "Two Words": [{"iid": "7003", "num": 1}]}})");
        // The player is among the holders too, so the refusal of his own code is tested with that
        // code findable.
        others["10001"] = player;
        others["20002"] = JsonValue::parseString(R"({"code": "VM20002"})");
    }
    // The request with the players' codes at hand, as the server finds them.
    JsonValue callWithPlayers(const std::string& json)
    {
        const JsonValue request = JsonValue::parseString(json);
        const devserver::GatewayHandler* handler = table.find(request[0].stringOrEmpty());
        // EXPECT, not ASSERT: a fatal assertion returns void and would not compile in a function
        // that returns a value, hence the explicit return below.
        EXPECT_NE(handler, nullptr) << json;
        if (!handler)
            return JsonValue();
        devserver::GatewayContext context {player, world, request, vmtest::kHandlerNow, tables};
        context.codeHolder = vmtest::codeHolderAmong(others);
        return (*handler)(context);
    }
    int held(const char* iid) const
    {
        // Summed over all entries of the kind, so the result holds whether a grant joins a stack
        // or opens one under a new key.
        int count = 0;
        for (const auto& entry : view()["item"].objectOrEmpty())
            if (entry.second["iid"].stringOrEmpty() == iid)
                count += entry.second["num"].intOrZero();
        return count;
    }

    std::map<std::string, JsonValue> others;
};

TEST_F(InfoHandlersTest, FactsFollowThePlayerinfoTableWithTheRecordsFigures)
{
    const JsonValue reply = call(R"(["player.get_player_info"])");
    ASSERT_EQ(reply["result"].intOrZero(), 1);
    const JsonValue expected = JsonValue::parseString(
        R"([["1", "VM10001"], ["2", "2"], ["3", "1"], ["4", "1"], ["5", "640"], ["6", "42"], ["7", "2"]])");
    EXPECT_EQ(reply["data"], expected) << reply.toCompactString();

    // A fact the record cannot tell is left out; nothing is written to it.
    player = JsonValue::parseString(R"({"user": {}})");
    const JsonValue sparse = call(R"(["player.get_player_info"])");
    // Facts 1 and 6 drop out because the record has no code and no arena rank, while missing
    // counts and reputation read as "0".
    EXPECT_EQ(sparse["data"],
        JsonValue::parseString(R"([["2", "0"], ["3", "0"], ["4", "0"], ["5", "0"], ["7", "0"]])"));
    EXPECT_EQ(view(), JsonValue::parseString(R"({"user": {}})"));
}

TEST_F(InfoHandlersTest, AnotherPlayersCodeIsTakenOnceAndGrantsTheWorldsReward)
{
    const JsonValue reply = callWithPlayers(R"(["friends.code", "VM20002"])");
    ASSERT_EQ(reply["result"].intOrZero(), 1) << reply.toCompactString();
    EXPECT_EQ(view()["code_from"].stringOrEmpty(), "VM20002");
    EXPECT_EQ(reply["base_data"]["code_from"].stringOrEmpty(), "VM20002");
    EXPECT_EQ(held("7001"), 5);
    // held() would also give 5 with a second stack; this shows the 2 joined the 3 already under
    // i1.
    EXPECT_EQ(reply["base_data"]["item"]["i1"]["num"].intOrZero(), 5);

    // A second code, even a good one, is refused.
    EXPECT_EQ(callWithPlayers(R"(["friends.code", "VM20002"])")["data"].intOrZero(), 1613);
    EXPECT_EQ(held("7001"), 5);
}

TEST_F(InfoHandlersTest, OwnUnknownAndEmptyCodesAreRefused)
{
    // The player's own code and an empty one share 1611. The rest match no holder: letter case and
    // a leading space count, so near spellings of VM20002 give 1612.
    const struct {
        const char* code;
        int error;
    } cases[] = {{"VM10001", 1611}, {"", 1611}, {"VM99999", 1612}, {"vm20002", 1612}, {" VM20002", 1612}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const JsonValue reply = callWithPlayers(std::string(R"(["friends.code", ")") + c.code + "\"]");
        EXPECT_EQ(reply["result"].intOrZero(), 0);
        EXPECT_EQ(reply["data"].intOrZero(), c.error);
        // The cases share one record, so a refusal that stored code_from could change the answer
        // to the next case.
        EXPECT_FALSE(view().hasMember("code_from"));
    }
}

TEST_F(InfoHandlersTest, GiftCodesMatchExactlyAndGrantTheirItemsOncePerPlayer)
{
    const JsonValue first = call(R"(["admin.get_gift_bag", "10001", "SPRING"])");
    ASSERT_EQ(first["result"].intOrZero(), 1) << first.toCompactString();
    EXPECT_EQ(held("7002"), 1);
    // 3 held at the start plus 4 from SPRING.
    EXPECT_EQ(held("7001"), 7);
    // A second, different gift code still works: the limit is once per code, unlike friends.code,
    // which takes one code in all.
    const JsonValue spaced = call(R"(["admin.get_gift_bag", "10001", "Two Words"])");
    EXPECT_EQ(spaced["result"].intOrZero(), 1);
    EXPECT_EQ(held("7003"), 1);

    // SPRING again is 1602, and an unmatched spelling or empty code is 1601. The last row names
    // another uid with a code already redeemed, so its 1002 shows that the uid mismatch wins over
    // 1602.
    const struct {
        const char* request;
        int error;
    } refusals[] = {{R"(["admin.get_gift_bag", "10001", "SPRING"])", 1602},
        {R"(["admin.get_gift_bag", "10001", "spring"])", 1601},
        {R"(["admin.get_gift_bag", "10001", "two words"])", 1601},
        {R"(["admin.get_gift_bag", "10001", ""])", 1601},
        {R"(["admin.get_gift_bag", "20002", "Two Words"])", 1002}};
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.request);
        const JsonValue reply = call(refusal.request);
        EXPECT_EQ(reply["result"].intOrZero(), 0);
        EXPECT_EQ(reply["data"].intOrZero(), refusal.error);
    }
    EXPECT_EQ(held("7002"), 1);
    EXPECT_EQ(held("7001"), 7);
    EXPECT_EQ(held("7003"), 1);
}

}  // namespace
