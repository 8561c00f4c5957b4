// The application object on the running director: what the first start sets,
// the notifications going to the background schedules from the player's
// data on a set clock, where a notification the player opened leads, and the
// reload on a channel logout.
#include "app/desktop/AppDelegate.h"
#include "app/desktop/AppShell.h"

#include "engine/base/CCClock.h"
#include "engine/network/CCHttpClient.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/platform/desktop/CCDevice.h"
#include "engine/platform/desktop/CCEGLView.h"
#include "engine/platform/desktop/CCFileUtilsDesktop.h"
#include "engine/transitions/CCTransition.h"
#include "game/city/hud/CityHud.h"
#include "game/flow/boot/TitleScene.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/device/DeviceHelper.h"
#include "game/foundation/device/SndModule.h"
#include "game/foundation/device/desktop/DesktopNotifications.h"
#include "game/foundation/plugins/desktop/DesktopAnalytics.h"
#include "game/foundation/plugins/desktop/DesktopChannelSdk.h"
#include "game/ui/scenes/TransitionScene.h"
#include "support/scene_fixture.h"
#include "tools/fixtures/Audio.h"
#include "tools/fixtures/Fixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace engine;
using engine::extension::CCHttpClient;
using fixtures::Json;
using JsonBox::JsonValue;

namespace {

// The clock is set to this moment, and both the timers in the player data and the expected delays
// are counted from it, so results do not depend on when the test runs.
constexpr long kNow = 1700000000;

// Gives each test a new AppDelegate over temporary resource and writable folders. The data module,
// notification schedule, analytics record, channel SDK and launch flags belong to the process, so
// they are reset on both sides of a test or one case would leak into the next.
class AppDelegateTest : public vmtest::SceneTest {
protected:
    void SetUp() override
    {
        // A fatal failure in the base SetUp only returns from that function, so it has to be asked
        // for here before going on.
        SceneTest::SetUp();
        if (HasFatalFailure())
            return;
        CCFileUtilsDesktop::setResourceRoot(dir.path() + "/res");
        CCFileUtilsDesktop::setWritablePath(dir.path() + "/writable");
        // Dropped after the folders are set, so that the module data() makes next starts with the
        // temporary ones.
        DatModule::purgeSharedDatModule();
        DesktopNotifications::reset();
        DesktopAnalytics::clear();
        DesktopChannelSdk::reset();
        rewardNotificationOpened = verifyNotificationOpened = false;
        CityHud::openPushRewardOnEnter = CityHud::openUserInfoOnEnter = false;
        CCClock::set(kNow, 0);
        app = std::make_unique<AppDelegate>();

        fixtures::GameTableOptions tables;
        // The cases below tell the notices apart by these texts: 001 is expected for the barrack,
        // 002 for the house and 003 for the delays the server sends.
        tables.strings = {{"notify_desc_001", "Barrack ready"}, {"notify_desc_002", "House ready"},
            {"notify_desc_003", "Come back"}};
        ASSERT_GT(fixtures::writeGameTables(dir.path() + "/res", dir.path() + "/writable", tables), 0u);
        // Push p1 gives item 100001, which the item table names Katana, and that name is expected
        // inside the reward notice. No row exists for p9, which one case uses for an unknown
        // reward.
        ASSERT_TRUE(fixtures::writeJson(dir.path() + "/writable/download/json/base_push.json",
            fixtures::dataTable(
                "push", "base", {Json::object({{"ID", "p1"}, {"item", "100001"}, {"count", "5"}})})));
        ASSERT_TRUE(fixtures::writeJson(dir.path() + "/writable/download/json/item_base.json",
            fixtures::dataTable("base", "base", {Json::object({{"ID", "100001"}, {"name_sc", "Katana"}})})));
        // The tables are read from disk here, so every file above has to be written first.
        data()->loadDataTables();
        data()->loadStringTable();
    }
    void TearDown() override
    {
        // The check belongs to the data module, so it is stopped before the module is purged
        // further down.
        if (DatModule::sharedDatModule()->isPushRewardCheckRunning())
            DatModule::sharedDatModule()->stopPushRewardCheck();
        // Answers still waiting in the channel SDK are handed out while the application object is
        // alive, before app.reset() below.
        DesktopChannelSdk::deliverPending();
        DesktopChannelSdk::reset();
        DesktopNotifications::reset();
        rewardNotificationOpened = verifyNotificationOpened = false;
        CityHud::openPushRewardOnEnter = CityHud::openUserInfoOnEnter = false;
        app.reset();
        SndModule::purgeSharedSndModule();
        DatModule::purgeSharedDatModule();
        CCClock::useSystemTime();
        SceneTest::TearDown();
        CCFileUtils::purgeSharedFileUtils();
        CCFileUtilsDesktop::setResourceRoot("");
        CCFileUtilsDesktop::setWritablePath("");
    }

