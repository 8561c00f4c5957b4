#pragma once

#include "game/foundation/plugins/PluginListeners.h"
#include "game/foundation/plugins/PluginProtocol.h"

namespace engine {
namespace plugin {

// A distribution channel's account and payment service. Listeners are not
// owned: a screen that registers itself sets null before it goes away.
class ProtocolDynamic : public PluginProtocol {
public:
    ProtocolDynamic() = default;
    ~ProtocolDynamic() override = default;

    const char* getRegisteredName() override { return nullptr; }
    const char* getVersionText() override;

    virtual void configDeveloperInfo(const StringMap& info);
    virtual void purchase(StringMap& order);
    virtual void login();
    virtual void logout();
    virtual void enterUserCenter();
    // Told true when the title screen shows.
    virtual void setTitleShown(bool shown);
    virtual const char* getSdkVersion();
    virtual int getPlatformKind();

    void setPayResultListener(PayResultListener* listener) { _payResultListener = listener; }
    void setLoginResultListener(LoginResultListener* listener) { _loginResultListener = listener; }
    void setLogoutListener(LogoutListener* listener) { _logoutListener = listener; }
    PayResultListener* getPayResultListener() const { return _payResultListener; }
    LoginResultListener* getLoginResultListener() const { return _loginResultListener; }
    LogoutListener* getLogoutListener() const { return _logoutListener; }

    // Passes a login outcome or a logout to the listener, when one is set.
    void notifyLoginResult(int code, const char* account, const char* userId, const char* token);
    void notifyLogout();

protected:
    void* _impl = nullptr;
    StringMap _developerInfo;
    PayResultListener* _payResultListener = nullptr;
    ShareResultListener* _shareResultListener = nullptr;
    LoginResultListener* _loginResultListener = nullptr;
    SplashListener* _splashListener = nullptr;
    LogoutListener* _logoutListener = nullptr;
};

}  // namespace plugin
}  // namespace engine
