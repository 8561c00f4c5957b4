/*
 * Polls the client's count of ready responses about once a millisecond, against a steady clock
 * that changes to the system time cannot shorten or stretch.
 */
#include "support/http_worker.h"

#include "engine/network/CCHttpClient.h"

#include <chrono>
#include <thread>

namespace vmtest {

bool waitForHttpWorker()
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (engine::extension::CCHttpClient::readyResponseCount() == 0) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace vmtest
