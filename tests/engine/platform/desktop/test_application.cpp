/*
 * Tests the desktop platform layer: language and device queries, launching, frame pacing, the
 * clock and accelerometer delivery. The application takes its language from the device override or
 * the system locale and its target from the device profile, and a successful launch starts the
 * shared display-link driver. The driver counts refreshes and runs a frame on every nth one; with
 * a fixed delta, its manual steps also move the clock. Profile, driver, shell hooks and clock are
 * shared by the whole process, so the fixture puts them back after each test.
 */
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/base/CCClock.h"
#include "engine/base/CCShellHooks.h"
#include "engine/platform/CCAccelerometer.h"
#include "engine/platform/desktop/CCAccelerometerDispatcher.h"
#include "engine/platform/desktop/CCApplication.h"
#include "engine/platform/desktop/CCDevice.h"
#include "engine/platform/desktop/CCDisplayLinkDriver.h"

using namespace engine;

namespace {

// The constructor argument becomes the answer of didFinishLaunching, which decides whether launch
// starts the loop; the counter shows how often launch asked.
class TestApp : public CCApplication {
public:
    explicit TestApp(bool launches) : m_launches(launches) { }
    bool didFinishLaunching() override
    {
        ++launched;
        return m_launches;
    }
    void didEnterBackground() override { }
    void willEnterForeground() override { }

