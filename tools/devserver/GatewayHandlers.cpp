#include "tools/devserver/GatewayHandlers.h"

namespace devserver {

using JsonBox::JsonValue;

namespace {

JsonValue wholeRecord(GatewayContext& context)
{
    JsonValue data = context.player;
    data["result"] = 1;
    return data;
}

JsonValue notificationReply(GatewayContext& context)
{
    JsonValue window = currentNotification(context.world, context.now);
    context.player["notification"] = window;
    JsonValue data;
    data["result"] = 1;
    data["base_data"]["notification"] = window;
    return data;
}

}  // namespace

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

GatewayHandlerTable::GatewayHandlerTable()
{
    add("player.init", wholeRecord);
    add("player.getinfo", wholeRecord);
    add("notification.get_current_notification", notificationReply);
}

const GatewayHandler* GatewayHandlerTable::find(const std::string& name) const
{
    auto it = handlers_.find(name);
    return it == handlers_.end() ? nullptr : &it->second;
}

}  // namespace devserver
