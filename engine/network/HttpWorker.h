#pragma once
// What the HTTP client (CCHttpClient.cpp) and its worker thread
// (CCHttpWorker.cpp) share: the process-wide state between them, the
// libcurl start, the response handed back, and the worker started.
#include <semaphore.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <string>

#include "engine/network/CCHttpResponse.h"

namespace engine {
namespace extension {

// Process-wide client state. The worker is detached and may still be blocked
// on the semaphore when the process exits, so the state is never destroyed.
//
// Only the main thread creates, retains or releases engine objects (their
// reference counts are not atomic). A response is made for its request on the
// main thread and travels as one owned reference: main thread -> request
// queue -> worker (fills it in) -> response queue -> main thread.
struct HttpState {
    std::mutex requestMutex;
    std::deque<CCHttpResponse*> requests;  // under requestMutex
    bool workerRunning = false;  // under requestMutex
    bool quit = false;  // under requestMutex

    // The request the worker is performing; under requestMutex. The worker
    // hands it over to `responses` with both mutexes held, so the main thread
    // always finds a response in exactly one place.
    CCHttpResponse* inFlight = nullptr;

    std::mutex responseMutex;
    std::deque<CCHttpResponse*> responses;  // under responseMutex
    std::condition_variable responseQueued;  // with responseMutex
    // Responses already answered as cancelled while the worker still had
    // them; dropped unseen when they come back. Under responseMutex.
    std::set<CCHttpResponse*> orphans;

    // Private to this process: other processes never see its posts.
    sem_t semaphore;
    bool semaphoreReady = false;  // main thread only

    std::atomic<int> pending {0};
    // CCHttpClient::kDefaultMaxResponseSize from when the state is made (state()).
    std::atomic<size_t> maxResponseSize {0};
    std::atomic<int> connectTimeout {30};
    std::atomic<int> transferTimeout {60};
    bool simulateStartFailure = false;  // main thread only
};

HttpState& state();

// libcurl loaded and started once, on whichever thread asks first (the
// others wait for it): empty, or why it cannot serve.
const std::string& curlStartFailure();

// Hands a response the worker filled in (or the main thread answered) to
// the response queue the main thread delivers from.
void queueResponse(CCHttpResponse* response);

// Main thread, with the request mutex held. Makes the semaphore once and
// starts the worker when none runs. On failure `error` says why.
bool ensureHttpWorker(HttpState& s, std::string& error);

}  // namespace extension
}  // namespace engine
