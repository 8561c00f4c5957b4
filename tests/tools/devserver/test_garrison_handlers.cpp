// The development server's garrison handlers: the barrack's and the house's
// single post, the dojo's slots with the experience a stay earns, and the
// dojo's next slot; refusals change nothing.
#include <gtest/gtest.h>

#include <string>

#include "game/foundation/json/JsonBox.h"
#include "support/handler_test.h"

using JsonBox::JsonValue;

namespace {

// Each test sends requests as JSON text through call(), which works on the fixture's player
// record, and then checks both that record and the changes the reply carries in base_data. SetUp
// lays out one record with a samurai in each state that matters: posted, free, training and in the
// formation. Times are set relative to this constant, so the length of a stay is known exactly.
// Requests within a test build on each other unless the record is laid out again.
constexpr long long kGarrisonNow = vmtest::kHandlerNow;

class GarrisonHandlersTest : public vmtest::HandlerTest {
protected:
    void SetUp() override
    {
        // a is posted in the house, c trains in the dojo's second slot (for
        // half its level-1 stay of 3600 s); d stands in the formation.
        player = JsonValue::parseString(R"({"user": {"coin": 1000},
            "samuri": {"a": {"sid": "2", "exp": 0, "lv": 1, "duty": "house"}, "b": {"sid": "2", "exp": 0, "lv": 1, "duty": ""},
                       "c": {"sid": "1", "exp": 0, "lv": 1, "duty": "dojo"}, "d": {"sid": "3", "duty": ""}},
            "corp": {"1": "d", "2": ""},
            "city": {"house": {"lv": 2, "props": [{"sid": "a"}]}, "barrack": {"lv": 2, "props": []},
                     "dojo": {"lv": 1, "exp": 100, "garrison_num": 2, "props": [{}, {"sid": "c", "start": 1699998200}]}}})");
        // Slot 2 is index 1 here, as requests count slots from 1 and props from 0. The start is
        // set from the tests' own clock, so the stay is 1800 s old whatever time the text above
        // holds.
        player["city"]["dojo"]["props"][1]["start"] = static_cast<int>(kGarrisonNow - 1800);
    }
};

TEST_F(GarrisonHandlersTest, TheHouseAndBarrackPostsChangeHandsThroughFinishThenGarrison)
{
    JsonValue reply = call(R"(["house.finish_garrison", "a"])");
    ASSERT_EQ(reply["result"].intOrZero(), 1);
    EXPECT_TRUE(view()["city"]["house"]["props"].arrayOrEmpty().empty());
    EXPECT_EQ(view()["samuri"]["a"]["duty"].stringOrEmpty(), "");
    EXPECT_TRUE(reply["base_data"]["city"]["house"]["props"].holdsArray());

    reply = call(R"(["house.garrison", "b"])");
    ASSERT_EQ(reply["result"].intOrZero(), 1);
    EXPECT_EQ(view()["city"]["house"]["props"][0]["sid"].stringOrEmpty(), "b");
    EXPECT_EQ(reply["base_data"]["samuri"]["b"]["duty"].stringOrEmpty(), "house");

    // a can take this post only because the first request cleared its duty; a samurai still
    // serving elsewhere is refused with 3021.
    reply = call(R"(["barrack.garrison", "a"])");
    ASSERT_EQ(reply["result"].intOrZero(), 1);
    EXPECT_EQ(view()["city"]["barrack"]["props"][0]["sid"].stringOrEmpty(), "a");
    EXPECT_EQ(view()["samuri"]["a"]["duty"].stringOrEmpty(), "barrack");
}

