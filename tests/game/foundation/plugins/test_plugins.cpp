// Plug-ins by name, the channel plug-in over the desktop channel client and
// the analytics reports landing in the desktop recorder.
#include "game/foundation/plugins/AnalyticsUmeng.h"
#include "game/foundation/plugins/DynamicBRISKOLT.h"
#include "game/foundation/plugins/DynamicFacebook.h"
#include "game/foundation/plugins/GameEventTracker.h"
#include "game/foundation/plugins/PluginManager.h"
#include "game/foundation/plugins/ProtocolIAP.h"
#include "game/foundation/plugins/desktop/DesktopAnalytics.h"
#include "game/foundation/plugins/desktop/DesktopChannelSdk.h"
#include "support/scene_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace engine::plugin;

// Every call hands back the same process-wide manager, so registrations and created plug-ins
// outlive the test that caused them. Tests that need a fresh factory therefore use names of their
// own.
PluginManager* manager()
{
    return PluginManager::sharedPluginManager();
}

// Shared by nullFactory and countedFactory, so a test sets it to zero before counting.
int countingFactoryRuns = 0;
PluginProtocol* nullFactory()
{
    ++countingFactoryRuns;
    return nullptr;
}

// Both factories below create this same class, so a test tells them apart by the run counter and
// by pointer identity, not by name or version.
class CountedPlugin : public ProtocolIAP {
public:
    const char* getRegisteredName() override { return "TestCounted"; }
    const char* getVersionText() override { return "t"; }
};
PluginProtocol* countedFactory()
{
    ++countingFactoryRuns;
    return new CountedPlugin();
}
// Leaves the counter alone on purpose: if this factory ran in place of countedFactory, the count
// would stay 0.
PluginProtocol* otherFactory()
{
    return new CountedPlugin();
}

