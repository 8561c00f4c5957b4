#pragma once

#include "game/foundation/plugins/ProtocolDynamic.h"

namespace engine {
namespace plugin {

// The social-network login plug-in, registered as "DynamicFacebook". It
// reports no login and no logout: the login-style screen does that login
// itself.
class DynamicFacebook : public ProtocolDynamic {
public:
    bool init() override;
    const char* getRegisteredName() override;
    const char* getVersionText() override;
    void setDebugMode(bool debug) override;
    void configDeveloperInfo(const StringMap& info) override;
    void purchase(StringMap& order) override;
    void login() override;
    void logout() override;
    const char* getSdkVersion() override;
    int getPlatformKind() override;
};

// Its platform side: one per process.
class DynamicFacebookImpl {
public:
    static DynamicFacebookImpl* shared();
    void configDeveloperInfo(const StringMap& info);
    void login();
    void logout();
    void setDebugMode(bool debug);

    ProtocolDynamic* curProtocolIAP = nullptr;
};

}  // namespace plugin
}  // namespace engine
