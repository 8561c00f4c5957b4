#ifndef ENGINE_BASE_CCHTTPCLIENT_H
#define ENGINE_BASE_CCHTTPCLIENT_H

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
class CCHttpClient : public CCObject {
public:
    // The one client; the first call schedules its delivery timer (paused)
    // with the director's scheduler.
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

    // Makes the next worker starts fail as if the semaphore or the thread
    // could not be made, so callers can see how such a failure is answered.
    static void simulateWorkerStartFailure(bool fail);
};

}  // namespace extension
}  // namespace engine

#endif
