#pragma once

#include <string>

// What the game needs to know of the device outside the engine: the
// application's name and version, a device id that survives reinstalls of
// the game data (kept in the keychain), the machine name, a pseudo
// advertising id, URL opening, reachability, local notifications with the
// badge, and whether the program was opened from a reward or verification
// notification. Main thread only.
class DeviceHelper {
public:
    static DeviceHelper* sharedDeviceHelper();

    std::string getAppVersion();
    std::string getAppName();
    // The keychain's id: a stored MAC address first, else a stored UUID, else
    // a new UUID that is stored for every later call and run.
    std::string getDeviceId();
    // A new UUID: 36 characters, upper-case hexadecimal with hyphens.
    std::string getUuidString();
    // "%02X:%02X:%02X:%02X:%02X:%02X" of interface "en0", or "" when there is none.
    std::string getMacAddress();
    std::string getMachineName();
    // 32 lower-case hexadecimal digits, made once and kept under "sim_idfa".
    std::string getSimulatedIdfa();
    void openUrl(const std::string& url);
    // 0 when the network is not reachable.
    int getNetworkStatus();

    void scheduleLocalNotification(unsigned seconds, const std::string& text);
    void scheduleRewardNotification(unsigned seconds, const std::string& text);
    void scheduleVerifyNotification(unsigned seconds, const std::string& text);
    // Cancels every scheduled notification and clears the badge; with nothing
    // scheduled the badge stays as it is.
    void cancelAllLocalNotifications();
    void clearBadge();

    bool isRewardNotificationOpened();
    bool isVerifyNotificationOpened();

    // The keychain service and entry names of the device id.
    static const char* const kKeychainService;
    static const char* const kMacAddressKey;
    static const char* const kUuidKey;
};

// Set by the application shell when a notification launched or resumed the
// program; read through DeviceHelper.
extern bool rewardNotificationOpened;
extern bool verifyNotificationOpened;
