/*
 * Answers questions about the device, passing many of them on to the desktop classes for system
 * values, keychain, notifications and URLs. The helper itself decides how the two lasting ids are
 * found: each is looked up first, the device id in the keychain and the pseudo advertising id in
 * the user defaults, and made only when nothing is stored. The three kinds of notification share
 * one schedule() function. The opened flags are globals that the helper only reads.
 */
#include "game/foundation/device/DeviceHelper.h"

#include "engine/base/CCCommon.h"
#include "engine/base/CCTime.h"
#include "engine/platform/CCUserDefault.h"
#include "game/foundation/crypto/MD5.h"
#include "game/foundation/device/CHKeychain.h"
#include "game/foundation/device/desktop/DesktopNotifications.h"
#include "game/foundation/device/desktop/DesktopSystem.h"
#include "game/foundation/device/desktop/DesktopUrlOpener.h"

#include <net/if.h>

#include <cctype>
#include <cstdlib>
#include <ctime>
#include <fstream>

bool rewardNotificationOpened = false;
bool verifyNotificationOpened = false;

const char* const DeviceHelper::kKeychainService = "com.company.app.token";
const char* const DeviceHelper::kMacAddressKey = "com.company.app.macaddress";
const char* const DeviceHelper::kUuidKey = "com.company.app.cfuuid";

namespace {

enum class NotificationKind { Plain, Reward, Verify };

// Builds the notification for the three public schedule methods. The fire date is the current
// second plus the delay: 60 asked for at 1000 gives 1060. A plain notification carries no "Type"
// entry.
void schedule(NotificationKind kind, unsigned seconds, const std::string& text)
{
    engine::ccTimeValue now {};
    engine::ccGetTimeOfDay(&now, nullptr);
    DesktopNotifications::Notification n;
    n.fireDate = static_cast<std::time_t>(now.tv_sec) + seconds;
    n.userInfo["AlertBody"] = text;
    n.userInfo["AlertAction"] = "ok";
    if (kind == NotificationKind::Reward)
        n.userInfo["Type"] = "PUSH_REWARD";
    else if (kind == NotificationKind::Verify)
        n.userInfo["Type"] = "PUSH_VERIFY";
    n.alertBody = n.userInfo["AlertBody"];
    n.alertAction = n.userInfo["AlertAction"];
    // Reward and verify notifications ask for badge 1; 0 leaves the badge alone.
    n.badgeNumber = kind == NotificationKind::Plain ? 0 : 1;
    DesktopNotifications::schedule(n);
}

}  // namespace

DeviceHelper* DeviceHelper::sharedDeviceHelper()
{
    static DeviceHelper helper;
    return &helper;
}

std::string DeviceHelper::getAppVersion()
{
    return DesktopSystem::appVersion();
}

std::string DeviceHelper::getAppName()
{
    return "vastmerel";
}

std::string DeviceHelper::getDeviceId()
{
    CHKeychain::Dictionary stored;
    // The result needs no check: a failed load leaves the dictionary empty, so both lookups below
    // miss and a new id is made.
    CHKeychain::load(kKeychainService, stored);
    // An id written as a MAC address by an older system keeps being used.
    auto mac = stored.find(kMacAddressKey);
    if (mac != stored.end())
        return mac->second;
    auto uuid = stored.find(kUuidKey);
    if (uuid != stored.end())
        return uuid->second;
    std::string id = getUuidString();
    CHKeychain::save(kKeychainService, {{kUuidKey, id}});
    return id;
}

std::string DeviceHelper::getUuidString()
{
    return DesktopSystem::newUuid();
}

std::string DeviceHelper::getMacAddress()
{
    // if_nametoindex answers 0 when no interface has that name.
    if (if_nametoindex("en0") == 0) {
        engine::CCConsoleLog("Error: if_nametoindex error");
        return "";
    }
    std::ifstream in("/sys/class/net/en0/address");
    std::string text;
    // Six pairs of digits and five colons make 6 * 2 + 5 = 17 characters; any other length is
    // refused.
    if (!(in >> text) || text.size() != 17) {
        engine::CCConsoleLog("Error: sysctl, take 1");
        return "";
    }
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string DeviceHelper::getMachineName()
{
    return DesktopSystem::machineName();
}

std::string DeviceHelper::getSimulatedIdfa()
{
    engine::CCUserDefault* defaults = engine::CCUserDefault::sharedUserDefault();
    // Without user defaults the id starts out empty, so each call makes a new one that is not
    // kept.
    std::string idfa = defaults ? defaults->getStringForKey("sim_idfa", "") : "";
    if (idfa.empty()) {
        std::srand(static_cast<unsigned>(std::time(nullptr)));
        std::string seed;
        // The decimal texts of nine numbers are joined to one seed; hashing it gives the id a
        // fixed length however long those texts are.
        for (int i = 0; i < 9; ++i)
            seed += std::to_string(std::rand());
        idfa = md5Hex(seed);
        if (defaults) {
            defaults->setStringForKey("sim_idfa", idfa);
            // Written out at once, so that the id does not depend on a later flush.
            defaults->flush();
        }
    }
    return idfa;
}

void DeviceHelper::openUrl(const std::string& url)
{
    DesktopUrlOpener::open(url);
}

int DeviceHelper::getNetworkStatus()
{
    return DesktopSystem::reachability();
}

void DeviceHelper::scheduleLocalNotification(unsigned seconds, const std::string& text)
{
    schedule(NotificationKind::Plain, seconds, text);
}

void DeviceHelper::scheduleRewardNotification(unsigned seconds, const std::string& text)
{
    schedule(NotificationKind::Reward, seconds, text);
}

void DeviceHelper::scheduleVerifyNotification(unsigned seconds, const std::string& text)
{
    schedule(NotificationKind::Verify, seconds, text);
}

void DeviceHelper::cancelAllLocalNotifications()
{
    if (DesktopNotifications::scheduled().empty())
        return;
    DesktopNotifications::cancelAll();
    DesktopNotifications::setBadgeNumber(0);
}

void DeviceHelper::clearBadge()
{
    DesktopNotifications::setBadgeNumber(0);
}

bool DeviceHelper::isRewardNotificationOpened()
{
    return rewardNotificationOpened;
}

bool DeviceHelper::isVerifyNotificationOpened()
{
    return verifyNotificationOpened;
}