    DatModule* data() { return DatModule::sharedDatModule(); }

    // A scene on screen, so that scene changes can be seen as the next scene.
    void runPlainScene()
    {
        // The frame makes the plain scene the running one and leaves no next scene, so a next
        // scene seen later comes from the code under test.
        director->runWithScene(CCScene::create());
        frame();
    }

    // What the notification schedule holds: kind, delay from now and text.
    static std::vector<std::string> schedule()
    {
        // A notice with fireDate kNow + 300 and no "Type" entry becomes "plain 300 Barrack ready";
        // one with a type starts with that type instead, as in "PUSH_REWARD 3600 ...".
        std::vector<std::string> lines;
        for (const auto& n : DesktopNotifications::scheduled()) {
            auto type = n.userInfo.find("Type");
            const std::string kind = type == n.userInfo.end() ? "plain" : type->second;
            lines.push_back(kind + " " + std::to_string(n.fireDate - kNow) + " " + n.alertBody);
        }
        return lines;
    }

    // The next scene when it is a fade into the city through the transition
    // scene; null otherwise.
    TransitionScene* pendingCityFade()
    {
        // The cast gives null both when no scene is pending and when the pending one is no fade.
        // The expectations on the way check the black 0.01 s fade and the scene type 3 with
        // parameter -1, so a caller that only compares the result with null gets those checks too.
        auto* fade = dynamic_cast<CCTransitionFade*>(director->getNextScene());
        if (!fade)
            return nullptr;
        EXPECT_FLOAT_EQ(fade->getDuration(), 0.01f);
        EXPECT_EQ(fade->getFadeColor().r, 0);
        EXPECT_EQ(fade->getFadeColor().g, 0);
        EXPECT_EQ(fade->getFadeColor().b, 0);
        auto* next = dynamic_cast<TransitionScene*>(fade->getIncomingScene());
        if (next) {
            EXPECT_EQ(next->getNextSceneType(), 3);
            EXPECT_EQ(next->getNextSceneParam(), -1);
        }
        return next;
    }

