// The tasks and achievements: the player's progress on the task table and
// the achievement table, kept in the record ("task"."list", "achievements"),
// the rewards of finished tasks and achievements, and the link achievements
// completed by visiting their page.
#include "game/foundation/data/TaskTargets.h"
#include "tools/devserver/ErrorCodes.h"
#include "tools/devserver/GatewayHandlers.h"
#include "tools/devserver/HandlerKit.h"
#include "tools/devserver/handlers/TaskProgress.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace devserver {

using JsonBox::JsonValue;

namespace {

const JsonValue* taskRow(const GameTables& tables, const std::string& id)
{
    for (const JsonValue& row : tables.table("task")["TaskList"]["task"].arrayOrEmpty())
        if (textOf(row["ID"]) == id)
            return &row;
    return nullptr;
}

const JsonValue* taskRow(const GatewayContext& context, const std::string& id)
{
    return taskRow(context.tables, id);
}

// What a measured task's condition measures on the record, or -1 for a
// task that is counted instead.
int measured(const JsonValue& record, const std::string& target)
{
    const TaskTarget* row = findTaskTarget(target);
    if (!row || !row->measuredBuilding)
        return -1;
    return intOf(record["city"][row->measuredBuilding]["lv"]);
}

// Sets the count and the status of entry `index` of the task list; true
// when either changed.
bool setProgress(Changes& changes, std::size_t index, int count, int status)
{
    JsonValue& entry = changes.record()["task"]["list"][index];
    const bool changed = textOf(entry["num"]) != std::to_string(count) || intOf(entry["status"]) != status;
    entry["num"] = std::to_string(count);
    entry["status"] = status;
    return changed;
}

// Gives every task of the table an entry in the record's list (no count,
// in progress) where it has none: a record written before a task joined the
// table would otherwise never count it, and its panel would lead the player
// nowhere (the go-to needs the entry); true when one was added.
bool listEveryTask(Changes& changes, const GameTables& tables)
{
    bool added = false;
    for (const JsonValue& row : tables.table("task")["TaskList"]["task"].arrayOrEmpty()) {
        const std::string id = textOf(row["ID"]);
        bool listed = false;
        for (const JsonValue& entry : changes.view()["task"]["list"].arrayOrEmpty())
            listed = listed || textOf(entry["id"]) == id;
        if (listed || id.empty())
            continue;
        JsonValue entry;
        entry["id"] = std::atoi(id.c_str());
        entry["num"] = "0";
        entry["status"] = 0;
        JsonBox::JsonArray list = changes.view()["task"]["list"].arrayOrEmpty();
        list.push_back(entry);
        changes.record()["task"]["list"] = JsonValue(std::move(list));
        added = true;
    }
    return added;
}

}  // namespace

void countTaskProgress(Changes& changes, const GatewayContext& context, int amount)
{
    const TaskTarget* counted = taskTargetCountedBy(textOf(context.request[0]));
    if (!counted || amount <= 0)
        return;
    const std::string target = counted->code;
    const GameTables& tables = context.tables;
    bool changed = listEveryTask(changes, tables);
    const std::size_t count = changes.view()["task"]["list"].arrayOrEmpty().size();
    for (std::size_t i = 0; i < count; ++i) {
        const JsonValue& entry = changes.view()["task"]["list"][i];
        const JsonValue* row = taskRow(tables, textOf(entry["id"]));
        if (!row || textOf((*row)["target"]) != target || intOf(entry["status"]) != 0)
            continue;
        const int reached = clampedSum(intOf(entry["num"]), amount);
        changed = setProgress(changes, i, reached, reached >= intOf((*row)["Var"]) ? 1 : 0) || changed;
    }
    if (changed)
        changes.show({"task"});
}

void measureTaskProgress(Changes& changes, const GameTables& tables)
{
    bool changed = listEveryTask(changes, tables);
    const std::size_t count = changes.view()["task"]["list"].arrayOrEmpty().size();
    for (std::size_t i = 0; i < count; ++i) {
        const JsonValue& entry = changes.view()["task"]["list"][i];
        const JsonValue* row = taskRow(tables, textOf(entry["id"]));
        const int value = row ? measured(changes.view(), textOf((*row)["target"])) : -1;
        if (value < 0 || intOf(entry["status"]) == 2)
            continue;
        const int target = intOf((*row)["Var"]);
        changed = setProgress(changes, i, std::min(value, target), value >= target ? 1 : 0) || changed;
    }
    if (changed)
        changes.show({"task"});
}

