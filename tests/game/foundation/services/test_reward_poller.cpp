// The reward poller driven by a stepped scheduler on a set clock, asking the
// in-process development server for new windows; the login record with its
// online-time report and the purchase report reaching the analytics plug-in
// through the plug-in manager, as in the game.
#include "game/foundation/data/DatModule.h"

#include "engine/base/CCAutoreleasePool.h"
#include "engine/base/CCClock.h"
#include "engine/base/CCNotificationCenter.h"
#include "engine/network/CCHttpClient.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/platform/desktop/CCFileUtilsDesktop.h"
#include "engine/scene/CCScene.h"
#include "engine/scene/CCScheduler.h"
#include "game/foundation/data/TimeFormats.h"
#include "game/foundation/device/desktop/DesktopNotifications.h"
#include "game/foundation/net/NetModule.h"
#include "game/foundation/plugins/desktop/DesktopAnalytics.h"
#include "support/dev_server_login.h"
#include "support/game_server.h"
#include "support/http_worker.h"
#include "support/scene_fixture.h"
#include "tools/devserver/DevServer.h"
#include "tools/fixtures/Fixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using engine::CCObject;
using engine::extension::CCHttpClient;
using JsonBox::JsonValue;

namespace {

constexpr long kStart = 1700000000;

// Hears the poller's notifications, with the tick they came on.
class Listener : public CCObject {
public:
    Listener()
    {
        engine::CCNotificationCenter* center = engine::CCNotificationCenter::sharedNotificationCenter();
        center->registerObserver(this, CC_NOTIFICATION_HANDLER(Listener::onReward), "PUSH_REWARD", nullptr);
        center->registerObserver(
            this, CC_NOTIFICATION_HANDLER(Listener::onInvalid), "PUSH_REWARD_INVALID", nullptr);
    }
    ~Listener() override
    {
        engine::CCNotificationCenter* center = engine::CCNotificationCenter::sharedNotificationCenter();
        center->unregisterObserver(this, "PUSH_REWARD");
        center->unregisterObserver(this, "PUSH_REWARD_INVALID");
    }
    void onReward(CCObject*) { heard.emplace_back(tick, "PUSH_REWARD"); }
    void onInvalid(CCObject*) { heard.emplace_back(tick, "PUSH_REWARD_INVALID"); }

    int tick = 0;
    std::vector<std::pair<int, std::string>> heard;
};

// What the application analytics service was told, read from the desktop
// stand-in the "AnalyticsUmeng" plug-in reports to.
struct AnalyticsEvent {
    std::string id;
    int duration;  // -1: an event without a duration
    std::map<std::string, std::string> attributes;
};

std::vector<AnalyticsEvent> appEvents()
{
    std::vector<AnalyticsEvent> events;
    for (const DesktopAnalytics::Call& call : DesktopAnalytics::calls()) {
        if (call.service != "app" || call.arguments.empty())
            continue;
        if (call.operation == "eventWithDuration" && call.arguments.size() == 2)
            events.push_back({call.arguments[0], std::stoi(call.arguments[1]), call.attributes});
        else if (call.operation == "event")
            events.push_back({call.arguments[0], -1, call.attributes});
    }
    return events;
}

class RewardPollerTest : public vmtest::SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        if (HasFatalFailure())
            return;
        director->runWithScene(engine::CCScene::create());
        frame();
        engine::CCFileUtilsDesktop::setResourceRoot(dir.file("res"));

