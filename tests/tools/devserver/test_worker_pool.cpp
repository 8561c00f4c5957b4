#include "tools/devserver/core/WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

namespace {

// Requests one after another fall to one worker: a pool that handed them
// round all its workers made each keep the memory of its own requests.
TEST(WorkerPool, RequestsOneAfterAnotherFallToTheSameWorker)
{
    devserver::WorkerPool pool(8);
    std::set<std::thread::id> workers;
    for (int i = 0; i < 40; ++i) {
        // Each request comes once the last one's worker stands idle again.
        while (pool.idleWorkers() < 8)
            std::this_thread::yield();
        std::mutex m;
        std::condition_variable done;
        bool finished = false;
        pool.enqueue([&] {
            std::lock_guard<std::mutex> lock(m);
            workers.insert(std::this_thread::get_id());
            finished = true;
            done.notify_one();
        });
        std::unique_lock<std::mutex> lock(m);
        done.wait(lock, [&] { return finished; });
    }
    pool.shutdown();
    EXPECT_EQ(workers.size(), 1u);
}

// Requests at once still run at once, on as many workers as there are; more
// wait, and shutdown answers those still waiting before it returns.
TEST(WorkerPool, BusyWorkersLetRequestsWaitAndShutdownAnswersThem)
{
    devserver::WorkerPool pool(3);
    std::mutex m;
    std::condition_variable changed;
    int running = 0;
    bool release = false;
    std::atomic<int> answered {0};
    for (int i = 0; i < 3; ++i)
        pool.enqueue([&] {
            std::unique_lock<std::mutex> lock(m);
            ++running;
            changed.notify_all();
            changed.wait(lock, [&] { return release; });
            ++answered;
        });
    for (int i = 0; i < 5; ++i)
        pool.enqueue([&] { ++answered; });
    {
        std::unique_lock<std::mutex> lock(m);
        changed.wait(lock, [&] { return running == 3; });
        EXPECT_EQ(answered.load(), 0) << "a waiting request ran with every worker busy";
        release = true;
        changed.notify_all();
    }
    pool.shutdown();
    EXPECT_EQ(answered.load(), 8);
}

}  // namespace