TEST(PluginManager, RegisteredPluginsAreFoundByExactName)
{
    struct Case {
        const char* name;
        const char* registered;  // null: no plug-in answers
    } cases[] = {
        {"AnalyticsUmeng", "AnalyticsUmeng"},
        {"DynamicFacebook", "DynamicFacebook"},
        {"DynamicBRISKOLT", "DynamicBRISKOLT"},
        {"analyticsumeng", nullptr},
        {"DynamicBRISKOLT ", nullptr},
        {"IAPAlipay", nullptr},
        {"", nullptr},
        {nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        // The lookup compares the whole name, case included: "analyticsumeng" and the BRISKOLT
        // name with a trailing space both miss. Empty and null names are accepted as input and
        // give null.
        PluginProtocol* plugin = manager()->getPlugin(c.name);
        if (!c.registered) {
            EXPECT_EQ(plugin, nullptr);
            continue;
        }
        // Ends the test on null, because the lines below dereference the plug-in.
        ASSERT_NE(plugin, nullptr);
        EXPECT_STREQ(plugin->getRegisteredName(), c.registered);
        EXPECT_STREQ(plugin->getVersionText(), "v0.1.01");
        EXPECT_EQ(manager()->getPlugin(c.name), plugin) << "one instance for the run";
    }
    // Down-casts pick the protocol.
    EXPECT_NE(dynamic_cast<ProtocolAnalytics*>(manager()->getPlugin("AnalyticsUmeng")), nullptr);
    // The cast gives null because this plug-in does not derive from the dynamic protocol; code
    // that casts a looked-up plug-in must expect that.
    EXPECT_EQ(dynamic_cast<ProtocolDynamic*>(manager()->getPlugin("AnalyticsUmeng")), nullptr);
    EXPECT_NE(dynamic_cast<ProtocolDynamic*>(manager()->getPlugin("DynamicBRISKOLT")), nullptr);
}

TEST(PluginManager, FactoriesRunOnceAndTheFirstRegistrationWins)
{
    countingFactoryRuns = 0;
    // A null result is not remembered as the answer for the name, so two lookups run this factory
    // twice.
    manager()->registerPlugin("TestNull", nullFactory);
    EXPECT_EQ(manager()->getPlugin("TestNull"), nullptr);
    EXPECT_EQ(manager()->getPlugin("TestNull"), nullptr);
    EXPECT_EQ(countingFactoryRuns, 2) << "a null result is asked for again";

    countingFactoryRuns = 0;
    // Constructing the registrar is what registers the factory. It comes before the direct
    // registration of the same name, so countedFactory is the one that has to win.
    PluginRegistrar registrar("TestCounted", countedFactory);
    manager()->registerPlugin("TestCounted", otherFactory);
    PluginProtocol* first = manager()->getPlugin("TestCounted");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(manager()->getPlugin("TestCounted"), first);
    // One run over two lookups shows two things: countedFactory was chosen, as otherFactory would
    // leave 0, and its instance was kept, as a second creation would give 2.
    EXPECT_EQ(countingFactoryRuns, 1);

    // A second registration of a built-in name keeps the first factory.
    PluginProtocol* analytics = manager()->getPlugin("AnalyticsUmeng");
    // The instance already exists at this point, so the late registration must not displace it
    // either.
    manager()->registerPlugin("AnalyticsUmeng", otherFactory);
    EXPECT_EQ(manager()->getPlugin("AnalyticsUmeng"), analytics);
}

TEST(ProtocolBases, DefaultsOfTheBases)
{
    // The base can be created on its own. Its registered name is null rather than empty, so code
    // that prints or compares the name has to allow for null.
    ProtocolDynamic dynamic;
    EXPECT_EQ(dynamic.getRegisteredName(), nullptr);
    EXPECT_STREQ(
        dynamic.getVersionText(), "ProtocolDynamic, v0.1.01 , subclass should override this interface!");
    EXPECT_STREQ(dynamic.getSdkVersion(), "Subclass should override this interface");
    EXPECT_EQ(dynamic.getPlatformKind(), 0);
    // No listener: nothing happens.
    dynamic.notifyLogout();
    dynamic.notifyLoginResult(0, "", "", "t");

    AnalyticsUmeng umeng;
    // The qualified calls bypass virtual dispatch and reach the base defaults, which the object
    // would otherwise hide behind its own overrides.
    EXPECT_STREQ(umeng.ProtocolAnalytics::getVersionText(),
        "ProtocolAnalytics, v0.1.01 , subclass should override this interface!");
    EXPECT_STREQ(umeng.ProtocolAnalytics::getSdkVersion(), "Subclass should override this interface");
    EXPECT_STREQ(umeng.getSdkVersion(), "UMeng no version info");
}

// Acts as both kinds of listener, so one object can be attached for logins and logouts alike. It
// has to stay alive for as long as it is attached to a plug-in.
struct LoginRecorder : LoginResultListener, LogoutListener {
    void onLoginResult(int code, const char* account, const char* userId, const char* token) override
    {
        // The texts are copied into strings, so they stay readable after the callback returns. The
        // three pointers must not be null, since a string cannot be built from one.
        logins.emplace_back(code, account, userId, token);
    }
    void onLogout() override { ++logouts; }
    std::vector<std::tuple<int, std::string, std::string, std::string>> logins;
    int logouts = 0;
};

// The tests share one long-lived plug-in, so this fixture resets the desktop client around each of
// them and detaches the listeners afterwards.
class ChannelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        channel = dynamic_cast<ProtocolDynamic*>(manager()->getPlugin("DynamicBRISKOLT"));
        ASSERT_NE(channel, nullptr);
        DesktopChannelSdk::reset();
    }
    // The order matters. A test's recorder is a local that is already destroyed when this runs, so
    // the listeners are detached before pending answers are delivered; otherwise an answer could
    // call into a dead object. Delivering them here also keeps them out of the next test.
    void TearDown() override
    {
        channel->setLoginResultListener(nullptr);
        channel->setLogoutListener(nullptr);
        DesktopChannelSdk::deliverPending();
        DesktopChannelSdk::reset();
    }
    ProtocolDynamic* channel = nullptr;
};

