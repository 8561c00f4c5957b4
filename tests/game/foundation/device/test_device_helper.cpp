// The device helper over the desktop keychain, system, URL opener and
// notification schedule.
#include "game/foundation/device/DeviceHelper.h"

#include "engine/base/CCClock.h"
#include "engine/platform/CCUserDefault.h"
#include "game/foundation/device/CHKeychain.h"
#include "game/foundation/device/desktop/DesktopKeychain.h"
#include "game/foundation/device/desktop/DesktopNotifications.h"
#include "game/foundation/device/desktop/DesktopSystem.h"
#include "game/foundation/device/desktop/DesktopUrlOpener.h"
#include "support/data_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>

namespace {

// Exercises the device helper through its desktop back ends: ids kept in the keychain and the user
// defaults, machine and network queries, opened URLs and scheduled notifications. The back ends
// hold state for the whole process, so the fixture resets it around each test. To show that the
// device id outlives a process, one test runs this same executable again with a filter for the
// child test. The variable named here carries the keychain's path to that child, which prints its
// id for the first process to compare.
const char* kChildEnv = "VM_DEVICE_ID_CHILD_KEYCHAIN";

class DeviceHelperTest : public vmtest::DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        ::mkdir(writable().c_str(), 0700);
        // Drops the store an earlier test left in memory, so the next use builds a fresh one.
        engine::CCUserDefault::purgeSharedUserDefault();
        DesktopKeychain::setFilePath("");
        DesktopKeychain::clearCalls();
        DesktopNotifications::reset();
        DesktopUrlOpener::setHandOff(false);
        DesktopUrlOpener::clearOpenedUrls();
    }
    void TearDown() override
    {
        engine::CCUserDefault::purgeSharedUserDefault();
        DesktopKeychain::setFilePath("");
        DesktopSystem::setMachineName("");
        // The machine test expects a nonzero status before it sets 0 itself, so the reachable
        // state has to be back for whatever runs next.
        DesktopSystem::setReachability(1);
        engine::CCClock::useSystemTime();
        DataFolderTest::TearDown();
    }
    DeviceHelper* helper() { return DeviceHelper::sharedDeviceHelper(); }
};

bool isUpperUuid(const std::string& text)
{
    // Built once, as compiling a regex is slow. regex_match needs the whole text to fit, so
    // lower-case digits or anything around the UUID fail.
    static const std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
    return std::regex_match(text, form);
}

// Runs in a second process, started by the test below: prints the device id.
TEST(DeviceHelperChild, PrintDeviceId)
{
    const char* keychain = std::getenv(kChildEnv);
    // In an ordinary run the variable is unset and this test is skipped; it has work to do only
    // when started by the other process.
    if (!keychain)
        GTEST_SKIP() << "only run as the second process of DeviceIdPersistsAcrossProcesses";
    // Must come before the id is asked for, or the child would look in a different keychain and
    // could make an id of its own.
    DesktopKeychain::setFilePath(keychain);
    // The brackets let the parent find the id among the test runner's own output and match it
    // whole, not just its beginning.
    std::printf("DEVICE-ID<%s>\n", DeviceHelper::sharedDeviceHelper()->getDeviceId().c_str());
}

TEST_F(DeviceHelperTest, DeviceIdPersistsAcrossProcesses)
{
    const std::string first = helper()->getDeviceId();
    EXPECT_TRUE(isUpperUuid(first)) << first;
    EXPECT_EQ(helper()->getDeviceId(), first);

    // The keychain file is private to the user.
    struct stat info { };
    ASSERT_EQ(stat(DesktopKeychain::filePath().c_str(), &info), 0);
    // The mask drops the file-type bits that st_mode also holds.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    char self[4096] = {};
    // readlink writes no terminating zero. Reading one byte less than the zero-filled buffer holds
    // keeps the path terminated.
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    // The assignment in front of the command sets the variable for the child alone, and the quotes
    // keep paths with spaces in one piece. Error output is joined in so that a failure message
    // shows it.
    const std::string command = std::string(kChildEnv) + "='" + DesktopKeychain::filePath() + "' '" + self +
        "' --gtest_filter=DeviceHelperChild.PrintDeviceId 2>&1";
    FILE* child = popen(command.c_str(), "r");
    ASSERT_NE(child, nullptr);
    std::string output;
    char buffer[512];
    // Read to the end before pclose, since a child still writing could otherwise be cut off by a
    // closed pipe.
    while (std::fgets(buffer, sizeof buffer, child))
        output += buffer;
    // A skipped test also exits with 0, so this only shows that nothing failed; finding the id in
    // the output proves that the child really printed it.
    ASSERT_EQ(pclose(child), 0) << output;
    EXPECT_NE(output.find("DEVICE-ID<" + first + ">"), std::string::npos) << output;
}

TEST_F(DeviceHelperTest, DeviceIdFromTheStoredItem)
{
    // An id stored as a MAC address by an older system stays the id.
    CHKeychain::save(DeviceHelper::kKeychainService, {{DeviceHelper::kMacAddressKey, "00:11:22:33:44:55"}});
    EXPECT_EQ(helper()->getDeviceId(), "00:11:22:33:44:55");

    CHKeychain::save(DeviceHelper::kKeychainService, {{DeviceHelper::kUuidKey, "ABC"}});
    EXPECT_EQ(helper()->getDeviceId(), "ABC");

    // An unreadable keychain file holds no item: a new id is made and stored.
    ASSERT_TRUE(fixtures::writeFile(DesktopKeychain::filePath(), std::string("\x01garbage{")));
    const std::string fresh = helper()->getDeviceId();
    EXPECT_TRUE(isUpperUuid(fresh)) << fresh;
    CHKeychain::Dictionary stored;
    ASSERT_TRUE(CHKeychain::load(DeviceHelper::kKeychainService, stored));
    // The whole item is compared, so the new id must be stored under the UUID key with no MAC
    // address entry beside it.
    EXPECT_EQ(stored, (CHKeychain::Dictionary {{DeviceHelper::kUuidKey, fresh}}));

    CHKeychain::deleteItem(DeviceHelper::kKeychainService);
    EXPECT_FALSE(CHKeychain::load(DeviceHelper::kKeychainService, stored));
    // With the item deleted the old id must not survive in memory either: the next request makes
    // another one.
    EXPECT_NE(helper()->getDeviceId(), fresh);
}

