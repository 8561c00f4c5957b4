// HTTP client against the local test server: what each kind of reply turns
// into, delivery on the main thread one response per frame in enqueue order,
// the delivery timer's pausing, and who keeps requests and targets alive.
// Frames are stepped by hand; the tests wait (bounded) only for the worker
// thread to finish a transfer.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/network/CCHttpClient.h"
#include "engine/platform/desktop/CCDisplayLinkDriver.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScene.h"
#include "engine/scene/CCScheduler.h"
#include "support/gl_context.h"
#include "support/http_test_server.h"
#include "support/scene_fixture.h"
#include "tools/fixtures/Files.h"

using namespace engine;
using namespace engine::extension;

namespace {

// What the handler saw, as plain values, so a test can check a response after its frame has
// passed. The defaults double as the answer of run() when nothing was delivered.
struct Delivered {
    std::string tag;
    bool succeeded = false;
    int status = 0;
    std::string body;
    std::string error;
    // The director's frame count at delivery. Two responses handed over on neighbouring frames
    // differ by exactly 1 here.
    unsigned int frame = 0;
    long long fileBytes = 0;
    bool exceeded = false;
};

// The target of the requests made by makeRequest(). It is reference counted: the fixture holds one
// reference from new, and each request holds another for as long as it lives.
class Recorder : public CCObject {
public:
    void onResponse(CCHttpClient* client, CCHttpResponse* response)
    {
        Delivered d;
        d.tag = response->getRequest()->getTag();
        d.succeeded = response->succeeded();
        d.status = response->getStatusCode();
        // Copied by range and not as a C string, so a body holding zero bytes keeps its full
        // length.
        d.body.assign(response->getBody()->begin(), response->getBody()->end());
        d.error = response->getErrorText();
        d.fileBytes = response->getFileBytes();
        d.exceeded = response->exceededLimit();
        d.frame = CCDirector::sharedDirector()->getTotalFrames();
        clientSeen = client;
        delivered.push_back(d);
    }