TEST_F(ChannelTest, OneAdapterForTheRun)
{
    DynamicBRISKOLTImpl* impl = DynamicBRISKOLTImpl::shared();
    ASSERT_NE(impl, nullptr);
    EXPECT_EQ(manager()->getPlugin("DynamicBRISKOLT"), channel);
    EXPECT_EQ(DynamicBRISKOLTImpl::shared(), impl);
    // The adapter points back to the very plug-in the manager returns, and repeated lookups
    // replace neither of the two.
    EXPECT_EQ(impl->curProtocol(), channel);
    EXPECT_TRUE(impl->bInLoginInterface());
    EXPECT_EQ(channel->getPlatformKind(), 4);
}

TEST_F(ChannelTest, LoginDeliversTheTokenToTheListener)
{
    LoginRecorder listener;
    channel->setLoginResultListener(&listener);
    channel->configDeveloperInfo({{"loginServer", "http://127.0.0.1:1/account"}});

    // Scripted outcomes are used up in order, one per login, so the four logins below meet
    // success, second success, cancel and fail.
    DesktopChannelSdk::scriptLogin(DesktopChannelSdk::LoginOutcome::Success, "tok-1");
    DesktopChannelSdk::scriptLogin(DesktopChannelSdk::LoginOutcome::SecondSuccess, "tok 2\xe2\x9c\x93");
    DesktopChannelSdk::scriptLogin(DesktopChannelSdk::LoginOutcome::Cancel);
    DesktopChannelSdk::scriptLogin(DesktopChannelSdk::LoginOutcome::Fail);
    for (int i = 0; i < 4; ++i)
        channel->login();
    EXPECT_TRUE(listener.logins.empty()) << "answers come later, on the main loop";
    // Four logins give two deliveries: the cancelled and the failed one produce no callback at
    // all, so a listener cannot count on hearing back after each login.
    EXPECT_EQ(DesktopChannelSdk::deliverPending(), 2);

    using Login = std::tuple<int, std::string, std::string, std::string>;
    // Both kinds of success arrive as code 0 with empty account and user id. The token passes
    // through byte for byte, including its space and the multi-byte character.
    EXPECT_EQ(listener.logins, (std::vector<Login> {{0, "", "", "tok-1"}, {0, "", "", "tok 2\xe2\x9c\x93"}}));
    // Each login sends its option just before the login request, whatever the outcome, which makes
    // eight entries for four logins.
    EXPECT_EQ(DesktopChannelSdk::requests(),
        (std::vector<std::string> {"setLoginOption 1", "login", "setLoginOption 1", "login",
            "setLoginOption 1", "login", "setLoginOption 1", "login"}));

    // A login answered after the listener left reaches nobody.
    channel->setLoginResultListener(nullptr);
    channel->login();
    DesktopChannelSdk::deliverPending();
    EXPECT_EQ(listener.logins.size(), 2u);
}

TEST_F(ChannelTest, LogoutAndUserCenter)
{
    // No logout listener: the service's logout goes nowhere.
    channel->logout();
    // Flushes the first logout while nobody listens. Left pending, it could reach the listener
    // attached below and raise the count to 2.
    DesktopChannelSdk::deliverPending();

    LoginRecorder listener;
    channel->setLogoutListener(&listener);
    channel->logout();
    channel->enterUserCenter();
    DesktopChannelSdk::deliverPending();
    // Two logouts were requested but one came after the listener was attached, and opening the
    // user center does not count as a logout. The request log still holds both.
    EXPECT_EQ(listener.logouts, 1);
    EXPECT_EQ(DesktopChannelSdk::requests(), (std::vector<std::string> {"logout", "logout", "userCenter"}));
}

