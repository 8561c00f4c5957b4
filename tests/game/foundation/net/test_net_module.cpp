// The network module against the development server, started in-process on
// a free port: the signed, encoded envelope as the server receives it, results
// handed out by position in every reply form, failures answered with the
// error reply and a refresh of the player's data in the next batch (replies
// with too few results or none in a list, and replies beyond the size and
// value bounds, too), restarts through the reload scene, and what keeps the
// module and its targets alive.
// Frames are stepped by hand; the tests wait (bounded) only for the HTTP
// worker to finish a transfer.
#include "game/foundation/net/NetModule.h"

#include "engine/base/CCAutoreleasePool.h"
#include "engine/base/CCClock.h"
#include "engine/base/CCCommon.h"
#include "engine/base/CCNotificationCenter.h"
#include "engine/network/CCHttpClient.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/platform/desktop/CCFileUtilsDesktop.h"
#include "engine/scene/CCScene.h"
#include "engine/transitions/CCTransition.h"
#include "game/flow/GameNavigation.h"
#include "game/flow/boot/TitleScene.h"
#include "game/foundation/crypto/GatewaySecrets.h"
#include "game/foundation/crypto/MD5.h"
#include "game/foundation/crypto/RequestCodec.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/navigation/SceneFactories.h"
#include "support/dev_server_login.h"
#include "support/game_server.h"
#include "support/http_worker.h"
#include "support/scene_fixture.h"
#include "tools/devserver/DevServer.h"
#include "tools/fixtures/Fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using engine::CCObject;
using engine::extension::CCHttpClient;
using JsonBox::JsonArray;
using JsonBox::JsonValue;

namespace {

// Records every reply it is handed.
class Recorder : public CCObject {
public:
    void onReply(NetModule* module, JsonValue& reply)
    {
        modules.push_back(module);
        replies.push_back(reply);
        coins.push_back(DatModule::sharedDatModule()->_userDataServer["user"]["coin"].intOrZero());
    }
    // Counts the posts that the player's data was replaced.
    void onDataReplaced(CCObject*) { ++replaced; }
    std::vector<NetModule*> modules;
    std::vector<JsonValue> replies;
    // The player's coins in the game's data as each reply was handed over.
    std::vector<int> coins;
    int replaced = 0;
};

// Frames from a restart to the title: the 1 s fade into the reload scene,
// its 3 s wait and the 1 s fade out of it, with room to spare.
constexpr int kRestartFrames = 400;

JsonValue text(const char* s)
{
    return JsonValue(s);
}

class NetModuleTest : public vmtest::SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        if (HasFatalFailure())
            return;
        director->runWithScene(engine::CCScene::create());
        frame();
        installGameNavigation();
        engine::CCFileUtilsDesktop::setResourceRoot(dir.file("res"));

        server.reset(new vmtest::GameServer);
        // The tests' own answers, under the names of requests that only
        // read: a failure of one of them is a plain failed exchange (one
        // that may have changed the player's record is read again first:
        // the test of it says so).
        server->handle("friends.search", [](devserver::GatewayContext& c) {
            JsonValue data;
            data["result"] = 1;
            data["echo"] = c.request[1];
            return data;
        });
        // A text of request[1] bytes, a list of request[1] numbers.
        server->handle("mail.get_all_mail", [](devserver::GatewayContext& c) {
            JsonValue data;
            data["result"] = 1;
            data["text"] = std::string(static_cast<size_t>(c.request[1].intOrZero()), 'a');
            return data;
        });
        server->handle("task.get_task_list", [](devserver::GatewayContext& c) {
            JsonValue data;
            data["result"] = 1;
            data["list"] = JsonValue(JsonArray(static_cast<size_t>(c.request[1].intOrZero()), JsonValue(0)));
            return data;
        });
        ASSERT_TRUE(server->start());
        ASSERT_NO_FATAL_FAILURE(logIn());

