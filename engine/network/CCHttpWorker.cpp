// The HTTP client's worker thread: libcurl loaded when the first request
// is made, each request performed in turn, its reply kept in memory within
// its bound or written to its body file, and handed back to the main thread.
#include "engine/network/HttpWorker.h"

#include "engine/network/CCHttpClient.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <pthread.h>
#include <semaphore.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/CCCommon.h"
#include "engine/base/CCPurgeList.h"
#include "engine/base/CCSharedLibrary.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScheduler.h"

namespace engine {
namespace extension {

namespace {

// libcurl is opened when the first request is made, not at start-up: with
// the TLS, compression and protocol libraries it brings it would add to every
// start's loading time before the first frame.
struct CurlApi {
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_perform) easy_perform = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_strerror) easy_strerror = nullptr;
    decltype(&::curl_global_init) global_init = nullptr;
    decltype(&::curl_share_cleanup) share_cleanup = nullptr;
    decltype(&::curl_share_init) share_init = nullptr;
    decltype(&::curl_share_setopt) share_setopt = nullptr;
};
CurlApi g_curl;

// True once every function is found; main thread, before the worker starts.
bool loadCurl()
{
    static const bool loaded = [] {
        const CCLibrarySymbol symbols[] = {
            {"curl_easy_cleanup", ccSymbolSlot(&g_curl.easy_cleanup)},
            {"curl_easy_getinfo", ccSymbolSlot(&g_curl.easy_getinfo)},
            {"curl_easy_init", ccSymbolSlot(&g_curl.easy_init)},
            {"curl_easy_perform", ccSymbolSlot(&g_curl.easy_perform)},
            {"curl_easy_setopt", ccSymbolSlot(&g_curl.easy_setopt)},
            {"curl_easy_strerror", ccSymbolSlot(&g_curl.easy_strerror)},
            {"curl_global_init", ccSymbolSlot(&g_curl.global_init)},
            {"curl_share_cleanup", ccSymbolSlot(&g_curl.share_cleanup)},
            {"curl_share_init", ccSymbolSlot(&g_curl.share_init)},
            {"curl_share_setopt", ccSymbolSlot(&g_curl.share_setopt)},
        };
        return ccLoadSharedLibrary(
            "libcurl.so.4", symbols, sizeof symbols / sizeof symbols[0], "HttpRequest");
    }();
    return loaded;
}

const char* const kCurlNotLoaded = "HttpRequest libcurl could not be loaded";

}  // namespace

const std::string& curlStartFailure()
{
    static const std::string failure = []() -> std::string {
        if (!loadCurl())
            return kCurlNotLoaded;
        const CURLcode started = g_curl.global_init(CURL_GLOBAL_DEFAULT);
        if (started != CURLE_OK)
            return std::string("HttpRequest libcurl could not be initialised: ") +
                g_curl.easy_strerror(started);
        return std::string();
    }();
    return failure;
}

HttpState& state()
{
    static HttpState* s = [] {
        HttpState* made = new HttpState;
        made->maxResponseSize = CCHttpClient::kDefaultMaxResponseSize;
        return made;
    }();
    return *s;
}

namespace {

const char* const kSemaphoreFailed = "Open HttpRequest Semaphore failed";

// Where one transfer's bytes go. A reply kept in memory is whole, so its
// size is bounded: a reply over the limit ends the transfer as failed. A
// request with a body file has the body of a 200 or 206 written there as it
// arrives; the status decides at the first bytes.
struct ReplySink {
    std::vector<char>* body = nullptr;
    size_t limit = 0;
    bool tooLarge = false;
    bool outOfMemory = false;

