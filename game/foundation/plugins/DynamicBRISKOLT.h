#pragma once

#include "game/foundation/plugins/ProtocolDynamic.h"
#include "game/foundation/plugins/desktop/DesktopChannelSdk.h"

#include <string>

namespace engine {
namespace plugin {

// One order as the channel's payment screen takes it.
struct ProductInfo {
    std::string productName;
    std::string price;
    std::string orderId;
    std::string notifyUrl;
};

// The distribution channel's account and payment plug-in, registered as
// "DynamicBRISKOLT": automatic login with the last user, logout, the
// channel's user centre and the payment of an order.
class DynamicBRISKOLT : public ProtocolDynamic {
public:
    ~DynamicBRISKOLT() override;

    bool init() override;
    const char* getRegisteredName() override;
    const char* getVersionText() override;
    int getPlatformKind() override;
    // Keeps its own copy of the settings; "loginServer" is the account server.
    void configDeveloperInfo(const StringMap& info) override;
    // Reads "order_id", "productName", "loginServer" and "productPrice";
    // missing keys are added to the caller's map as empty texts.
    void purchase(StringMap& order) override;
    void login() override;
    void logout() override;
    void enterUserCenter() override;

    const StringMap* getUserInfo() const { return _userInfo; }

private:
    StringMap* _userInfo = nullptr;
};

// The plug-in's platform side and the channel client's delegate; one per
// process, made by the first init and kept for the whole run.
class DynamicBRISKOLTImpl : public DesktopChannelSdkDelegate {
public:
    static DynamicBRISKOLTImpl* shared();  // null before the first init

    void initialize();
    void configUserInfo(StringMap* info);
    void login();
    void logout();
    void enterUserCenter();
    void purchase(const ProductInfo* product);

    ProtocolDynamic* curProtocol() const { return _curProtocol; }
    void setCurProtocol(ProtocolDynamic* protocol) { _curProtocol = protocol; }
    bool bInLoginInterface() const { return _inLoginInterface; }
    void setBInLoginInterface(bool value) { _inLoginInterface = value; }
    StringMap* userServerInfo() const { return _userServerInfo; }
    void setUserServerInfo(StringMap* info) { _userServerInfo = info; }

    void loginSucceeded(const std::string& token) override;
    void loginSucceededAgain(const std::string& token) override;
    void loggedOut() override;
    void gameAccountLogin(const std::string& name, const std::string& password) override;
    void gameAccountLoginDone() override;

private:
    ProtocolDynamic* _curProtocol = nullptr;
    bool _inLoginInterface = false;
    StringMap* _userServerInfo = nullptr;
};

}  // namespace plugin
}  // namespace engine