    // Declared before app, so it is destroyed after it and the folder outlasts the object that
    // uses it.
    fixtures::TempDir dir;
    std::unique_ptr<AppDelegate> app;
};

// Each row goes to the background with its own player data and compares the whole schedule, then
// comes back to the foreground so that the next row starts from a running director.
TEST_F(AppDelegateTest, BackgroundSchedulesTheNotificationsOfThePlayersTimers)
{
    // The 900 matches the start_time of kNow + 900 in the row that expects this notice.
    const std::string verify = "PUSH_VERIFY 900 快来呀，完善信息送小判，人人都有份!";
    const struct {
        const char* name;
        std::string player;  // "" leaves the server data null
        // Compared as a whole, so order counts: the barrack comes before the house even when the
        // house is due sooner (300, then 60). A moment equal to now gives delay 0 and is kept,
        // while one 10 s past is left out. In the same way the server delays 0, -5, 120 and "x"
        // become 0, 120 and 0.
        std::vector<std::string> expected;
    } cases[] = {
        {"no server data: the earlier schedule stays", "", {"plain 5 earlier"}},
        {"nothing pending: the earlier schedule is cancelled", "{}", {}},
        {"barrack due now, house already collectable",
            R"({"city":{"barrack":{"next_collect_time":)" + std::to_string(kNow) +
                R"(},"house":{"next_collect_time":)" + std::to_string(kNow - 10) + "}}}",
            {"plain 0 Barrack ready"}},
        {"both ahead",
            R"({"city":{"barrack":{"next_collect_time":)" + std::to_string(kNow + 300) +
                R"(},"house":{"next_collect_time":)" + std::to_string(kNow + 60) + "}}}",
            {"plain 300 Barrack ready", "plain 60 House ready"}},
        {"server delays: 0 at once, negative skipped, a text reads 0",
            R"({"server_send_noice_time":[0,-5,120,"x"]})",
            {"plain 0 Come back", "plain 120 Come back", "plain 0 Come back"}},
        {"current window started, next one ahead",
            R"({"notification":{"id":"p1","start_time":)" + std::to_string(kNow - 100) +
                R"(,"next":{"id":"p1","start_time":)" + std::to_string(kNow + 3600) + "}}}",
            {"PUSH_REWARD 3600 你被Katana砸中了!"}},
        {"both windows ahead, the next one's reward unknown",
            R"({"notification":{"id":"p1","start_time":)" + std::to_string(kNow + 50) +
                R"(,"next":{"id":"p9","start_time":)" + std::to_string(kNow + 500) + "}}}",
            {"PUSH_REWARD 50 你被Katana砸中了!", "PUSH_REWARD 500 你被砸中了!"}},
        {"verification pending",
            R"({"verify_notification":{"result":1,"start_time":)" + std::to_string(kNow + 900) + "}}",
            {verify}},
        {"verification not pending (result 0)",
            R"({"verify_notification":{"result":0,"start_time":)" + std::to_string(kNow + 900) + "}}", {}},
        {"verification pending, its time passed",
            R"({"verify_notification":{"result":2,"start_time":)" + std::to_string(kNow - 1) + "}}", {}},
    };
    runPlainScene();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DesktopNotifications::reset();
        // A notice that is already there tells the two quiet outcomes apart: with null server data
        // it survives, while with an empty object it is cancelled.
        DeviceHelper::sharedDeviceHelper()->scheduleLocalNotification(5, "earlier");
        data()->_userDataServer = c.player.empty() ? JsonValue() : JsonValue::parseString(c.player);
        // Raised before each call, so the checks below prove that going to the background lowers
        // both flags, even in the row without server data.
        rewardNotificationOpened = verifyNotificationOpened = true;
        CCClock::set(kNow, 0);

        app->didEnterBackground();
        EXPECT_EQ(schedule(), c.expected);
        EXPECT_FALSE(rewardNotificationOpened);
        EXPECT_FALSE(verifyNotificationOpened);
        EXPECT_TRUE(director->isPaused());
        // The director has to be both paused and stopped; isStopped() is asked of the display link
        // class, hence the cast.
        EXPECT_TRUE(static_cast<CCDisplayLinkDirector*>(director)->isStopped());

        app->willEnterForeground();
        EXPECT_FALSE(director->isPaused());
        EXPECT_FALSE(static_cast<CCDisplayLinkDirector*>(director)->isStopped());
    }
}

// The offset in time_diff is added to the time left, which the two parts check with a small value
// and with one that passes the 32-bit range.
TEST_F(AppDelegateTest, ServerClockOffsetShiftsTheDelays)
{
    // The server's clock runs 40 s behind the device's.
    data()->_serverLoginData = JsonValue::parseString(R"({"time_diff":40})");
    data()->_userDataServer = JsonValue::parseString(
        R"({"city":{"barrack":{"next_collect_time":)" + std::to_string(kNow + 100) + "}}}");
    app->didEnterBackground();
    EXPECT_EQ(schedule(), std::vector<std::string> {"plain 140 Barrack ready"});

    // An offset that puts the moment as far ahead as a count of seconds
    // goes: its delay is still that whole count.
    DesktopNotifications::reset();
    // The delay is 2147483647 - 1700000000 + 1700000001 = 2147483648, one more than a signed
    // 32-bit integer holds, so the sum has to be made in a wider type.
    data()->_serverLoginData = JsonValue::parseString(R"({"time_diff":)" + std::to_string(kNow + 1) + "}");
    data()->_userDataServer =
        JsonValue::parseString(R"({"city":{"barrack":{"next_collect_time":2147483647}}})");
    app->didEnterBackground();
    // (The missing times read 0, which this offset puts a second ahead.)
    ASSERT_FALSE(schedule().empty());
    // Only the first entry is compared, because the timers absent from this data add notices of
    // their own after it.
    EXPECT_EQ(schedule()[0], "plain 2147483648 Barrack ready");
}

