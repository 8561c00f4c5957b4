/*
 * Gives ProtocolIAP and ProtocolPinMoney empty bodies, so settings, payments and starts that reach
 * them have no effect.
 */
#include "game/foundation/plugins/ProtocolIAP.h"

namespace engine {
namespace plugin {

void ProtocolIAP::configDeveloperInfo(const StringMap&)
{ }
void ProtocolIAP::payForProduct(const StringMap&)
{ }

void ProtocolPinMoney::configDeveloperInfo(const StringMap&)
{ }
void ProtocolPinMoney::start()
{ }

}  // namespace plugin
}  // namespace engine
