#pragma once

#include "game/foundation/plugins/PluginListeners.h"
#include "game/foundation/plugins/PluginProtocol.h"

namespace engine {
namespace plugin {

// An in-app payment service. No build registers one yet; the screens look
// them up and skip their branch when none answers.
class ProtocolIAP : public PluginProtocol {
public:
    virtual void configDeveloperInfo(const StringMap& info);
    virtual void payForProduct(const StringMap& info);

    void setPayResultListener(PayResultListener* listener) { _payResultListener = listener; }
    PayResultListener* getPayResultListener() const { return _payResultListener; }

protected:
    PayResultListener* _payResultListener = nullptr;
};

// A partner-game service, looked up by the options screen.
class ProtocolPinMoney : public PluginProtocol {
public:
    virtual void configDeveloperInfo(const StringMap& info);
    virtual void start();
};

}  // namespace plugin
}  // namespace engine