// Each row raises the launch flags by hand and enters the foreground, then looks at the pending
// scene and at what the city is told to open.
TEST_F(AppDelegateTest, ForegroundOpensWhatTheNotificationAskedFor)
{
    const struct {
        const char* name;
        bool rewardOpened;
        bool verifyOpened;
        // Decides whether an opened reward leads anywhere: with the check running the game fades
        // to the city, without it nothing moves. The verification row switches without the check,
        // since it depends on verifyResult instead.
        bool rewardCheckRunning;
        int verifyResult;
        bool switches;
        bool rewardFlag;
        bool userInfoFlag;
    } cases[] = {
        {"nothing opened", false, false, true, 1, false, false, false},
        {"reward, in the game", true, false, true, 0, true, true, false},
        {"reward, before the game", true, false, false, 0, false, false, false},
        {"verification pending", false, true, false, 1, true, false, true},
        {"verification opened, none pending", false, true, true, 0, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Needed in every row, because the end of the loop replaces the director and its scenes.
        runPlainScene();
        data()->_userDataServer = JsonValue::parseString(
            R"({"verify_notification":{"result":)" + std::to_string(c.verifyResult) + "}}");
        if (c.rewardCheckRunning)
            data()->startPushRewardCheck();
        rewardNotificationOpened = c.rewardOpened;
        verifyNotificationOpened = c.verifyOpened;

        app->willEnterForeground();
        // No frame is drawn after the call, so the fade is still the next scene and the city has
        // not yet been entered to use up its flags.
        EXPECT_EQ(pendingCityFade() != nullptr, c.switches);
        EXPECT_EQ(CityHud::openPushRewardOnEnter, c.rewardFlag);
        EXPECT_EQ(CityHud::openUserInfoOnEnter, c.userInfoFlag);
        // The launch flags stay until the next background.
        EXPECT_EQ(rewardNotificationOpened, c.rewardOpened);
        EXPECT_EQ(verifyNotificationOpened, c.verifyOpened);

        if (c.rewardCheckRunning)
            data()->stopPushRewardCheck();
        CityHud::openPushRewardOnEnter = CityHud::openUserInfoOnEnter = false;
        // A new director drops the fade left pending by this row. The fixture's pointer has to be
        // fetched again, as the old one belongs to the director that was ended.
        vmtest::endDirector();
        vmtest::startHeadlessDirector();
        director = CCDirector::sharedDirector();
    }
}

TEST_F(AppDelegateTest, NotificationOpenedCountsOnlyWhileInactive)
{
    runPlainScene();
    // Without the running check a reward notification would move nothing in any state, and the
    // first half of this test would pass for the wrong reason.
    data()->startPushRewardCheck();
    AppShell::applicationDidBecomeActive();

    // The player is looking at the game: nothing moves.
    AppShell::applicationDidReceiveLocalNotification("PUSH_REWARD");
    EXPECT_EQ(director->getNextScene(), nullptr);
    EXPECT_FALSE(rewardNotificationOpened);
    EXPECT_FALSE(CityHud::openPushRewardOnEnter);

    // Tapped in the notification centre: the program is inactive.
    AppShell::applicationWillResignActive();
    ASSERT_EQ(AppShell::applicationState(), AppShell::kStateInactive);
    AppShell::applicationDidReceiveLocalNotification("PUSH_REWARD");
    // The same notification as before now switches scenes, so the inactive state alone makes the
    // difference.
    EXPECT_NE(pendingCityFade(), nullptr);
    EXPECT_TRUE(rewardNotificationOpened);
    EXPECT_TRUE(CityHud::openPushRewardOnEnter);

    // A verification notification clears the reward flag and goes to the
    // city even when no verification is pending, where nothing opens.
    frame();
    AppShell::applicationDidReceiveLocalNotification("PUSH_VERIFY");
    EXPECT_NE(pendingCityFade(), nullptr);
    EXPECT_FALSE(rewardNotificationOpened);
    EXPECT_TRUE(verifyNotificationOpened);
    EXPECT_FALSE(CityHud::openUserInfoOnEnter);
    // The shell's state is static and outlives the fixture, so it is put back to active for the
    // tests that follow.
    AppShell::applicationDidBecomeActive();
}

// Runs the first launch once and reads back what it set on the HTTP client, the director, the file
// utilities and the analytics record.
TEST_F(AppDelegateTest, LaunchSettings)
{
    CCHttpClient* http = CCHttpClient::sharedHttpClient();
    // The HTTP client is shared by the whole process, so its timeouts are kept here and put back
    // at the end.
    const int connect = http->getConnectTimeout();
    const int transfer = http->getTransferTimeout();
    // Turned on first, so that finding it off afterwards shows that the launch did it.
    director->setDisplayStats(true);

    ASSERT_TRUE(app->didFinishLaunching());
    EXPECT_EQ(http->getConnectTimeout(), 10);
    EXPECT_EQ(http->getTransferTimeout(), 120);
    EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 1.0 / 60);
    EXPECT_FALSE(director->isDisplayStats());
    EXPECT_EQ(CCFileUtils::sharedFileUtils()->getResourceDirectory(), "res_hd/");
    EXPECT_EQ(director->getSceneStackCount(), 1u);
    EXPECT_EQ(director->getOpenGLView(), CCEGLView::sharedGLView());

    std::vector<std::string> seen;
    for (const auto& call : DesktopAnalytics::calls())
        seen.push_back(call.describe());
    // The order is part of the check: the three analytics services have to be set up in this
    // sequence, with the SDK type set before onStart.
    const std::vector<std::string> expected = {
        "app startWithAppkey [" + std::string(AppDelegate::kAnalyticsAppKey) + "]",
        "cpa init [00000000000000000000000000000000] [appstore]",
        "game setSdkType [1]",
        "game onStart [" + std::string(AppDelegate::kGameAnalyticsAppId) + "] [APPLE_APP_STORE]",
    };
    EXPECT_EQ(seen, expected);
    // The list above is built from these same constants, so a key cut short could still match it;
    // the lengths are therefore checked on their own.
    EXPECT_EQ(std::string(AppDelegate::kAnalyticsAppKey).size(), 24u);
    EXPECT_EQ(std::string(AppDelegate::kGameAnalyticsAppId).size(), 32u);

    // Lets the scene that the launch started come on screen before the fixture is torn down.
    frame();
    http->setConnectTimeout(connect);
    http->setTransferTimeout(transfer);
}