TEST_F(GarrisonHandlersTest, RefusedPostsChangeNothing)
{
    // One copy serves all the cases: none may change the record, so each starts from the same
    // state without a new SetUp.
    const JsonValue before = player;
    struct {
        const char* request;
        int code;
    } cases[] = {
        {R"(["house.garrison", "b"])", 3020},  // a still holds the post
        {R"(["barrack.garrison", "d"])", 3021},  // in the formation
        {R"(["barrack.garrison", "c"])", 3021},  // training in the dojo
        {R"(["barrack.garrison", "z"])", 3020},  // nobody
        {R"(["house.finish_garrison", "b"])", 3020},  // not the one posted
        {R"(["barrack.finish_garrison", "a"])", 3020},
        {R"(["dojo.garrison", "b", 3])", 3022},  // a slot not open
        {R"(["dojo.garrison", "b", 0])", 3022},
        {R"(["dojo.garrison", "b", 2])", 3020},  // c is there
        {R"(["dojo.garrison", "a", 1])", 3021},  // a serves the house
        {R"(["dojo.finish_garrison", "b", 2])", 3020},
        {R"(["dojo.finish_garrison", "c", 5])", 3020},
    };
    for (const auto& c : cases) {
        JsonValue reply = call(c.request);
        EXPECT_EQ(reply["result"].intOrZero(), 0) << c.request;
        EXPECT_EQ(reply["data"].intOrZero(), c.code) << c.request;
        EXPECT_EQ(player, before) << c.request;
    }
}

TEST_F(GarrisonHandlersTest, AStayEarnsItsShareOfTheDojosExperience)
{
    // A full stay of 3600 s earns the dojo's 100. Ending at kGarrisonNow, 1800 s in, gives 100 *
    // 1800 / 3600 = 50; 1800 s later the stay is full and gives 100; anything longer still gives
    // 100.
    struct {
        long long at;
        int earned;
    } cases[] = {{kGarrisonNow, 50}, {kGarrisonNow + 1800, 100}, {kGarrisonNow + 99999, 100}};
    for (const auto& c : cases) {
        // Finishing empties the slot, so c has to be put back in training before the next case.
        SetUp();
        JsonValue reply = call(R"(["dojo.finish_garrison", "c", 2])", c.at);
        ASSERT_EQ(reply["result"].intOrZero(), 1);
        EXPECT_EQ(view()["samuri"]["c"]["exp"].intOrZero(), c.earned) << c.at;
        EXPECT_EQ(view()["samuri"]["c"]["duty"].stringOrEmpty(), "");
        // The slot is emptied in place and the array keeps its length, so the other slots keep
        // their numbers.
        EXPECT_EQ(view()["city"]["dojo"]["props"].size(), 2u);
        EXPECT_EQ(view()["city"]["dojo"]["props"][1]["sid"].stringOrEmpty(), "");
        EXPECT_EQ(reply["base_data"]["samuri"]["c"]["lv"].intOrZero(), tables.samuraiLevel("1", c.earned));
    }
}

TEST_F(GarrisonHandlersTest, TheDojoPostsIntoASlotAndOpensTheNextForItsPrice)
{
    JsonValue reply = call(R"(["dojo.garrison", "b", 1])");
    ASSERT_EQ(reply["result"].intOrZero(), 1);
    EXPECT_EQ(view()["city"]["dojo"]["props"][0]["sid"].stringOrEmpty(), "b");
    EXPECT_EQ(view()["city"]["dojo"]["props"][0]["start"].intOrZero(), kGarrisonNow);
    EXPECT_EQ(view()["samuri"]["b"]["duty"].stringOrEmpty(), "dojo");
    EXPECT_EQ(reply["base_data"]["city"]["dojo"]["exp"].intOrZero(), 100) << "the level's experience";

    reply = call(R"(["dojo.unlock"])");
    ASSERT_EQ(reply["result"].intOrZero(), 1);
    EXPECT_EQ(view()["city"]["dojo"]["garrison_num"].intOrZero(), 3);
    EXPECT_EQ(view()["user"]["coin"].intOrZero(), 1000 - 600);
    // The first opening left 400 coins, too few for the next slot's price.
    EXPECT_EQ(call(R"(["dojo.unlock"])")["data"].intOrZero(), 1100) << "900 needed";
    // With coins in plenty, only the limit on slots can be the cause of this refusal.
    player["city"]["dojo"]["garrison_num"] = 9;
    player["user"]["coin"] = 100000;
    EXPECT_EQ(call(R"(["dojo.unlock"])")["data"].intOrZero(), 3022) << "nine at most";
}

}  // namespace