        server.reset(new vmtest::GameServer);
        // Answers with the window the test chooses for each request.
        server->handle("notification.get_current_notification", [this](devserver::GatewayContext&) {
            const int n = requests++;
            std::lock_guard<std::mutex> lock(replyMutex);
            return n < static_cast<int>(replies.size()) ? replies[n] : replies.back();
        });
        ASSERT_TRUE(server->start());
        ASSERT_NO_FATAL_FAILURE(logIn());
        CCHttpClient::sharedHttpClient()->setConnectTimeout(10);
        CCHttpClient::sharedHttpClient()->setTransferTimeout(20);
        NetModule::create(nullptr, 1);
        listener = new Listener;
        DesktopNotifications::setBadgeNumber(3);
    }

    void TearDown() override
    {
        DatModule::sharedDatModule()->stopPushRewardCheck();
        deliver();
        if (listener)
            listener->release();
        server.reset();
        engine::CCClock::useSystemTime();
        DatModule::purgeSharedDatModule();
        engine::CCAutoreleasePoolStack::sharedPoolStack()->popPool();
        engine::CCFileUtils::purgeSharedFileUtils();
        engine::CCFileUtilsDesktop::setResourceRoot("");
        SceneTest::TearDown();
    }

    void logIn()
    {
        ASSERT_NO_FATAL_FAILURE(vmtest::logInToDevServer(server->baseUrl()));
        DatModule* data = DatModule::sharedDatModule();
        // The server's clock is the device's.
        data->_serverLoginData["time_diff"] = 0;
    }

    static JsonValue window(long start, long end, int result = 1)
    {
        JsonValue data;
        data["result"] = result;
        data["base_data"]["notification"]["start_time"] = static_cast<int>(start);
        data["base_data"]["notification"]["end_time"] = static_cast<int>(end);
        return data;
    }

    void setReplies(std::vector<JsonValue> list)
    {
        std::lock_guard<std::mutex> lock(replyMutex);
        replies = std::move(list);
    }

    // Starts the poller at second 0; the scheduler's first step only starts
    // its timer.
    void start()
    {
        engine::CCClock::set(kStart, 0);
        DatModule::sharedDatModule()->startPushRewardCheck();
        director->getScheduler()->update(0.0f);
    }

    // Hands out every finished reply.
    void deliver()
    {
        while (CCHttpClient::pendingCount() > 0) {
            ASSERT_TRUE(vmtest::waitForHttpWorker()) << "the worker never finished a transfer";
            director->getScheduler()->update(0.0f);
        }
    }

    // Seconds 1 to `last` of the clock, one scheduler step each; the ticks
    // on which a request went out are recorded.
    void runUntil(int last)
    {
        for (int second = listener->tick + 1; second <= last; ++second) {
            listener->tick = second;
            engine::CCClock::set(kStart + second, 0);
            director->getScheduler()->update(1.0f);
            if (CCHttpClient::pendingCount() > 0) {
                asked.push_back(second);
                ASSERT_NO_FATAL_FAILURE(deliver());
            }
        }
    }

    fixtures::TempDir dir;
    std::unique_ptr<vmtest::GameServer> server;
    std::atomic<int> requests {0};
    std::mutex replyMutex;
    std::vector<JsonValue> replies;
    Listener* listener = nullptr;
    std::vector<int> asked;
};

using Heard = std::vector<std::pair<int, std::string>>;

TEST_F(RewardPollerTest, WindowOpensClosesAndTheNextIsAskedFor)
{
    DatModule* data = DatModule::sharedDatModule();
    data->_userDataServer["notification"] = window(kStart + 10, kStart + 70)["base_data"]["notification"];
    // The first two replies bring no new window (the second with a message
    // and a broadcast); the third moves it ahead.
    JsonValue second = window(kStart + 10, kStart + 70);
    second["new_messages"] = JsonValue::parseString(R"([{"id":"m1"}])");
    second["new_broadcast"] = JsonValue::parseString(R"([{"id":"b1"}])");
    // The window's replies leave the last back-end broadcast as the panels'
    // replies set it.
    second["backend_broadcast"] = JsonValue::parseString(R"({"text": "new"})");
    data->_backendBroadcast = JsonValue::parseString(R"({"text": "old"})");
    setReplies({window(kStart + 10, kStart + 70), second, window(kStart + 300, kStart + 400)});

    start();
    EXPECT_TRUE(data->isPushRewardCheckRunning());
    EXPECT_EQ(DesktopNotifications::badgeNumber(), 0);
    ASSERT_NO_FATAL_FAILURE(runUntil(305));

    EXPECT_EQ(listener->heard,
        (Heard {{1, "PUSH_REWARD_INVALID"}, {10, "PUSH_REWARD"}, {70, "PUSH_REWARD_INVALID"},
            {300, "PUSH_REWARD"}}));
    // At once after the end, 61 ticks later, then every 60 until a reply
    // brings a window that has not ended.
    EXPECT_EQ(asked, (std::vector<int> {70, 131, 191}));
    EXPECT_EQ(requests.load(), 3);
    EXPECT_EQ(server->server().gatewayBodies().size(), 3u);
    EXPECT_EQ(data->_userDataServer["notification"]["start_time"].intOrZero(), kStart + 300);
    EXPECT_EQ(data->_userDataServer["messages"][0]["id"].stringOrEmpty(), "m1");
    EXPECT_EQ(data->_broadcastList[0]["id"].stringOrEmpty(), "b1");
    EXPECT_EQ(data->_backendBroadcast.toCompactString(), R"({"text":"old"})");

    // Stopped: no more ticks; the flags keep their values.
    data->stopPushRewardCheck();
    EXPECT_FALSE(data->isPushRewardCheckRunning());
    ASSERT_NO_FATAL_FAILURE(runUntil(420));
    EXPECT_EQ(listener->heard.size(), 4u);
    EXPECT_TRUE(data->_pushRewardPosted);
}

