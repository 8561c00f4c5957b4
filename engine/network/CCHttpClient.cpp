#include "engine/network/CCHttpClient.h"
#include "engine/network/HttpWorker.h"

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
CCHttpClient* s_sharedClient = nullptr;

CCScheduler* directorScheduler()
{
    return CCDirector::sharedDirector()->getScheduler();
}

// Answered before any cache is emptied: the handlers may still use them.
constexpr int kPurgeLevelRequests = 1000;

const char* const kDirectorEnded = "HttpRequest cancelled: the director ended";

// True while the requests of an ending director are being answered.
bool s_directorEnding = false;
// True once the shared client's delivery timer is on the running director.
bool s_attached = false;

// Hands a response to its request's handler and lets go of it.
void handOver(CCHttpClient* client, CCHttpResponse* response)
{
    --state().pending;
    CCHttpRequest* request = response->getRequest();
    CCObject* target = request ? request->getTarget() : nullptr;
    CCHttpResponseHandler handler = request ? request->getCompletionHandler() : nullptr;
    if (target && handler)
        (target->*handler)(client, response);
    response->release();
}

// The director is ending: its scheduler, and with it the delivery timer, is
// about to go, and the scene the handlers belong to has gone. Every request
// not yet delivered is answered now, as failed and in enqueue order, so no
// caller waits forever and nothing reaches a handler under the next
// director. A transfer the worker is still running is answered by a stand-in
// response; its own result is dropped when it comes back.
void answerPendingAsDirectorEnds()
{
    s_attached = false;
    HttpState& s = state();
    std::deque<CCHttpResponse*> cancelled;
    {
        std::lock_guard<std::mutex> requestLock(s.requestMutex);
        std::lock_guard<std::mutex> responseLock(s.responseMutex);
        for (CCHttpResponse* response : s.responses) {
            if (s.orphans.erase(response))
                response->release();
            else
                cancelled.push_back(response);
        }
        s.responses.clear();
        if (s.inFlight && !s.orphans.count(s.inFlight)) {
            s.orphans.insert(s.inFlight);
            cancelled.push_back(new CCHttpResponse(s.inFlight->getRequest()));
        }
        cancelled.insert(cancelled.end(), s.requests.begin(), s.requests.end());
        s.requests.clear();
    }
    if (cancelled.empty())
        return;
    CCConsoleLog("%s: %u requests answered as failed", kDirectorEnded, unsigned(cancelled.size()));
    s_directorEnding = true;
    for (CCHttpResponse* response : cancelled) {
        response->setSucceeded(false);
        response->setStatusCode(-1);
        response->getBody()->clear();
        response->setErrorText(kDirectorEnded);
        handOver(CCHttpClient::sharedHttpClient(), response);
    }
    s_directorEnding = false;
}

// Puts the delivery timer on the running director's scheduler, paused when
// nothing is pending, once per director.
void attachToDirector(CCHttpClient* client)
{
    if (s_directorEnding || s_attached)
        return;
    s_attached = true;
    CCPurgeList::add(kPurgeLevelRequests, &answerPendingAsDirectorEnds);
    CCScheduler* scheduler = directorScheduler();
    scheduler->scheduleTimer(CC_TIMER_HANDLER(CCHttpClient::deliverResponses), client, 0.0f, false);
    if (state().pending.load() <= 0)
        scheduler->pauseTarget(client);
}

}  // namespace

CCHttpRequest::~CCHttpRequest()
{
    if (m_pTarget)
        m_pTarget->release();
}

CCHttpResponse::CCHttpResponse(CCHttpRequest* request) : m_pRequest(request)
{
    if (m_pRequest)
        m_pRequest->retain();
}

CCHttpResponse::~CCHttpResponse()
{
    if (m_pRequest)
        m_pRequest->release();
}

CCHttpClient* CCHttpClient::sharedHttpClient()
{
    if (!s_sharedClient)
        s_sharedClient = new CCHttpClient();
    attachToDirector(s_sharedClient);
    return s_sharedClient;
}