    CURL* curl = nullptr;
    const std::string* filePath = nullptr;  // null: memory only
    long long resumeOffset = 0;
    bool decided = false;  // the first bytes have chosen file or memory
    int fd = -1;
    long long fileBase = 0;  // where this transfer's bytes start in the file
    long long fileBytes = 0;
    std::string fileError;
};

// Opens the body file for a reply of `status`: cut at the resume offset for
// a 206, emptied for a 200. False (with the reason) when it cannot be.
bool openBodyFile(ReplySink& sink, long status)
{
    sink.fileBase = status == 206 ? sink.resumeOffset : 0;
    sink.fd = ::open(sink.filePath->c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    struct stat info { };
    bool ok = sink.fd >= 0 && ::fstat(sink.fd, &info) == 0;
    if (ok && info.st_size < sink.fileBase) {
        sink.fileError = "HttpRequest body file " + *sink.filePath + " is shorter than the resume offset";
        return false;
    }
    ok = ok && ::ftruncate(sink.fd, off_t(sink.fileBase)) == 0 &&
        ::lseek(sink.fd, off_t(sink.fileBase), SEEK_SET) == off_t(sink.fileBase);
    if (!ok) {
        char text[256];
        sink.fileError =
            "HttpRequest cannot write " + *sink.filePath + ": " + strerror_r(errno, text, sizeof text);
        return false;
    }
    return true;
}

bool writeBodyFile(ReplySink& sink, const char* data, size_t bytes)
{
    while (bytes > 0) {
        const ssize_t wrote = ::write(sink.fd, data, bytes);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            char text[256];
            sink.fileError =
                "HttpRequest cannot write " + *sink.filePath + ": " + strerror_r(errno, text, sizeof text);
            return false;
        }
        data += wrote;
        bytes -= size_t(wrote);
        sink.fileBytes += wrote;
    }
    return true;
}

size_t appendResponseBytes(char* data, size_t size, size_t count, void* context)
{
    ReplySink* sink = static_cast<ReplySink*>(context);
    const size_t bytes = size * count;
    if (sink->filePath && !sink->decided) {
        sink->decided = true;
        long status = 0;
        g_curl.easy_getinfo(sink->curl, CURLINFO_RESPONSE_CODE, &status);
        if ((status == 200 || status == 206) && !openBodyFile(*sink, status))
            return 0;  // any count other than `bytes` makes libcurl stop
    }
    if (sink->fd >= 0) {
        const unsigned long long held = (unsigned long long)(sink->fileBase + sink->fileBytes);
        if (held > sink->limit || bytes > sink->limit - held) {
            sink->tooLarge = true;
            return 0;
        }
        return writeBodyFile(*sink, data, bytes) ? bytes : 0;
    }
    if (bytes > sink->limit - std::min(sink->limit, sink->body->size())) {
        sink->tooLarge = true;
        return 0;
    }
    // Running out of memory here must fail the transfer, not end the process.
    try {
        sink->body->insert(sink->body->end(), data, data + bytes);
    } catch (const std::bad_alloc&) {
        sink->outOfMemory = true;
        return 0;
    }
    return bytes;
}

// After the transfer: an empty 200 still empties the file, and the bytes of
// a complete one are on the disk before anyone renames the file.
void closeBodyFile(ReplySink& sink, bool complete, int status)
{
    if (!sink.filePath)
        return;
    if (complete && status == 200 && !sink.decided) {
        sink.decided = true;
        if (!openBodyFile(sink, status))
            CCConsoleLog("%s", sink.fileError.c_str());
    }
    if (sink.fd < 0)
        return;
    if (complete && ::fsync(sink.fd) != 0 && sink.fileError.empty()) {
        char text[256];
        sink.fileError =
            "HttpRequest cannot write " + *sink.filePath + ": " + strerror_r(errno, text, sizeof text);
    }
    ::close(sink.fd);
    sink.fd = -1;
}

std::string tooLargeText(size_t limit)
{
    return "HttpRequest reply larger than the limit of " + std::to_string(limit) + " bytes";
}

}  // namespace

void queueResponse(CCHttpResponse* response)
{
    HttpState& s = state();
    {
        std::lock_guard<std::mutex> lock(s.responseMutex);
        s.responses.push_back(response);
    }
    s.responseQueued.notify_all();
}

namespace {

// Options shared by GET and POST. The error buffer is the caller's, cleared
// for this transfer, so a failure never reports an earlier transfer's text.
CURLcode configureCurlHandle(CURL* curl, char* errorBuffer, CURLSH* share)
{
    HttpState& s = state();
    CURLcode rc = g_curl.easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    if (rc == CURLE_OK)
        rc = g_curl.easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(s.transferTimeout.load()));
    if (rc == CURLE_OK)
        rc = g_curl.easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(s.connectTimeout.load()));
    // Time-outs must not be signalled from this thread.
    if (rc == CURLE_OK)
        rc = g_curl.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    if (rc == CURLE_OK && share)
        rc = g_curl.easy_setopt(curl, CURLOPT_SHARE, share);
    // Only the web schemes, also after a redirect; TLS peers are verified.
    if (rc == CURLE_OK)
        rc = g_curl.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    if (rc == CURLE_OK)
        rc = g_curl.easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    if (rc == CURLE_OK)
        rc = g_curl.easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    if (rc == CURLE_OK)
        rc = g_curl.easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    return rc;
}

