// The tasks and achievements: the player's progress on the task table and
// the achievement table, kept in the record ("task"."list", "achievements"),
// the rewards of finished tasks and achievements, and the link achievements
// completed by visiting their page.
#include "tools/devserver/ErrorCodes.h"
#include "tools/devserver/GatewayHandlers.h"
#include "tools/devserver/HandlerKit.h"

#include <string>

namespace devserver {

using JsonBox::JsonValue;

namespace {

const JsonValue* taskRow(const GatewayContext& context, const std::string& id)
{
    for (const JsonValue& row : context.tables.table("task")["TaskList"]["task"].arrayOrEmpty())
        if (textOf(row["ID"]) == id)
            return &row;
    return nullptr;
}

// ["task.get_task_list"]: the record's progress on the task table, as
// "base_data"."task".
JsonValue taskList(GatewayContext& context)
{
    Changes changes(context);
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
        if (intOf(list[i]["status"]) != 1)
            return failure(kErrorTaskNotFinished);
        changes.record()["task"]["list"][i]["status"] = 2;
        changes.show({"task"});
        const std::string iid = textOf((*row)["BonusItem"]["id"]);
        const int num = intOf((*row)["BonusItem"]["num"]);
        if (!iid.empty() && iid != "0" && num > 0)
            grantItem(changes, iid, num);
        return changes.reply();
    }
    return failure(kErrorTaskNotFinished);
}

const JsonValue* achievementRow(const GatewayContext& context, const std::string& id)
{
    return context.tables.row("mission", id).holdsNull() ? nullptr : &context.tables.row("mission", id);
}

// ["achievement.get_all"]: status and counters of every achievement of the
// table, in "data" by id; an achievement the record does not hold is in
// progress without a counter.
JsonValue allAchievements(GatewayContext& context)
{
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
    if (intOf(changes.view()["achievements"][id]["status"]) != 1)
        return failure(kErrorAchievementNotFinished);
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
    table.add("task.get_task_reward", taskReward);
    table.add("achievement.get_all", allAchievements);
    table.add("achievement.complete", completeAchievement);
    table.add("achievement.bonus", achievementBonus);
}

}  // namespace devserver