TEST_F(RewardPollerTest, EndedWindowsAndFailedRepliesKeepAsking)
{
    DatModule* data = DatModule::sharedDatModule();
    // No window at all reads as one that ended at time 0; "result" 0 merges
    // nothing.
    JsonValue refused = window(kStart + 500, kStart + 600, 0);
    refused["new_messages"] = JsonValue::parseString(R"([{"id":"m2"}])");
    setReplies({refused});
    start();
    ASSERT_NO_FATAL_FAILURE(runUntil(130));
    EXPECT_EQ(listener->heard, (Heard {{1, "PUSH_REWARD_INVALID"}}));
    EXPECT_EQ(asked, (std::vector<int> {1, 62, 122}));
    EXPECT_FALSE(data->_userDataServer.hasMember("notification"));
    EXPECT_EQ(data->_userDataServer["messages"].size(), 3u);  // messages are taken in any case
}

TEST_F(RewardPollerTest, ARebuiltModuleTakesTheReply)
{
    DatModule* first = DatModule::sharedDatModule();
    first->_userDataServer["notification"] = window(kStart - 100, kStart - 50)["base_data"]["notification"];
    setReplies({window(kStart + 100, kStart + 200)});
    engine::CCClock::set(kStart, 0);
    first->startPushRewardCheck();
    director->getScheduler()->update(0.0f);
    listener->tick = 1;
    engine::CCClock::set(kStart + 1, 0);
    director->getScheduler()->update(1.0f);
    ASSERT_EQ(CCHttpClient::pendingCount(), 1u);
    first->stopPushRewardCheck();
    // The reload lets go of the module before the reply comes back.
    DatModule::purgeSharedDatModule();
    DatModule* fresh = DatModule::sharedDatModule();
    fresh->_userDataServer["user"]["uid"] = "10001";
    ASSERT_NO_FATAL_FAILURE(deliver());
    EXPECT_EQ(fresh->_userDataServer["notification"]["start_time"].intOrZero(), kStart + 100);
    EXPECT_FALSE(fresh->_pushRewardPosted);
    EXPECT_FALSE(fresh->_pushRewardInvalidPosted);
}

// --- Login record and reports: no server involved ---

class LoginRecordTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DatModule::purgeSharedDatModule();
        data = DatModule::sharedDatModule();
        data->_loginData =
            JsonValue::parseString(R"({"data":{"game_server":[{"server_id":1},{"server_id":7}]}})");
        data->_currentServerIndex = 1;
        data->_userDataServer["user"]["uid"] = "10001";
        DesktopAnalytics::clear();
        engine::CCClock::set(kStart, 0);
    }
    void TearDown() override
    {
        DesktopAnalytics::clear();
        engine::CCClock::useSystemTime();
        DatModule::purgeSharedDatModule();
        engine::CCAutoreleasePoolStack::sharedPoolStack()->popPool();
    }

    DatModule* data = nullptr;
};