        CCHttpClient::sharedHttpClient()->setConnectTimeout(10);
        CCHttpClient::sharedHttpClient()->setTransferTimeout(20);
        recorder = new Recorder;
        owner = new CCObject;
        // A fresh session: no refresh pending from an earlier test.
        NetModule::create(owner, 1);
    }

    void TearDown() override
    {
        deliverAll();
        if (recorder)
            recorder->release();
        if (owner)
            owner->release();
        server.reset();
        clearSceneFactories();
        engine::CCClock::useSystemTime();
        DatModule::purgeSharedDatModule();
        engine::CCFileUtils::purgeSharedFileUtils();
        engine::CCFileUtilsDesktop::setResourceRoot("");
        SceneTest::TearDown();
    }

    // The account and game-server logins the game flow does, their replies
    // stored where the module reads them.
    void logIn()
    {
        ASSERT_NO_FATAL_FAILURE(vmtest::logInToDevServer(server->baseUrl()));
        DatModule* data = DatModule::sharedDatModule();
        data->_hotUpdateVersion = 3;
    }

    // Steps frames, each once a response is ready, until nothing is pending;
    // then drops the frame's autoreleased objects.
    void deliverAll()
    {
        while (CCHttpClient::pendingCount() > 0) {
            ASSERT_TRUE(vmtest::waitForHttpWorker()) << "the worker never finished a transfer";
            frame();
        }
        engine::CCAutoreleasePoolStack::sharedPoolStack()->popPool();
    }

    // A module of the owner with the recorder as the target of each request.
    NetModule* batch(std::initializer_list<const char*> names, int mode = 0)
    {
        NetModule* module = NetModule::create(owner, mode);
        for (const char* name : names)
            module->addRequest(recorder, NET_REPLY_HANDLER(Recorder::onReply), name, nullptr);
        return module;
    }

    // "player.getinfo", then the echo (or `echo`) with a number and a list:
    // ["friends.search",42,[1,{"a":"b/c"}]].
    NetModule* infoAndEchoBatch(const char* echo = "friends.search")
    {
        NetModule* module = batch({"player.getinfo"});
        const JsonValue name = text(echo);
        const JsonValue number = 42;
        const JsonValue list = JsonValue::parseString(R"([1,{"a":"b/c"}])");
        module->addRequestWithValues(
            recorder, NET_REPLY_HANDLER(Recorder::onReply), &name, &number, &list, nullptr);
        return module;
    }

    // The envelope of the last request the gateway received, decoded.
    JsonValue lastEnvelope()
    {
        const std::vector<std::string> bodies = server->server().gatewayBodies();
        if (bodies.empty())
            return JsonValue();
        RequestCodec::Frame frame;
        if (!RequestCodec::openFrame(bodies.back(), frame))
            return JsonValue();
        return JsonValue::parseString(frame.body.substr(0, static_cast<size_t>(frame.length)));
    }
    JsonValue lastRequests() { return JsonValue::parseString(lastEnvelope()["data"].stringOrEmpty())[1]; }

    void fault(const char* kind)
    {
        devserver::Fault f;
        ASSERT_TRUE(devserver::parseFault(kind, f)) << kind;
        ASSERT_TRUE(server->server().setFault("gateway", f, 1));
    }

    // Frames until the running scene is of type T (bounded).
    template <class T> bool runUntilScene(int frames)
    {
        for (int i = 0; i < frames; ++i) {
            if (dynamic_cast<T*>(director->getRunningScene()))
                return true;
            frame();
        }
        return dynamic_cast<T*>(director->getRunningScene()) != nullptr;
    }

    fixtures::TempDir dir;
    std::unique_ptr<vmtest::GameServer> server;
    Recorder* recorder = nullptr;
    CCObject* owner = nullptr;
};

TEST_F(NetModuleTest, BatchArrivesSignedEncodedAndAnsweredByPosition)
{
    engine::CCClock::set(1700000020, 5);
    NetModule* module = infoAndEchoBatch();
    const std::string envelope = module->buildEnvelope(1700000020, 5);
    module->send(0);
    deliverAll();

    // What went over the wire: IV, then the encrypted header and envelope.
    const std::vector<std::string> bodies = server->server().gatewayBodies();
    ASSERT_EQ(bodies.size(), 1u);
    RequestCodec::Frame frame;
    ASSERT_TRUE(RequestCodec::openFrame(bodies[0], frame));
    EXPECT_EQ(frame.flag, 0);
    ASSERT_EQ(frame.length, static_cast<long long>(envelope.size()));
    const std::string payload = frame.body.substr(0, envelope.size());
    EXPECT_EQ(payload, envelope);
    EXPECT_EQ(frame.crc, RequestCodec::crc32Of(payload.data(), payload.size()));
    EXPECT_EQ((bodies[0].size() - 16) % 16, 0u);

    // The envelope: compact, keys in order, signed over salt + data text.
    const JsonValue sent = JsonValue::parseString(payload);
    const std::string data = sent["data"].stringOrEmpty();
    const std::string sid = DatModule::sharedDatModule()->_serverLoginData["data"]["sid"].stringOrEmpty();
    EXPECT_EQ(payload,
        R"({"data":)" + JsonValue(data).toCompactString() + R"(,"hotver":3,"sid":")" + sid + R"(","sig":")" +
            md5Hex(std::string(GatewaySecrets::kSignatureSalt) + data) + R"(","subver":")" +
            sent["ver"].stringOrEmpty() + R"(","ver":")" + sent["ver"].stringOrEmpty() + R"("})");
    EXPECT_FALSE(sent["ver"].stringOrEmpty().empty());
    EXPECT_EQ(data,
        R"([["10001","51700000020","1700000020.5",""],[["player.getinfo"],["friends.search",42,[1,{"a":"b/c"}]]]])");

    // Each handler got its own result, with its request.
    ASSERT_EQ(recorder->replies.size(), 2u);
    EXPECT_EQ(recorder->modules[0], module);
    EXPECT_EQ(recorder->replies[0]["request"].toCompactString(), R"(["player.getinfo"])");
    EXPECT_EQ(recorder->replies[0]["response"]["user"]["uid"].stringOrEmpty(), "10001");
    EXPECT_EQ(recorder->replies[1]["request"].toCompactString(), R"(["friends.search",42,[1,{"a":"b/c"}]])");
    EXPECT_EQ(recorder->replies[1]["response"]["echo"], JsonValue(42));

    // The module and its targets are let go once answered.
    EXPECT_EQ(recorder->retainCount(), 1u);
    EXPECT_EQ(owner->retainCount(), 1u);
}

