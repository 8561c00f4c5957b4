// The development server's city handlers: the player's name, the help
// report, and an item used on a samurai turning its troop, as the client
// merges the replies.
#include <gtest/gtest.h>

#include <string>

#include "game/foundation/data/DatModule.h"
#include "game/foundation/json/JsonBox.h"
#include "support/handler_test.h"

using JsonBox::JsonValue;

namespace {

// Each test sends a request as JSON text through call() and checks two things: the reply, and the
// record that view() shows afterwards. The record is built afresh in SetUp, so a test may spend
// items or coins without touching the next one, while the steps inside a test build on each other.
// Tests that need names or friends from outside the player's record set up world first. An
// accepted change has to show in base_data with the same value as in the record, since the client
// merges that part of the reply into its own copy.
class CityHandlersTest : public vmtest::HandlerTest {
protected:
    void SetUp() override
    {
        // Requests name a bag entry by its key ("a"), not by its iid. The two help counters
        // differ, 3 and 1, so a payment worked out from the wrong one gives a different sum.
        player = JsonValue::parseString(R"({
            "user": {"username": ""}, "helped_friends_times": 3, "help_friends_times": 1,
            "samuri": {"s1": {"sid": "11", "tid": "1001"}, "s7": {"sid": "12", "tid": "7001"}},
            "item": {"a": {"iid": "61003", "num": 2}, "b": {"iid": "61002", "num": 1},
                     "c": {"iid": "61005", "num": 1}, "d": {"iid": "100", "num": 1}}})");
    }
};

