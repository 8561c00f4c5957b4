// The limited push reward: its four states on the server's clock, the
// countdown's text and colour, the reward it shows, and the claim.
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "engine/base/CCArray.h"
#include "engine/base/CCClock.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/text/CCLabelTTF.h"
#include "game/rewards/MPushReward.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "rewards_panel_test.h"

using namespace engine;
using JsonBox::JsonValue;

namespace {

// Runs the push reward panel against window data placed in the player's data, and reads the
// results from its labels, button and state. The countdown tests set the clock by hand, while the
// claim tests build a window around the real time and answer the request from a test server. The
// panel picks up changed data or time at its once-a-second refresh or when refreshState is called,
// so a test has to do one or the other before it looks. The last tests cover leaving the panel,
// with and without a claim still waiting for its reply.
constexpr long kStart = 1800000000;  // the window opens; it ends an hour later; the next opens 3 h after it
// The times are literals that have to agree with kStart: 3600 above it for the end and 10800 above
// it for the next window. Changing one means changing the others.
const std::string kWindow = R"({"notification": {"id": "1", "start_time": 1800000000, "end_time": 1800003600,
    "status": 0, "next": {"id": "2", "start_time": 1800010800}}})";

class PushRewardTest : public rewardstest::RewardsPanelTest {
protected:
    void TearDown() override
    {
        RewardsPanelTest::TearDown();
        // The clock setting is static and outlives the fixture, so a time set by one test would
        // otherwise carry over to the next.
        CCClock::useSystemTime();
    }
    // On the server's clock, as the local one.
    MPushReward* openPush()
    {
        DatModule::sharedDatModule()->_serverLoginData["time_diff"] = 0;
        MPushReward* push = open<MPushReward>("menu_push_reward.ccbi");
        if (push)
            hud->addChild(push, 1000, 1000);
        return push;
    }
    std::string time() { return textOf(member("m_pLabelTime")); }
    bool red()
    {
        // Green is checked too because white also has a red channel of 255.
        return member<CCLabelTTF>("m_pLabelTime")->getColor().r == 255 &&
            member<CCLabelTTF>("m_pLabelTime")->getColor().g == 0;
    }
    bool grey() { return member<CCLabelTTF>("m_pLabelTime")->getColor().r == 166; }
    bool shown(const char* name) { return member(name)->isVisible(); }
};

