// The roads' control client against the development server: with the run's
// token it reads a player's record, moves the clock and resets the accounts;
// with another token, or against an address that is not this machine's, it
// reaches nothing and changes nothing.
#include "app/desktop/roadkit/ServerControl.h"
#include "game/foundation/net/NetModule.h"
#include "support/control_token.h"
#include "support/http_client.h"
#include "tools/devserver/DevServer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using JsonBox::JsonValue;

namespace {

// Each test gets a server of its own with one visitor's record in it, so a reset or a clock leap
// in one test cannot reach another. uid_ is that visitor's id, the one the record checks ask for.
class ServerControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        devserver::DevServerOptions options;
        options.contentDir = VM_DEVSERVER_CONTENT_DIR;
        options.logSink = [](const std::string&) {};
        options.controlToken = vmtest::kControlToken;
        server_.reset(new devserver::DevServer(options));
        // server_ is already set here, so TearDown has an object to stop even if this assertion
        // ends SetUp. The port and base URL are used only after the start.
        ASSERT_TRUE(server_->start());
        // A visitor's record, made by the game-server login as the game does.
        const vmtest::HttpReply visitor = vmtest::httpPost(server_->baseUrl() + "/account/visitor_login.php",
            "mac=control&platform=appstore&machine=pc&idfa=0&from_third_platform=0");
        // The account login gives the uid and the list of game servers; the second post, to the
        // first server's URL with its select token, is the game-server login that makes the
        // record.
        JsonValue login = JsonValue::parseString(visitor.body);
        uid_ = login["data"]["player_data"]["uid"].stringOrEmpty();
        JsonValue& entry = login["data"]["game_server"][0];
        const vmtest::HttpReply game = vmtest::httpPost(entry["game_base_url"].stringOrEmpty(),
            "select_token=" + NetModule::urlEncode(entry["select_token"].stringOrEmpty()) +
                "&sns_url=x&player_data=%7B%7D");
        ASSERT_EQ(game.status, 200) << game.body;
    }
    void TearDown() override { server_->stop(); }

    std::string routerUrl(const std::string& host) const
    {
        return "http://" + host + ":" + std::to_string(server_->port()) + "/router.php";
    }

    std::unique_ptr<devserver::DevServer> server_;
    std::string uid_;
};

// The order matters: the reset comes last because it removes the record and takes back the clock
// that the earlier checks rely on.
TEST_F(ServerControlTest, WithTheTokenItReadsTheRecordMovesTheClockAndResets)
{
    // Both spellings of the loopback host have to be accepted.
    for (const char* host : {"127.0.0.1", "localhost"}) {
        SCOPED_TRACE(host);
        const ServerControl control(routerUrl(host), vmtest::kControlToken);
        ASSERT_TRUE(control.reachable());
        JsonValue record;
        ASSERT_TRUE(control.playerRecord(uid_, record));
        EXPECT_EQ(record["user"]["uid"].stringOrEmpty(), uid_);
        EXPECT_FALSE(control.playerRecord("nobody", record));
    }
    const ServerControl control(routerUrl("127.0.0.1"), vmtest::kControlToken);
    const long long before = control.serverNow();
    // A refused client gets -1 from serverNow, so a positive value shows a real reading to measure
    // the leap from.
    ASSERT_GT(before, 0);
    ASSERT_TRUE(control.advanceClock(86400));
    // At least, not equal: real time goes on between the two readings.
    EXPECT_GE(control.serverNow(), before + 86400);
    // A day has been leapt already, so this leap would bring the total to the bound plus 86400
    // seconds.
    EXPECT_FALSE(control.advanceClock(devserver::kMostClockLeapSeconds)) << "past the bound";

    JsonValue fault;
    fault["endpoint"] = "gateway";
    fault["kind"] = "http500";
    fault["times"] = 1;
    EXPECT_TRUE(control.post("fault", fault));
    std::string reply;
    // Only the kind changes from the accepted fault, so the refusal can come from nothing else,
    // and the reply names it.
    fault["kind"] = "meteor";
    EXPECT_FALSE(control.post("fault", fault, &reply));
    EXPECT_NE(reply.find("unknown fault meteor"), std::string::npos) << reply;

    ASSERT_TRUE(control.post("reset", JsonValue()));
    JsonValue record;
    // Asked of the server object and not through the client, so false means the record is gone and
    // not that a request was refused.
    EXPECT_FALSE(server_->playerSnapshot(uid_, record)) << "the accounts are made anew";
    EXPECT_LT(control.serverNow(), before + 86400) << "the reset takes the clock back";
}

// Two separate refusals: a wrong or empty token leaves reachable() true, since that judges the
// address alone, while a wrong address fails even with the right token.
TEST_F(ServerControlTest, WithoutTheTokenOrTheServersAddressItReachesNothing)
{
    JsonValue record;
    for (const std::string& token : {std::string(), std::string("server-control-test-token-4411")}) {
        const ServerControl control(routerUrl("127.0.0.1"), token);
        ASSERT_TRUE(control.reachable());
        EXPECT_FALSE(control.playerRecord(uid_, record));
        EXPECT_FALSE(control.advanceClock(3600));
        EXPECT_EQ(control.serverNow(), -1);
        std::string reply;
        EXPECT_FALSE(control.post("reset", JsonValue(), &reply));
        EXPECT_NE(reply.find("control token"), std::string::npos) << reply;
    }
    // The fixture's record is still there after both refused resets, seen from the server's side.
    EXPECT_TRUE(server_->playerSnapshot(uid_, record)) << "nothing was reset";

    // Only a loopback address of this machine, with a port, is one.
    const std::string port = std::to_string(server_->port());
    // Each entry breaks the rule in its own way: another host, no port, https, no scheme, nothing
    // at all, a port above 65535, and a port with a letter in it.
    const std::vector<std::string> elsewhere = {"http://example.com:" + port + "/router.php",
        "http://127.0.0.1/router.php", "https://127.0.0.1:" + port + "/router.php", "127.0.0.1:" + port, "",
        "http://127.0.0.1:99999/router.php", "http://127.0.0.1:8x/router.php"};
    for (const std::string& url : elsewhere) {
        const ServerControl control(url, vmtest::kControlToken);
        EXPECT_FALSE(control.reachable()) << url;
        EXPECT_FALSE(control.playerRecord(uid_, record)) << url;
    }
}

}  // namespace
