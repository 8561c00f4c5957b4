/*
 * Forwards the device helper's keychain requests to the desktop keychain file, removing the
 * service's old item before a new one is saved.
 */
#include "game/foundation/device/CHKeychain.h"

#include "game/foundation/device/desktop/DesktopKeychain.h"

void CHKeychain::save(const std::string& service, const Dictionary& data)
{
    DesktopKeychain::remove(service);
    DesktopKeychain::save(service, data);
}

bool CHKeychain::load(const std::string& service, Dictionary& out)
{
    return DesktopKeychain::load(service, out);
}

void CHKeychain::deleteItem(const std::string& service)
{
    DesktopKeychain::remove(service);
}