    std::vector<Delivered> delivered;
    CCHttpClient* clientSeen = nullptr;
};

class HttpClientTest : public ::testing::Test {
protected:
    // The server is started once and shared by the tests of this suite, so its list of seen
    // requests keeps growing. Tests therefore look at the last entry or compare with a size taken
    // beforehand, never with an absolute count.
    static void SetUpTestSuite()
    {
        application = new vmtest::TestApplication;
        server = new vmtest::HttpTestServer;
        ASSERT_TRUE(server->start());
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    void SetUp() override
    {
        // The director ends after each test, as every test's state does.
        ASSERT_TRUE(vmtest::ensureGLContext());
        driver = vmtest::startHeadlessDirector();
        CCDirector::sharedDirector()->runWithScene(CCScene::create());
        client = CCHttpClient::sharedHttpClient();
        // The client outlives a test, and some tests shorten the transfer timeout to 1 second.
        // Setting both timeouts here keeps that from reaching the next test.
        client->setConnectTimeout(10);
        client->setTransferTimeout(20);
        recorder = new Recorder;
    }
    // Anything still pending is delivered first, while the director can step frames. The fixture's
    // reference to the recorder goes last, after the handlers have run.
    void TearDown() override
    {
        deliverAll();
        // The switch is static, so it is turned off here too: a test that stops at a failed
        // assertion would otherwise leave it on for the next one.
        CCHttpClient::simulateWorkerStartFailure(false);
        recorder->release();
    }

    // A failed assertion returns from this helper only, not from the test that called it.
    void frame() { ASSERT_TRUE(driver->stepFrame()); }

    // Waits for the worker (never for a frame) until the condition holds.
    template <class Condition> static bool waitFor(Condition condition)
    {
        // The 30 seconds are longer than the 20 second transfer timeout of SetUp(), so a transfer
        // that times out still ends within the wait. The steady clock is not moved by changes to
        // the system time.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // Steps frames, each once a response is ready, until nothing is pending.
    void deliverAll()
    {
        // A request stays pending until its response is delivered, so the count falls through
        // frames and not when the worker finishes. With two pending, the loop needs at least two
        // frames. A frame that hands nothing over just leads to another turn.
        while (CCHttpClient::pendingCount() > 0) {
            // If the worker never finishes, the assertion leaves the loop instead of stepping
            // frames for ever.
            ASSERT_TRUE(waitFor([] { return CCHttpClient::readyResponseCount() > 0; }))
                << "the worker never finished a transfer";
            frame();
        }
    }

    // A request whose handler records into the recorder.
    CCHttpRequest* makeRequest(CCHttpMethod method, const std::string& url, const std::string& tag)
    {
        // The caller owns the reference from new and must release it after enqueueing, either
        // through run() or by hand.
        CCHttpRequest* request = new CCHttpRequest;
        request->setMethod(method);
        request->setRequestUrl(url.c_str());
        request->setTag(tag.c_str());
        request->setCompletionHandler(recorder, CC_HTTP_RESPONSE_HANDLER(Recorder::onResponse));
        return request;
    }

    // Enqueues, lets go of the caller's reference and delivers.
    Delivered run(CCHttpRequest* request)
    {
        // The client takes its own reference on enqueueing, so the release that follows does not
        // destroy the request. After deliverAll() the request may be gone and must not be used.
        client->enqueueRequest(request);
        request->release();
        deliverAll();
        // Calling back() on an empty vector is undefined. The empty record makes the caller's tag
        // check fail instead.
        if (recorder->delivered.empty())
            return Delivered {};
        // The last record belongs to this request because delivery follows enqueue order and
        // everything pending has been delivered.
        return recorder->delivered.back();
    }

    // The delivery timer is scheduled with the client as its target, so the scheduler can tell
    // whether it is paused.
    bool timerPaused() { return CCDirector::sharedDirector()->getScheduler()->isTargetPaused(client); }

    static vmtest::TestApplication* application;
    static CCDisplayLinkDriver* driver;
    static vmtest::HttpTestServer* server;
    CCHttpClient* client = nullptr;
    Recorder* recorder = nullptr;
};

vmtest::TestApplication* HttpClientTest::application = nullptr;
CCDisplayLinkDriver* HttpClientTest::driver = nullptr;
vmtest::HttpTestServer* HttpClientTest::server = nullptr;

// The part of the resource that a resumed reply should bring: from offset 990 of 1000 bytes, the
// last 10. An offset past the end makes substr throw.
std::string tail(const std::string& bytes, size_t from)
{
    return bytes.substr(from);
}

}  // namespace

// Every case goes through the same client one after another, so a setting left over from one
// request, such as a range or a POST body, would show up in the next case.
TEST_F(HttpClientTest, RepliesAreJudgedByMethodAndStatus)
{
    const std::string resource = vmtest::HttpTestServer::resourceBytes();
    struct Case {
        const char* name;
        CCHttpMethod method;
        const char* path;
        int resumeOffset;
        const char* body;
        bool succeeded;
        int status;
        std::string replyBody;
        // The Range header the server should have received, empty for none. A POST with offset 990
        // still expects none, since only a GET is resumed.
        const char* rangeSent;
        // The path of the last request to reach the server. It tells a followed redirect (/plain)
        // from one that was left alone (/redirect).
        const char* lastPathSeen;
    } cases[] = {
        {"GET 200", CCHttpMethodGet, "/plain", 0, "", true, 200, "plain reply", "", "/plain"},
        {"POST 200", CCHttpMethodPost, "/plain", 0, "a=1&b=2", true, 200, "posted a=1&b=2", "", "/plain"},
        {"POST empty body", CCHttpMethodPost, "/plain", 0, "", true, 200, "posted ", "", "/plain"},
        {"GET resumed, 206", CCHttpMethodGet, "/resource", 990, "", true, 206, tail(resource, 990),
            "bytes=990-", "/resource"},
        {"GET whole, 200", CCHttpMethodGet, "/resource", 0, "", true, 200, resource, "", "/resource"},
        {"POST resumed is sent whole", CCHttpMethodPost, "/resource", 990, "x", true, 200, resource, "",
            "/resource"},
        {"POST answered 206", CCHttpMethodPost, "/partial", 5, "x", false, 206, "partial", "", "/partial"},
        {"GET follows 302", CCHttpMethodGet, "/redirect", 0, "", true, 200, "plain reply", "", "/plain"},
        {"POST does not follow 302", CCHttpMethodPost, "/redirect", 0, "x", false, 302, "", "", "/redirect"},
        {"GET 404", CCHttpMethodGet, "/status/404", 0, "", false, 404, "status 404", "", "/status/404"},
        {"POST 500", CCHttpMethodPost, "/status/500", 0, "x", false, 500, "status 500", "", "/status/500"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCHttpRequest* request = makeRequest(c.method, server->url(c.path), c.name);
        request->setResumeOffset(c.resumeOffset);
        // The length is passed separately from the bytes: "a=1&b=2" gives 7, and the empty string
        // gives 0, which for a POST is still a valid, empty body.
        request->setBody(c.body, static_cast<unsigned int>(std::strlen(c.body)));
        const Delivered d = run(request);
        EXPECT_EQ(d.tag, c.name);
        EXPECT_EQ(d.succeeded, c.succeeded);
        EXPECT_EQ(d.status, c.status);
        // The body of a 302 is left out of the comparison, so the empty string in that row of the
        // table is not an expectation.
        if (c.status != 302)
            EXPECT_EQ(d.body, c.replyBody);
        EXPECT_EQ(d.error, "") << "a completed transfer carries no transport error";
        // A followed redirect leaves two entries, /redirect and then /plain, and the last one is
        // the request that produced the reply.
        const vmtest::HttpTestServer::SeenRequest seen = server->seen().back();
        EXPECT_EQ(seen.path, c.lastPathSeen);
        EXPECT_EQ(seen.range, c.rangeSent);
        if (c.method == CCHttpMethodPost && std::string(c.path) != "/redirect")
            EXPECT_EQ(seen.body, c.body);
    }
    EXPECT_EQ(recorder->clientSeen, client);
}

TEST_F(HttpClientTest, TransportFailuresHaveNoStatusAndCarryLibcurlsText)
{
    const std::string refused = "http://127.0.0.1:" + std::to_string(vmtest::refusedLocalPort()) + "/plain";
    struct Case {
        const char* name;
        CCHttpMethod method;
        std::string url;
        // Only a part of the message is compared, as the rest of libcurl's text may hold ports,
        // times or wording that varies.
        const char* errorPart;
    } cases[] = {
        {"refused GET", CCHttpMethodGet, refused, "connect"},
        {"refused POST", CCHttpMethodPost, refused, "connect"},
        {"stalled reply", CCHttpMethodGet, server->url("/stall"), "timed out"},
        {"slow reply", CCHttpMethodGet, server->url("/slow"), "timed out"},
        {"body cut short", CCHttpMethodGet, server->url("/cut"), "32 bytes remaining"},
        {"scheme other than http(s)", CCHttpMethodGet, "file:///dev/null", "file"},
    };
    // One second lets the stalled and the slow reply fail quickly. SetUp() restores the longer
    // timeout for the next test.
    client->setTransferTimeout(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Delivered d = run(makeRequest(c.method, c.url, c.name));
        EXPECT_EQ(d.tag, c.name);
        EXPECT_FALSE(d.succeeded);
        // This holds for the reply cut short as well: its headers had arrived, but a transfer that
        // did not complete reports no status.
        EXPECT_EQ(d.status, -1);
        EXPECT_NE(d.error.find(c.errorPart), std::string::npos) << d.error;
    }
}

TEST_F(HttpClientTest, RefusedStatusDoesNotCarryAnEarlierFailuresText)
{
    const std::string refused = "http://127.0.0.1:" + std::to_string(vmtest::refusedLocalPort()) + "/plain";
    const Delivered failed = run(makeRequest(CCHttpMethodGet, refused, "refused"));
    // The second half proves something only if the first request really left an error text behind.
    ASSERT_FALSE(failed.error.empty());

    const Delivered notFound = run(makeRequest(CCHttpMethodGet, server->url("/status/404"), "404"));
    EXPECT_FALSE(notFound.succeeded);
    EXPECT_EQ(notFound.status, 404);
    EXPECT_EQ(notFound.error, "");
}

TEST_F(HttpClientTest, HttpsIsServedWithCertificateChecks)
{
    // A separate server with its own list of seen requests, so the check at the end can ask for an
    // empty list.
    vmtest::HttpTestServer tls;
    ASSERT_TRUE(tls.startTls());
    const Delivered d = run(makeRequest(CCHttpMethodGet, tls.url("/plain"), "tls"));
    EXPECT_FALSE(d.succeeded);
    EXPECT_EQ(d.status, -1);
    // The TLS handshake ran and the self-signed certificate was refused.
    EXPECT_NE(d.error.find("certificate"), std::string::npos) << d.error;
    // The certificate is refused during the handshake, before any HTTP request is sent, so the
    // server has nothing to record.
    EXPECT_TRUE(tls.seen().empty());
}

TEST_F(HttpClientTest, TwoRequestsInOneFrameArriveInOrderOnTwoFrames)
{
    EXPECT_TRUE(timerPaused()) << "idle: the delivery timer costs nothing";
    for (const char* tag : {"first", "second"}) {
        CCHttpRequest* request = makeRequest(CCHttpMethodGet, server->url("/plain"), tag);
        client->enqueueRequest(request);
        request->release();
    }
    // Enqueueing alone has resumed the timer; no frame has been stepped yet.
    EXPECT_FALSE(timerPaused());
    EXPECT_EQ(CCHttpClient::pendingCount(), 2u);
    // Both must be ready before the first frame. Otherwise a gap between the deliveries could come
    // from a slow second transfer and not from the rule of one per frame.
    ASSERT_TRUE(waitFor([] { return CCHttpClient::readyResponseCount() == 2; }));
    // Both are ready; frames still take them one at a time.
    while (recorder->delivered.empty())
        frame();
    ASSERT_EQ(recorder->delivered.size(), 1u);
    EXPECT_FALSE(timerPaused()) << "one is still pending";
    // Exactly one frame: the second response must come with it.
    frame();
    ASSERT_EQ(recorder->delivered.size(), 2u);
    EXPECT_EQ(recorder->delivered[0].tag, "first");
    EXPECT_EQ(recorder->delivered[1].tag, "second");
    // The recorded frame numbers show that no frame was skipped between the two.
    EXPECT_EQ(recorder->delivered[1].frame, recorder->delivered[0].frame + 1);
    EXPECT_TRUE(timerPaused()) << "paused again once nothing is pending";

    // The next request sets it running again.
    CCHttpRequest* again = makeRequest(CCHttpMethodGet, server->url("/plain"), "again");
    client->enqueueRequest(again);
    again->release();
    EXPECT_FALSE(timerPaused());
    deliverAll();
    EXPECT_EQ(recorder->delivered.back().tag, "again");
    EXPECT_TRUE(timerPaused());

    // The worker's wake-ups are its own: no semaphore another process could open.
    EXPECT_FALSE(std::filesystem::exists("/dev/shm/sem.ccHttpAsync"));
}

TEST_F(HttpClientTest, AWaitForAReadyResponseEndsWhenTheWorkerFinishesOne)
{
    // Preparing the library, however often, changes nothing a request sees.
    CCHttpClient::prepareLibrary();
    CCHttpClient::prepareLibrary();
    // Nothing pending: the wait lasts its time and finds nothing.
    EXPECT_FALSE(CCHttpClient::waitForReadyResponse(0.02));
    CCHttpRequest* request = makeRequest(CCHttpMethodGet, server->url("/plain"), "awaited");
    client->enqueueRequest(request);
    request->release();
    // Woken by the worker rather than by the time, which is far off.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(CCHttpClient::waitForReadyResponse(30.0));
    // A wait that ran out would take the full 30 seconds, so returning in under 20 shows that the
    // worker woke it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(CCHttpClient::readyResponseCount(), 1u);
    EXPECT_TRUE(recorder->delivered.empty()) << "waiting hands nothing over; a frame does";
    // Still ready, the next wait ends at once.
    EXPECT_TRUE(CCHttpClient::waitForReadyResponse(0.0));
    while (recorder->delivered.empty())
        frame();
    ASSERT_EQ(recorder->delivered.size(), 1u);
    EXPECT_EQ(recorder->delivered[0].tag, "awaited");
    // Delivery took the response off the ready count, so a wait of zero seconds finds nothing and
    // returns at once.
    EXPECT_FALSE(CCHttpClient::waitForReadyResponse(0.0));
}

TEST_F(HttpClientTest, RequestWithoutTargetOrHandlerStillRunsAndIsReleased)
{
    CCObject* target = new CCObject;
    struct Case {
        const char* name;
        CCObject* target;
    } cases[] = {{"no target", nullptr}, {"target without handler", target}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built by hand because makeRequest() always sets the recorder and its handler.
        CCHttpRequest* request = new CCHttpRequest;
        request->setMethod(CCHttpMethodGet);
        request->setRequestUrl(server->url("/plain").c_str());
        request->setCompletionHandler(c.target, nullptr);
        client->enqueueRequest(request);
        // One reference from new and one taken by enqueueRequest(). Delivery drops the second even
        // though there is no handler to call.
        EXPECT_EQ(request->retainCount(), 2u) << "the client keeps the request until delivery";
        if (c.target)
            EXPECT_EQ(c.target->retainCount(), 2u) << "the request keeps its target";
        deliverAll();
        EXPECT_EQ(request->retainCount(), 1u) << "the client let go of the request";
        EXPECT_EQ(server->seen().back().path, "/plain") << "the request was sent";
        // This was the last reference. Destroying the request brings the target back from 2 to 1.
        request->release();
        if (c.target)
            EXPECT_EQ(c.target->retainCount(), 1u) << "a destroyed request lets go of its target";
    }
    target->release();
    EXPECT_TRUE(recorder->delivered.empty());
}

TEST_F(HttpClientTest, RequestWithoutMethodIsAnsweredWithoutBeingSent)
{
    // Earlier tests have left entries in the shared server's list, so only an unchanged size shows
    // that nothing was sent.
    const size_t seenBefore = server->seen().size();
    CCHttpRequest* request = new CCHttpRequest;
    request->setRequestUrl(server->url("/plain").c_str());
    request->setTag("no method");
    request->setCompletionHandler(recorder, CC_HTTP_RESPONSE_HANDLER(Recorder::onResponse));
    const Delivered d = run(request);
    EXPECT_EQ(d.tag, "no method");
    // Success here does not mean that an HTTP exchange took place: the status stays -1. Code that
    // needs a real reply has to look at the status as well.
    EXPECT_TRUE(d.succeeded);
    EXPECT_EQ(d.status, -1);
    EXPECT_EQ(d.body, "");
    EXPECT_EQ(server->seen().size(), seenBefore);
}

TEST_F(HttpClientTest, RequestThatCannotBeQueuedIsAnsweredAsFailed)
{
    CCHttpClient::simulateWorkerStartFailure(true);
    // The failure is not reported from enqueueRequest() itself. It comes as an ordinary response
    // through a frame, so it has to count as pending and ready for run() to end.
    const Delivered failed = run(makeRequest(CCHttpMethodGet, server->url("/plain"), "unqueued"));
    EXPECT_EQ(failed.tag, "unqueued");
    EXPECT_FALSE(failed.succeeded);
    EXPECT_EQ(failed.status, -1);
    EXPECT_EQ(failed.error, "Open HttpRequest Semaphore failed");
    EXPECT_TRUE(timerPaused());

    // The failed start is not remembered: the same client serves the next request once the worker
    // can start.
    CCHttpClient::simulateWorkerStartFailure(false);
    const Delivered later = run(makeRequest(CCHttpMethodGet, server->url("/plain"), "later"));
    EXPECT_TRUE(later.succeeded);
    EXPECT_EQ(later.status, 200);
}

TEST_F(HttpClientTest, RepliesOverTheSizeLimitAreDeliveredAsFailed)
{
    // 64 << 20 is 67108864, the number looked for in the error text below.
    EXPECT_EQ(client->getMaxResponseSize(), size_t(64) << 20);
    // The default limit refuses a reply that announces 10 GB before reading it.
    const Delivered huge = run(makeRequest(CCHttpMethodGet, server->url("/huge"), "huge"));
    EXPECT_FALSE(huge.succeeded);
    EXPECT_EQ(huge.status, -1);
    EXPECT_TRUE(huge.body.empty());
    EXPECT_NE(huge.error.find("limit of 67108864 bytes"), std::string::npos) << huge.error;

    const size_t limit = 100000;
    client->setMaxResponseSize(limit);
    // An announced length can be refused before the body is read. A chunked reply announces none,
    // so its bytes have to be counted as they arrive: 100001 fails only at the last byte, and the
    // 100000 already received are dropped.
    struct Case {
        const char* name;
        CCHttpMethod method;
        std::string path;
        bool succeeded;
    } cases[] = {
        {"announced, at the limit", CCHttpMethodGet, "/sized/100000", true},
        {"announced, one byte over", CCHttpMethodGet, "/sized/100001", false},
        {"chunked, at the limit", CCHttpMethodGet, "/chunked/100000", true},
        {"chunked, one byte over", CCHttpMethodPost, "/chunked/100001", false},
        {"chunked, far over", CCHttpMethodGet, "/chunked/5000000", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Delivered d = run(makeRequest(c.method, server->url(c.path), c.name));
        EXPECT_EQ(d.succeeded, c.succeeded);
        if (c.succeeded) {
            EXPECT_EQ(d.status, 200);
            EXPECT_EQ(d.body.size(), limit);
            EXPECT_EQ(d.error, "");
        } else {
            EXPECT_EQ(d.status, -1);
            EXPECT_TRUE(d.body.empty()) << "a refused reply keeps none of its bytes";
            EXPECT_NE(d.error.find("limit of 100000 bytes"), std::string::npos) << d.error;
        }
    }
    // SetUp() does not reset the size limit, and the client is shared, so the small limit would
    // otherwise stay in force for later tests.
    client->setMaxResponseSize(CCHttpClient::kDefaultMaxResponseSize);
}

// A body file takes the bytes of a 200 or 206 as they come, from the resume
// offset on for a 206; other statuses leave it alone; what a cut transfer
// brought stays in it.
TEST_F(HttpClientTest, BodyFilesTakeTheBytesOfWholeAndResumedReplies)
{
    const std::string resource = vmtest::HttpTestServer::resourceBytes();
    // The offsets and counts in the table rest on this size: 990 bytes on disk and 10 still to
    // come.
    ASSERT_EQ(resource.size(), 1000u);
    fixtures::TempDir dir;
    const std::string file = dir.file("body.part");
    struct Case {
        const char* name;
        CCHttpMethod method;
        const char* path;
        bool before;  // the file is there first, holding beforeBytes
        std::string beforeBytes;
        int resumeOffset;
        // The request's own limit, 0 in the cases that set none. It covers the whole file: 990
        // bytes before the offset plus 10 new ones make 1000, which fails at 999 and passes at
        // 1000.
        size_t maxBody;
        bool succeeded;
        int status;
        std::string fileAfter;  // "-" no file
        std::string body;
        // The bytes this transfer wrote, not the size of the file: a 206 from offset 990 gives 10
        // although the file ends up with 1000.
        long long fileBytes;
    } cases[] = {
        {"200 replaces the file", CCHttpMethodGet, "/resource", true, "old bytes", 0, 0, true, 200, resource,
            "", 1000},
        {"206 goes on at the offset, cutting what lay past it", CCHttpMethodGet, "/resource", true,
            resource.substr(0, 990) + "stale", 990, 0, true, 206, resource, "", 10},
        {"a 200 to a resumed request replaces the file", CCHttpMethodGet, "/whole/10", true, "xyz", 3, 0,
            true, 200, std::string(10, 'w'), "", 10},
        {"an empty 200 empties the file", CCHttpMethodGet, "/sized/0", true, "old", 0, 0, true, 200, "", "",
            0},
        {"an error page stays in memory", CCHttpMethodGet, "/status/404", true, "keep", 0, 0, false, 404,
            "keep", "status 404", 0},
        {"a cut transfer keeps what came", CCHttpMethodGet, "/cut", false, "", 0, 0, false, -1,
            std::string(32, 'c'), "", 32},
        {"a file shorter than the offset fails the transfer", CCHttpMethodGet, "/resource", true, "ab", 990,
            0, false, -1, "ab", "", 0},
        {"the limit counts the bytes before the offset", CCHttpMethodGet, "/resource", true,
            resource.substr(0, 990), 990, 999, false, -1, resource.substr(0, 990), "", 0},
        {"at the limit", CCHttpMethodGet, "/resource", true, resource.substr(0, 990), 990, 1000, true, 206,
            resource, "", 10},
        {"a POST keeps its reply in memory", CCHttpMethodPost, "/plain", false, "", 0, 0, true, 200, "-",
            "posted x", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one path, so the file of the case before must go. A file that is not
        // there is no error for remove().
        std::filesystem::remove(file);
        if (c.before)
            ASSERT_TRUE(fixtures::writeFile(file, c.beforeBytes));
        CCHttpRequest* request = makeRequest(c.method, server->url(c.path), c.name);
        request->setBodyFile(file);
        request->setResumeOffset(c.resumeOffset);
        request->setMaxBodySize(c.maxBody);
        request->setBody("x", 1);
        const Delivered d = run(request);
        EXPECT_EQ(d.succeeded, c.succeeded);
        EXPECT_EQ(d.status, c.status);
        EXPECT_EQ(d.body, c.body);
        EXPECT_EQ(d.fileBytes, c.fileBytes);
        // Of the two cases with a limit only the one at 999 fails, so it alone expects the flag.
        // Failures for other reasons, such as the cut transfer, must leave it false.
        EXPECT_EQ(d.exceeded, c.maxBody != 0 && !c.succeeded);
        if (c.fileAfter == "-") {
            EXPECT_FALSE(std::filesystem::exists(file));
        } else {
            const fixtures::Bytes bytes = fixtures::readFile(file);
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.fileAfter);
        }
    }
}

TEST_F(HttpClientTest, RequestsPendingWhenTheDirectorEndsAreAnsweredAsFailedThen)
{
    // Limits how long the stalled transfer can occupy the worker, which the request made under the
    // next director has to wait for.
    client->setTransferTimeout(1);
    const std::string done = "HttpRequest cancelled: the director ended";
    // One ready, one running (the server holds it), one waiting behind it.
    CCHttpRequest* ready = makeRequest(CCHttpMethodGet, server->url("/plain"), "ready");
    client->enqueueRequest(ready);
    ready->release();
    ASSERT_TRUE(waitFor([] { return CCHttpClient::readyResponseCount() == 1; }));
    // Taken after the first request was served, so one more entry means that the running request
    // has reached the server.
    const size_t seenBefore = server->seen().size();
    for (const char* tag : {"running", "waiting"}) {
        CCHttpRequest* request = makeRequest(CCHttpMethodGet, server->url("/stall"), tag);
        client->enqueueRequest(request);
        request->release();
    }
    // Without this wait the director could end before the worker had started on the second
    // request, and the case of a running transfer would go untested.
    ASSERT_TRUE(waitFor([&] { return server->seen().size() == seenBefore + 1; }));
    EXPECT_EQ(CCHttpClient::pendingCount(), 3u);

    const unsigned int recorderRetains = recorder->retainCount();
    // The handlers run inside this call, with no frame stepped. The ready response is answered as
    // cancelled too, although its reply had already arrived.
    vmtest::endDirector();
    ASSERT_EQ(recorder->delivered.size(), 3u) << "every pending request is answered as the director ends";
    const char* order[] = {"ready", "running", "waiting"};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(order[i]);
        EXPECT_EQ(recorder->delivered[i].tag, order[i]);
        EXPECT_FALSE(recorder->delivered[i].succeeded);
        EXPECT_EQ(recorder->delivered[i].status, -1);
        EXPECT_EQ(recorder->delivered[i].body, "");
        EXPECT_EQ(recorder->delivered[i].error, done);
    }
    EXPECT_EQ(CCHttpClient::pendingCount(), 0u);
    EXPECT_LT(recorder->retainCount(), recorderRetains) << "the requests let go of their targets";

    // Under the next director the client serves as before; the running
    // transfer's own result never reaches a handler.
    driver = vmtest::startHeadlessDirector();
    CCDirector::sharedDirector()->runWithScene(CCScene::create());
    // The client is the same object as before, so the fixture's pointer stays valid across
    // directors.
    EXPECT_EQ(CCHttpClient::sharedHttpClient(), client);
    EXPECT_TRUE(timerPaused());
    const Delivered next = run(makeRequest(CCHttpMethodGet, server->url("/plain"), "next"));
    EXPECT_TRUE(next.succeeded);
    EXPECT_EQ(next.status, 200);
    // Three cancelled answers and this one. A late result of the stalled transfer would have made
    // it five.
    ASSERT_EQ(recorder->delivered.size(), 4u);
    EXPECT_EQ(recorder->delivered[3].tag, "next");
    EXPECT_TRUE(timerPaused());
}
