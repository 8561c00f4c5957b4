// What the development server tells a road of its faults and its resets:
// each fault set says how often it fired, so a case whose fault never met
// a request is seen not to have played; clearing the faults keeps the run's
// sessions; and a request that met a fault before a reset or clear is ended
// unanswered, never carried out on what came after.
#include "tools/devserver/DevServer.h"
#include "tools/devserver/HandlerKit.h"

#include "game/foundation/crypto/RequestCodec.h"
#include "game/foundation/json/JsonBox.h"
#include "support/control_token.h"
#include "support/dev_server_login.h"
#include "support/http_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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
        adjust(options);
        server_ = std::make_unique<devserver::DevServer>(options);
        ASSERT_TRUE(server_->start());
        base_ = server_->baseUrl();
    }
    void TearDown() override { server_->stop(); }
    virtual void adjust(devserver::DevServerOptions&) { }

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
    vmtest::HttpReply visitorLogin(const std::string& mac, long timeoutMs = 10000) const
    {
        return vmtest::httpPost(base_ + "/account/visitor_login.php",
            "mac=" + mac + "&platform=appstore&machine=pc&idfa=0&from_third_platform=0", timeoutMs);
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
    std::future<vmtest::HttpReply> held =
        std::async(std::launch::async, [this] { return visitorLogin("held", 30000); });
    for (int i = 0; i < 1000 && server_->faultsFired() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(server_->faultsFired(), 1) << "the login never reached the stall";
    ASSERT_EQ(control("reset").status, 200);
    const vmtest::HttpReply reply = held.get();
    EXPECT_EQ(reply.code, CURLE_OK) << "the held login was not ended by the reset";
    EXPECT_EQ(reply.status, 503) << reply.body;
    EXPECT_EQ(visitorCode("held"), 0) << "the held login made its visitor after the reset";
}

// Requests stopped between meeting their fault and acting on it (its hold,
// or the request carried out), until they are let go: a reset or a clear
// sent meanwhile comes between the two, however the threads would run.
class FaultGate {
public:
    // On the request's worker (DevServerOptions::faultMet).
    void met()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        ++met_;
        changed_.notify_all();
        if (toStop_ == 0)
            return;
        --toStop_;
        const unsigned opening = openings_;
        changed_.wait(lock, [&] { return openings_ != opening; });
    }
    void stopNext(int requests)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        toStop_ = requests;
    }
    // Whether `requests` have met a fault since the count was last taken,
    // given as long as a loaded machine may need.
    bool waitMet(int requests)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(60), [&] { return met_ >= requests; });
    }
    int takeMet()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const int met = met_;
        met_ = 0;
        return met;
    }
    void letGo()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++openings_;
        toStop_ = 0;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int met_ = 0;
    int toStop_ = 0;
    unsigned openings_ = 0;
};

// Lets the stopped requests go when a case ends, before its clients are
// waited for, whether or not it got that far.
struct LetGoAtEnd {
    FaultGate& gate;
    ~LetGoAtEnd() { gate.letGo(); }
};

class FaultRoundTest : public FaultFiringsTest {
protected:
    void adjust(devserver::DevServerOptions& options) override
    {
        // Within the clients' time-out: a request a reset leaves held is
        // then answered as if none had come, and is seen carried out.
        options.stallMilliseconds = 20000;
        options.faultMet = [this](const std::string&, devserver::Fault) { gate_.met(); };
    }
    void TearDown() override
    {
        gate_.letGo();
        FaultFiringsTest::TearDown();
    }

    FaultGate gate_;
};

// A request that met its fault just before a reset or a clear and goes on
// only after it is ended with 503, not carried out: one that a stall or a
// slow reply is to hold, whose wait would begin after the controls moved
// on, and one that a fault lets through to spoil its reply alone.
TEST_F(FaultRoundTest, ARequestThatMetAFaultBeforeAResetOrClearIsNotCarriedOutAfterIt)
{
    std::atomic<int> handled {0};
    server_->handlers().add("test.count", [&handled](devserver::GatewayContext&) {
        ++handled;
        return devserver::ok();
    });
    const struct {
        const char* endpoint;
        const char* kind;
        const char* control;
    } cases[] = {
        {"visitor_login", "stall", "reset"},
        {"visitor_login", "stall", "clear"},
        {"visitor_login", "slow", "reset"},
        {"visitor_login", "cut_short", "reset"},
        {"visitor_login", "no_result", "clear"},
        // A clear keeps the session, so the batch would be carried out.
        {"gateway", "stall", "clear"},
        {"gateway", "cut_short", "clear"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.endpoint) + " " + c.kind + ", then " + c.control);
        const bool gateway = std::string(c.endpoint) == "gateway";
        const std::string mac = std::string("met-") + c.endpoint + "-" + c.kind + "-" + c.control;
        if (gateway)
            ASSERT_NO_FATAL_FAILURE(logInVisitor(mac));
        ASSERT_EQ(control("fault",
                      std::string(R"({"endpoint":")") + c.endpoint + R"(","kind":")" + c.kind + R"("})")
                      .status,
            200);
        const int handledBefore = handled;
        gate_.stopNext(1);
        std::future<vmtest::HttpReply> sent = std::async(
            std::launch::async, [&] { return gateway ? postBatch("test.count") : visitorLogin(mac, 30000); });
        LetGoAtEnd letGo {gate_};
        ASSERT_TRUE(gate_.waitMet(1)) << "the request never met its fault";
        ASSERT_EQ(control(c.control).status, 200);
        gate_.letGo();
        const vmtest::HttpReply reply = sent.get();
        EXPECT_EQ(reply.code, CURLE_OK) << "the request was not ended by the " << c.control;
        EXPECT_EQ(reply.status, 503) << reply.body;
        EXPECT_TRUE(reply.body.empty());
        if (gateway)
            EXPECT_EQ(handled, handledBefore) << "the batch was carried out after the " << c.control;
        else
            EXPECT_EQ(visitorCode(mac), 0) << "the login made its visitor after the " << c.control;
        EXPECT_EQ(server_->faultsFired(), 0)
            << "the fault met before the " << c.control << " counts after it";
        gate_.takeMet();
    }
}