// The envelope text checked against one made and signed outside this code
// base (Python's json and hashlib) from the same fields.
TEST_F(NetModuleTest, EnvelopeMatchesAnIndependentlyMadeOne)
{
    DatModule::sharedDatModule()->_serverLoginData["data"]["sid"] = "0123456789abcdef0123456789abcdef";
    // The name it was made with; the envelope is never sent.
    NetModule* module = infoAndEchoBatch("test.echo");
    const std::string envelope = module->buildEnvelope(1700000020, 5);
    const std::string version = JsonValue::parseString(envelope)["ver"].stringOrEmpty();
    EXPECT_EQ(envelope,
        R"({"data":"[[\"10001\",\"51700000020\",\"1700000020.5\",\"\"],[[\"player.getinfo\"],)"
        R"([\"test.echo\",42,[1,{\"a\":\"b/c\"}]]]]","hotver":3,"sid":"0123456789abcdef0123456789abcdef",)"
        R"("sig":"85b0027465a19d8f99b1496c98f7e1d1","subver":")" +
            version + R"(","ver":")" + version + R"("})");
}

TEST_F(NetModuleTest, RepliesInEveryFormReachTheirHandlers)
{
    for (devserver::ReplyMode mode :
        {devserver::ReplyMode::Plain, devserver::ReplyMode::Encrypted, devserver::ReplyMode::Gzip}) {
        SCOPED_TRACE(static_cast<int>(mode));
        server->server().setReplyMode(mode);
        recorder->replies.clear();
        batch({"notification.get_current_notification", "player.getinfo", "no.such_request"})->send(0);
        deliverAll();
        ASSERT_EQ(recorder->replies.size(), 3u);
        EXPECT_EQ(recorder->replies[0]["response"]["result"].intOrZero(), 1);
        EXPECT_TRUE(recorder->replies[0]["response"]["base_data"]["notification"].holdsObject());
        EXPECT_EQ(recorder->replies[1]["response"]["user"]["uid"].stringOrEmpty(), "10001");
        EXPECT_EQ(recorder->replies[2]["response"]["result"].intOrZero(), 0);
        EXPECT_EQ(recorder->replies[2]["response"]["data"].intOrZero(), devserver::kErrorUnknownRequest);
    }
}

TEST_F(NetModuleTest, FailedExchangesGiveErrorRepliesAndRefreshThePlayerFirst)
{
    // Each kind of failure on a screen other than the title.
    for (const char* kind : {"http500", "garbage", "cut_short", "no_result"}) {
        SCOPED_TRACE(kind);
        NetModule::create(owner, 1);  // no refresh pending
        recorder->replies.clear();
        fault(kind);
        batch({"player.getinfo", "friends.search"})->send(0);
        deliverAll();
        ASSERT_EQ(recorder->replies.size(), 2u);
        EXPECT_EQ(recorder->replies[0]["request"].toCompactString(), R"(["player.getinfo"])");
        EXPECT_EQ(recorder->replies[1]["request"].toCompactString(), R"(["friends.search"])");
        for (const JsonValue& reply : recorder->replies)
            EXPECT_EQ(reply["response"].toCompactString(), R"({"err":-1})");
        // Failed or not, the module goes with the frame, and with it its hold
        // on the owner and the targets.
        EXPECT_EQ(owner->retainCount(), 1u);
        EXPECT_EQ(recorder->retainCount(), 1u);
    }

    // The next batch refreshes the player's data first, handled by the module.
    DatModule::sharedDatModule()->_userDataServer = JsonValue::parseString(R"({"stale":1})");
    recorder->replies.clear();
    batch({"friends.search"})->send(0);
    deliverAll();
    EXPECT_EQ(lastRequests().toCompactString(), R"([["player.getinfo"],["friends.search"]])");
    ASSERT_EQ(recorder->replies.size(), 1u);
    EXPECT_EQ(recorder->replies[0]["request"].toCompactString(), R"(["friends.search"])");
    EXPECT_EQ(recorder->replies[0]["response"]["result"].intOrZero(), 1);
    const JsonValue& player = DatModule::sharedDatModule()->_userDataServer;
    EXPECT_FALSE(player.hasMember("stale"));
    EXPECT_EQ(player["user"]["uid"].stringOrEmpty(), "10001");

    // The refresh succeeded: the batch after it asks for nothing extra.
    batch({"friends.search"})->send(0);
    deliverAll();
    EXPECT_EQ(lastRequests().toCompactString(), R"([["friends.search"]])");

    // A refresh that fails again keeps the flag, and the module that queued
    // its own refresh still goes away.
    fault("http500");
    batch({"friends.search"})->send(0);
    deliverAll();
    fault("http500");
    batch({"friends.search"})->send(0);
    deliverAll();
    EXPECT_EQ(owner->retainCount(), 1u);
    batch({"friends.search"})->send(0);
    deliverAll();
    EXPECT_EQ(lastRequests().toCompactString(), R"([["player.getinfo"],["friends.search"]])");

    // The first request of a session (mode 1) forgets the failure.
    fault("http500");
    batch({"friends.search"})->send(0);
    deliverAll();
    batch({"friends.search"}, 1)->send(0);
    deliverAll();
    EXPECT_EQ(lastRequests().toCompactString(), R"([["friends.search"]])");
}