// A target platform other than the device profile's.
class PlatformDelegate : public AppDelegate {
public:
    explicit PlatformDelegate(int platform) : _platform(platform) { }
    // Overriding the platform lets one build run every branch of the launch, separately from the
    // device profile in CCDevice.
    int getTargetPlatform() override { return _platform; }

private:
    int _platform;
};

// Launches once per pairing of platform and device. The last two rows share the same result on
// different devices: retina needs both the iPhone platform and a retina profile, so Android on the
// retina profile stays at scale 1.
TEST_F(AppDelegateTest, DesignResolutionByPlatform)
{
    const struct {
        const char* name;
        int platform;
        CCDeviceProfile profile;
        // A row with 480 x 320 and exact fit expects the values set just before the launch to be
        // left alone; 960 x 640 with show-all can only come from the launch.
        CCSize design;
        int policy;
        float contentScale;
    } cases[] = {
        {"iPad: nothing set", kTargetIpad, CCDevice::padProfile(), CCSize(480, 320), kResolutionExactFit,
            1.0f},
        {"retina iPhone: retina, no design size", kTargetIphone, CCDevice::retinaPhoneProfile(),
            CCSize(480, 320), kResolutionExactFit, 2.0f},
        {"iPhone: 960 x 640 shown whole", kTargetIphone, CCDevice::phoneProfile(), CCSize(960, 640),
            kResolutionShowAll, 1.0f},
        {"another platform: 960 x 640 without retina", kTargetAndroid, CCDevice::retinaPhoneProfile(),
            CCSize(960, 640), kResolutionShowAll, 1.0f},
    };
    CCEGLView* view = CCEGLView::sharedGLView();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The old object goes first, because make_unique would otherwise build the new one while
        // the old still exists.
        app.reset();
        app = std::make_unique<PlatformDelegate>(c.platform);
        // Back to scale 1 while the old device still allows the change.
        director->enableRetinaDisplay(false);
        // Profile, frame and design size have to be in place before didFinishLaunching(), which
        // chooses its settings from them.
        CCDevice::setProfile(c.profile);
        view->setFrameSize(480, 320);
        view->setDesignResolutionSize(480, 320, kResolutionExactFit);

        ASSERT_TRUE(app->didFinishLaunching());
        EXPECT_EQ(view->getSize().width, c.design.width);
        EXPECT_EQ(view->getSize().height, c.design.height);
        EXPECT_EQ(view->getResolutionPolicy(), c.policy);
        EXPECT_FLOAT_EQ(director->getContentScaleFactor(), c.contentScale);
        frame();

        director->enableRetinaDisplay(false);
        vmtest::endDirector();
        vmtest::startHeadlessDirector();
        director = CCDirector::sharedDirector();
    }
    // The profile and the view are shared by the process, so a phone with a 960 x 640 view is put
    // back for later tests.
    CCDevice::setProfile(CCDevice::phoneProfile());
    view->setFrameSize(960, 640);
    view->setDesignResolutionSize(960, 640, kResolutionShowAll);
}