// Runs one GET or POST and fills in the response.
void performRequest(CCHttpResponse* response, CURLSH* share)
{
    CCHttpRequest* request = response->getRequest();
    const bool post = request->getMethod() == CCHttpMethodPost;
    if (post)
        CCConsoleLog("processPostTask request -%s", request->getRequestUrl());
    else
        CCConsoleLog("request -%s", request->getRequestUrl());

    char errorBuffer[CURL_ERROR_SIZE];
    errorBuffer[0] = '\0';
    int status = -1;
    CURLcode rc = CURLE_FAILED_INIT;

    ReplySink sink;
    sink.body = response->getBody();
    sink.limit = request->getMaxBodySize() ? request->getMaxBodySize() : state().maxResponseSize.load();
    if (!post && !request->getBodyFile().empty()) {
        sink.filePath = &request->getBodyFile();
        sink.resumeOffset = request->getResumeOffset() > 0 ? request->getResumeOffset() : 0;
    }
    CURL* curl = g_curl.easy_init();
    sink.curl = curl;
    if (curl) {
        rc = configureCurlHandle(curl, errorBuffer, share);
        if (rc == CURLE_OK)
            rc = g_curl.easy_setopt(curl, CURLOPT_URL, request->getRequestUrl());
        if (rc == CURLE_OK)
            rc = g_curl.easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendResponseBytes);
        if (rc == CURLE_OK)
            rc = g_curl.easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
        // Less than a byte a second for that long is a stall.
        if (rc == CURLE_OK && request->getStallSeconds() > 0)
            rc = g_curl.easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        if (rc == CURLE_OK && request->getStallSeconds() > 0)
            rc = g_curl.easy_setopt(
                curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request->getStallSeconds()));
        // A reply that announces more than the limit is refused before its body.
        if (rc == CURLE_OK)
            rc = g_curl.easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE,
                static_cast<curl_off_t>(std::min<size_t>(sink.limit, INT64_MAX)));
        if (post) {
            // A POST is never resumed: libcurl would skip the offset's bytes
            // of an upload by reading them from standard input. An empty body
            // is passed as an empty buffer, never null (null means "read the
            // body from standard input").
            std::vector<char>* body = request->getBody();
            if (rc == CURLE_OK)
                rc = g_curl.easy_setopt(curl, CURLOPT_POST, 1L);
            if (rc == CURLE_OK)
                rc = g_curl.easy_setopt(
                    curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
            if (rc == CURLE_OK)
                rc = g_curl.easy_setopt(curl, CURLOPT_POSTFIELDS, body->empty() ? "" : body->data());
        } else {
            if (rc == CURLE_OK)
                rc = g_curl.easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
            if (rc == CURLE_OK)
                rc = g_curl.easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
            // A plain range, not libcurl's resume: a server that cannot
            // resume answers 200 with the whole body, which the caller (or
            // the body file) takes as such, where libcurl's resume would
            // fail the transfer for good.
            const std::string range = std::to_string(request->getResumeOffset()) + "-";
            if (rc == CURLE_OK && request->getResumeOffset() > 0)
                rc = g_curl.easy_setopt(curl, CURLOPT_RANGE, range.c_str());
        }
        if (rc == CURLE_OK)
            rc = g_curl.easy_perform(curl);
        if (rc == CURLE_OK) {
            long code = 0;
            rc = g_curl.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
            if (rc == CURLE_OK)
                status = static_cast<int>(code);
        }
        g_curl.easy_cleanup(curl);
    }
    closeBodyFile(sink, rc == CURLE_OK, status);
    response->setFileBytes(sink.fileBytes);

    response->setStatusCode(status);
    if (!sink.fileError.empty()) {
        response->setSucceeded(false);
        CCConsoleLog("%s", sink.fileError.c_str());
        response->setErrorText(sink.fileError.c_str());
    } else if (sink.tooLarge || sink.outOfMemory || rc == CURLE_FILESIZE_EXCEEDED) {
        response->setSucceeded(false);
        response->setExceededLimit(!sink.outOfMemory);
        const size_t had = response->getBody()->size();
        response->getBody()->clear();
        response->getBody()->shrink_to_fit();
        const std::string text = sink.outOfMemory
            ? "HttpRequest reply does not fit in memory after " + std::to_string(had) + " bytes"
            : tooLargeText(sink.limit);
        CCConsoleLog("%s: %s", text.c_str(), request->getRequestUrl());
        response->setErrorText(text.c_str());
    } else if (rc != CURLE_OK) {
        response->setSucceeded(false);
        response->setErrorText(errorBuffer[0] ? errorBuffer : g_curl.easy_strerror(rc));
    } else {
        // The transfer completed; whether the server gave what was asked for
        // is told by the status (libcurl treats any status as a success).
        response->setSucceeded(post ? status == 200 : (status == 200 || status == 206));
    }
}

