#pragma once

#include <string>

// What the game asks of the device outside the engine.
class DeviceHelper {
public:
    static DeviceHelper* sharedDeviceHelper();

    // The hardware model: the machine field of uname ("x86_64" here).
    std::string getMachineName();
};