TEST_F(PushRewardTest, TheCountdownFollowsTheServerClockThroughTheFourStates)
{
    DatModule::sharedDatModule()->_userDataServer = JsonValue::parseString(kWindow);
    // Half a second past each whole second, so that each once-a-second
    // refresh lands on the next whole second.
    CCClock::set(kStart - 2, 500000);
    MPushReward* push = openPush();
    ASSERT_NE(push, nullptr);
    frames(1);

    // Steps add up from row to row. The clock starts at whole second kStart - 2, so the rows see 2
    // and 1 seconds to the start. The third lands exactly on kStart, which already counts as open,
    // and shows the full 3600 seconds to the end.
    struct Step {
        double seconds;  // stepped before looking
        MPushReward::State state;
        const char* time;
        bool red;
        bool button;
    } steps[] = {
        {0, MPushReward::State::kBefore, "00:00:02", false, false},
        {1, MPushReward::State::kBefore, "00:00:01", false, false},
        {1, MPushReward::State::kOpen, "01:00:00", true, true},
        {1, MPushReward::State::kOpen, "00:59:59", true, true},
    };
    for (const Step& s : steps) {
        stepSeconds(s.seconds);
        EXPECT_EQ(push->getState(), s.state) << s.time;
        EXPECT_EQ(time(), s.time);
        EXPECT_EQ(red(), s.red) << s.time;
        EXPECT_EQ(grey(), !s.red) << s.time;
        EXPECT_EQ(member<CCMenuItem>("m_pMenuItemGet")->isEnabled(), s.button) << s.time;
        EXPECT_EQ(shown("m_pLabelRemain"), s.state == MPushReward::State::kOpen);
        EXPECT_EQ(shown("m_pLabelNext"), s.state != MPushReward::State::kOpen);
        EXPECT_TRUE(shown("m_pLabelGet"));
        EXPECT_FALSE(shown("m_pLabelGot"));
    }
    // The window's reward: push row 1 gives two of item 7002.
    EXPECT_EQ(textOf(member("m_pLabelName")), "中经验卡");
    EXPECT_EQ(textOf(member("m_pLabelCount")), "2");
    EXPECT_EQ(textOf(member("m_pLabelInfo")), "限时登录即可领取经验卡。");
    EXPECT_EQ(push->getCurrentNotificationId(), "1");

    // Claimed: the countdown runs to the next window, in grey.
    DatModule::sharedDatModule()->_userDataServer["notification"]["status"] = 1;
    // This is 2 seconds into the window, and the next one starts at 10800: 10798 seconds are left,
    // or 02:59:58.
    stepSeconds(1);
    EXPECT_EQ(push->getState(), MPushReward::State::kClaimed);
    EXPECT_EQ(time(), "02:59:58");
    EXPECT_TRUE(grey());
    EXPECT_FALSE(member<CCMenuItem>("m_pMenuItemGet")->isEnabled());
    EXPECT_FALSE(shown("m_pLabelGet"));
    EXPECT_TRUE(shown("m_pLabelGot"));

    // After the window the next one's reward shows; past its start too the
    // countdown stays at zeros until new data comes.
    CCClock::set(kStart + 3600, 0);
    // Setting the clock runs no frames, so the refresh is called by hand. The time equals
    // end_time, which already counts as after the window, even with the reward claimed. 10800 -
    // 3600 leaves two hours.
    push->refreshState();
    EXPECT_EQ(push->getState(), MPushReward::State::kAfter);
    EXPECT_EQ(time(), "02:00:00");
    EXPECT_EQ(textOf(member("m_pLabelName")), "扫荡卷轴");
    EXPECT_EQ(textOf(member("m_pLabelCount")), "3");
    // The reward on show is the next window's, yet the current id remains that of the window in
    // the data.
    EXPECT_EQ(push->getCurrentNotificationId(), "1");
    CCClock::set(kStart + 20000, 0);
    // The next start is 9200 seconds in the past here, so the difference is negative and must not
    // reach the label.
    push->refreshState();
    EXPECT_EQ(time(), "00:00:00");

    // A countdown of 100 hours shows three hour digits.
    CCClock::set(kStart - 360000, 0);
    // 360000 seconds are 100 hours to this window's own start. The status is still 1, but before
    // the start it doesn't turn the countdown to the next window, which would give 103 hours.
    push->refreshState();
    EXPECT_EQ(time(), "100:00:00");
}

TEST_F(PushRewardTest, WithoutWindowDataItShowsTheAfterStateAndNothingToClaim)
{
    DatModule::sharedDatModule()->_userDataServer = JsonValue::parseString("{}");
    MPushReward* push = openPush();
    ASSERT_NE(push, nullptr);
    frames(1);
    EXPECT_EQ(push->getState(), MPushReward::State::kAfter);
    // With no next start to count to, the label reads the same as when that start has passed.
    EXPECT_EQ(time(), "00:00:00");
    EXPECT_EQ(textOf(member("m_pLabelName")), "");
    EXPECT_TRUE(showsMissingPicture(member("m_pSpriteIcon")));
    // Read without inserting what the player's data lacks.
    EXPECT_FALSE(playerData().hasMember("notification"));
}

