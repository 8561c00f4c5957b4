// What the development server tells a road of its faults and its resets:
// each fault set says how often it fired, so a case whose fault never met
// a request is seen not to have played; clearing the faults keeps the run's
// sessions; and a reply a fault held when a reset came is ended unanswered,
// its request not carried out on the accounts and players made anew.
#include "tools/devserver/DevServer.h"

#include "game/foundation/crypto/RequestCodec.h"
#include "game/foundation/json/JsonBox.h"
#include "support/control_token.h"
#include "support/dev_server_login.h"
#include "support/http_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

using JsonBox::JsonValue;

namespace {

class FaultFiringsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        devserver::DevServerOptions options;
        options.contentDir = VM_DEVSERVER_CONTENT_DIR;
        options.stallMilliseconds = 60000;  // ended early by a reset or the server's stop
        options.controlToken = vmtest::kControlToken;
        options.logSink = [](const std::string&) {};
        server_ = std::make_unique<devserver::DevServer>(options);
        ASSERT_TRUE(server_->start());
        base_ = server_->baseUrl();
    }
    void TearDown() override { server_->stop(); }

    vmtest::HttpReply control(const std::string& what, const std::string& json = "{}") const
    {
        return vmtest::httpTransfer(base_ + "/_control/" + what, &json,
            {"Content-Type: application/json", vmtest::controlTokenLine()});
    }
    JsonValue faultsReported() const
    {
        const vmtest::HttpReply reply = control("fired");
        EXPECT_EQ(reply.status, 200) << reply.body;
        return JsonValue::parseString(reply.body)["faults"];
    }

    void logInVisitor(const std::string& mac)
    {
        session_ = vmtest::visitorSession(base_, mac);
        ASSERT_FALSE(session_.sid.empty());
    }
    vmtest::HttpReply postBatch(const char* request) const
    {
        return vmtest::postGatewayBatch(session_, {request});
    }
    int visitorCode(const std::string& mac) const
    {
        const vmtest::HttpReply reply = vmtest::httpPost(base_ + "/account/can_visitor.php", "mac=" + mac);
        return JsonValue::parseString(reply.body)["data"].intOrZero();
    }

    std::unique_ptr<devserver::DevServer> server_;
    std::string base_;
    vmtest::VisitorSession session_;
};

// The poll the city sends meanwhile passes a purchase's fault and leaves its
// count at none; the purchase meets it. A fault its times used up is still
// listed with its count, and a fault set again counts anew.
TEST_F(FaultFiringsTest, EachFaultSaysHowOftenItFired)
{
    logInVisitor("firings");
    ASSERT_EQ(
        control("fault", R"({"endpoint":"gateway","kind":"http408","requests":"shop.buy_samurai_shop"})")
            .status,
        200);
    ASSERT_EQ(control("fault", R"({"endpoint":"config","kind":"http500","times":1})").status, 200);
    JsonValue faults = faultsReported();
    EXPECT_EQ(faults["gateway"]["kind"].stringOrEmpty(), "http408");
    EXPECT_EQ(faults["gateway"]["fired"].intOrZero(), 0);

    EXPECT_EQ(postBatch("notification.get_current_notification").status, 200);
    EXPECT_EQ(faultsReported()["gateway"]["fired"].intOrZero(), 0) << "a poll is no purchase";
    EXPECT_EQ(postBatch("shop.buy_samurai_shop").status, 408);
    EXPECT_EQ(vmtest::httpPost(base_ + "/router.php", "ver=1").status, 500);
    EXPECT_EQ(vmtest::httpPost(base_ + "/router.php", "ver=1").status, 200) << "its one time was used up";
    faults = faultsReported();
    EXPECT_EQ(faults["gateway"]["fired"].intOrZero(), 1);
    EXPECT_EQ(faults["config"]["kind"].stringOrEmpty(), "http500");
    EXPECT_EQ(faults["config"]["fired"].intOrZero(), 1);

    ASSERT_EQ(control("fault", R"({"endpoint":"gateway","kind":"stall"})").status, 200);
    faults = faultsReported();
    EXPECT_EQ(faults["gateway"]["kind"].stringOrEmpty(), "stall");
    EXPECT_EQ(faults["gateway"]["fired"].intOrZero(), 0);
}

// A case's end clears its faults and nothing else: the game still holds
// its session, and its next poll is answered, not told the session ended.
// A reset clears them too, with the sessions.
TEST_F(FaultFiringsTest, ClearingTheFaultsKeepsTheSessionsAResetEndsThem)
{
    logInVisitor("clearing");
    ASSERT_EQ(control("fault", R"({"endpoint":"gateway","kind":"http503"})").status, 200);
    EXPECT_EQ(postBatch("notification.get_current_notification").status, 503);
    ASSERT_EQ(control("clear").status, 200);
    EXPECT_EQ(faultsReported().size(), 0u);
    JsonValue reply = JsonValue::parseString(RequestCodec::decode(postBatch("player.getinfo").body));
    EXPECT_TRUE(reply["err_id"].holdsNull()) << reply;
    EXPECT_EQ(reply["result"].size(), 1u) << reply;

    ASSERT_EQ(control("fault", R"({"endpoint":"gateway","kind":"http503"})").status, 200);
    ASSERT_EQ(control("reset").status, 200);
    EXPECT_EQ(faultsReported().size(), 0u);
    reply = JsonValue::parseString(RequestCodec::decode(postBatch("player.getinfo").body));
    EXPECT_EQ(reply["err_id"].intOrZero(), 2) << "the reset ended the session: " << reply;
}

// A login a stall holds when the reset comes is answered at once, 503, and
// makes no visitor on the accounts made anew.
TEST_F(FaultFiringsTest, AReplyHeldAcrossAResetIsEndedAndNotCarriedOut)
{
    ASSERT_EQ(control("fault", R"({"endpoint":"visitor_login","kind":"stall"})").status, 200);
    std::future<vmtest::HttpReply> held = std::async(std::launch::async, [this] {
        return vmtest::httpPost(base_ + "/account/visitor_login.php",
            "mac=held&platform=appstore&machine=pc&idfa=0&from_third_platform=0", 30000);
    });
    for (int i = 0; i < 1000 && server_->faultsFired() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(server_->faultsFired(), 1) << "the login never reached the stall";
    ASSERT_EQ(control("reset").status, 200);
    const vmtest::HttpReply reply = held.get();
    EXPECT_EQ(reply.code, CURLE_OK) << "the held login was not ended by the reset";
    EXPECT_EQ(reply.status, 503) << reply.body;
    EXPECT_EQ(visitorCode("held"), 0) << "the held login made its visitor after the reset";
}

}  // namespace