namespace {

// ["task.get_task_list"]: the record's progress on the task table, as
// "base_data"."task".
JsonValue taskList(GatewayContext& context)
{
    Changes changes(context);
    measureTaskProgress(changes, context.tables);
    changes.show({"task"});
    return changes.reply();
}

// ["task.get_task_reward", id]: a finished task's "BonusItem"; the task is
// then claimed (status 2).
JsonValue taskReward(GatewayContext& context)
{
    Changes changes(context);
    const std::string id = textOf(context.request[1]);
    const JsonValue* row = id.empty() ? nullptr : taskRow(context, id);
    if (!row)
        return failure(kErrorUnknownTask);
    const JsonBox::JsonArray& list = changes.view()["task"]["list"].arrayOrEmpty();
    for (size_t i = 0; i < list.size(); ++i) {
        if (textOf(list[i]["id"]) != id)
            continue;
        // A task pays only while its condition holds: a measured one by
        // the record as it stands, a counted one by its count.
        const int value = measured(changes.view(), textOf((*row)["target"]));
        const bool finished = value >= 0 ? value >= intOf((*row)["Var"]) && intOf(list[i]["status"]) != 2
                                         : intOf(list[i]["status"]) == 1;
        if (!finished)
            return failure(kErrorTaskNotFinished);
        const std::string iid = textOf((*row)["BonusItem"]["id"]);
        const int num = intOf((*row)["BonusItem"]["num"]);
        const bool paysItem = !iid.empty() && iid != "0" && num > 0;
        // The task stays unclaimed until its item has a bag to go into.
        if (paysItem && !bagSlots(changes.view()))
            return failure(kErrorDamagedRecord);
        if (value >= 0)
            changes.record()["task"]["list"][i]["num"] = std::to_string(intOf((*row)["Var"]));
        changes.record()["task"]["list"][i]["status"] = 2;
        changes.show({"task"});
        if (paysItem)
            grantItem(changes, iid, num);
        return changes.reply();
    }
    return failure(kErrorTaskNotFinished);
}

const JsonValue* achievementRow(const GatewayContext& context, const std::string& id)
{
    return context.tables.row("mission", id).holdsNull() ? nullptr : &context.tables.row("mission", id);
}

// What an achievement's condition measures on the record (the
// headquarters' level, the samurai held, the coins held), or -1 for one that
// is counted (battles won) or visited (a link).
int measuredAchievement(const JsonValue& record, const std::string& mtype)
{
    if (mtype == "1")
        return intOf(record["city"]["hq"]["lv"]);
    if (mtype == "3")
        return static_cast<int>(record["samuri"].objectOrEmpty().size());
    if (mtype == "4")
        return intOf(record["user"]["coin"]);
    return -1;
}

// A measured achievement that is not claimed yet and has a counter, as the
// record stands: its count (at most the target) and whether it is finished.
struct AchievementMeasure {
    bool measured = false;
    int count = 0;
    int status = 0;
};

AchievementMeasure measureAchievement(const JsonValue& record, const JsonValue& row)
{
    const JsonValue& state = record["achievements"][textOf(row["id"])];
    const int value = measuredAchievement(record, textOf(row["mtype"]));
    AchievementMeasure measure;
    if (value < 0 || state.holdsNull() || state["target_num"].holdsNull() || intOf(state["status"]) == 2)
        return measure;
    const int target = intOf(state["target_num"]);
    measure.measured = true;
    measure.count = std::min(value, target);
    measure.status = value >= target ? 1 : 0;
    return measure;
}

// ["achievement.get_all"]: status and counters of every achievement of the
// table, in "data" by id; an achievement the record does not hold is in
// progress without a counter. A measured one is brought up to the record
// first, so that the headquarters' level, not a stored figure, finishes
// "reach level 5".
JsonValue allAchievements(GatewayContext& context)
{
    for (const JsonValue& row : context.tables.rows("mission")) {
        const AchievementMeasure measure = measureAchievement(context.player, row);
        if (measure.measured) {
            JsonValue& entry = context.player["achievements"][textOf(row["id"])];
            entry["current_num"] = measure.count;
            entry["status"] = measure.status;
        }
    }
    const JsonValue& held = static_cast<const JsonValue&>(context.player)["achievements"];
    JsonValue reply = ok();
    reply["data"] = JsonValue(JsonBox::JsonObject());
    for (const JsonValue& row : context.tables.rows("mission")) {
        const std::string id = textOf(row["id"]);
        const JsonValue& state = static_cast<const JsonValue&>(held)[id];
        JsonValue entry;
        entry["status"] = intOf(state["status"]);
        if (!state["current_num"].holdsNull()) {
            entry["current_num"] = intOf(state["current_num"]);
            entry["target_num"] = intOf(state["target_num"]);
        }
        reply["data"][id] = entry;
    }
    reply["base_data"] = JsonValue(JsonBox::JsonObject());
    return reply;
}

// ["achievement.complete", id]: a link achievement in progress becomes
// finished, ready to be claimed.
JsonValue completeAchievement(GatewayContext& context)
{
    Changes changes(context);
    const std::string id = textOf(context.request[1]);
    const JsonValue* row = id.empty() ? nullptr : achievementRow(context, id);
    if (!row)
        return failure(kErrorUnknownAchievement);
    if (textOf((*row)["mtype"]) != "5" || intOf(changes.view()["achievements"][id]["status"]) != 0)
        return failure(kErrorNotALink);
    changes.set({"achievements", id, "status"}, 1);
    return changes.reply();
}

// ["achievement.bonus", id]: a finished achievement's items; it is then
// claimed (status 2).
JsonValue achievementBonus(GatewayContext& context)
{
    Changes changes(context);
    const std::string id = textOf(context.request[1]);
    const JsonValue* row = id.empty() ? nullptr : achievementRow(context, id);
    if (!row)
        return failure(kErrorUnknownAchievement);
    const AchievementMeasure measure = measureAchievement(changes.view(), *row);
    const int status =
        measure.measured ? measure.status : intOf(changes.view()["achievements"][id]["status"]);
    if (status != 1)
        return failure(kErrorAchievementNotFinished);
    if (measure.measured)
        changes.set({"achievements", id, "current_num"}, measure.count);
    changes.set({"achievements", id, "status"}, 2);
    for (int slot = 1; slot <= 5; ++slot) {
        const JsonValue& item = (*row)["item" + std::to_string(slot)];
        const std::string iid = textOf(item["id"]);
        const int count = intOf(item["count"]);
        if (!iid.empty() && iid != "0" && count > 0)
            grantItem(changes, iid, count);
    }
    return changes.reply();
}

}  // namespace

void registerTasksHandlers(GatewayHandlerTable& table)
{
    table.add("task.get_task_list", taskList);
    table.add("task.get_task_reward", taskReward, asksTheBagItself());
    table.add("achievement.get_all", allAchievements);
    table.add("achievement.complete", completeAchievement);
    table.add("achievement.bonus", achievementBonus, givesItems(failure));
}

}  // namespace devserver
