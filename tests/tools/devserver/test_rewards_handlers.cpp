// The development server's rewards handlers: the daily flips it counts, the
// headquarters level rewards it gives once, and the push reward it gives
// only inside its window.
#include <gtest/gtest.h>

#include <string>

#include "game/foundation/json/JsonBox.h"
#include "support/handler_test.h"

using JsonBox::JsonValue;

namespace {

class RewardsHandlersTest : public vmtest::HandlerTest {
protected:
    void SetUp() override
    {
        player = JsonValue::parseString(R"({
            "user": {"gold": 10, "bag": 20},
            "city": {"hq": {"lv": 5}},
            "item": {"i1": {"iid": "7002", "num": 1}},
            "can_get_daily_bonus_num": 2, "daily_bonus_num": 0,
            "new_daily_bonus": [1, 3, 4, 2, 5, 6, 7, 8, 9], "tmp_backpack": {},
            "upgrade": {"up3": 1}})");
        world = JsonValue::parseString(R"({"notification_window": {"length": 3600, "gap": 7200}})");
    }
};

TEST_F(RewardsHandlersTest, FlipsPutTheCardsBonusInTheTemporaryBackpackUntilNoneIsLeft)
{
    JsonValue reply = call(R"(["player.get_daily_bonus_record", "3"])");
    ASSERT_EQ(reply["result"].intOrZero(), 1);
    EXPECT_EQ(reply["data"]["daily_bonus_num"].intOrZero(), 1);
    EXPECT_EQ(reply["data"]["can_get_daily_bonus_num"].intOrZero(), 2);
    // Bonus 3: one of item 7003, from the game's table.
    ASSERT_EQ(reply["tmp_backpack"].size(), 1u);
    const JsonValue& first = reply["tmp_backpack"].objectOrEmpty().begin()->second;
    EXPECT_EQ(first["iid"].stringOrEmpty(), "7003");
    EXPECT_EQ(first["num"].intOrZero(), 1);
    EXPECT_TRUE(view()["tmp_backpack"] == reply["tmp_backpack"]);

    // A card that was not dealt, or a bonus the table lacks, is refused.
    const JsonValue before = player;
    for (const char* refused :
        {R"(["player.get_daily_bonus_record", "11"])", R"(["player.get_daily_bonus_record", ""])"}) {
        EXPECT_EQ(call(refused)["result"].intOrZero(), 0) << refused;
        EXPECT_TRUE(player == before) << refused;
    }
    EXPECT_EQ(call(R"(["player.get_daily_bonus_record", 1])")["result"].intOrZero(), 1);
    EXPECT_EQ(view()["tmp_backpack"].objectOrEmpty().size(), 2u);
    // No flip left.
    EXPECT_EQ(call(R"(["player.get_daily_bonus_record", "4"])")["result"].intOrZero(), 0);
    EXPECT_EQ(view()["daily_bonus_num"].intOrZero(), 2);
}

TEST_F(RewardsHandlersTest, ALevelRewardIsGivenOnceAtOrAboveItsLevel)
{
    // up5: items 7002 × 2, 302001 × 3, 5001 × 2 and 50 gold.
    JsonValue reply = call(R"(["present.getUpgradeAward", "up5"])");
    ASSERT_EQ(reply["result"].intOrZero(), 1);
    EXPECT_EQ(reply["base_data"]["upgrade"]["up5"].intOrZero(), 1);
    EXPECT_EQ(view()["item"]["i1"]["num"].intOrZero(), 3);
    int scrolls = 0, potions = 0;
    for (const auto& entry : view()["item"].objectOrEmpty()) {
        scrolls += entry.second["iid"].stringOrEmpty() == "302001" ? entry.second["num"].intOrZero() : 0;
        potions += entry.second["iid"].stringOrEmpty() == "5001" ? entry.second["num"].intOrZero() : 0;
    }
    EXPECT_EQ(scrolls, 3);
    EXPECT_EQ(potions, 2);
    EXPECT_EQ(view()["user"]["gold"].intOrZero(), 60);

    const JsonValue before = player;
    for (const char* refused : {R"(["present.getUpgradeAward", "up5"])",  // claimed
             R"(["present.getUpgradeAward", "up8"])",  // headquarters 5 < 8
             R"(["present.getUpgradeAward", "up99"])"}) {
        EXPECT_EQ(call(refused)["result"].intOrZero(), 0) << refused;
        EXPECT_TRUE(player == before) << refused;
    }
}