// The race as the faults road meets it: a stall on visitor logins, clients
// logging in back to back and a reset (or a clear) in their midst, round
// after round. Of the logins sent before it, some are held by the stall
// when it comes and some met the stall and are stopped before their wait
// until it has passed; more are sent along with it. Each login is then
// either ended, 503, having made nothing on the store, or answered as
// usual, its device on the store the control left; and every login that
// met the stall was ended.
TEST_F(FaultRoundTest, LoginsAroundAResetAreEndedOrCarriedOutOnWhatItLeaves)
{
    constexpr int kRounds = 20;
    constexpr int kBefore = 4;  // sent before the control, each meeting the stall
    constexpr int kStopped = 2;  // of them, stopped between the stall and its wait
    constexpr int kAlong = 4;  // sent along with the control
    for (int round = 0; round < kRounds; ++round) {
        const std::string what = round % 2 ? "clear" : "reset";
        SCOPED_TRACE(what + " of round " + std::to_string(round));
        ASSERT_EQ(control("fault", R"({"endpoint":"visitor_login","kind":"stall"})").status, 200);
        std::vector<std::string> macs;
        std::vector<std::future<vmtest::HttpReply>> logins;
        const auto send = [&] {
            macs.push_back("round" + std::to_string(round) + "-" + std::to_string(macs.size()));
            logins.push_back(std::async(
                std::launch::async, [this, mac = macs.back()] { return visitorLogin(mac, 60000); }));
        };
        LetGoAtEnd letGo {gate_};
        gate_.stopNext(kStopped);
        for (int i = 0; i < kBefore; ++i)
            send();
        ASSERT_TRUE(gate_.waitMet(kBefore)) << "the logins never met the stall";
        std::future<vmtest::HttpReply> controlled =
            std::async(std::launch::async, [this, what] { return control(what); });
        for (int i = 0; i < kAlong; ++i)
            send();
        ASSERT_EQ(controlled.get().status, 200);
        gate_.letGo();

        int ended = 0;
        for (std::size_t i = 0; i < logins.size(); ++i) {
            const vmtest::HttpReply reply = logins[i].get();
            ASSERT_EQ(reply.code, CURLE_OK) << macs[i] << " was not answered";
            const int known = visitorCode(macs[i]);
            if (reply.status == 503) {
                ++ended;
                EXPECT_TRUE(reply.body.empty()) << macs[i];
                EXPECT_EQ(known, 0) << macs[i] << " was ended, yet made its visitor";
            } else {
                EXPECT_EQ(reply.status, 200) << macs[i];
                EXPECT_EQ(JsonValue::parseString(reply.body)["result"].intOrZero(), 1) << reply.body;
                EXPECT_EQ(known, 1) << macs[i] << " was answered, yet its visitor is not on the store";
            }
            if (i < std::size_t(kBefore))
                EXPECT_EQ(reply.status, 503) << macs[i] << " met the stall before the " << what;
        }
        EXPECT_EQ(ended, gate_.takeMet()) << "a login that met the stall was carried out after the " << what;
        EXPECT_EQ(server_->faultsFired(), 0) << "a login met the stall after the " << what;
        ASSERT_FALSE(HasFailure());
    }
}

class FaultRoundGuardTest : public FaultRoundTest {
protected:
    void adjust(devserver::DevServerOptions& options) override
    {
        FaultRoundTest::adjust(options);
        options.failedLoginsPerAccountAddress = 1;
        options.passwordHashIterations = 1000;
    }
};

// A wrong password sent just before a reset, whose login went on after it,
// leaves no failure counted on what the reset left: the owner's next login
// from the same address, held to one failure a minute, is let in.
TEST_F(FaultRoundGuardTest, ALoginEndedByAResetLeavesNoFailedLoginCounted)
{
    const auto logIn = [this](const std::string& password) {
        return vmtest::httpPost(base_ + "/account/login.php",
            "email=tester%40example.com&password=" + password +
                "&mac=dev1&platform=appstore&machine=pc&idfa=0&from_third_platform=0");
    };
    ASSERT_EQ(control("fault", R"({"endpoint":"login","kind":"cut_short"})").status, 200);
    gate_.stopNext(1);
    std::future<vmtest::HttpReply> wrong = std::async(std::launch::async, [&] { return logIn("wrong1"); });
    LetGoAtEnd letGo {gate_};
    ASSERT_TRUE(gate_.waitMet(1)) << "the login never met its fault";
    ASSERT_EQ(control("reset").status, 200);
    gate_.letGo();
    EXPECT_EQ(wrong.get().status, 503);
    const JsonValue next = JsonValue::parseString(logIn("secret1").body);
    EXPECT_EQ(next["result"].intOrZero(), 1) << "refused for the ended login's failure: " << next;
}

}  // namespace
