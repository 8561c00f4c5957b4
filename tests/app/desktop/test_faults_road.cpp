// The road against a failing server: its table of cases agrees with the
// faults the development server can inject, and what a player sees after a
// failure is judged the same way the road judges it.
#include "app/desktop/roadkit/ServerControl.h"
#include "app/desktop/roads/faults/FaultsRoad.h"
#include "engine/scene/CCLayer.h"
#include "game/foundation/crypto/RequestCodec.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "support/control_token.h"
#include "support/dev_server_login.h"
#include "support/panel_kit.h"
#include "tools/devserver/DevServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace engine;
using JsonBox::JsonValue;

namespace {

// Every case's fault can fire on its endpoint (or is one the road makes on
// the gateway), no case is there twice, every place of the road to the city
// is tried with every kind the server can show there (one result more than
// asked for is no failure for the client, and "none" is none), every kind
// the server has is tried somewhere, and every action and endpoint the road
// knows is played.
TEST(FaultsRoadCases, EachEndpointIsTriedWithEveryFaultItCanShow)
{
    std::map<std::string, std::set<std::string>> tried;
    std::set<std::string> kinds, endpoints, actions;
    for (const FaultsRoad::Case& c : FaultsRoad::cases()) {
        const std::string kind = c.kind;
        if (FaultsRoad::isRoadKind(kind)) {
            EXPECT_EQ(std::string(c.endpoint), "gateway") << c.action << " " << kind;
        } else {
            devserver::Fault fault;
            ASSERT_TRUE(devserver::parseFault(kind, fault)) << kind;
            EXPECT_TRUE(devserver::faultApplies(c.endpoint, fault))
                << c.action << " " << c.endpoint << "=" << kind;
        }
        EXPECT_TRUE(tried[std::string(c.action) + "/" + c.endpoint].insert(kind).second)
            << "twice: " << c.action << " " << kind;
        kinds.insert(kind);
        endpoints.insert(c.endpoint);
        actions.insert(c.action);
    }
    const char* const serverKinds[] = {"http500", "stall", "garbage", "no_result", "short_result", "err_id",
        "bad_crc", "bad_md5", "cut_short", "result_not_array", "http502", "http503", "http504", "http408",
        "http429", "long_body", "other_reply"};
    const char* const roadPlaces[] = {"login/visitor_login", "server list/game_login", "hot update/hot_list",
        "hot update/hot_file", "enter city/gateway", "mail panel/gateway", "purchase/gateway",
        "battle/gateway", "configuration/config", "install report/count_install",
        "visitor check/can_visitor"};
    for (const char* place : roadPlaces) {
        SCOPED_TRACE(place);
        ASSERT_EQ(tried.count(place), 1u);
        const std::string endpoint = std::string(place).substr(std::string(place).find('/') + 1);
        for (const char* kind : serverKinds) {
            devserver::Fault fault;
            ASSERT_TRUE(devserver::parseFault(kind, fault)) << kind;
            EXPECT_EQ(tried[place].count(kind) == 1, devserver::faultApplies(endpoint, fault)) << kind;
        }
    }
    for (const char* kind : serverKinds)
        EXPECT_EQ(kinds.count(kind), 1u) << kind;
    for (const char* kind : {"slow", "refused", "retry"})
        EXPECT_EQ(kinds.count(kind), 1u) << kind;
    for (const char* endpoint :
        {"config", "count_install", "can_visitor", "visitor_login", "game_login", "hot_list", "hot_file",
            "gateway", "register", "forgot_password", "verify_email", "login_channel"})
        EXPECT_EQ(endpoints.count(endpoint), 1u) << endpoint;
    for (const char* action : {"login", "server list", "hot update", "enter city", "mail panel", "purchase",
             "battle", "configuration", "install report", "visitor check", "messages panel", "friends panel",
             "tasks panel", "rankings panel", "bag panel", "market panel", "account binding", "e-mail check",
             "password reset", "channel login"})
        EXPECT_EQ(actions.count(action), 1u) << action;
}

// A city panel's gateway faults are set for the requests that panel sends,
// each one the server answers: a name missing or misspelt would let the
// panel's request pass the fault, or a request of the city's meet it. The
// road's own places (entering the city, the purchase, the battle) keep
// their faults for every request.
TEST(FaultsRoadCases, APanelsGatewayFaultsAreSetForItsOwnRequests)
{
    const devserver::GatewayHandlerTable handlers;
    std::set<std::string> panels;
    for (const FaultsRoad::Case& c : FaultsRoad::cases()) {
        const std::string action = c.action;
        if (std::string(c.endpoint) != "gateway")
            continue;
        const std::vector<std::string> requests = FaultsRoad::panelRequests(action);
        if (action == "enter city" || action == "purchase" || action == "battle") {
            EXPECT_TRUE(requests.empty()) << action;
            continue;
        }
        ASSERT_FALSE(requests.empty()) << action;
        panels.insert(action);
        for (const std::string& name : requests)
            EXPECT_NE(handlers.find(name), nullptr) << action << ": " << name;
    }
    EXPECT_EQ(panels.size(), 7u);
    const std::vector<std::string> mail = FaultsRoad::panelRequests("mail panel");
    EXPECT_NE(std::find(mail.begin(), mail.end(), "mail.get_all_mail"), mail.end());
}

// A failure's message names the server that failed, or none; never another.
TEST(FaultsRoadCases, AMessageNamingAnotherServerIsCaught)
{
    const struct {
        const char* endpoint;
        const char* text;
        const char* other;
    } cases[] = {
        {"gateway", "无法连接游戏服务器，请重试。", ""},
        {"gateway", "无法连接账号服务器，请重试。", "账号服务器"},
        {"hot_file", "无法连接账号服务器，请重试。", "账号服务器"},
        {"hot_list", "无法连接更新服务器，请重试。", ""},
        {"game_login", "游戏服务器的回复无法读取。", ""},
        {"visitor_login", "无法连接账号服务器，请重试。", ""},
        {"can_visitor", "无法连接游戏服务器，请重试。", "游戏服务器"},
        {"config", "无法连接配置服务器，请重试。", ""},
        {"config", "服务器维护中或登录已失效，请稍后再试。", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FaultsRoad::otherServerNamed(c.endpoint, c.text), c.other) << c.endpoint << " " << c.text;
}

// A case counts as the player's answer to its fault only when that fault
// fired; one whose fault never fired is played again, then is a fault of
// the road, whatever its end looked like.
TEST(FaultsRoadCount, ACaseCountsOnlyWhenItsFaultFired)
{
    using Count = FaultsRoad::Count;
    const struct {
        const char* name;
        bool fault;
        int fired;
        int playedBefore;
        Count count;
    } rows[] = {
        {"answered", false, 1, 0, Count::kOk},
        {"answered on its second play", false, 2, 1, Count::kOk},
        {"a fault found", true, 1, 0, Count::kFault},
        {"a message, the fault never fired", false, 0, 0, Count::kPlayAgain},
        {"a fault found, the fault never fired", true, 0, 0, Count::kPlayAgain},
        {"the server did not say", false, -1, 0, Count::kPlayAgain},
        {"never fired, played again", false, 0, FaultsRoad::kPlays - 1, Count::kNeverPlayed},
        {"not told, played again", false, -1, FaultsRoad::kPlays - 1, Count::kNeverPlayed},
    };
    for (const auto& row : rows)
        EXPECT_EQ(FaultsRoad::countCase(row.fault, row.fired, row.playedBefore), row.count) << row.name;
}

// The run's case: a notification poll of the case before reaches the
// server after the case's reset and is told its session ended, and the
// game goes to the title before the purchase's fault is set. What the
// player then saw answers no fault of the case: the server's count of the
// case's fault says it never fired, and the case does not pass. Played
// on, the poll of the new session passes the purchase's fault too; the
// purchase meets it, and only then does the case count.
TEST(FaultsRoadCount, AStrayPostBeforeACasesFaultIsSetDoesNotLetTheCasePass)
{
    devserver::DevServerOptions options;
    options.contentDir = VM_DEVSERVER_CONTENT_DIR;
    options.logSink = [](const std::string&) {};
    options.controlToken = vmtest::kControlToken;
    auto server = std::make_unique<devserver::DevServer>(options);
    ASSERT_TRUE(server->start());
    const ServerControl control(server->baseUrl() + "/router.php", vmtest::kControlToken);
    const vmtest::VisitorSession before = vmtest::visitorSession(server->baseUrl(), "stray");
    ASSERT_FALSE(before.sid.empty());

    ASSERT_TRUE(control.post("reset", JsonValue()));
    const JsonValue stray = JsonValue::parseString(RequestCodec::decode(
        vmtest::postGatewayBatch(before, {"notification.get_current_notification"}).body));
    ASSERT_EQ(stray["err_id"].intOrZero(), 2) << "the stray is told its session ended: " << stray;
    // The game is back on the title with the server's words: no fault seen.
    const int fired = control.faultFired("gateway", "http408");
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(FaultsRoad::countCase(false, fired, 0), FaultsRoad::Count::kPlayAgain);
    EXPECT_EQ(FaultsRoad::countCase(false, fired, 1), FaultsRoad::Count::kNeverPlayed);

    const vmtest::VisitorSession session = vmtest::visitorSession(server->baseUrl(), "stray");
    ASSERT_FALSE(session.sid.empty());
    JsonValue fault;
    fault["endpoint"] = "gateway";
    fault["kind"] = "http408";
    fault["requests"] = "shop.buy_samurai_shop";
    ASSERT_TRUE(control.post("fault", fault));
    EXPECT_EQ(vmtest::postGatewayBatch(session, {"notification.get_current_notification"}).status, 200);
    EXPECT_NE(
        FaultsRoad::countCase(false, control.faultFired("gateway", "http408"), 0), FaultsRoad::Count::kOk)
        << "a poll is no purchase";
    EXPECT_EQ(vmtest::postGatewayBatch(session, {"shop.buy_samurai_shop"}).status, 408);
    EXPECT_EQ(control.faultFired("gateway", "http408"), 1);
    EXPECT_EQ(control.faultFired("gateway", "stall"), 0) << "another kind's count is not this fault's";
    EXPECT_EQ(
        FaultsRoad::countCase(false, control.faultFired("gateway", "http408"), 0), FaultsRoad::Count::kOk);
    server->stop();
}

class FaultsRoadView : public vmtest::PanelTest { };

// A city panel's case whose fault met a read (the first request its row
// lists) is a fault when its words say an action may have gone through; a
// panel whose first request changes the record may say so.
TEST_F(FaultsRoadView, AFailedReadSayingAnActionMayHaveGoneThroughIsCaught)
{
    loadGameTables({{"stringlist", &DatModule::sharedDatModule()->_stringList}});
    const std::string reread = getLocalizedString("net_reply_unread_reread");
    const std::string unknown = getLocalizedString("net_reply_unread_unknown");
    const std::string network = getLocalizedString("item_hint_061");
    ASSERT_FALSE(reread.empty());
    const struct {
        const char* action;
        std::string text;
        bool caught;
    } cases[] = {
        {"friends panel", reread, true},
        {"friends panel", unknown, true},
        {"friends panel", network, false},
        {"mail panel", "邮件读取失败：" + reread, true},
        {"tasks panel", network, false},
        // An unlock and an exchange change the record: they may have gone through.
        {"bag panel", reread, false},
        {"market panel", reread, false},
        // No panel of the table.
        {"purchase", reread, false},
        {"battle", unknown, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FaultsRoad::readSaysGoneThrough(c.action, c.text), c.caught) << c.action << ": " << c.text;
}

// What the player sees, judged: a message with words answers the failure;
// a box without words, a loading overlay left up or nothing at all do not.
TEST_F(FaultsRoadView, AFailureIsAnsweredByAMessageWithWordsAndNoOverlay)
{
    const struct {
        const char* name;
        const char* message;  // null: no message box
        bool overlay;
        const char* fault;
    } cases[] = {
        {"a message", "无法连接网络，请重试。", false, ""},
        {"a box without words", "", false, "a message box without a text"},
        {"a message under the overlay", "无法连接网络，请重试。", true,
            "a message under a stuck loading overlay"},
        {"the overlay alone", nullptr, true, "a stuck loading overlay"},
        {"nothing", nullptr, false, "no message"},
    };
    writeGamePanels("ui", {"alert", "loading"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CCLayer* holder = CCLayer::create();
        run(holder);
        if (c.message) {
            NUIAlert* alert =
                NUIAlert::createWithText(holder, c.message, getLocalizedString("globe_accpect").c_str());
            ASSERT_NE(alert, nullptr) << allLines();
            holder->addChild(alert, 1, 1);
        }
        if (c.overlay)
            showLoadingOverlay(holder, holder, 2);
        frame();
        const FailureView view = lookAtFailure(holder->getParent());
        EXPECT_EQ(view.message, c.message != nullptr);
        EXPECT_EQ(view.overlay, c.overlay);
        EXPECT_EQ(faultInView(view), c.fault);
    }
}

}  // namespace
