// The threads that hash passwords apart from the request workers: a job runs
// on one of them at a lowered priority, and one more than the queue holds,
// or than its owner may hold, is refused at once, not queued, while the
// pool goes on with the rest.
#include "tools/devserver/HashingPool.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace hashingpool {

int ownNiceness()
{
    return ::getpriority(PRIO_PROCESS, id_t(::syscall(SYS_gettid)));
}

// A job that holds its thread until released.
class Gate {
public:
    std::function<void()> job()
    {
        return [this] {
            std::unique_lock<std::mutex> lock(mutex_);
            ++entered_;
            changed_.notify_all();
            changed_.wait(lock, [this] { return open_; });
        };
    }
    void waitForEntries(int count)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return entered_ >= count; });
    }
    void open()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int entered_ = 0;
    bool open_ = false;
};

TEST(HashingPool, AJobRunsOnAThreadOfItsOwnAtALowerPriority)
{
    devserver::HashingPool pool(1, 4, 5);
    const std::thread::id caller = std::this_thread::get_id();
    std::thread::id ranOn;
    int niceness = 0;
    ASSERT_TRUE(pool.run([&] {
        ranOn = std::this_thread::get_id();
        niceness = ownNiceness();
    }));
    EXPECT_NE(ranOn, caller);
    EXPECT_EQ(niceness, std::min(ownNiceness() + 5, 19)) << "the pool's threads yield to the workers";
    EXPECT_EQ(pool.done(), 1u);
}

// One thread busy and one job waiting fill a pool of one thread and a
// queue of one: the next is refused at once and not run, work the server
// cannot turn away is queued all the same, and once the thread is free
// everything queued runs and new jobs are taken again.
TEST(HashingPool, AFullQueueRefusesAtOnceAndThePoolGoesOn)
{
    devserver::HashingPool pool(1, 1);
    Gate gate;
    std::atomic<int> ran {0};
    std::vector<std::thread> callers;
    callers.emplace_back([&] { EXPECT_TRUE(pool.run(gate.job())); });
    gate.waitForEntries(1);
    callers.emplace_back([&] { EXPECT_TRUE(pool.run([&] { ++ran; })); });
    while (pool.waiting() < 1)
        std::this_thread::yield();

    bool refusedRan = false;
    EXPECT_FALSE(pool.run([&] { refusedRan = true; }));
    EXPECT_FALSE(pool.run([&] { refusedRan = true; }));
    callers.emplace_back([&] { pool.runWaiting([&] { ++ran; }); });
    while (pool.waiting() < 2)
        std::this_thread::yield();

    gate.open();
    for (std::thread& caller : callers)
        caller.join();
    EXPECT_EQ(ran.load(), 2);
    EXPECT_FALSE(refusedRan);
    EXPECT_EQ(pool.waiting(), 0u);
    EXPECT_TRUE(pool.run([&] { ++ran; }));
    EXPECT_EQ(ran.load(), 3);
    EXPECT_EQ(pool.done(), 4u) << "the gate, two queued, one after";
}

// Without a queue a job is taken only by an idle thread: two threads take
// two jobs, the third is refused while both are busy.
TEST(HashingPool, WithoutAQueueOnlyAnIdleThreadTakesAJob)
{
    devserver::HashingPool pool(2, 0);
    Gate gate;
    std::vector<std::thread> callers;
    for (int i = 0; i < 2; ++i)
        callers.emplace_back([&] { EXPECT_TRUE(pool.run(gate.job())); });
    gate.waitForEntries(2);
    EXPECT_FALSE(pool.run([] {}));
    gate.open();
    for (std::thread& caller : callers)
        caller.join();
    EXPECT_TRUE(pool.run([] {}));
}

// One owner (the address a post came from) holds a few of the pool's
// places at most: its next job is refused at once while another owner's,
// and one without an owner, are taken; its places come back as its jobs end.
TEST(HashingPool, AnOwnerHoldsAFewPlacesAtMost)
{
    devserver::HashingPool pool(1, 8, 0, 2);
    Gate gate;
    std::vector<std::thread> callers;
    callers.emplace_back([&] { EXPECT_TRUE(pool.run(gate.job(), "10.0.0.1")); });
    gate.waitForEntries(1);
    callers.emplace_back([&] { EXPECT_TRUE(pool.run([] {}, "10.0.0.1")); });
    while (pool.waiting() < 1)
        std::this_thread::yield();
    bool refusedRan = false;
    EXPECT_FALSE(pool.run([&] { refusedRan = true; }, "10.0.0.1"));
    callers.emplace_back([&] { EXPECT_TRUE(pool.run([] {}, "10.0.0.2")); });
    callers.emplace_back([&] { EXPECT_TRUE(pool.run([] {})); });
    while (pool.waiting() < 3)
        std::this_thread::yield();
    EXPECT_FALSE(pool.run([&] { refusedRan = true; }, "10.0.0.1")) << "still two of its own";

    gate.open();
    for (std::thread& caller : callers)
        caller.join();
    EXPECT_FALSE(refusedRan);
    EXPECT_TRUE(pool.run([] {}, "10.0.0.1")) << "its places came back";
    EXPECT_TRUE(pool.run([] {}, "10.0.0.1"));
    EXPECT_EQ(pool.done(), 6u);
}

}  // namespace hashingpool
