/*
 * Answers device queries through one shared helper built on first use; a failed uname gives an
 * empty string.
 */
#include "game/foundation/DeviceHelper.h"

#include <sys/utsname.h>

DeviceHelper* DeviceHelper::sharedDeviceHelper()
{
    static DeviceHelper helper;
    return &helper;
}

std::string DeviceHelper::getMachineName()
{
    struct utsname name;
    if (uname(&name) != 0)
        return std::string();
    return name.machine;
}