TEST_F(RewardsHandlersTest, ThePushRewardIsGivenOnlyInsideItsWindowAndOnce)
{
    // Windows of an hour every three hours from the epoch: 1800003600 is a
    // multiple of 10800, so a window opens there.
    const long long open = 1800003600;
    JsonValue window =
        call(R"(["notification.get_current_notification"])", open + 10)["base_data"]["notification"];
    EXPECT_EQ(window["start_time"].intOrZero(), open);
    EXPECT_EQ(window["status"].intOrZero(), 0);
    EXPECT_EQ(window["next"]["start_time"].intOrZero(), open + 10800);
    const std::string id = window["id"].stringOrEmpty();
    ASSERT_FALSE(id.empty());
    EXPECT_NE(window["next"]["id"].stringOrEmpty(), id);

    const std::string claim = R"(["notification.get_notification_reward", ")" + id + "\"]";
    EXPECT_EQ(call(claim, open - 5)["result"].intOrZero(), 0) << "before the window";
    EXPECT_EQ(
        call(R"(["notification.get_notification_reward", "nope"])", open + 20)["result"].intOrZero(), 0);
    JsonValue reply = call(claim, open + 20);
    ASSERT_EQ(reply["result"].intOrZero(), 1);
    EXPECT_EQ(reply["status"].intOrZero(), 1);
    EXPECT_EQ(reply["base_data"]["notification"]["status"].intOrZero(), 1);
    EXPECT_FALSE(reply["item"]["iid"].stringOrEmpty().empty());
    EXPECT_EQ(call(claim, open + 30)["result"].intOrZero(), 0) << "claimed already";
    // The claim stays with its window while the client polls.
    window = call(R"(["notification.get_current_notification"])", open + 40)["base_data"]["notification"];
    EXPECT_EQ(window["status"].intOrZero(), 1);
    EXPECT_EQ(call(claim, open + 3600)["result"].intOrZero(), 0) << "after the window";
}

TEST_F(RewardsHandlersTest, APlayersOwnWindowSettingsTakeTheWorldsPlace)
{
    // Day-long windows with no gap: open whenever the player comes, here in
    // what is the world's gap (an hour after the world's window closed).
    player["notification_window"] = JsonValue::parseString(R"({"length": 86400, "gap": 0})");
    const long long day = 1800000000LL - 1800000000LL % 86400;
    const long long inWorldsGap = 1800003600 + 3600 + 60;
    JsonValue window =
        call(R"(["notification.get_current_notification"])", inWorldsGap)["base_data"]["notification"];
    EXPECT_EQ(window["start_time"].intOrZero(), day);
    EXPECT_EQ(window["end_time"].intOrZero(), day + 86400);
    EXPECT_EQ(window["next"]["start_time"].intOrZero(), day + 86400);
    const std::string claim =
        R"(["notification.get_notification_reward", ")" + window["id"].stringOrEmpty() + "\"]";
    EXPECT_EQ(call(claim, inWorldsGap)["result"].intOrZero(), 1);

    // Settings that are no object leave the world's in force.
    player["notification_window"] = JsonValue("open");
    window = call(R"(["notification.get_current_notification"])", inWorldsGap)["base_data"]["notification"];
    EXPECT_EQ(window["start_time"].intOrZero(), 1800003600 + 10800);
}

// The sign-in calendar pays each day's stamp into the bag as the day is
// counted, once: a second session the same day pays nothing, a day without
// a stamp pays nothing, and the calendar's last day brings its extra
// samurai too. The whole record the reply carries and its "base_data" show
// what came.
class SignInTest : public vmtest::HandlerTest {
protected:
    void SetUp() override
    {
        player = JsonValue::parseString(R"({
            "user": {"uid": "u1", "bag": 20},
            "item": {"i1": {"iid": "7001", "num": 1}},
            "samuri": {}, "samurai_collect": {}})");
        tables.edit("sing_in") = JsonValue::parseString(R"({"base": {"sing": {
            "stamp": [
                {"day": "1", "item1": {"id": "7001", "count": "2"}, "item2": {"id": "5001", "count": "1"},
                 "item3": {"id": "0", "count": ""}, "item4": {"id": "", "count": ""}},
                {"day": "2", "item1": {"id": "0", "count": ""}, "item2": {"id": "302001", "count": "2"}},
                {"day": "4", "item1": {"id": "7003", "count": "1"}}],
            "added": [{"samurai_id": "4"}]}}})");
    }

    // How many items of kind `iid` the record's bag holds, over its entries.
    int held(const JsonValue& record, const std::string& iid) const
    {
        int count = 0;
        for (const auto& entry : record["item"].objectOrEmpty())
            count += entry.second["iid"].stringOrEmpty() == iid ? entry.second["num"].intOrZero() : 0;
        return count;
    }

    // player.init on day `day` after the first: the reply's data.
    JsonValue signInOn(int day, long long secondsIntoTheDay = 600)
    {
        const long long firstDay = vmtest::kHandlerNow - vmtest::kHandlerNow % 86400;
        return call(R"(["player.init"])", firstDay + (day - 1) * 86400LL + secondsIntoTheDay);
    }
};

