/*
 * Registers a social-network login plug-in whose account calls have no effect on the desktop.
 * DynamicFacebook forwards login, logout and settings to a process-wide DynamicFacebookImpl, whose
 * bodies are empty, so no listener is notified from here.
 */
#include "game/foundation/plugins/DynamicFacebook.h"

#include "game/foundation/plugins/PluginManager.h"

namespace engine {
namespace plugin {

extern const int kDynamicFacebookLinked = 1;

namespace {

DynamicFacebookImpl* facebookAdapter = nullptr;

// init is not called here: the adapter is pointed at the new plug-in directly, and a later init
// sets the same pointer again.
PluginProtocol* createDynamicFacebook()
{
    auto* plugin = new DynamicFacebook();
    DynamicFacebookImpl::shared()->curProtocolIAP = plugin;
    return plugin;
}

PluginRegistrar facebookRegistrar("DynamicFacebook", createDynamicFacebook);

}  // namespace

// Made on first use, so the factory can rely on it before init has run; it is never deleted.
DynamicFacebookImpl* DynamicFacebookImpl::shared()
{
    if (!facebookAdapter)
        facebookAdapter = new DynamicFacebookImpl();
    return facebookAdapter;
}

// The desktop has no social-network client: the calls arrive and end here.
void DynamicFacebookImpl::configDeveloperInfo(const StringMap&)
{ }
void DynamicFacebookImpl::login()
{ }
void DynamicFacebookImpl::logout()
{ }
void DynamicFacebookImpl::setDebugMode(bool)
{ }

bool DynamicFacebook::init()
{
    DynamicFacebookImpl::shared()->curProtocolIAP = this;
    return true;
}

const char* DynamicFacebook::getRegisteredName()
{
    return "DynamicFacebook";
}

const char* DynamicFacebook::getVersionText()
{
    return "v0.1.01";
}

void DynamicFacebook::setDebugMode(bool)
{ }

void DynamicFacebook::configDeveloperInfo(const StringMap& info)
{
    StringMap copy = info;
    DynamicFacebookImpl::shared()->configDeveloperInfo(copy);
}

void DynamicFacebook::purchase(StringMap&)
{ }

void DynamicFacebook::login()
{
    DynamicFacebookImpl::shared()->login();
}

void DynamicFacebook::logout()
{
    DynamicFacebookImpl::shared()->logout();
}

const char* DynamicFacebook::getSdkVersion()
{
    return "3.6.0";
}

int DynamicFacebook::getPlatformKind()
{
    return 4;
}

}  // namespace plugin
}  // namespace engine