TEST_F(PushRewardTest, AClaimMergesTheReplyAndTheNextRefreshShowsItClaimed)
{
    // The requests carry the real time, which the server checks: the window
    // opened 10 s ago on it.
    const long now = static_cast<long>(std::time(nullptr));
    // An hour-long window with 3590 seconds left, wide enough that a slow run doesn't fall out of
    // it.
    seedPlayer(R"({"notification": {"id": "1", "start_time": )" + std::to_string(now - 10) +
        R"(, "end_time": )" + std::to_string(now + 3590) +
        R"(, "status": 0, "next": {"id": "2", "start_time": )" + std::to_string(now + 10000) + "}}}");
    startServer();
    handleRequest("notification.get_notification_reward", [](devserver::GatewayContext& context) {
        JsonValue reply = JsonValue::parseString(R"({"result": 1, "status": 1,
            "base_data": {"notification": {"status": 1}}})");
        // Success depends on the window's id arriving as the request's second element, so a claim
        // sent with another id is refused and fails the checks below.
        return context.request[1].stringOrEmpty() == "1"
            ? reply
            : JsonValue::parseString(R"({"result": 0, "data": 1320})");
    });
    // The clock isn't set in this test, so the panel also runs on system time and finds the window
    // open.
    MPushReward* push = openPush();
    ASSERT_NE(push, nullptr);
    frames(1);
    ASSERT_EQ(push->getState(), MPushReward::State::kOpen);
    tap(member("m_pMenuItemGet"));
    // The loading overlay stays on the panel from the tap until the reply is delivered.
    EXPECT_NE(push->getChildByTag(LoadingLayer::kLoadingOverlayTag), nullptr);
    deliverReplies();
    ASSERT_EQ(gatewayRequests().size(), 1u);
    EXPECT_EQ(gatewayRequests()[0].name, "notification.get_notification_reward");
    EXPECT_EQ(push->getChildByTag(LoadingLayer::kLoadingOverlayTag), nullptr);
    // The reply carries only the status. The merge must keep the window's times beside it, as the
    // claimed state below still depends on them.
    EXPECT_EQ(playerData()["notification"]["status"].intOrZero(), 1);
    EXPECT_EQ(hud->refreshes, 1);
    stepSeconds(1);
    EXPECT_EQ(push->getState(), MPushReward::State::kClaimed);

    // A refused claim shows the message on the panel.
    handleRequest("notification.get_notification_reward",
        [](devserver::GatewayContext&) { return JsonValue::parseString(R"({"result": 0, "data": 1321})"); });
    // The button is disabled once the reward is claimed, so the handler is called directly to send
    // a second request.
    push->onButtonGet(nullptr);
    deliverReplies();
    EXPECT_NE(dynamic_cast<NUIAlert*>(push->getChildByTag(MPushReward::kAlertTag)), nullptr);
    // The overlay has to go on a refusal as well as on success.
    EXPECT_EQ(push->getChildByTag(LoadingLayer::kLoadingOverlayTag), nullptr);
}

TEST_F(PushRewardTest, LeavingLetsTheCityHudAboveResumeItsTutorial)
{
    DatModule::sharedDatModule()->_userDataServer = JsonValue::parseString(kWindow);
    // The extra node makes the HUD the panel's grandparent, so looking at the direct parent alone
    // would not find it.
    CCNode* holder = CCNode::create();
    hud->addChild(holder);
    MPushReward* push = open<MPushReward>("menu_push_reward.ccbi");
    ASSERT_NE(push, nullptr);
    holder->addChild(push);
    frames(1);
    push->removeFromParentAndCleanup(true);
    ASSERT_EQ(city.count("resumeTutorial"), 1u);
    EXPECT_EQ(city.callsOf("resumeTutorial")[0].node(), hud);
}

TEST_F(PushRewardTest, AClaimsReplyAfterThePanelLeftTouchesNothingFreed)
{
    const long now = static_cast<long>(std::time(nullptr));
    const std::string window = R"({"notification": {"id": "1", "start_time": )" + std::to_string(now - 10) +
        R"(, "end_time": )" + std::to_string(now + 3590) +
        R"(, "status": 0, "next": {"id": "2", "start_time": )" + std::to_string(now + 10000) + "}}}";
    seedPlayer(window);
    startServer();
    // Both cases start from here with fresh data and a new HUD, so a status of 1 left by an
    // earlier claim can't carry over.
    const auto opened = [this, window]() -> CCNode* {
        seedPlayer(window);
        hud = rewardstest::TestHud::create();
        city.hud = hud;
        run(hud);
        MPushReward* push = openPush();
        if (push)
            frames(1);
        return push;
    };
    const auto claim = [](CCNode* push) { static_cast<MPushReward*>(push)->onButtonGet(nullptr); };
    const auto close = [](CCNode* push) { static_cast<MPushReward*>(push)->onButtonCloseView(nullptr); };
    // The cases differ in how the panel goes while its claim is pending: by its own close handler,
    // or along with the whole scene.
    sweepLateReplies({
        {"a claim, the panel closed", "notification.get_notification_reward", opened, claim, close},
        {"a claim, the screen gone", "notification.get_notification_reward", opened, claim, leaveScene()},
    });
}

}  // namespace