    int launched = 0;

private:
    bool m_launches;
};

class ApplicationPlatform : public ::testing::Test {
protected:
    void TearDown() override
    {
        CCDevice::setProfile(CCDevice::phoneProfile());
        CCDevice::setPreferredLanguage(nullptr);
        CCDisplayLinkDriver::stop();
        CCDisplayLinkDriver::sharedDriver()->setFrameInterval(1.0 / 60.0);
        CCDisplayLinkDriver::sharedDriver()->setManualMode(false);
        // Tests install lambdas here and in the shell hook that capture their local variables by
        // reference. Both are cleared, because a frame run after the test would write to variables
        // that no longer exist.
        CCDisplayLinkDriver::sharedDriver()->setFrameCallback(nullptr);
        ccShellHooks().runFrame = nullptr;
        CCClock::useSystemTime();
    }
};

// The language part must match as a whole, in either case, and the region is ignored: DE gives
// German, while jav is not taken for ja. Unlisted languages such as pt fall back to English, as
// does a null locale.
TEST_F(ApplicationPlatform, LanguageOfTheFirstPreferredLocale)
{
    struct Case {
        const char* locale;
        int language;
    } cases[] = {
        {"zh-Hant", kLanguageChinese},
        {"pt-BR", kLanguageEnglish},
        {"ja", 7},
        {"fr_FR.UTF-8", kLanguageFrench},
        {"it-IT", kLanguageItalian},
        {"DE", kLanguageGerman},
        {"es-419", kLanguageSpanish},
        {"ru", kLanguageRussian},
        {"en-GB", kLanguageEnglish},
        {"zz", kLanguageEnglish},
        {"jav", kLanguageEnglish},
    };
    TestApp app(false);
    for (const Case& c : cases) {
        CCDevice::setPreferredLanguage(c.locale);
        EXPECT_EQ(app.getCurrentLanguage(), c.language) << c.locale;
    }
    EXPECT_EQ(CCApplication::languageFromLocale(nullptr), kLanguageEnglish);
}

TEST_F(ApplicationPlatform, WithoutAnOverrideTheSystemLocaleDecides)
{
    // Copied into strings because a later setenv may invalidate the pointer that getenv returns.
    std::string savedLang = std::getenv("LANG") != nullptr ? std::getenv("LANG") : "";
    std::string savedLanguage = std::getenv("LANGUAGE") != nullptr ? std::getenv("LANGUAGE") : "";
    // LC_ALL and LC_MESSAGES take precedence over LANG in the usual locale lookup, so a value from
    // the host would hide the cases below.
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    TestApp app(false);
    struct Case {
        const char* lang;
        const char* language;
        int expected;
    } cases[] = {
        {"de_DE.UTF-8", "", kLanguageGerman},
        {"C.UTF-8", "zh_TW", kLanguageChinese},
        {"C", "", kLanguageEnglish},
    };
    for (const Case& c : cases) {
        setenv("LANG", c.lang, 1);
        setenv("LANGUAGE", c.language, 1);
        EXPECT_EQ(app.getCurrentLanguage(), c.expected) << c.lang << " " << c.language;
    }
    // The fixture does not restore environment variables, so the test does it for these two.
    setenv("LANG", savedLang.c_str(), 1);
    setenv("LANGUAGE", savedLanguage.c_str(), 1);
}

TEST_F(ApplicationPlatform, TargetPlatformFollowsTheDeviceProfile)
{
    TestApp app(false);
    EXPECT_EQ(app.getTargetPlatform(), kTargetIphone);
    // The two arrays run in parallel: the name at an index must give the target at the same index.
    // Retina and plain profiles of one device share a target.
    const char* names[] = {"pad", "pad-retina", "phone-retina", "phone"};
    const int expected[] = {kTargetIpad, kTargetIpad, kTargetIphone, kTargetIphone};
    for (int i = 0; i < 4; ++i) {
        CCDeviceProfile profile;
        ASSERT_TRUE(CCDevice::profileFromName(names[i], &profile));
        CCDevice::setProfile(profile);
        EXPECT_EQ(app.getTargetPlatform(), expected[i]) << names[i];
    }
    CCDeviceProfile unchanged = CCDevice::retinaPadProfile();
    // An unknown name must fail without writing to the output, so the scale of the profile stored
    // beforehand is still 2.0.
    EXPECT_FALSE(CCDevice::profileFromName("watch", &unchanged));
    EXPECT_EQ(unchanged.scale, 2.0f);
}

TEST_F(ApplicationPlatform, TheApplicationObjectRegistersItselfAndLaunchStartsTheLoopOnlyOnSuccess)
{
    {
        TestApp refused(false);
        EXPECT_EQ(CCApplication::sharedApplication(), &refused);
        // launch returns 0 for a refusal as well as for a success, so the return value cannot tell
        // them apart; the state of the driver does.
        EXPECT_EQ(refused.launch(), 0);
        EXPECT_EQ(refused.launched, 1);
        EXPECT_FALSE(CCDisplayLinkDriver::sharedDriver()->isRunning());
    }
    // The inner block has destroyed the first application, which must also have cleared the shared
    // pointer, or it would dangle.
    EXPECT_EQ(CCApplication::sharedApplication(), nullptr);
    TestApp app(true);
    EXPECT_EQ(app.launch(), 0);
    EXPECT_TRUE(CCDisplayLinkDriver::sharedDriver()->isRunning());
}

// Seconds are converted at 60 refreshes per second: 0.25 × 60 = 15 and 1/30 × 60 = 2. An interval
// of 0 is raised to 1, since a frame cannot come more often than a refresh.
TEST_F(ApplicationPlatform, AnimationIntervalBecomesWholeDisplayRefreshes)
{
    TestApp app(true);
    struct Case {
        double seconds;
        int refreshes;
    } cases[] = {{1.0 / 60.0, 1}, {0.25, 15}, {1.0 / 30.0, 2}, {0.0, 1}};
    for (const Case& c : cases) {
        app.setAnimationInterval(c.seconds);
        EXPECT_EQ(CCDisplayLinkDriver::sharedDriver()->getFrameInterval(), c.refreshes) << c.seconds;
    }
}

TEST_F(ApplicationPlatform, DisplayLinkRunsTheFrameEveryNthRefreshWhileStarted)
{
    CCDisplayLinkDriver* driver = CCDisplayLinkDriver::sharedDriver();
    // In manual mode the test supplies each refresh itself, so the counts do not depend on real
    // time.
    driver->setManualMode(true);
    int frames = 0;
    ccShellHooks().runFrame = [&] { ++frames; };

    EXPECT_FALSE(driver->tickRefresh());  // not started
    driver->start();
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(driver->tickRefresh());
    }
    EXPECT_EQ(frames, 3);

    driver->setFrameInterval(0.25);
    // At 0.25 s a frame falls on every 15th refresh. Counting from 1, these are 15 and 30, which
    // takes the total from 3 to 5.
    for (int i = 1; i <= 30; ++i) {
        bool ran = driver->tickRefresh();
        EXPECT_EQ(ran, i % 15 == 0) << i;
    }
    EXPECT_EQ(frames, 5);