TEST_F(ChannelTest, PurchaseHandsTheOrderToThePaymentScreen)
{
    // Started afresh (as the first lookup does) the plug-in has no settings
    // yet: nothing reaches the client.
    DynamicBRISKOLT& fresh = *static_cast<DynamicBRISKOLT*>(channel);
    // The shared plug-in may hold settings from an earlier test. Running init again drops them, so
    // the null check below does not depend on test order.
    ASSERT_TRUE(fresh.init());
    EXPECT_EQ(fresh.getUserInfo(), nullptr);
    StringMap empty;
    // Without settings the purchase stops before the client, and no payment is recorded.
    fresh.purchase(empty);
    EXPECT_TRUE(DesktopChannelSdk::payments().empty());

    fresh.configDeveloperInfo({{"loginServer", "http://acc"}, {"zoneId", "7"}});
    StringMap order {{"order_id", "A1"}};
    // Fields missing from the order do not block the purchase; they go out as empty text. The call
    // also writes into the caller's map, adding the missing keys with empty values.
    fresh.purchase(order);
    ASSERT_EQ(DesktopChannelSdk::payments().size(), 1u);
    const auto& pay = DesktopChannelSdk::payments()[0];
    EXPECT_EQ(pay.orderId, "A1");
    EXPECT_EQ(pay.fee, "");
    EXPECT_EQ(pay.subject, "");
    EXPECT_EQ(pay.gameServer, "");
    EXPECT_EQ(pay.userId, "");
    // These two values come from neither the order nor the settings given here, so just their
    // lengths are checked.
    EXPECT_EQ(pay.gameId.size(), 4u);
    EXPECT_EQ(pay.signKey.size(), 32u);
    // The loginServer added to the order is empty although the settings hold one: the settings are
    // not merged into the order.
    EXPECT_EQ(order,
        (StringMap {{"order_id", "A1"}, {"productName", ""}, {"loginServer", ""}, {"productPrice", ""}}));

    // The price travels as text, so "6.00" keeps its decimals, and the unknown key does not
    // disturb the purchase.
    StringMap full {{"order_id", "B2"}, {"productName", "Gold"}, {"productPrice", "6.00"}, {"extra", "x"}};
    fresh.purchase(full);
    ASSERT_EQ(DesktopChannelSdk::payments().size(), 2u);
    EXPECT_EQ(DesktopChannelSdk::payments()[1].fee, "6.00");
    EXPECT_EQ(DesktopChannelSdk::payments()[1].subject, "Gold");

    // The plug-in keeps its own copy of the settings.
    ASSERT_NE(fresh.getUserInfo(), nullptr);
    // The map passed to configDeveloperInfo was a temporary, gone once that statement ended, so a
    // stored pointer to it would dangle here.
    EXPECT_EQ(fresh.getUserInfo()->at("loginServer"), "http://acc");
}

class AnalyticsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        analytics = dynamic_cast<ProtocolAnalytics*>(manager()->getPlugin("AnalyticsUmeng"));
        ASSERT_NE(analytics, nullptr);
        DesktopAnalytics::clear();
    }
    // The debug flag lives on the shared plug-in. Left on, it would break a test that expects
    // silent rejection.
    void TearDown() override { analytics->setDebugMode(false); }
    ProtocolAnalytics* analytics = nullptr;
};

