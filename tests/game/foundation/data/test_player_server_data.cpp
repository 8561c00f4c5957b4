// Merging reply deltas into the player's server data, and the message and
// broadcast lists.
#include "game/foundation/data/DatModule.h"

#include "game/foundation/json/JsonBox.h"

#include <gtest/gtest.h>

#include <string>

using JsonBox::JsonArray;
using JsonBox::JsonValue;

namespace {

JsonValue json(const char* text)
{
    JsonValue v = JsonValue::parseString(text);
    EXPECT_TRUE(!v.holdsNull() || std::string(text) == "null") << text;
    return v;
}

TEST(MergeJson, EveryRule)
{
    const struct {
        const char* target;
        const char* delta;
        const char* expected;
    } cases[] = {
        // Objects member by member.
        {R"({"user":{"coin":5,"lv":3}})", R"({"user":{"coin":10}})", R"({"user":{"coin":10,"lv":3}})"},
        {R"({"a":{"b":{"c":1,"d":2}}})", R"({"a":{"b":{"c":null}}})", R"({"a":{"b":{"d":2}}})"},
        {R"({"a":{"b":1}})", R"({"a":5})", R"({"a":5})"},
        {R"({"a":1})", R"({"b":{"c":[1]}})", R"({"a":1,"b":{"c":[1]}})"},
        // Empty values remove members; keys the target lacks are ignored.
        {R"({"item":{"1":{"a":1},"3":{"a":3}}})", R"({"item":{"3":null}})", R"({"item":{"1":{"a":1}}})"},
        {R"({"item":{"1":{"a":1},"3":{"a":3}}})", R"({"item":{"3":{}}})", R"({"item":{"1":{"a":1}}})"},
        {R"({"item":{"1":{"a":1},"3":{"a":3}}})", R"({"item":{"3":[]}})", R"({"item":{"1":{"a":1}}})"},
        {R"({"samuri":{"x":1},"a":1})", R"({"samuri":null})", R"({"a":1})"},
        {R"({"k":{"10":1,"2":2}})", R"({"k":{"2":null,"3":{}}})", R"({"k":{"10":1}})"},
        // A null delta changes nothing.
        {R"({"a":1})", "null", R"({"a":1})"},
        {"[1,2]", "null", "[1,2]"},
        // Arrays by position; the rest of the delta appended.
        {"[1,2]", "[5,6,7]", "[5,6,7]"},
        {"[1,2,3]", "[9]", "[9,2,3]"},
        {R"({"a":[1,2]})", R"({"a":[{"x":1}]})", R"({"a":[{"x":1},2]})"},
        {R"([{"lv":1,"n":"a"}])", R"([{"lv":2}])", R"([{"lv":2,"n":"a"}])"},
        // An array into an object: by decimal key; an empty array does nothing.
        {R"({"a":1})", R"(["x","y"])", R"({"0":"x","1":"y","a":1})"},
        {R"({"a":1})", "[]", R"({"a":1})"},
        {R"({"0":{"v":1}})", R"([{"w":2}])", R"({"0":{"v":1,"w":2}})"},
        // An object into an array: by the key's index.
        {R"([{"lv":1},{"lv":2}])", R"({"1":{"lv":4}})", R"([{"lv":1},{"lv":4}])"},
        {"[1,2]", R"({"abc":7})", "[7,2]"},  // no digits: element 0
        {"[1,2]", R"({"1x":{"a":1}})", R"([1,{"a":1}])"},
        // New positions hold null; the addressed one a copy of the value.
        {"[1]", R"({"3":"x"})", R"([1,null,null,"x"])"},
        {"[]", R"({"10":"a","2":"b"})", R"([null,null,"b",null,null,null,null,null,null,null,"a"])"},
        {"[]", R"({"0":{"gone":null}})", R"([{"gone":null}])"},
        // A negative or absurd index writes nothing.
        {"[1,2]", R"({"-1":5})", "[1,2]"},
        {"[1,2]", R"({"99999999999999999999":5})", "[1,2]"},
        {"[1,2]", R"({"16777216":5})", "[1,2]"},
        // Into any other kind: the target becomes a copy, empty values kept.
        {R"("text")", R"({"0":1,"1":2})", R"({"0":1,"1":2})"},
        {"null", R"({"a":null,"b":[]})", R"({"a":null,"b":[]})"},
        {"7", "[1,[]]", "[1,[]]"},
        // Scalars replace.
        {R"({"a":1})", "5", "5"},
        {"[1]", R"("s")", R"("s")"},
        {"null", "true", "true"},
        {"1", "2.5", "2.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.target) + " <- " + c.delta);
        JsonValue target = json(c.target);
        DatModule::mergeJson(target, json(c.delta));
        EXPECT_EQ(target.toCompactString(), json(c.expected).toCompactString());
    }
}

TEST(MergeJson, EmptyValues)
{
    for (const char* empty : {"null", "[]", "{}"})
        EXPECT_TRUE(DatModule::isEmptyValue(json(empty))) << empty;
    for (const char* full : {"0", "\"\"", "false", "[null]", R"({"a":null})", "0.0"})
        EXPECT_FALSE(DatModule::isEmptyValue(json(full))) << full;
}

class PlayerMessagesTest : public ::testing::Test {
protected:
    void TearDown() override { DatModule::purgeSharedDatModule(); }

    static JsonArray messages(int from, int count)
    {
        JsonArray list;
        for (int i = from; i < from + count; ++i) {
            JsonValue m;
            m["create_time"] = i;
            m["status"] = 0;
            list.push_back(m);
        }
        return list;
    }
    DatModule* data() { return DatModule::sharedDatModule(); }
    std::string times()
    {
        std::string out;
        for (const JsonValue& m : data()->_userDataServer["messages"].arrayOrEmpty())
            out += std::to_string(m["create_time"].intOrZero()) + " ";
        return out;
    }
};

TEST_F(PlayerMessagesTest, NewMessagesGoInFrontLastFirstAndTheListKeepsAHundred)
{
    // No new message: nothing is written, not even an empty list.
    EXPECT_EQ(data()->addNewMessages(JsonArray()), 0);
    EXPECT_FALSE(data()->_userDataServer.hasMember("messages"));

    EXPECT_EQ(data()->addNewMessages(messages(1, 2)), 2);
    EXPECT_EQ(times(), "2 1 ");
    EXPECT_EQ(data()->addNewMessages(messages(3, 2)), 2);
    EXPECT_EQ(times(), "4 3 2 1 ");

    // 99 old ones and 3 new: the new ones (last first), then the first 97.
    data()->_userDataServer["messages"] = JsonValue(messages(1000, 99));
    EXPECT_EQ(data()->addNewMessages(messages(1, 3)), 3);
    const JsonValue& list = data()->_userDataServer["messages"];
    ASSERT_EQ(list.size(), 100u);
    EXPECT_EQ(list[0]["create_time"].intOrZero(), 3);
    EXPECT_EQ(list[2]["create_time"].intOrZero(), 1);
    EXPECT_EQ(list[3]["create_time"].intOrZero(), 1000);
    EXPECT_EQ(list[99]["create_time"].intOrZero(), 1096);

    // More new ones than fit.
    EXPECT_EQ(data()->addNewMessages(messages(5000, 150)), 150);
    EXPECT_EQ(data()->_userDataServer["messages"].size(), 100u);
    EXPECT_EQ(data()->_userDataServer["messages"][0]["create_time"].intOrZero(), 5149);
}

TEST_F(PlayerMessagesTest, UnreadCountLatestTimeAndMarkingRead)
{
    // No list at all.
    EXPECT_EQ(data()->getUnreadMessageCount(), 0);
    EXPECT_EQ(data()->getLatestMessageTime(), 0);
    EXPECT_TRUE(data()->_userDataServer.holdsNull());  // reading changed nothing

    data()->_userDataServer["messages"] = json(R"([
        {"create_time": 50, "status": 0},
        {"create_time": 700, "status": 1},
        {"create_time": "900"},
        {"status": "1"},
        {"create_time": -5, "status": 2}
    ])");
    EXPECT_EQ(data()->getUnreadMessageCount(), 3);  // 0, missing and a text status
    EXPECT_EQ(data()->getLatestMessageTime(), 700);  // a text time counts as 0

    data()->markAllMessagesRead();
    EXPECT_EQ(data()->getUnreadMessageCount(), 0);
    for (const JsonValue& m : data()->_userDataServer["messages"].arrayOrEmpty())
        EXPECT_EQ(m["status"], JsonValue(1));

    // Marking a missing list read leaves an empty one.
    DatModule::purgeSharedDatModule();
    data()->markAllMessagesRead();
    EXPECT_EQ(data()->_userDataServer["messages"], JsonValue(JsonArray()));
    data()->_userDataServer["messages"] = json(R"([{"create_time": -3}])");
    EXPECT_EQ(data()->getLatestMessageTime(), 0);
    // A time past 2038 comes beyond 32 bits and stays whole.
    data()->_userDataServer["messages"] =
        json(R"([{"create_time": 2147483647}, {"create_time": 4102444800}])");
    EXPECT_EQ(data()->getLatestMessageTime(), 4102444800LL);
}

TEST_F(PlayerMessagesTest, BroadcastsAppendInOrder)
{
    EXPECT_EQ(data()->addNewBroadcasts(JsonArray()), 0);
    EXPECT_EQ(data()->_broadcastList, JsonValue(JsonArray()));  // written back every time

    EXPECT_EQ(data()->addNewBroadcasts(json(R"(["a", {"content": "b"}])").arrayOrEmpty()), 2);
    EXPECT_EQ(data()->addNewBroadcasts(json(R"(["c"])").arrayOrEmpty()), 1);
    EXPECT_EQ(data()->_broadcastList.toCompactString(), R"(["a",{"content":"b"},"c"])");

    // A list that was replaced by something else starts again.
    data()->_broadcastList = "broken";
    EXPECT_EQ(data()->addNewBroadcasts(json(R"(["d"])").arrayOrEmpty()), 1);
    EXPECT_EQ(data()->_broadcastList.toCompactString(), R"(["d"])");
}

}  // namespace
