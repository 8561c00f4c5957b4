#ifndef ENGINE_BASE_CCHTTPCLIENT_H
#define ENGINE_BASE_CCHTTPCLIENT_H

#include <cstddef>

#include "engine/base/CCObject.h"
#include "engine/network/CCHttpRequest.h"
#include "engine/network/CCHttpResponse.h"

namespace engine {
namespace extension {

// Asynchronous HTTP: requests run one at a time on a worker thread through
// libcurl; their responses come back on the main thread, at most one per
// frame, through the director's scheduler, in the order they were enqueued.
// The delivery timer is paused whenever nothing is pending, so an idle
// client costs nothing per frame.
//
// Every request is answered once. When the director ends, the requests it
// has not delivered yet (ready, running or waiting) are answered at once as
// failed (status -1, no body, error text "HttpRequest cancelled: the
// director ended"), in enqueue order, before the engine's caches are emptied;
// nothing reaches a handler under the next director.
class CCHttpClient : public CCObject {
public:
    // The one client; the first call under each director schedules its
    // delivery timer (paused) with that director's scheduler.
    static CCHttpClient* sharedHttpClient();

    CCHttpClient();
    // Asks the worker to stop and unschedules the delivery timer; does not
    // wait for the worker.
    ~CCHttpClient() override;

    // Seconds; read by the worker at the start of each transfer.
    void setConnectTimeout(int seconds);
    int getConnectTimeout() const;
    void setTransferTimeout(int seconds);
    int getTransferTimeout() const;

    // Largest reply body kept, in bytes; read by the worker at the start of
    // each transfer. A reply that announces or brings more is delivered as
    // failed (status -1, no body, an error text that names the limit).
    static constexpr size_t kDefaultMaxResponseSize = size_t(64) << 20;
    void setMaxResponseSize(size_t bytes);
    size_t getMaxResponseSize() const;

    // Loads and starts libcurl on a thread of its own, so that the first
    // request finds it ready (loading it takes tens of milliseconds); only
    // the first call does anything. Requests never need it called.
    static void prepareLibrary();

    // Queues the request (retained until its response has been handled) and
    // wakes the worker, starting it when needed. When the request cannot be
    // queued it is answered as failed (status -1, the reason as error text)
    // on a later frame all the same. A null request is ignored.
    void enqueueRequest(CCHttpRequest* request);

    // Scheduler callback: hands at most one finished response to its
    // request's handler, then pauses itself when nothing is pending.
    void deliverResponses(float delta);

    // Requests enqueued and not yet delivered.
    static unsigned int pendingCount();
    // Responses finished by the worker and waiting for a frame.
    static unsigned int readyResponseCount();
    // Blocks the calling thread until a finished response waits for a
    // frame or `seconds` have passed; true when one waits. For a main loop
    // with no display to pace it, which would otherwise spin or sleep past
    // the moment the reply came.
    static bool waitForReadyResponse(double seconds);

    // Makes the next worker starts fail as if the semaphore or the thread
    // could not be made, so callers can see how such a failure is answered.
    static void simulateWorkerStartFailure(bool fail);
};

}  // namespace extension
}  // namespace engine

#endif