// Every row has to play the click and fade to the reload scene; only a route that names a channel
// plug-in may also send a logout request.
TEST_F(AppDelegateTest, LogoutReloadsAndLogsTheChannelOut)
{
    // The click sound is played on the way.
    const auto tone = fixtures::wavBytes(fixtures::sineTone(100));
    ASSERT_TRUE(fixtures::writeFile(dir.path() + "/res/sound/click.wav", tone));
    // The sound table is nested as base, base, effect, and maps sfx_click to the file written
    // above. Both files must exist before loadSoundTable() reads the table.
    ASSERT_TRUE(fixtures::writeJson(dir.path() + "/res/json/sound.json",
        Json::object({{"base",
            Json::object({{"base",
                Json::object({{"effect",
                    Json::object({{"sfx_click", Json(dir.path() + "/res/sound/click.wav")}})}})}})}})));
    SndModule::sharedSndModule()->loadSoundTable();

    const struct {
        const char* name;
        const char* router;  // "" writes no route configuration
        // A plug-in that is no channel, a name nobody knows and no name at all each expect an
        // empty list, so the logout has to get through them without a request.
        std::vector<std::string> channelRequests;
    } cases[] = {
        {"channel plug-in", "ProtocolType = \"DynamicBRISKOLT\"\n", {"logout"}},
        {"a plug-in of another kind", "ProtocolType = \"AnalyticsUmeng\"\n", {}},
        {"no channel", "ProtocolType = \"\"\n", {}},
        {"unknown channel", "ProtocolType = \"NoSuchChannel\"\n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        runPlainScene();
        ASSERT_TRUE(fixtures::writeFile(dir.path() + "/res/router.lua", std::string(c.router)));
        DesktopChannelSdk::reset();
        // Taken before the call, since a changed last effect id is how the test knows that a sound
        // was played.
        const unsigned int effects = SndModule::sharedSndModule()->getLastEffectId();

        // onLogout() is called through the LogoutListener interface of the application object,
        // without a real logout from the SDK.
        static_cast<plugin::LogoutListener*>(app.get())->onLogout();
        EXPECT_EQ(DesktopChannelSdk::requests(), c.channelRequests);
        EXPECT_NE(SndModule::sharedSndModule()->getLastEffectId(), effects);
        auto* fade = dynamic_cast<CCTransitionFade*>(director->getNextScene());
        // Stops here when the next scene is no fade, as the lines below read through the pointer.
        ASSERT_NE(fade, nullptr);
        EXPECT_FLOAT_EQ(fade->getDuration(), 1.0f);
        // The components are never negative, so a sum of 0 means that each is 0 and the fade is
        // black.
        EXPECT_EQ(fade->getFadeColor().r + fade->getFadeColor().g + fade->getFadeColor().b, 0);
        EXPECT_NE(dynamic_cast<ReloadScene*>(fade->getIncomingScene()), nullptr);

        // Answers to the logout request are delivered before the director is ended, so none is
        // left to arrive in the next row.
        DesktopChannelSdk::deliverPending();
        vmtest::endDirector();
        vmtest::startHeadlessDirector();
        director = CCDirector::sharedDirector();
    }
}

}  // namespace