CCHttpClient::CCHttpClient() = default;

CCHttpClient::~CCHttpClient()
{
    HttpState& s = state();
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(s.requestMutex);
        if (s.workerRunning) {
            s.quit = true;
            wake = true;
        }
    }
    if (wake)
        sem_post(&s.semaphore);
    if (CCDirector::hasSharedDirector())
        directorScheduler()->unscheduleTimer(CC_TIMER_HANDLER(CCHttpClient::deliverResponses), this);
    if (s_sharedClient == this) {
        s_sharedClient = nullptr;
        s_attached = false;
    }
}

void CCHttpClient::setConnectTimeout(int seconds)
{
    state().connectTimeout = seconds;
}

int CCHttpClient::getConnectTimeout() const
{
    return state().connectTimeout;
}

void CCHttpClient::setTransferTimeout(int seconds)
{
    state().transferTimeout = seconds;
}

int CCHttpClient::getTransferTimeout() const
{
    return state().transferTimeout;
}

void CCHttpClient::setMaxResponseSize(size_t bytes)
{
    state().maxResponseSize = bytes;
}

size_t CCHttpClient::getMaxResponseSize() const
{
    return state().maxResponseSize;
}

void CCHttpClient::enqueueRequest(CCHttpRequest* request)
{
    if (!request)
        return;
    HttpState& s = state();
    CCHttpResponse* response = new CCHttpResponse(request);
    ++s.pending;

    std::string error;
    bool queued = false;
    {
        std::lock_guard<std::mutex> lock(s.requestMutex);
        if (ensureHttpWorker(s, error)) {
            s.requests.push_back(response);
            queued = true;
        }
    }
    if (queued) {
        sem_post(&s.semaphore);
    } else {
        response->setSucceeded(false);
        response->setStatusCode(-1);
        response->setErrorText(error.c_str());
        queueResponse(response);
    }

    // The delivery timer runs while anything is pending. A request enqueued
    // by a handler while the director ends waits for the next director.
    CCHttpClient* client = sharedHttpClient();
    if (!s_directorEnding)
        directorScheduler()->resumeTarget(client);
}

void CCHttpClient::deliverResponses(float delta)
{
    CC_UNUSED_PARAM(delta);
    HttpState& s = state();
    CCHttpResponse* response = nullptr;
    std::vector<CCHttpResponse*> dropped;
    {
        std::lock_guard<std::mutex> lock(s.responseMutex);
        while (!response && !s.responses.empty()) {
            response = s.responses.front();
            s.responses.pop_front();
            if (s.orphans.erase(response)) {
                dropped.push_back(response);
                response = nullptr;
            }
        }
    }
    for (CCHttpResponse* orphan : dropped)
        orphan->release();
    if (response)
        handOver(this, response);
    if (s.pending.load() <= 0)
        directorScheduler()->pauseTarget(this);
}

unsigned int CCHttpClient::pendingCount()
{
    const int pending = state().pending.load();
    return pending > 0 ? static_cast<unsigned int>(pending) : 0u;
}

unsigned int CCHttpClient::readyResponseCount()
{
    HttpState& s = state();
    std::lock_guard<std::mutex> lock(s.responseMutex);
    return static_cast<unsigned int>(s.responses.size());
}

void CCHttpClient::prepareLibrary()
{
    static std::once_flag asked;
    std::call_once(asked, [] { ccPrepareLibraryInBackground([] { curlStartFailure(); }); });
}

bool CCHttpClient::waitForReadyResponse(double seconds)
{
    HttpState& s = state();
    std::unique_lock<std::mutex> lock(s.responseMutex);
    return s.responseQueued.wait_for(
        lock, std::chrono::duration<double>(std::max(0.0, seconds)), [&s] { return !s.responses.empty(); });
}

void CCHttpClient::simulateWorkerStartFailure(bool fail)
{
    state().simulateStartFailure = fail;
}

}  // namespace extension
}  // namespace engine
