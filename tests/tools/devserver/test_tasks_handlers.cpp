// The development server's task and achievement handlers: the progress they
// report, the rewards they give once, and the link achievements.
#include <gtest/gtest.h>

#include "game/foundation/json/JsonBox.h"
#include "support/handler_test.h"

using JsonBox::JsonValue;

namespace {

class TasksHandlersTest : public vmtest::HandlerTest {
protected:
    void SetUp() override
    {
        player = JsonValue::parseString(R"({"item": {}, "city": {"house": {"lv": 3}, "hq": {"lv": 5}},
            "task": {"list": [{"id": 1, "num": "3", "status": 1}, {"id": 2, "num": "1", "status": 0}]},
            "achievements": {"101": {"status": 1, "current_num": 5, "target_num": 5}, "105": {"status": 0}}})");
    }
    int itemCount(const char* iid) const
    {
        int count = 0;
        for (const auto& entry : view()["item"].objectOrEmpty())
            count += entry.second["iid"].stringOrEmpty() == iid ? entry.second["num"].intOrZero() : 0;
        return count;
    }
};

TEST_F(TasksHandlersTest, AFinishedTaskGivesItsBonusOnce)
{
    JsonValue list = call(R"(["task.get_task_list"])");
    EXPECT_TRUE(list["base_data"]["task"] == view()["task"]);
    JsonValue reply = call(R"(["task.get_task_reward", "1"])");
    ASSERT_EQ(reply["result"].intOrZero(), 1);
    EXPECT_EQ(reply["base_data"]["task"]["list"][size_t(0)]["status"].intOrZero(), 2);
    EXPECT_EQ(itemCount("7001"), 2);  // task 1's bonus item
    for (const char* refused : {R"(["task.get_task_reward", "1"])", R"(["task.get_task_reward", "2"])",
             R"(["task.get_task_reward", "3"])", R"(["task.get_task_reward", "99"])"})
        EXPECT_EQ(call(refused)["result"].intOrZero(), 0) << refused;
    EXPECT_EQ(itemCount("7001"), 2);
}

// A task is finished only while its condition holds, whatever the record
// said: task 1 ("zt") while the house stands at level 3, task 2 ("zm") once
// ten troopers are recruited at the barrack.
TEST_F(TasksHandlersTest, ATaskIsFinishedAndPaysOnlyWhenItsConditionHolds)
{
    struct Case {
        int house;  // the house's level
        int recruited;  // troopers bought at the barrack (task 2 stands at 1 of 10)
        const char* shown1;  // task 1 in the list: "num/status"
        const char* shown2;
        bool pays1, pays2;
    } cases[] = {
        {2, 0, "2/0", "1/0", false, false},
        {3, 8, "3/1", "9/0", true, false},
        {5, 175, "3/1", "176/1", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.house);
        SetUp();
        player["city"] = JsonValue::parseString(R"({"hq": {"lv": 2}, "barrack": {"lv": 2}})");
        player["city"]["house"]["lv"] = c.house;
        player["user"] = JsonValue::parseString(R"({"coin": 100000, "population": 0})");
        if (c.recruited > 0) {
            const JsonValue bought =
                call(R"(["barrack.collect", "cost", ")" + std::to_string(c.recruited) + R"("])");
            ASSERT_EQ(bought["result"].intOrZero(), 1) << bought.toCompactString();
            EXPECT_TRUE(bought["base_data"]["task"] == view()["task"]);
        }
        const JsonValue list = call(R"(["task.get_task_list"])");
        auto shown = [&list](std::size_t index) {
            const JsonValue& entry = list["base_data"]["task"]["list"][index];
            return entry["num"].stringOrEmpty() + "/" + std::to_string(entry["status"].intOrZero());
        };
        EXPECT_EQ(shown(0), c.shown1);
        EXPECT_EQ(shown(1), c.shown2);
        EXPECT_EQ(call(R"(["task.get_task_reward", "1"])")["result"].intOrZero(), c.pays1 ? 1 : 0);
        EXPECT_EQ(call(R"(["task.get_task_reward", "2"])")["result"].intOrZero(), c.pays2 ? 1 : 0);
        EXPECT_EQ(itemCount("7001"), c.pays1 ? 2 : 0);  // task 1's bonus
        EXPECT_EQ(itemCount("5001"), c.pays2 ? 1 : 0);  // task 2's
    }
}

TEST_F(TasksHandlersTest, AchievementsReportTheirStateAndGiveTheirItemsOnce)
{
    JsonValue all = call(R"(["achievement.get_all"])");
    ASSERT_EQ(all["result"].intOrZero(), 1);
    EXPECT_EQ(all["data"]["101"]["status"].intOrZero(), 1);
    EXPECT_EQ(all["data"]["101"]["current_num"].intOrZero(), 5);
    EXPECT_EQ(all["data"]["103"]["status"].intOrZero(), 0);
    EXPECT_TRUE(all["data"]["103"]["current_num"].holdsNull());

    EXPECT_EQ(call(R"(["achievement.bonus", "101"])")["result"].intOrZero(), 1);
    EXPECT_EQ(itemCount("7001"), 2);
    EXPECT_EQ(view()["achievements"]["101"]["status"].intOrZero(), 2);
    EXPECT_EQ(call(R"(["achievement.bonus", "101"])")["result"].intOrZero(), 0);
    EXPECT_EQ(call(R"(["achievement.bonus", "105"])")["result"].intOrZero(), 0) << "not finished";

    // Only a link achievement in progress completes.
    EXPECT_EQ(call(R"(["achievement.complete", "101"])")["result"].intOrZero(), 0);
    EXPECT_EQ(call(R"(["achievement.complete", "105"])")["result"].intOrZero(), 1);
    EXPECT_EQ(view()["achievements"]["105"]["status"].intOrZero(), 1);
    EXPECT_EQ(call(R"(["achievement.complete", "105"])")["result"].intOrZero(), 0);
}

// "Reach headquarters level 5" is finished by the headquarters' level, not
// by the figures a record was written with: at level 3 it is 3 of 5 and its
// bonus is refused (changing nothing); at level 5 and above it is finished
// and pays once.
TEST_F(TasksHandlersTest, AMeasuredAchievementFollowsTheRecord)
{
    const struct {
        int hq;
        int status, count;
        bool pays;
    } cases[] = {{3, 0, 3, false}, {5, 1, 5, true}, {12, 1, 5, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hq);
        SetUp();
        player["city"]["hq"]["lv"] = c.hq;
        JsonValue all = call(R"(["achievement.get_all"])");
        EXPECT_EQ(all["data"]["101"]["status"].intOrZero(), c.status);
        EXPECT_EQ(all["data"]["101"]["current_num"].intOrZero(), c.count);
        EXPECT_EQ(all["data"]["101"]["target_num"].intOrZero(), 5);

        player["achievements"]["101"]["status"] = 1;  // as an older record left it
        const JsonValue before = player;
        EXPECT_EQ(call(R"(["achievement.bonus", "101"])")["result"].intOrZero(), c.pays ? 1 : 0);
        EXPECT_EQ(itemCount("7001"), c.pays ? 2 : 0);
        if (!c.pays)
            EXPECT_EQ(player, before);
    }
}

}  // namespace