TEST_F(LoginRecordTest, OnlineTimeIsReportedOncePerLogin)
{
    // A fresh module is blocked until the player's data has come.
    data->recordLogin();
    EXPECT_EQ(data->trackOnlineDuration(), 0);
    EXPECT_TRUE(appEvents().empty());

    data->_loginRecordBlocked = false;
    data->recordLogin();
    engine::CCClock::set(kStart + 30, 0);
    data->recordLogin();  // already open: the first login time stands
    engine::CCClock::set(kStart + 90, 0);
    EXPECT_EQ(data->trackOnlineDuration(), 90000);
    EXPECT_EQ(data->trackOnlineDuration(), 0);
    ASSERT_EQ(appEvents().size(), 1u);
    const AnalyticsEvent online = appEvents()[0];
    EXPECT_EQ(online.id, "online");
    EXPECT_EQ(online.duration, 90000);
    const std::map<std::string, std::string> expected {
        {"svr", "7"},
        {"uid", "10001"},
        {"login", formatDateTime(kStart)},
        {"logingmt", std::to_string(kStart)},
        {"online", "90000"},
        {"onlinegmt", std::to_string(kStart + 90)},
        {"duration", "90000"},
    };
    EXPECT_EQ(online.attributes, expected);
    EXPECT_TRUE(data->_loginRecord.holdsNull());
    EXPECT_FALSE(data->_loginRecorded);

    // Back in the foreground: a new record.
    engine::CCClock::set(kStart + 1000, 0);
    data->recordLogin();
    engine::CCClock::set(kStart + 1002, 0);
    EXPECT_EQ(data->trackOnlineDuration(), 2000);
    EXPECT_EQ(appEvents().size(), 2u);
}

TEST_F(LoginRecordTest, ASessionLongerThanAReportHoldsIsCut)
{
    // Cut, not wrapped.
    data->_loginRecordBlocked = false;
    data->recordLogin();
    engine::CCClock::set(kStart + 90 + 40 * 86400, 0);
    EXPECT_EQ(data->trackOnlineDuration(), 2147483647);
    ASSERT_EQ(appEvents().size(), 1u);
    EXPECT_EQ(appEvents()[0].duration, 2147483647);
}

TEST_F(LoginRecordTest, ReportsReachTheAnalyticsPlugin)
{
    // Nothing is installed by hand: the reports find the plug-in registered
    // as "AnalyticsUmeng" through the plug-in manager, as the game does.
    data->_loginRecordBlocked = false;
    data->recordLogin();
    engine::CCClock::set(kStart + 90, 0);
    EXPECT_EQ(data->trackOnlineDuration(), 90000);
    data->trackPurchase(JsonValue::parseString(R"({"item":"gold","price":"120"})"));

    std::vector<DesktopAnalytics::Call> app;
    for (const DesktopAnalytics::Call& call : DesktopAnalytics::calls())
        if (call.service == "app")
            app.push_back(call);
    ASSERT_EQ(app.size(), 2u);
    EXPECT_EQ(app[0].operation, "eventWithDuration");
    EXPECT_EQ(app[0].arguments, (std::vector<std::string> {"online", "90000"}));
    EXPECT_EQ(app[0].attributes.at("uid"), "10001");
    EXPECT_EQ(app[0].attributes.at("duration"), "90000");
    EXPECT_EQ(app[1].operation, "event");
    EXPECT_EQ(app[1].arguments, (std::vector<std::string> {"purchase"}));
    EXPECT_EQ(app[1].attributes.at("item"), "gold");
    EXPECT_EQ(app[1].attributes.at("price"), "120");
}

TEST_F(LoginRecordTest, PurchasesVerificationAndServerId)
{
    data->trackPurchase(
        JsonValue::parseString(R"({"date":"2026-12-12","time":"10:00:00","pid":"p%s1","count":5})"));
    ASSERT_EQ(appEvents().size(), 1u);
    EXPECT_EQ(appEvents()[0].id, "purchase");
    const std::map<std::string, std::string> expected {
        {"date", "2026-12-12"}, {"time", "10:00:00"}, {"pid", "p%s1"}, {"count", ""}};
    EXPECT_EQ(appEvents()[0].attributes, expected);

    const struct {
        const char* player;
        bool unverified;
    } cases[] = {
        {R"({"verify_notification":{"result":1}})", false},
        {R"({"verify_notification":{"result":0}})", true},
        {R"({"verify_notification":{"result":"1"}})", true},
        {R"({})", true},
    };
    for (const auto& c : cases) {
        data->_userDataServer = JsonValue::parseString(c.player);
        EXPECT_EQ(data->isNotificationUnverified(), c.unverified) << c.player;
    }

    EXPECT_EQ(data->getCurrentServerId(), 7);
    data->_currentServerIndex = 0;
    EXPECT_EQ(data->getCurrentServerId(), 1);
    for (int index : {2, -1}) {
        data->_currentServerIndex = index;
        EXPECT_EQ(data->getCurrentServerId(), 0) << index;
    }
}

}  // namespace
