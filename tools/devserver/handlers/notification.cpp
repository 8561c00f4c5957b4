// The reward window the client polls for: the current one is also kept in
// the player's record, so the next "player.getinfo" shows it.
#include "tools/devserver/GatewayHandlers.h"
#include "tools/devserver/HandlerKit.h"

namespace devserver {

using JsonBox::JsonValue;

namespace {

// The current reward window for the world's "notification_window" settings:
// windows of "length" seconds separated by "gap" seconds, aligned to the
// epoch. Once a window has ended the next one is given.
JsonValue currentNotification(const JsonValue& world, long long now)
{
    const JsonValue& settings = world["notification_window"];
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
    window["start_time"] = start;
    window["end_time"] = start + length;
    return window;
}

JsonValue notificationReply(GatewayContext& context)
{
    Changes changes(context);
    changes.set({"notification"}, currentNotification(context.world, context.now));
    return changes.reply();
}

}  // namespace

void registerNotificationHandlers(GatewayHandlerTable& table)
{
    table.add("notification.get_current_notification", notificationReply);
}

}  // namespace devserver