TEST_F(AnalyticsTest, AppEventsLandWithTheirArguments)
{
    StringMap purchase {{"uid", "42"}, {"product", "gold_6"}};
    StringMap none;
    analytics->startWithAppKey("0123456789abcdef01234567");
    // Three attribute cases follow: a filled map, an empty map and null. The recorder keeps the
    // last two apart, as an empty map still counts as having attributes.
    analytics->trackEvent("purchase", &purchase);
    analytics->trackEvent("purchase", &none);
    analytics->trackEvent("purchase", nullptr);
    analytics->trackEventWithDuration("online", 123456, &purchase);
    analytics->beginTimedEvent("t");
    analytics->endTimedEvent("t");
    // Invalid ids and keys send nothing.
    analytics->startWithAppKey("");
    analytics->trackEvent("", &purchase);
    analytics->trackEvent(nullptr, nullptr);
    analytics->trackEventWithDuration("", 1, nullptr);
    analytics->beginTimedEvent(nullptr);

    const auto& calls = DesktopAnalytics::calls();
    // One start, three plain events, one with a duration, one begin and one end make seven; the
    // five invalid calls add nothing.
    ASSERT_EQ(calls.size(), 7u);
    EXPECT_EQ(calls[0].operation, "startWithAppkey");
    EXPECT_EQ(calls[0].arguments, std::vector<std::string> {"0123456789abcdef01234567"});
    EXPECT_EQ(calls[1].arguments, std::vector<std::string> {"purchase"});
    EXPECT_TRUE(calls[1].hasAttributes);
    EXPECT_EQ(calls[1].attributes, purchase);
    EXPECT_TRUE(calls[2].hasAttributes);
    EXPECT_TRUE(calls[2].attributes.empty());
    EXPECT_FALSE(calls[3].hasAttributes);
    // The duration is recorded as a second text argument after the event id, with the attributes
    // kept separately.
    EXPECT_EQ(calls[4].arguments, (std::vector<std::string> {"online", "123456"}));
    EXPECT_EQ(calls[4].attributes, purchase);
    EXPECT_EQ(calls[5].operation, "beginEvent");
    EXPECT_EQ(calls[6].operation, "endEvent");
    for (const auto& call : calls)
        EXPECT_EQ(call.service, "app");
}

TEST_F(AnalyticsTest, InvalidIdsAreReportedOnlyWithDebugOutput)
{
    testing::internal::CaptureStdout();
    analytics->trackEvent("", nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    analytics->setDebugMode(true);
    // Reading the captured output ended the first capture, so a new one has to begin before the
    // next calls.
    testing::internal::CaptureStdout();
    analytics->trackEvent("", nullptr);
    analytics->startWithAppKey(nullptr);
    analytics->trackEventWithDuration(nullptr, 5, nullptr);
    // The comparison is exact, and the message for an event with a duration has no exclamation
    // mark, unlike the other two.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
        "AnalyticsUmeng : eventId is invalid!\nAnalyticsUmeng : appkey is invalid!\n"
        "AnalyticsUmeng : eventId is invalid\n");
}

TEST_F(AnalyticsTest, GameAnalyticsAndAdTracking)
{
    // One start records two calls, the SDK type first and then the app id; the null second
    // argument is accepted. The start with an empty app id records neither.
    GameEventTracker::onStart("APPID", nullptr);
    GameEventTracker::onStart("", "APPLE_APP_STORE");
    GameEventTracker::AccountHandle none = GameEventTracker::setAccount("");
    EXPECT_EQ(none, nullptr);
    GameEventTracker::AccountHandle account = GameEventTracker::setAccount("uid7");
    EXPECT_NE(account, nullptr);
    // An empty id gives null again but does not disturb the earlier handle: the calls below still
    // record under uid7.
    EXPECT_EQ(GameEventTracker::setAccount(""), nullptr);
    GameEventTracker::setAccountType(account, 1);
    GameEventTracker::setAccountName(account, "");
    GameEventTracker::setAccountName(account, "Nobu");
    GameEventTracker::setLevel(account, 5);
    GameEventTracker::setGameServer(account, "S1");
    GameEventTracker::onReward(30, "getGold");
    GameEventTracker::onItemPurchase("costGold", 1, 12.5);
    GameEventTracker::onItemPurchase("", 1, 1);
    // A null product is tolerated and recorded as empty brackets, while the null order id on the
    // next call drops that whole request.
    GameEventTracker::onChargeRequest("O1", nullptr, 6, "CNY", 60, "desktop");
    GameEventTracker::onChargeRequest(nullptr, "p", 6, "CNY", 60, "desktop");
    GameEventTracker::onChargeSuccess("O1");
    GameEventTracker::onMissionBegin("1-1");
    GameEventTracker::onMissionCompleted("1-1");
    GameEventTracker::onMissionFailed("1-2", "fail");
    GameEventTracker::onMissionFailed("", "fail");
    trackCpaInit("appstore");
    trackCpaLogin("player");
    trackCpaRegister("player");
    trackCpaPay("player", "receipt", 6, "CNY");
    // Probes both edges of the accepted range: 1 and 10 are recorded, 0 and 11 are dropped without
    // a trace.
    for (int n : {0, 1, 10, 11})
        trackCpaCustomEvent(n);

    std::vector<std::string> seen;
    for (const auto& call : DesktopAnalytics::calls())
        seen.push_back(call.describe());
    const std::vector<std::string> expected = {
        "game setSdkType [1]",
        "game onStart [APPID]",
        "game setAccount [uid7]",
        "game setAccountType [uid7] [1]",
        "game setAccountName [uid7] [Nobu]",
        "game setLevel [uid7] [5]",
        "game setGameServer [uid7] [S1]",
        "game onReward [30] [getGold]",
        "game onPurchase [costGold] [1] [12.5]",
        "game onChargeRequest [O1] [] [6] [CNY] [60] [desktop]",
        "game onChargeSuccess [O1]",
        "game onBegin [1-1]",
        "game onCompleted [1-1]",
        "game onFailed [1-2] [fail]",
        "cpa init [00000000000000000000000000000000] [appstore]",
        "cpa login [player]",
        "cpa register [player]",
        "cpa pay [player] [receipt] [6] [CNY]",
        "cpa custom [1]",
        "cpa custom [10]",
    };
    // Comparing whole lists checks order as well as content, so a rejected call that slipped
    // through would show up as an extra entry.
    EXPECT_EQ(seen, expected);
}