TEST_F(CityHandlersTest, ANameIsRefusedWhenBlankOrTakenAndStoredOtherwise)
{
    // The accepted name comes last because the cases share one record: the refusals before it
    // expect the username to be still empty.
    const struct {
        const char* name;
        int code;  // 0: taken
    } cases[] = {{"", 1201}, {"  ", 1201}, {"Nobunaga", 1202}, {"Kenshin", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The name is spliced into the JSON text unescaped, so a case with a quote or a backslash
        // would have to be escaped in the table.
        const JsonValue reply = call(std::string(R"(["player.set_user_name", ")") + c.name + "\"]");
        if (c.code) {
            EXPECT_EQ(reply["result"].intOrZero(), 0);
            EXPECT_EQ(reply["data"].intOrZero(), c.code);
            EXPECT_EQ(view()["user"]["username"].stringOrEmpty(), "");
        } else {
            EXPECT_EQ(reply["result"].intOrZero(), 1);
            EXPECT_EQ(reply["base_data"]["user"]["username"].stringOrEmpty(), c.name);
            EXPECT_EQ(view()["user"]["username"].stringOrEmpty(), c.name);
        }
    }
}

TEST_F(CityHandlersTest, ARandomNameIsOneNobodyHolds)
{
    world =
        JsonValue::parseString(R"({"city": {"random_names": ["Taken", "Free"], "taken_names": ["Taken"]}})");
    // Consecutive clock values give a pick that varies with the time the chance to land on
    // "Taken".
    for (long long now : {0LL, 1LL, 2LL, 3LL}) {
        const JsonValue reply = call(R"(["player.get_rand_name"])", now);
        EXPECT_EQ(reply["result"].intOrZero(), 1);
        EXPECT_EQ(reply["data"].stringOrEmpty(), "Free");
    }
}

TEST_F(CityHandlersTest, ResettingTheHelpReportZeroesBothCounters)
{
    const JsonValue reply = call(R"(["friends.reset_friends_help"])");
    EXPECT_EQ(reply["result"].intOrZero(), 1);
    // The client's copy starts at -1, so a counter missing from base_data would stay at -1 after
    // the merge and fail here.
    JsonValue merged = JsonValue::parseString(R"({"helped_friends_times": -1, "help_friends_times": -1})");
    DatModule::mergeJson(merged, reply["base_data"]);
    EXPECT_EQ(merged["helped_friends_times"].intOrZero(), 0);
    EXPECT_EQ(merged["help_friends_times"].intOrZero(), 0);
    EXPECT_EQ(view()["helped_friends_times"].intOrZero(), 0);
    EXPECT_EQ(view()["help_friends_times"].intOrZero(), 0);
}

// The report's figures are what the server did: the help friends gave is
// paid when the report is seen (3 × 500), the help the player gave was paid
// for when it was given; a report sent again pays nothing twice.
TEST_F(CityHandlersTest, TheHelpReportPaysTheHelpReceivedOnce)
{
    player["user"]["coin"] = 1000;
    const JsonValue reply = call(R"(["friends.reset_friends_help"])");
    ASSERT_EQ(reply["result"].intOrZero(), 1);
    // 1000 + 3 × 500 = 2500. Paying for the one help given as well would make it 3000.
    EXPECT_EQ(view()["user"]["coin"].intOrZero(), 2500);
    EXPECT_EQ(reply["base_data"]["user"]["coin"].intOrZero(), 2500);
    // The repeat is answered, not refused; the first call left the counter at 0, so there is
    // nothing more to pay.
    EXPECT_EQ(call(R"(["friends.reset_friends_help"])")["result"].intOrZero(), 1);
    EXPECT_EQ(view()["user"]["coin"].intOrZero(), 2500) << "paid once";

    // A count the client marked as reported (-1) pays nothing.
    player["helped_friends_times"] = -1;
    // Multiplied out unchecked, -1 would take 500 coins away and leave 2000.
    call(R"(["friends.reset_friends_help"])");
    EXPECT_EQ(view()["user"]["coin"].intOrZero(), 2500);
    EXPECT_EQ(view()["helped_friends_times"].intOrZero(), 0);

    // A help given is paid for at once and counted for the next report.
    player["friends"] = JsonValue::parseString(R"([{"uuid": "30001", "status": 1, "can_help": 1}])");
    world = JsonValue::parseString(R"({"players": [{"uuid": "30001", "user_name": "Kenshin"}]})");
    const JsonValue help = call(R"(["friends.help", "30001"])");
    ASSERT_EQ(help["result"].intOrZero(), 1) << help.toCompactString();
    // Giving help costs 500: 2500 - 500 = 2000. The counter stood at 0 after the resets above, so
    // the 1 below comes from this help alone.
    EXPECT_EQ(view()["user"]["coin"].intOrZero(), 2000);
    EXPECT_EQ(view()["help_friends_times"].intOrZero(), 1);
    EXPECT_EQ(help["base_data"]["help_friends_times"].intOrZero(), 1);
    call(R"(["friends.reset_friends_help"])");
    EXPECT_EQ(view()["user"]["coin"].intOrZero(), 2000) << "the help given cost; it pays nothing back";
}

TEST_F(CityHandlersTest, AnItemUsedOnASamuraiTurnsItsTroopIntoTheNextOneItNames)
{
    JsonValue reply = call(R"(["backpack.use_item", "a", {"samurai_uuid": "s1"}])");
    EXPECT_EQ(reply["result"].intOrZero(), 1);
    EXPECT_EQ(view()["samuri"]["s1"]["tid"].stringOrEmpty(), "1003");
    EXPECT_EQ(view()["item"]["a"]["num"].intOrZero(), 1);
    EXPECT_EQ(reply["base_data"]["samuri"]["s1"]["tid"].stringOrEmpty(), "1003");
    EXPECT_EQ(reply["base_data"]["item"]["a"]["num"].intOrZero(), 1);

    // The last one of an entry takes the entry out of the bag.
    reply = call(R"(["backpack.use_item", "c", {"samurai_uuid": "s1"}])");
    EXPECT_EQ(reply["result"].intOrZero(), 1);
    // This step starts from the 1003 that the first item left, so the two uses cannot be swapped.
    EXPECT_EQ(view()["samuri"]["s1"]["tid"].stringOrEmpty(), "1005");
    EXPECT_FALSE(view()["item"]["c"].holdsObject());
    // An explicit null tells the client that the entry is gone; a reply without the key would not
    // mention the removal.
    EXPECT_TRUE(reply["base_data"]["item"]["c"].holdsNull());
}

TEST_F(CityHandlersTest, AnItemForNoNextTroopAnswersTwoAndSpendsNothing)
{
    // "b" makes troop 1002, which does not follow 7001.
    const JsonValue reply = call(R"(["backpack.use_item", "b", {"samurai_uuid": "s7"}])");
    // Result 2 stands apart from both success (1) and a refusal with a code (0).
    EXPECT_EQ(reply["result"].intOrZero(), 2);
    EXPECT_EQ(view()["samuri"]["s7"]["tid"].stringOrEmpty(), "7001");
    EXPECT_EQ(view()["item"]["b"]["num"].intOrZero(), 1);
    EXPECT_FALSE(reply["base_data"].holdsObject());
}

TEST_F(CityHandlersTest, RefusalsNameTheMissingSamuraiOrItemAndChangeNothing)
{
    const JsonValue before = player;
    // Each request has a single fault, a missing samurai here and a missing item in the next, so
    // the code shows which lookup failed.
    EXPECT_EQ(call(R"(["backpack.use_item", "a", {"samurai_uuid": "nobody"}])")["data"].intOrZero(), 1203);
    EXPECT_EQ(call(R"(["backpack.use_item", "zz", {"samurai_uuid": "s1"}])")["data"].intOrZero(), 1108);
    EXPECT_EQ(player.toCompactString(), before.toCompactString());
}

TEST_F(CityHandlersTest, AnItemUsedOnNoSamuraiIsStillTheBagsPlainUse)
{
    const JsonValue reply = call(R"(["backpack.use_item", "d"])");
    EXPECT_EQ(reply["result"].intOrZero(), 1);
    EXPECT_FALSE(view()["item"]["d"].holdsObject());
    EXPECT_EQ(view()["samuri"]["s1"]["tid"].stringOrEmpty(), "1001");
}

}  // namespace