// A request that may have spent or granted something, whose reply cannot be
// read, may have gone through: before its handler hears of the failure the
// player's data is read again, replaces the game's and is announced, and the
// error reply says so; when it cannot be read either, the reply says that
// and the next batch refreshes first.
TEST_F(NetModuleTest, AnUnreadReplyToAChangeReadsThePlayersDataAgainBeforeItsHandler)
{
    // The purchase goes through on the server whatever its reply becomes.
    server->handle("shop.buy_normal", [](devserver::GatewayContext& c) {
        c.player["user"]["coin"] = c.player["user"]["coin"].intOrZero() - 100;
        JsonValue data;
        data["result"] = 1;
        return data;
    });
    engine::CCNotificationCenter::sharedNotificationCenter()->registerObserver(
        recorder, CC_NOTIFICATION_HANDLER(Recorder::onDataReplaced), NetModule::kPlayerDataReplaced, nullptr);
    const auto serverCoins = [this] {
        JsonValue record;
        EXPECT_TRUE(server->server().playerSnapshot(vmtest::GameServer::kPlayerUid, record));
        return record["user"]["coin"].intOrZero();
    };
    const struct {
        const char* fault;
        std::vector<const char*> batch;
        std::vector<const char*> responses;  // per request, compact
    } cases[] = {
        {"other_reply", {"shop.buy_normal"}, {R"({"err":-2})"}},
        {"bad_crc", {"shop.buy_normal"}, {R"({"err":-2})"}},
        {"cut_short", {"shop.buy_normal"}, {R"({"err":-2})"}},
        {"http500", {"shop.buy_normal"}, {R"({"err":-2})"}},
        {"garbage", {"friends.search", "shop.buy_normal"}, {R"({"err":-2})", R"({"err":-2})"}},
        {"short_result", {"friends.search", "shop.buy_normal"},
            {R"({"echo":null,"result":1})", R"({"err":-2})"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        NetModule::create(owner, 1);  // no refresh pending
        DatModule::sharedDatModule()->_userDataServer = JsonValue::parseString(R"({"user":{"coin":1}})");
        recorder->replies.clear();
        recorder->coins.clear();
        recorder->replaced = 0;
        fault(c.fault);
        NetModule* module = NetModule::create(owner, 0);
        for (const char* name : c.batch)
            module->addRequest(recorder, NET_REPLY_HANDLER(Recorder::onReply), name, nullptr);
        module->send(0);
        deliverAll();
        EXPECT_EQ(lastRequests().toCompactString(), R"([["player.getinfo"]])") << "read again";
        ASSERT_EQ(recorder->replies.size(), c.batch.size());
        for (size_t i = 0; i < c.batch.size(); ++i)
            EXPECT_EQ(recorder->replies[i]["response"].toCompactString(), c.responses[i]) << i;
        // The failure's handler sees the server's figures.
        EXPECT_EQ(recorder->coins.back(), serverCoins());
        EXPECT_EQ(DatModule::sharedDatModule()->_userDataServer["user"]["coin"].intOrZero(), serverCoins());
        EXPECT_EQ(recorder->replaced, 1);
        EXPECT_EQ(owner->retainCount(), 1u);
        EXPECT_EQ(recorder->retainCount(), 1u);
        // Nothing is owed: the next batch asks for nothing more.
        batch({"friends.search"})->send(0);
        deliverAll();
        EXPECT_EQ(lastRequests().toCompactString(), R"([["friends.search"]])");
    }

    // The data cannot be read again either: the reply says the figures are
    // not known, the game's data stays, and the next batch refreshes first.
    recorder->replies.clear();
    recorder->replaced = 0;
    DatModule::sharedDatModule()->_userDataServer = JsonValue::parseString(R"({"user":{"coin":1}})");
    ASSERT_TRUE(server->server().setFault("gateway", devserver::Fault::Http503, 2));
    batch({"shop.buy_normal"})->send(0);
    deliverAll();
    ASSERT_EQ(recorder->replies.size(), 1u);
    EXPECT_EQ(recorder->replies[0]["response"].toCompactString(), R"({"err":-3})");
    EXPECT_EQ(DatModule::sharedDatModule()->_userDataServer["user"]["coin"].intOrZero(), 1);
    EXPECT_EQ(recorder->replaced, 0);
    EXPECT_EQ(owner->retainCount(), 1u);
    EXPECT_EQ(recorder->retainCount(), 1u);
    batch({"friends.search"})->send(0);
    deliverAll();
    EXPECT_EQ(lastRequests().toCompactString(), R"([["player.getinfo"],["friends.search"]])");
    EXPECT_EQ(DatModule::sharedDatModule()->_userDataServer["user"]["coin"].intOrZero(), serverCoins());
    engine::CCNotificationCenter::sharedNotificationCenter()->unregisterObserver(
        recorder, NetModule::kPlayerDataReplaced);
}

// Only a request that may spend or grant (QuietRequests.h) has the player's
// data read again after a reply that cannot be read, and the words that it
// may have gone through: a quiet one (a list of the arena, a mark of what
// was seen, a tutorial step or a feature introduced, the background poll) fails as an exchange does.
TEST_F(NetModuleTest, OnlyARequestThatMaySpendOrGrantHasThePlayersDataReadAgain)
{
    const struct {
        const char* name;
        bool reread;
    } cases[] = {
        {"arena.refresh_challenge_list", false},
        {"arena.refresh_rank_list", false},
        {"message.mark_as_read", false},
        {"notification.get_current_notification", false},
        {"tutorial.save_progress", false},
        {"arena.today_battle", true},
        {"player.init", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NetModule::mayChangeRecord(c.name), c.reread);
        NetModule::create(owner, 1);  // no refresh pending
        recorder->replies.clear();
        fault("garbage");
        batch({c.name})->send(0);
        deliverAll();
        ASSERT_EQ(recorder->replies.size(), 1u);
        EXPECT_EQ(recorder->replies[0]["response"]["err"].intOrZero(),
            c.reread ? NetModule::kRecordReread : NetModule::kFailedExchange);
        EXPECT_EQ(lastRequests().toCompactString(),
            c.reread ? std::string(R"([["player.getinfo"]])") : "[[\"" + std::string(c.name) + "\"]]");
    }
}

TEST_F(NetModuleTest, RequestsWithoutAResultGetTheErrorReplyAndTheNextBatchRefreshes)
{
    // Too few results: those there are go to their requests, the rest get
    // the error reply. A "result" that is no list answers none of them. On
    // the title screen as anywhere else: the reply did come.
    const struct {
        const char* fault;
        bool onTitle;
        std::vector<const char*> responses;  // per request, compact
    } cases[] = {
        {"short_result", false, {R"({"echo":null,"result":1})", R"({"err":-1})"}},
        {"result_not_array", false, {R"({"err":-1})", R"({"err":-1})"}},
        {"short_result", true, {R"({"echo":null,"result":1})", R"({"err":-1})"}},
        {"result_not_array", true, {R"({"err":-1})", R"({"err":-1})"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fault) + (c.onTitle ? " on the title" : ""));
        if (c.onTitle) {
            director->replaceScene(TitleScene::create());
            ASSERT_TRUE(runUntilScene<TitleScene>(5));
            ASSERT_NO_FATAL_FAILURE(logIn());
        }
        NetModule::create(owner, 1);  // no refresh pending
        recorder->replies.clear();
        fault(c.fault);
        batch({"friends.search", "friends.search"})->send(0);
        deliverAll();
        ASSERT_EQ(recorder->replies.size(), 2u);
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(recorder->replies[i]["request"].toCompactString(), R"(["friends.search"])");
            EXPECT_EQ(recorder->replies[i]["response"].toCompactString(), c.responses[i]) << i;
        }
        EXPECT_EQ(recorder->retainCount(), 1u);
        EXPECT_EQ(owner->retainCount(), 1u);
        EXPECT_TRUE(dynamic_cast<TitleScene*>(director->getRunningScene()) || !c.onTitle);

        // The next batch refreshes the player's data first.
        recorder->replies.clear();
        batch({"friends.search"})->send(0);
        deliverAll();
        EXPECT_EQ(lastRequests().toCompactString(), R"([["player.getinfo"],["friends.search"]])");
        ASSERT_EQ(recorder->replies.size(), 1u);
        EXPECT_EQ(recorder->replies[0]["response"]["result"].intOrZero(), 1);
    }

    // A refresh that is answered while the request after it is not: the
    // refresh clears the flag, the missing result sets it again.
    fault("short_result");
    batch({"friends.search"})->send(0);
    deliverAll();
    recorder->replies.clear();
    fault("short_result");
    batch({"friends.search"})->send(0);
    deliverAll();
    EXPECT_EQ(lastRequests().toCompactString(), R"([["player.getinfo"],["friends.search"]])");
    ASSERT_EQ(recorder->replies.size(), 1u);
    EXPECT_EQ(recorder->replies[0]["response"].toCompactString(), R"({"err":-1})");
    batch({"friends.search"})->send(0);
    deliverAll();
    EXPECT_EQ(lastRequests().toCompactString(), R"([["player.getinfo"],["friends.search"]])");
}

// A reply is taken only for the batch that was sent: the gateway echoes the
// batch's stamp, and each result names its request. The reply of another
// batch (here the one before, replayed) is a failed exchange, never that
// batch's answers handed to this one, and the next batch refreshes first.
TEST_F(NetModuleTest, AReplyForAnotherBatchIsAFailedExchange)
{
    const auto stampSent = [this]() -> std::string {
        return JsonValue::parseString(lastEnvelope()["data"].stringOrEmpty())[0][2].stringOrEmpty();
    };
    // The clock held still: every batch still has a stamp of its own.
    engine::CCClock::set(1700000020, 5);
    const struct {
        const char* name;
        std::vector<const char*> before;  // the batch whose reply is replayed
        std::vector<const char*> after;  // the batch that gets it
    } cases[] = {
        {"the same request", {"friends.search"}, {"friends.search"}},
        {"another request", {"friends.search"}, {"player.getinfo"}},
        {"more requests", {"friends.search"}, {"player.getinfo", "friends.search"}},
        {"fewer requests", {"player.getinfo", "friends.search"}, {"player.getinfo"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NetModule::create(owner, 1);  // no refresh pending
        recorder->replies.clear();
        NetModule* first = NetModule::create(owner, 0);
        for (const char* request : c.before)
            first->addRequest(recorder, NET_REPLY_HANDLER(Recorder::onReply), request, "first", nullptr);
        first->send(0);
        deliverAll();
        ASSERT_EQ(recorder->replies.size(), c.before.size());
        EXPECT_NE(recorder->replies.back()["response"].toCompactString(), R"({"err":-1})");
        const std::string firstStamp = stampSent();

        recorder->replies.clear();
        fault("other_reply");
        NetModule* second = NetModule::create(owner, 0);
        for (const char* request : c.after)
            second->addRequest(recorder, NET_REPLY_HANDLER(Recorder::onReply), request, "second", nullptr);
        second->send(0);
        deliverAll();
        EXPECT_NE(stampSent(), firstStamp);
        ASSERT_EQ(recorder->replies.size(), c.after.size());
        for (const JsonValue& reply : recorder->replies)
            EXPECT_EQ(reply["response"].toCompactString(), R"({"err":-1})");
        EXPECT_EQ(owner->retainCount(), 1u);
        EXPECT_EQ(recorder->retainCount(), 1u);

        // The next batch refreshes the player's data first, and is answered.
        recorder->replies.clear();
        batch({"friends.search"})->send(0);
        deliverAll();
        EXPECT_EQ(lastRequests().toCompactString(), R"([["player.getinfo"],["friends.search"]])");
        ASSERT_EQ(recorder->replies.size(), 1u);
        EXPECT_EQ(recorder->replies[0]["response"]["result"].intOrZero(), 1);
    }
}

// A gateway that echoes no stamp (another server speaking the protocol) is
// answered as before: its results reach their handlers.
TEST_F(NetModuleTest, AReplyWithoutAStampIsTakenAtItsWord)
{
    fault("no_stamp");
    batch({"player.getinfo", "friends.search"})->send(0);
    deliverAll();
    ASSERT_EQ(recorder->replies.size(), 2u);
    EXPECT_EQ(recorder->replies[0]["response"]["user"]["uid"].stringOrEmpty(), "10001");
    EXPECT_EQ(recorder->replies[1]["response"]["result"].intOrZero(), 1)
        << recorder->replies[1].toCompactString();
}

TEST_F(NetModuleTest, ResultsBeyondTheQueueAnswerNothing)
{
    fault("long_result");
    batch({"friends.search"})->send(0);
    deliverAll();
    ASSERT_EQ(recorder->replies.size(), 1u);
    EXPECT_EQ(recorder->replies[0]["response"]["result"].intOrZero(), 1);
    EXPECT_FALSE(recorder->replies[0]["response"].hasMember("unasked"));

    // A module without requests, and requests without a target.
    recorder->replies.clear();
    NetModule::create(owner, 0)->send(0);
    NetModule* untargeted = NetModule::create(owner, 0);
    untargeted->addRequest(nullptr, nullptr, "friends.search", "1", nullptr);
    untargeted->send(0);
    deliverAll();
    EXPECT_TRUE(recorder->replies.empty());
    EXPECT_EQ(lastRequests().toCompactString(), R"([["friends.search","1"]])");
    EXPECT_EQ(owner->retainCount(), 1u);
}

int gatewayLines = 0;

void countGatewayLine(const char* text)
{
    gatewayLines += std::strstr(text, "gateway reply") != nullptr;
}

TEST_F(NetModuleTest, RepliesBeyondTheirBoundsFailAsAFailedExchange)
{
    // In every form: a text of the bound's size is refused by the body's
    // size, or, compressed to a few kilobytes, by what it inflates to; a list
    // of as many numbers as the value bound allows, by its values. Replies a
    // little below the bounds are read.
    const int bytes = static_cast<int>(NetModule::kMaxReplyBytes);
    const int values = static_cast<int>(NetModule::kMaxReplyValues);
    const struct {
        const char* name;
        const char* request;
        int size;
        bool read;
    } cases[] = {
        {"text below the bound", "mail.get_all_mail", bytes - 1000, true},
        {"text of the bound", "mail.get_all_mail", bytes, false},
        {"list below the bound", "task.get_task_list", values - 100, true},
        {"list of the bound", "task.get_task_list", values, false},
    };
    for (devserver::ReplyMode mode :
        {devserver::ReplyMode::Plain, devserver::ReplyMode::Encrypted, devserver::ReplyMode::Gzip}) {
        server->server().setReplyMode(mode);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", mode " + std::to_string(static_cast<int>(mode)));
            NetModule::create(owner, 1);  // no refresh pending
            recorder->replies.clear();
            NetModule* module = NetModule::create(owner, 0);
            const JsonValue name = text(c.request);
            const JsonValue size = c.size;
            module->addRequestWithValues(
                recorder, NET_REPLY_HANDLER(Recorder::onReply), &name, &size, nullptr);
            module->send(0);
            gatewayLines = 0;
            engine::CCSetLogObserver(countGatewayLine);
            deliverAll();
            engine::CCSetLogObserver(nullptr);
            EXPECT_EQ(gatewayLines, c.read ? 0 : 1) << "one line for a refused reply";
            ASSERT_EQ(recorder->replies.size(), 1u);
            const JsonValue& response = recorder->replies[0]["response"];
            if (c.read) {
                EXPECT_EQ(response["result"].intOrZero(), 1);
                EXPECT_EQ(response["text"].stringOrEmpty().size() + response["list"].size(), size_t(c.size));
            } else {
                EXPECT_EQ(response.toCompactString(), R"({"err":-1})");
            }
            batch({"friends.search"})->send(0);
            deliverAll();
            EXPECT_EQ(lastRequests().toCompactString(),
                c.read ? R"([["friends.search"]])" : R"([["player.getinfo"],["friends.search"]])");
        }
    }
}

TEST_F(NetModuleTest, ErrorIdRestartsTheGameFromAnyScene)
{
    DatModule::sharedDatModule()->_userDataServer["user"]["uid"] = "10001";
    fault("err_id");
    batch({"player.getinfo"})->send(0);
    deliverAll();
    EXPECT_TRUE(recorder->replies.empty());
    // The title owes the player the reason: the session ended.
    EXPECT_EQ(NetModule::takeRestartNotice(), "sys_error15001");
    EXPECT_EQ(NetModule::takeRestartNotice(), "");
    ASSERT_TRUE(runUntilScene<engine::CCTransitionFade>(5));
    // Through the reload scene, which lets go of the session's data, to the title.
    ASSERT_TRUE(runUntilScene<TitleScene>(kRestartFrames));
    EXPECT_TRUE(DatModule::sharedDatModule()->_userDataServer.holdsNull());
    EXPECT_EQ(owner->retainCount(), 1u);
    EXPECT_EQ(recorder->retainCount(), 1u);
}

TEST_F(NetModuleTest, FailuresOnTheTitleScreenRestartInstead)
{
    director->replaceScene(TitleScene::create());
    ASSERT_TRUE(runUntilScene<TitleScene>(5));
    ASSERT_NO_FATAL_FAILURE(logIn());
    for (const char* kind : {"http500", "garbage", "no_result"}) {
        SCOPED_TRACE(kind);
        fault(kind);
        batch({"player.getinfo"})->send(0);
        deliverAll();
        EXPECT_TRUE(recorder->replies.empty());
        ASSERT_TRUE(runUntilScene<engine::CCTransitionFade>(5));
        ASSERT_TRUE(runUntilScene<TitleScene>(kRestartFrames));
        // The reload scene let go of the session's data on its way.
        EXPECT_EQ(DatModule::sharedDatModule()->_hotUpdateVersion, 0);
        ASSERT_NO_FATAL_FAILURE(logIn());
    }
    // A good reply on the title screen is handed out as anywhere else.
    batch({"player.getinfo"})->send(0);
    deliverAll();
    ASSERT_EQ(recorder->replies.size(), 1u);
    EXPECT_EQ(recorder->replies[0]["response"]["user"]["uid"].stringOrEmpty(), "10001");
}

// A caller on the title that shows failures itself gets every failure, a
// session error too, as the error reply: the title is not restarted.
TEST_F(NetModuleTest, AModuleThatAnswersFailuresItselfIsNeverRestartedOnTheTitle)
{
    director->replaceScene(TitleScene::create());
    ASSERT_TRUE(runUntilScene<TitleScene>(5));
    engine::CCScene* title = director->getRunningScene();
    ASSERT_NO_FATAL_FAILURE(logIn());
    for (const char* kind : {"http500", "garbage", "no_result", "err_id", "cut_short"}) {
        SCOPED_TRACE(kind);
        recorder->replies.clear();
        fault(kind);
        NetModule* module = batch({"player.getinfo"}, 1);
        module->answerFailuresHere();
        module->send(0);
        deliverAll();
        ASSERT_EQ(recorder->replies.size(), 1u);
        EXPECT_EQ(recorder->replies[0]["response"].toCompactString(), R"({"err":-1})");
        frames(5);
        EXPECT_EQ(director->getRunningScene(), title);
        EXPECT_EQ(NetModule::takeRestartNotice(), "");
    }
}

TEST_F(NetModuleTest, GatewayAddress)
{
    DatModule* data = DatModule::sharedDatModule();
    const struct {
        const char* base;
        const char* url;
    } cases[] = {
        {"http://127.0.0.1:1/game/1/", "http://127.0.0.1:1/game/1/gateway.php"},
        {"http://127.0.0.1:1/game/1", "http://127.0.0.1:1/game/1/gateway.php"},
        {"", "gateway.php"},
    };
    for (const auto& c : cases) {
        data->_currentServer["game_base_url"] = c.base;
        EXPECT_EQ(NetModule::getGatewayUrl(), c.url) << c.base;
    }
    data->_currentServer = JsonValue();
    EXPECT_EQ(NetModule::getGatewayUrl(), "gateway.php");

    // A base without the slash reaches the same gateway.
    logIn();
    std::string base = data->_currentServer["game_base_url"].stringOrEmpty();
    base.pop_back();
    data->_currentServer["game_base_url"] = base;
    batch({"friends.search"})->send(0);
    deliverAll();
    ASSERT_EQ(recorder->replies.size(), 1u);
    EXPECT_EQ(recorder->replies[0]["response"]["result"].intOrZero(), 1);
}

TEST(NetModuleTexts, UrlEncode)
{
    EXPECT_EQ(NetModule::urlEncode("a b/c"), "a%20b%2Fc");
    EXPECT_EQ(NetModule::urlEncode("AZaz09"), "AZaz09");
    EXPECT_EQ(NetModule::urlEncode("-_.~@+"), "%2D%5F%2E%7E%40%2B");
    EXPECT_EQ(NetModule::urlEncode(std::string("\0\xff\xe6\xad\xa6", 5)), "%00%FF%E6%AD%A6");
    EXPECT_EQ(NetModule::urlEncode(""), "");
}

TEST(NetModuleTexts, ErrorTexts)
{
    fixtures::TempDir dir;
    engine::CCFileUtilsDesktop::setResourceRoot(dir.path());
    ASSERT_TRUE(fixtures::writeJson(dir.file("json/stringlist.json"),
        fixtures::dataTable("StringList", "String",
            {fixtures::Json::object({{"ID", "item_hint_061"}, {"string_sc", "network failure"}}),
                fixtures::Json::object({{"ID", "sys_error7"}, {"string_sc", "no coins"}}),
                fixtures::Json::object(
                    {{"ID", "net_reply_unread_reread"}, {"string_sc", "maybe, as the server has it"}}),
                fixtures::Json::object(
                    {{"ID", "net_reply_unread_unknown"}, {"string_sc", "maybe, not known"}})})));
    DatModule::sharedDatModule()->loadStringTable();

    const struct {
        const char* response;
        const char* defaultText;
        const char* text;
    } cases[] = {
        {R"({"err":-1})", "default", "network failure"},
        // An unread reply to a change: what is known of it.
        {R"({"err":-2})", "default", "maybe, as the server has it"},
        {R"({"err":-3})", "default", "maybe, not known"},
        {R"({"result":0,"data":7})", "default", "no coins"},
        // A server code without a row reads as unknown, whatever the default.
        {R"({"result":0,"data":12})", "default", "Unknown Error Code 12!"},
        {R"({"result":0,"data":12})", "", "Unknown Error Code 12!"},
        // No code: the caller's text, which may be empty.
        {R"({"result":0})", "default", "default"},
        {R"({"result":0})", "", ""},
        {"{}", "", ""},
        {"null", "default", "default"},
        {R"({"data":"7","err":7})", "default", "no coins"},  // "data" no integer: "err" counts
        {R"({"data":0,"err":12})", "default", "Unknown Error Code 12!"},
        // Another negative code: the caller's text, else unknown.
        {R"({"data":-5})", "default", "default"},
        {R"({"data":-5})", "", "Unknown Error Code -5!"},
    };
    for (const auto& c : cases) {
        JsonValue response = JsonValue::parseString(c.response);
        EXPECT_EQ(NetModule::getErrorText(response, c.defaultText), c.text) << c.response;
        EXPECT_TRUE(response.hasMember("data")) << c.response;  // read through member access
    }
    DatModule::purgeSharedDatModule();
    engine::CCAutoreleasePoolStack::sharedPoolStack()->popPool();
    engine::CCFileUtils::purgeSharedFileUtils();
    engine::CCFileUtilsDesktop::setResourceRoot("");
}

// The game's own string table, read as a run reads it: every error the
// development server answers with, and the network failure, read in the
// run's language; no key is given twice (the first row would hide the
// second).
TEST(NetModuleTexts, TheGameTableNamesEveryServerError)
{
    fixtures::TempDir dir;
    engine::CCFileUtilsDesktop::setResourceRoot(dir.path());
    const fixtures::Bytes table =
        fixtures::readFile(std::string(VM_SOURCE_DIR) + "/content/tables/stringlist.json");
    ASSERT_FALSE(table.empty());
    ASSERT_TRUE(fixtures::writeFile(dir.file("json/stringlist.json"), table));
    DatModule* data = DatModule::sharedDatModule();
    data->loadStringTable();

    std::vector<std::string> keys;
    for (const JsonValue& row : data->_stringList["StringList"]["String"].arrayOrEmpty()) {
        const std::string key = row["ID"].stringOrEmpty();
        EXPECT_EQ(std::count(keys.begin(), keys.end(), key), 0) << key << " is given twice";
        keys.push_back(key);
    }
    // Characters of the traditional script whose simplified forms the
    // table uses.
    const char* const traditional[] = {
        "錯", "誤", "請", "統", "敗", "確", "關", "閉", "網", "絡", "無", "連"};
    const char* const responses[] = {R"({"err": -1})", R"({"data": 1001})", R"({"data": 1002})",
        R"({"data": 1100})", R"({"data": 1101})", R"({"err": 1105})", R"({"err": 1106})", R"({"err": 1107})",
        R"({"data": 1108})", R"({"data": 1201})", R"({"data": 1202})", R"({"data": 1203})",
        R"({"data": 1300})", R"({"data": 3010})", R"({"data": 3011})", R"({"data": 3012})",
        R"({"data": 3013})", R"({"data": 15001})"};
    for (const char* text : responses) {
        JsonValue response = JsonValue::parseString(text);
        const std::string shown = NetModule::getErrorText(response, "");
        EXPECT_FALSE(shown.empty()) << text;
        EXPECT_EQ(shown.find("Unknown Error Code"), std::string::npos) << text;
        // Chinese: three-byte characters of UTF-8.
        EXPECT_GE(static_cast<unsigned char>(shown.empty() ? 0 : shown[0]), 0xE0u) << text << ": " << shown;
        for (const char* character : traditional)
            EXPECT_EQ(shown.find(character), std::string::npos) << text << ": " << shown;
    }
    DatModule::purgeSharedDatModule();
    engine::CCAutoreleasePoolStack::sharedPoolStack()->popPool();
    engine::CCFileUtils::purgeSharedFileUtils();
    engine::CCFileUtilsDesktop::setResourceRoot("");
}

}  // namespace
