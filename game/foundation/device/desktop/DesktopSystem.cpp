/*
 * Supplies system values: fresh UUIDs from libuuid, the machine name from uname, and the version
 * built into the program. Machine name and version can be overridden, and an empty override brings
 * the real value back. Reachability is not measured; it is the number last set.
 */
#include "game/foundation/device/desktop/DesktopSystem.h"

#include <sys/utsname.h>
#include <uuid/uuid.h>

#ifndef VM_APP_VERSION
#define VM_APP_VERSION "0.0.0"
#endif

namespace {

std::string& versionOverride()
{
    static std::string version;
    return version;
}

std::string& machineOverride()
{
    static std::string name;
    return name;
}

int& reachabilityStatus()
{
    // Starts as reachable, since 0 stands for no network.
    static int status = 1;
    return status;
}

}  // namespace

std::string DesktopSystem::newUuid()
{
    uuid_t id;
    uuid_generate_random(id);
    // 36 characters of UUID text and the closing null.
    char text[37];
    uuid_unparse_upper(id, text);
    return text;
}

std::string DesktopSystem::machineName()
{
    if (!machineOverride().empty())
        return machineOverride();
    struct utsname info;
    if (uname(&info) != 0)
        return "";
    return info.machine;
}

void DesktopSystem::setMachineName(const std::string& name)
{
    machineOverride() = name;
}

int DesktopSystem::reachability()
{
    return reachabilityStatus();
}

void DesktopSystem::setReachability(int status)
{
    reachabilityStatus() = status;
}

std::string DesktopSystem::appVersion()
{
    return versionOverride().empty() ? std::string(VM_APP_VERSION) : versionOverride();
}

void DesktopSystem::setAppVersion(const std::string& version)
{
    versionOverride() = version;
}