TEST(DynamicFacebookPlugin, ReportsNothing)
{
    auto* facebook = dynamic_cast<ProtocolDynamic*>(manager()->getPlugin("DynamicFacebook"));
    ASSERT_NE(facebook, nullptr);
    EXPECT_STREQ(facebook->getSdkVersion(), "3.6.0");
    EXPECT_EQ(facebook->getPlatformKind(), 4);
    // As with the channel plug-in, the adapter's back pointer must name the instance the manager
    // hands out.
    EXPECT_EQ(DynamicFacebookImpl::shared()->curProtocolIAP, facebook);
    LoginRecorder listener;
    facebook->setLoginResultListener(&listener);
    facebook->configDeveloperInfo({});
    facebook->login();
    facebook->logout();
    // Flushes the queue first, so the empty list means no answer was sent rather than one still
    // waiting.
    DesktopChannelSdk::deliverPending();
    EXPECT_TRUE(listener.logins.empty());
    facebook->setLoginResultListener(nullptr);
}

}  // namespace

namespace {

// With a running director the client's answers arrive at the next frame,
// without anyone delivering them by hand.
class ChannelOnTheMainLoop : public vmtest::SceneTest { };

TEST_F(ChannelOnTheMainLoop, LoginAnswersAtTheNextFrame)
{
    auto* channel = dynamic_cast<ProtocolDynamic*>(manager()->getPlugin("DynamicBRISKOLT"));
    ASSERT_NE(channel, nullptr);
    // This fixture does not share the channel tests' set-up, so the test resets the client and
    // detaches its listener itself.
    DesktopChannelSdk::reset();
    LoginRecorder listener;
    channel->setLoginResultListener(&listener);
    DesktopChannelSdk::scriptLogin(DesktopChannelSdk::LoginOutcome::Success, "frame-token");
    channel->login();
    EXPECT_TRUE(listener.logins.empty());
    // Stands in for the manual delivery used in the other channel tests: running one frame is
    // enough to bring the answer.
    frame();
    ASSERT_EQ(listener.logins.size(), 1u);
    // Index 3 is the token, after code, account and user id.
    EXPECT_EQ(std::get<3>(listener.logins[0]), "frame-token");
    // The plug-in outlives this local recorder, so it must let go of the pointer before the test
    // returns.
    channel->setLoginResultListener(nullptr);
}

}  // namespace