TEST_F(DeviceHelperTest, UuidsAreNewEachTime)
{
    const std::string a = helper()->getUuidString();
    const std::string b = helper()->getUuidString();
    EXPECT_TRUE(isUpperUuid(a)) << a;
    EXPECT_NE(a, b);
}

TEST_F(DeviceHelperTest, SimulatedIdfaIsKeptInTheUserDefaults)
{
    // This id has 32 lower-case digits without dashes, a different form from the device id.
    const std::string idfa = helper()->getSimulatedIdfa();
    EXPECT_TRUE(std::regex_match(idfa, std::regex("[0-9a-f]{32}"))) << idfa;
    EXPECT_EQ(helper()->getSimulatedIdfa(), idfa);

    // It is on disk: a fresh store reads it back.
    engine::CCUserDefault::purgeSharedUserDefault();
    EXPECT_EQ(engine::CCUserDefault::sharedUserDefault()->getStringForKey("sim_idfa"), idfa);

    engine::CCUserDefault::sharedUserDefault()->setStringForKey("sim_idfa", "stored");
    // A stored text is returned as it stands, even when it is not 32 hex digits.
    EXPECT_EQ(helper()->getSimulatedIdfa(), "stored");
    engine::CCUserDefault::sharedUserDefault()->setStringForKey("sim_idfa", "");
    EXPECT_EQ(helper()->getSimulatedIdfa().size(), 32u);
}

TEST_F(DeviceHelperTest, MachineNameReachabilityAndUrls)
{
    EXPECT_FALSE(helper()->getMachineName().empty());
    DesktopSystem::setMachineName("iPod3,1");
    EXPECT_EQ(helper()->getMachineName(), "iPod3,1");

    EXPECT_NE(helper()->getNetworkStatus(), 0);
    DesktopSystem::setReachability(0);
    EXPECT_EQ(helper()->getNetworkStatus(), 0);

    helper()->openUrl("https://example.invalid/a?b=1");
    // Comparing the full list also shows that the URL was passed on once and unchanged; SetUp
    // emptied the list beforehand.
    EXPECT_EQ(DesktopUrlOpener::openedUrls(), std::vector<std::string> {"https://example.invalid/a?b=1"});

    EXPECT_FALSE(helper()->getAppVersion().empty());
    EXPECT_FALSE(helper()->getAppName().empty());
}

TEST_F(DeviceHelperTest, NotificationsAndBadge)
{
    // A fixed clock makes the fire dates exact: a delay of 60 s gives 1000000 + 60 = 1000060.
    engine::CCClock::set(1000000, 0);
    helper()->scheduleLocalNotification(0, "plain");
    helper()->scheduleRewardNotification(60, "reward");
    helper()->scheduleVerifyNotification(3600, "verify");

    const auto& list = DesktopNotifications::scheduled();
    // Stops the test here on a wrong count, because the loop below indexes three entries.
    ASSERT_EQ(list.size(), 3u);
    // A null type marks the plain notification, which carries no "Type" entry and leaves its badge
    // number at 0.
    struct Expected {
        long fire;
        const char* body;
        const char* type;
        int badge;
    } expected[] = {{1000000, "plain", nullptr, 0}, {1000060, "reward", "PUSH_REWARD", 1},
        {1003600, "verify", "PUSH_VERIFY", 1}};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(expected[i].body);
        EXPECT_EQ(list[i].fireDate, expected[i].fire);
        EXPECT_EQ(list[i].alertBody, expected[i].body);
        EXPECT_EQ(list[i].alertAction, "ok");
        EXPECT_EQ(list[i].badgeNumber, expected[i].badge);
        EXPECT_EQ(list[i].userInfo.at("AlertBody"), expected[i].body);
        EXPECT_EQ(list[i].userInfo.at("AlertAction"), "ok");
        EXPECT_EQ(list[i].userInfo.count("Type"), expected[i].type ? 1u : 0u);
        // at() throws for a missing key, so the type is read only where one is expected.
        if (expected[i].type)
            EXPECT_EQ(list[i].userInfo.at("Type"), expected[i].type);
    }

    DesktopNotifications::setBadgeNumber(1);
    // Cancelling clears the badge here because notifications were still scheduled.
    helper()->cancelAllLocalNotifications();
    EXPECT_TRUE(DesktopNotifications::scheduled().empty());
    EXPECT_EQ(DesktopNotifications::badgeNumber(), 0);

    // With nothing scheduled the badge stays; clearBadge always clears it.
    DesktopNotifications::setBadgeNumber(3);
    helper()->cancelAllLocalNotifications();
    EXPECT_EQ(DesktopNotifications::badgeNumber(), 3);
    helper()->clearBadge();
    EXPECT_EQ(DesktopNotifications::badgeNumber(), 0);

    EXPECT_FALSE(helper()->isRewardNotificationOpened());
    rewardNotificationOpened = true;
    EXPECT_TRUE(helper()->isRewardNotificationOpened());
    // The flag is a global that TearDown does not touch, so the test puts it back itself.
    rewardNotificationOpened = false;
    EXPECT_FALSE(helper()->isVerifyNotificationOpened());
}

}  // namespace
