// The development server's task and achievement handlers: the progress they
// report, the rewards they give once, and the link achievements; every task
// of the task table finished by each request that does what it says.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>

#include "game/foundation/data/TaskTargets.h"
#include "game/foundation/json/JsonBox.h"
#include "support/handler_test.h"
#include "tools/devserver/StartRecords.h"

using JsonBox::JsonValue;

namespace {

class TasksHandlersTest : public vmtest::HandlerTest {
protected:
    void SetUp() override
    {
        player = JsonValue::parseString(
            R"({"user": {"bag": 20}, "item": {}, "city": {"house": {"lv": 3}, "hq": {"lv": 5}},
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
        player["user"] = JsonValue::parseString(R"({"coin": 100000, "population": 0, "bag": 20})");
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

// How a player sends a request that does what a task says, from a new
// player's start record: what the request needs set up first, and its
// arguments the `n`th time (JSON after its name, "" for none). The request
// names are the task targets' (game/foundation/data/TaskTargets.h).
struct TaskRequestDriver {
    std::function<void(JsonValue& player, JsonValue& world)> prepare;
    std::function<std::string(int n, long long& now)> arguments;
};

const std::map<std::string, TaskRequestDriver>& taskRequestDrivers()
{
    static const char* const kTaskSword = "5f3a9c0e71b24d8a90c7ff01";
    const auto rich = [](JsonValue& player, JsonValue&) { player["user"]["coin"] = 10000000; };
    const auto arena = [](JsonValue& player, JsonValue& world) {
        world["players"] = JsonValue::parseFile(VM_DEVSERVER_CONTENT_DIR "/world.json")["players"];
        player["arena"]["today_rivals"] = JsonValue::parseString(R"([{"uid": "30001"}])");
        player["arena"]["challenge"] = JsonValue::parseString(R"({"energy": 9, "limit": 9, "cd_time": 0})");
    };
    static const std::map<std::string, TaskRequestDriver> drivers = {
        // Each upgrade settled by the next one, a month later.
        {"house.upgrade",
            {rich,
                [](int, long long& now) {
                    now += 30LL * 86400;
                    return std::string();
                }}},
        {"barrack.collect",
            {[](JsonValue& player, JsonValue&) {
                 player["user"]["population"] = 0;
                 player["user"]["coin"] = 10000000;
             },
                [](int, long long&) { return std::string(R"("cost", "1")"); }}},
        {"blacksmith.forge",
            {[](JsonValue& player, JsonValue&) {
                 player["item"][kTaskSword] =
                     JsonValue::parseString(R"({"iid": "100001", "num": 1, "lv": 1})");
             },
                [](int, long long&) { return std::string("\"") + kTaskSword + R"(", "2")"; }}},
        // The first level's positions in order, each opened by the one before.
        {"instance.attack",
            {nullptr, [](int n, long long&) { return R"("1", ")" + std::to_string(10001 + n % 3) + "\""; }}},
        // A five-draw is five of these, numbered 0 to 4.
        {"shop.buy_samurai_shop",
            {rich, [](int n, long long&) { return R"("1", )" + std::to_string(n % 5); }}},
        {"arena.today_battle", {arena, [](int, long long&) { return std::string(R"("30001")"); }}},
        {"arena.challenge_battle", {arena, [](int, long long&) { return std::string(R"("30001")"); }}},
        {"backpack.delete",
            {[](JsonValue& player, JsonValue&) {
                 for (int n = 0; n < 4; ++n)
                     player["item"]["sold" + std::to_string(n)] =
                         JsonValue::parseString(R"({"iid": "100001", "num": 1, "lv": 1})");
             },
                [](int n, long long&) { return "\"sold" + std::to_string(n) + "\""; }}},
        {"backpack.unlock", {rich, [](int, long long&) { return std::string(); }}},
    };
    return drivers;
}

// Every task of the table, from a new player's start record, is finished by
// each request its target names doing what it says as often as it says
// (and not before), then pays its bonus once. A target of the task table
// that the targets' table lacks, a target's request no driver sends, or a
// target the task panel's go-to leads nowhere fails here.
TEST_F(TasksHandlersTest, EveryTaskOfTheTableIsFinishedByDoingWhatItSays)
{
    const JsonBox::JsonArray& rows = tables.table("task")["TaskList"]["task"].arrayOrEmpty();
    ASSERT_FALSE(rows.empty());
    for (const TaskTarget& target : taskTargets()) {
        SCOPED_TRACE(target.code);
        const bool named = std::string(target.goToWhere).empty() ==
            (target.goTo == TaskGoTo::kStore || target.goTo == TaskGoTo::kArena);
        EXPECT_TRUE(named && (target.goTo != TaskGoTo::kHudPanel || *target.goToClass))
            << "its go-to leads nowhere";
        EXPECT_FALSE(target.requests.empty());
    }
    for (const JsonValue& row : rows) {
        const std::string id = row["ID"].stringOrEmpty(), code = row["target"].stringOrEmpty();
        const int wanted = std::stoi(row["Var"].stringOrEmpty());
        const TaskTarget* target = findTaskTarget(code);
        if (!target) {
            ADD_FAILURE() << "task " << id << ": no row of TaskTargets.h for target \"" << code << "\"";
            continue;
        }
        for (const std::string& request : target->requests) {
            SCOPED_TRACE("task " + id + " (" + code + " " + std::to_string(wanted) + ") by " + request);
            const auto driver = taskRequestDrivers().find(request);
            if (driver == taskRequestDrivers().end()) {
                ADD_FAILURE() << "no driver sends " << request;
                continue;
            }
            player = devserver::loadStartRecord(VM_DEVSERVER_CONTENT_DIR, "road", tables);
            world = JsonValue(JsonBox::JsonObject());
            ASSERT_TRUE(player.holdsObject());
            if (driver->second.prepare)
                driver->second.prepare(player, world);
            auto entry = [this, &id]() {
                const JsonValue list = call(R"(["task.get_task_list"])");
                for (const JsonValue& listed : list["base_data"]["task"]["list"].arrayOrEmpty())
                    if (std::to_string(listed["id"].intOrZero()) == id)
                        return listed;
                return JsonValue();
            };
            ASSERT_EQ(entry()["status"].intOrZero(), 0) << "a new player has not done it";
            const int counted = std::atoi(entry()["num"].stringOrEmpty().c_str());

            long long now = vmtest::kHandlerNow;
            int done = 0;
            for (; done < wanted + 2 && entry()["status"].intOrZero() == 0; ++done) {
                const std::string arguments = driver->second.arguments(done, now);
                const std::string sent =
                    "[\"" + request + "\"" + (arguments.empty() ? "" : ", " + arguments) + "]";
                const JsonValue reply = call(sent, now);
                ASSERT_EQ(reply["result"].intOrZero(), 1) << sent << " " << reply.toCompactString();
                const int reached = target->measuredBuilding
                    ? view()["city"][target->measuredBuilding]["lv"].intOrZero()
                    : counted + done + 1;
                const JsonValue shown = entry();
                EXPECT_EQ(shown["num"].stringOrEmpty(), std::to_string(std::min(reached, wanted))) << sent;
                EXPECT_EQ(shown["status"].intOrZero(), reached >= wanted ? 1 : 0) << sent;
            }
            ASSERT_EQ(entry()["status"].intOrZero(), 1) << "not finished after " << done << " requests";

            const std::string iid = row["BonusItem"]["id"].stringOrEmpty();
            const int before = itemCount(iid.c_str());
            const std::string claim = R"(["task.get_task_reward", ")" + id + R"("])";
            EXPECT_EQ(call(claim, now)["result"].intOrZero(), 1);
            EXPECT_EQ(itemCount(iid.c_str()), before + std::stoi(row["BonusItem"]["num"].stringOrEmpty()));
            EXPECT_EQ(entry()["status"].intOrZero(), 2);
            EXPECT_EQ(call(claim, now)["result"].intOrZero(), 0) << "paid twice";
        }
    }
}

// A record written before a task joined the table lists only some tasks:
// the missing ones are listed in progress and counted all the same, and a
// refused action counts nothing.
TEST_F(TasksHandlersTest, ATaskTheRecordDoesNotListIsListedAndCounted)
{
    player["user"]["coin"] = 100;
    player["user"]["bag"] = 20;
    EXPECT_EQ(call(R"(["backpack.unlock"])")["result"].intOrZero(), 0);
    EXPECT_EQ(view()["task"]["list"].size(), 2u) << "a refusal changes nothing";

    player["user"]["coin"] = 1000000;
    const JsonValue reply = call(R"(["backpack.unlock"])");
    ASSERT_EQ(reply["result"].intOrZero(), 1);
    const JsonBox::JsonArray& list = reply["base_data"]["task"]["list"].arrayOrEmpty();
    EXPECT_EQ(list.size(), tables.table("task")["TaskList"]["task"].size());
    int finished = 0;
    for (const JsonValue& entry : list)
        if (entry["id"].intOrZero() == 7)
            finished += entry["status"].intOrZero() == 1 && entry["num"].stringOrEmpty() == "1" ? 1 : 0;
        else if (entry["id"].intOrZero() > 2)
            EXPECT_EQ(entry["status"].intOrZero(), 0) << entry.toCompactString();
    EXPECT_EQ(finished, 1) << "looking into the bag";
    EXPECT_EQ(call(R"(["task.get_task_reward", "7"])")["result"].intOrZero(), 1);
}

}  // namespace
