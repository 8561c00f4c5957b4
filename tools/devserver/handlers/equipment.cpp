// The equipment feature's gateway requests.
#include "tools/devserver/GatewayHandlers.h"
#include "tools/devserver/HandlerKit.h"

namespace devserver {

void registerEquipmentHandlers(GatewayHandlerTable& table)
{
    (void)table;
}

}  // namespace devserver
