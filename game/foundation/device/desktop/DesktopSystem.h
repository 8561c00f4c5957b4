#pragma once

#include <string>

// What the desktop tells the device helper about the machine: new UUIDs
// (libuuid), the machine name (uname's machine field) and whether the network
// is reachable, and the application's version. Tests may fix the machine
// name, the reachability and the version; real network interfaces are never
// probed.
class DesktopSystem {
public:
    // A new random UUID, 36 characters, upper-case hexadecimal with hyphens.
    static std::string newUuid();

    // uname's machine field ("x86_64"), or the name a test set.
    static std::string machineName();
    // A non-empty name replaces uname's; the empty text restores it.
    static void setMachineName(const std::string& name);

    // 1 (reachable) unless a test set another status; 0 means not reachable.
    static int reachability();
    static void setReachability(int status);

    // The version the application was built as ("0.1.0"), or the one a test
    // set, so that a test can start the game as one version and then another.
    static std::string appVersion();
    // A non-empty version replaces the built one; the empty text restores it.
    static void setAppVersion(const std::string& version);
};