TEST_F(SignInTest, EachDaysStampIsPaidIntoTheBagOnceAsTheDayIsCounted)
{
    JsonValue reply = signInOn(1);
    EXPECT_EQ(reply["signin"]["num"].intOrZero(), 1);
    EXPECT_EQ(held(view(), "7001"), 3) << "onto the stack the bag held";
    EXPECT_EQ(held(view(), "5001"), 1) << "a new stack";
    EXPECT_EQ(view()["item"].objectOrEmpty().size(), 2u) << "an empty slot pays nothing";
    EXPECT_TRUE(reply["item"] == view()["item"]) << "the whole record shows the bag";
    EXPECT_EQ(held(reply["base_data"], "7001"), 3);
    EXPECT_EQ(held(reply["base_data"], "5001"), 1);
    EXPECT_EQ(reply["base_data"]["signin"]["num"].intOrZero(), 1);

    const JsonValue paid = view()["item"];
    reply = signInOn(1, 80000);
    EXPECT_EQ(reply["signin"]["num"].intOrZero(), 1);
    EXPECT_TRUE(view()["item"] == paid) << "a second session the same day pays nothing";
    EXPECT_TRUE(reply["base_data"].objectOrEmpty().empty()) << reply["base_data"].toCompactString();

    reply = signInOn(2);
    EXPECT_EQ(reply["signin"]["num"].intOrZero(), 2);
    EXPECT_EQ(held(view(), "302001"), 2);
    EXPECT_EQ(held(view(), "7001"), 3);
    EXPECT_EQ(held(reply["base_data"], "302001"), 2);

    // Day 3 has no stamp; day 4, the calendar's last, brings its samurai.
    reply = signInOn(3);
    EXPECT_EQ(reply["signin"]["num"].intOrZero(), 3);
    EXPECT_FALSE(reply["base_data"].hasMember("item"));
    EXPECT_TRUE(view()["samuri"].objectOrEmpty().empty());
    reply = signInOn(5);
    EXPECT_EQ(reply["signin"]["num"].intOrZero(), 4) << "a day missed is no day signed in";
    EXPECT_EQ(held(view(), "7003"), 1);
    ASSERT_EQ(view()["samuri"].objectOrEmpty().size(), 1u);
    EXPECT_EQ(view()["samuri"].objectOrEmpty().begin()->second["sid"].stringOrEmpty(), "4");
    EXPECT_TRUE(reply["base_data"]["samuri"] == view()["samuri"]);
    EXPECT_EQ(view()["samurai_collect"].objectOrEmpty().size(), 1u) << "the collection book counts him";
}

// The sign-in is never refused: on a bag that is no count of slots the
// day's stamp waits in the temporary backpack and the bag is left as it
// was; the stamp is taken into the bag once the bag can be read.
TEST_F(SignInTest, OnADamagedBagTheStampWaitsInTheTemporaryBackpack)
{
    player["user"]["bag"] = 20.5;
    const JsonValue bag = view()["item"];
    const JsonValue reply = signInOn(1);
    EXPECT_EQ(reply["signin"]["num"].intOrZero(), 1);
    EXPECT_TRUE(view()["item"] == bag);
    JsonValue waiting;
    waiting["item"] = view()["tmp_backpack"];
    EXPECT_EQ(held(waiting, "7001"), 2);
    EXPECT_EQ(held(waiting, "5001"), 1);
    EXPECT_TRUE(reply["base_data"]["tmp_backpack"] == view()["tmp_backpack"]);

    // Every waiting entry picked, as the backpack's panel sends them.
    JsonValue pickList;
    for (const auto& entry : view()["tmp_backpack"].objectOrEmpty())
        pickList[std::to_string(pickList.size())] = entry.first;
    const std::string picks = pickList.toCompactString();
    const JsonValue before = player;
    const JsonValue refused = call(R"(["tmpbackpack.get", )" + picks + "]");
    EXPECT_EQ(refused["data"].intOrZero(), 1008) << refused.toCompactString();
    EXPECT_TRUE(player == before);

    player["user"]["bag"] = 20;
    ASSERT_EQ(call(R"(["tmpbackpack.get", )" + picks + "]")["result"].intOrZero(), 1);
    EXPECT_EQ(held(view(), "7001"), 3);
    EXPECT_EQ(held(view(), "5001"), 1);
    EXPECT_TRUE(view()["tmp_backpack"].objectOrEmpty().empty());
}

TEST_F(SignInTest, TheGamesCalendarPaysItsFirstTwoDays)
{
    tables = devserver::GameTables::game();
    for (int day = 1; day <= 2; ++day) {
        const JsonValue before = view();
        const JsonValue reply = signInOn(day);
        ASSERT_EQ(reply["signin"]["num"].intOrZero(), day);
        for (const JsonValue& stamp : tables.table("sing_in")["base"]["sing"]["stamp"].arrayOrEmpty()) {
            if (stamp["day"].stringOrEmpty() != std::to_string(day))
                continue;
            for (const char* slot : {"item1", "item2", "item3", "item4"}) {
                const std::string iid = stamp[slot]["id"].stringOrEmpty();
                if (iid.empty() || iid == "0")
                    continue;
                EXPECT_EQ(
                    held(view(), iid) - held(before, iid), std::stoi(stamp[slot]["count"].stringOrEmpty()))
                    << "day " << day << " item " << iid;
            }
        }
    }
}

}  // namespace
