// The social feature's gateway requests.
#include "tools/devserver/GatewayHandlers.h"
#include "tools/devserver/HandlerKit.h"

namespace devserver {

void registerSocialHandlers(GatewayHandlerTable& table)
{
    (void)table;
}

}  // namespace devserver