void performOrSkip(CCHttpResponse* response, CURLSH* share)
{
    const CCHttpMethod method = response->getRequest()->getMethod();
    if (method == CCHttpMethodGet || method == CCHttpMethodPost) {
        performRequest(response, share);
    } else {
        // Nothing to send: answered at once, with no status.
        response->setStatusCode(-1);
        response->setSucceeded(true);
    }
}

// Waits for one post; a signal interrupting the wait is not a failure.
bool waitForWork(HttpState& s, std::string& error)
{
    for (;;) {
        if (sem_wait(&s.semaphore) == 0)
            return true;
        if (errno == EINTR)
            continue;
        char text[256];
        const char* reason = strerror_r(errno, text, sizeof text);
        CCConsoleLog("HttpRequest async thread semaphore error: %s\n", reason);
        error = std::string("HttpRequest async thread semaphore error: ") + reason;
        return false;
    }
}

void* httpWorkerMain(void*)
{
    HttpState& s = state();
    // The DNS cache outlives each transfer's handle; only this thread uses it.
    CURLSH* share = g_curl.share_init();
    if (share)
        g_curl.share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);

    std::string stopReason = "HttpRequest worker stopped";
    std::deque<CCHttpResponse*> leftovers;
    for (;;) {
        const bool woke = waitForWork(s, stopReason);
        CCHttpResponse* response = nullptr;
        {
            std::lock_guard<std::mutex> lock(s.requestMutex);
            if (!woke || s.quit) {
                // Leave under the lock, so that an enqueue either sees the
                // worker still running and is handled below, or starts a new one.
                s.workerRunning = false;
                s.quit = false;
                leftovers.swap(s.requests);
                break;
            }
            if (!s.requests.empty()) {
                response = s.requests.front();
                s.requests.pop_front();
                s.inFlight = response;
            }
        }
        if (!response)
            continue;
        performOrSkip(response, share);
        {
            std::lock_guard<std::mutex> lock(s.requestMutex);
            queueResponse(response);
            s.inFlight = nullptr;
        }
    }

    // Requests that were queued but will not be performed are answered as failed.
    for (CCHttpResponse* response : leftovers) {
        response->setSucceeded(false);
        response->setStatusCode(-1);
        response->setErrorText(stopReason.c_str());
        queueResponse(response);
    }
    if (share)
        g_curl.share_cleanup(share);
    return nullptr;
}

}  // namespace

// Main thread, with the request mutex held. Makes the semaphore once and
// starts the worker when none runs.
bool ensureHttpWorker(HttpState& s, std::string& error)
{
    if (s.simulateStartFailure) {
        CCConsoleLog("%s", kSemaphoreFailed);
        error = kSemaphoreFailed;
        return false;
    }
    if (!s.semaphoreReady) {
        const std::string& failure = curlStartFailure();
        if (!failure.empty()) {
            error = failure;
            if (failure != kCurlNotLoaded)
                CCConsoleLog("%s", error.c_str());
            return false;
        }
        if (sem_init(&s.semaphore, 0, 0) != 0) {
            CCConsoleLog("%s", kSemaphoreFailed);
            error = kSemaphoreFailed;
            return false;
        }
        s.semaphoreReady = true;
    }
    if (s.workerRunning) {
        // A stop asked for by a destroyed client is called off by new work.
        s.quit = false;
        return true;
    }
    pthread_t thread;
    const int rc = pthread_create(&thread, nullptr, httpWorkerMain, nullptr);
    if (rc != 0) {
        char text[256];
        error = std::string("HttpRequest async thread could not be started: ") +
            strerror_r(rc, text, sizeof text);
        CCConsoleLog("%s", error.c_str());
        return false;
    }
    pthread_detach(thread);
    s.workerRunning = true;
    s.quit = false;
    return true;
}

}  // namespace extension
}  // namespace engine