    CCDisplayLinkDriver::stop();
    EXPECT_FALSE(driver->stepFrame());
    EXPECT_EQ(frames, 5);
}

TEST_F(ApplicationPlatform, ManualStepsAdvanceTheClockByTheFixedDelta)
{
    CCDisplayLinkDriver* driver = CCDisplayLinkDriver::sharedDriver();
    // Starts just below a full second so that the steps must carry: 1000.999990 + 0.5 =
    // 1001.499990, and another 0.5 gives 1001.999990.
    CCClock::set(1000, 999990);
    driver->setManualMode(true, 0.5);
    std::vector<double> seen;
    ccTimeValue last;
    ccGetTimeOfDay(&last, nullptr);
    // The clock moves before the callback runs, so the first call already sees 0.5 s. Storing the
    // new time at the end makes each difference span one frame only.
    driver->setFrameCallback([&] {
        ccTimeValue now;
        ccGetTimeOfDay(&now, nullptr);
        seen.push_back(ccTimeDifference(last, now));
        last = now;
    });
    driver->start();
    EXPECT_TRUE(driver->stepFrame());
    EXPECT_TRUE(driver->stepFrame());
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_DOUBLE_EQ(seen[0], 0.5);
    EXPECT_DOUBLE_EQ(seen[1], 0.5);
    EXPECT_EQ(last.tv_sec, 1001);
    EXPECT_EQ(last.tv_usec, 999990);
}

TEST_F(ApplicationPlatform, SettableClockBehindTimeOfDay)
{
    CCClock::set(50, 900000);
    ccTimeValue t {};
    EXPECT_EQ(ccGetTimeOfDay(&t, nullptr), 0);
    EXPECT_EQ(t.tv_sec, 50);
    EXPECT_EQ(t.tv_usec, 900000);
    CCClock::advance(0.2);  // carries into the seconds
    ccGetTimeOfDay(&t, nullptr);
    EXPECT_EQ(t.tv_sec, 51);
    EXPECT_EQ(t.tv_usec, 100000);
    // Goes back across the second: 51.1 - 0.3 = 50.8, so one second is borrowed and the
    // microseconds stay between 0 and 999999.
    CCClock::advance(-0.3);
    ccGetTimeOfDay(&t, nullptr);
    EXPECT_EQ(t.tv_sec, 50);
    EXPECT_EQ(t.tv_usec, 800000);
    EXPECT_EQ(ccGetTimeOfDay(nullptr, nullptr), 0);

    CCClock::useSystemTime();
    ccGetTimeOfDay(&t, nullptr);
    // The bound is far above the 50 s set earlier, so only the real system time can pass it.
    EXPECT_GT(t.tv_sec, 1600000000L);
}

// Stores a copy of each reading, so the checks do not depend on how long the passed pointer stays
// valid.
struct RecordingAccelerometerDelegate : CCAccelerometerDelegate {
    std::vector<CCAccelerationReading> readings;
    void onAcceleration(CCAccelerationReading* reading) override { readings.push_back(*reading); }
};

TEST_F(ApplicationPlatform, AccelerometerReadingsReachTheOneRegisteredDelegate)
{
    RecordingAccelerometerDelegate first;
    RecordingAccelerometerDelegate second;
    CCAccelerometer front;
    CCAccelerometerDispatcher* dispatcher = CCAccelerometerDispatcher::sharedDispatcher();
    front.registerDelegate(&first);
    dispatcher->didAccelerate({0.1, -0.2, -0.98, 12.5});
    front.registerDelegate(&second);
    dispatcher->didAccelerate({0.0, 0.0, -1.0, 13.0});
    // A null delegate unregisters the current one, so the reading at 14.0 reaches nobody and both
    // lists stay at one entry. It also keeps the shared dispatcher from pointing at these local
    // delegates after the test.
    front.registerDelegate(nullptr);
    dispatcher->didAccelerate({1.0, 1.0, 1.0, 14.0});
    ASSERT_EQ(first.readings.size(), 1u);
    EXPECT_DOUBLE_EQ(first.readings[0].z, -0.98);
    EXPECT_DOUBLE_EQ(first.readings[0].timestamp, 12.5);
    ASSERT_EQ(second.readings.size(), 1u);
    EXPECT_DOUBLE_EQ(second.readings[0].timestamp, 13.0);
}

}  // namespace
