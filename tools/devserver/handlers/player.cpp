// The player's own record: the client asks for all of it when a session
// starts ("player.init") and after a failed exchange ("player.getinfo").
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

}  // namespace

void registerPlayerHandlers(GatewayHandlerTable& table)
{
    table.add("player.init", wholeRecord);
    table.add("player.getinfo", wholeRecord);
}

}  // namespace devserver
