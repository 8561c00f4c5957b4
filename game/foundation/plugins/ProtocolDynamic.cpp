/*
 * Supplies do-nothing defaults for a channel's account and payment calls, and hands login and
 * logout results from a channel to whichever listener is set.
 */
#include "game/foundation/plugins/ProtocolDynamic.h"

namespace engine {
namespace plugin {

const char* ProtocolDynamic::getVersionText()
{
    return "ProtocolDynamic, v0.1.01 , subclass should override this interface!";
}

void ProtocolDynamic::configDeveloperInfo(const StringMap&)
{ }
void ProtocolDynamic::purchase(StringMap&)
{ }
void ProtocolDynamic::login()
{ }
void ProtocolDynamic::logout()
{ }
void ProtocolDynamic::enterUserCenter()
{ }
void ProtocolDynamic::setTitleShown(bool)
{ }

const char* ProtocolDynamic::getSdkVersion()
{
    return "Subclass should override this interface";
}

int ProtocolDynamic::getPlatformKind()
{
    return 0;
}

// A result that arrives while no listener is set is dropped, not kept for a later one. The texts
// are passed on as bare pointers, uncopied.
void ProtocolDynamic::notifyLoginResult(int code, const char* account, const char* userId, const char* token)
{
    if (_loginResultListener)
        _loginResultListener->onLoginResult(code, account, userId, token);
}

void ProtocolDynamic::notifyLogout()
{
    if (_logoutListener)
        _logoutListener->onLogout();
}

}  // namespace plugin
}  // namespace engine
