// The reward window the client polls for: the current one is also kept in
// the player's record, so the next "player.getinfo" shows it. Each window
// gives the reward of one row of the push table (base_push), the rows taken
// in turn; its reward can be claimed once, while the window is open.
#include "tools/devserver/ErrorCodes.h"
#include "tools/devserver/GatewayHandlers.h"
#include "tools/devserver/HandlerKit.h"

#include <string>

namespace devserver {

using JsonBox::JsonValue;

namespace {

// The push row of the window that starts at `start`: the table's rows in
// turn, one per cycle; "" when the table has none.
std::string pushIdOf(const GatewayContext& context, long long start, long long cycle)
{
    const JsonBox::JsonArray& rows = context.tables.rows("base_push");
    if (rows.empty())
        return std::string();
    const long long index = (start / cycle) % static_cast<long long>(rows.size());
    return textOf(rows[static_cast<size_t>(index < 0 ? -index : index)]["ID"]);
}

// The current reward window for the world's "notification_window" settings,
// or the player's own where the player's record holds them (a player kept
// for runs whose window is always open): windows of "length" seconds
// separated by "gap" seconds, aligned to the epoch. Once a window has ended
// the next one is given. A window the player has claimed keeps its "status".
JsonValue currentNotification(const GatewayContext& context, const JsonValue& record)
{
    const JsonValue& own = static_cast<const JsonValue&>(context.player)["notification_window"];
    const JsonValue& settings = own.holdsObject() ? own : context.world["notification_window"];
    const long long now = context.now;
    long long length = settings["length"].intOrZero();
    long long gap = settings["gap"].intOrZero();
    if (length <= 0)
        length = 3600;
    if (gap < 0)
        gap = 0;
    const long long cycle = length + gap;
    long long start = now - ((now % cycle) + cycle) % cycle;
    if (now >= start + length)
        start += cycle;
    JsonValue window;
    window["id"] = pushIdOf(context, start, cycle);
    window["start_time"] = start;
    window["end_time"] = start + length;
    window["status"] = timeOf(record["start_time"]) == start ? intOf(record["status"]) : 0;
    window["next"]["id"] = pushIdOf(context, start + cycle, cycle);
    window["next"]["start_time"] = start + cycle;
    return window;
}

JsonValue notificationReply(GatewayContext& context)
{
    Changes changes(context);
    changes.set({"notification"}, currentNotification(context, changes.view()["notification"]));
    return changes.reply();
}

// ["notification.get_notification_reward", id]: the current window's
// reward, only while it is open and not yet claimed; the reply's "status"
// is 1 and the item goes into the bag.
JsonValue claimNotificationReward(GatewayContext& context)
{
    Changes changes(context);
    const JsonValue window = currentNotification(context, changes.view()["notification"]);
    const std::string id = textOf(context.request[1]);
    if (id.empty() || id != window["id"].stringOrEmpty() || context.now < timeOf(window["start_time"]) ||
        context.now >= timeOf(window["end_time"]))
        return failure(kErrorWindowClosed);
    if (window["status"].intOrZero() != 0)
        return failure(kErrorClaimedAlready);
    JsonValue claimed = window;
    claimed["status"] = 1;
    changes.set({"notification"}, claimed);
    const JsonValue& push = context.tables.row("base_push", id);
    const std::string iid = textOf(push["item"]);
    const int count = intOf(push["count"]);
    if (!iid.empty() && count > 0)
        grantItem(changes, iid, count);
    JsonValue reply = changes.reply();
    reply["status"] = 1;
    reply["item"]["iid"] = iid;
    reply["item"]["num"] = count;
    return reply;
}

}  // namespace

void registerNotificationHandlers(GatewayHandlerTable& table)
{
    table.add("notification.get_current_notification", notificationReply);
    table.add("notification.get_notification_reward", claimNotificationReward, givesItems(failure));
}

}  // namespace devserver
