/*
 * Runs callers' jobs on a fixed set of low-priority threads while each caller blocks until its own
 * job has ended. A caller queues a pointer to a Job on its stack and wakes a thread; the thread
 * takes the oldest, runs it with the mutex released, marks it finished and wakes the callers. One
 * mutex guards the queue, the counts and the stop flag. The destructor lets the queue drain before
 * it joins the threads.
 */
#include "tools/devserver/HashingPool.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace devserver {

struct HashingPool::Job {
    const std::function<void()>* run;
    bool finished = false;
};

HashingPool::HashingPool(int threads, std::size_t queued, int niceness, int perOwner)
    : queued_(queued), niceness_(std::max(0, niceness)), perOwner_(std::max(0, perOwner))
{
    const int count = std::max(1, threads);
    // Threads count as idle before they reach their loop, so jobs sent right after construction
    // find their places.
    idle_ = std::size_t(count);
    for (int i = 0; i < count; ++i)
        threads_.emplace_back([this] { work(); });
}

HashingPool::~HashingPool()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
}

bool HashingPool::run(const std::function<void()>& job, const std::string& owner)
{
    std::unique_lock<std::mutex> lock(mutex_);
    // A waiting job may be one that an idle thread is about to take, so idle threads add to the
    // room: with 2 idle and 16 queued places 18 may wait, with both busy 16.
    if (stopping_ || waiting_.size() >= idle_ + queued_)
        return false;
    const bool owned = !owner.empty() && perOwner_ > 0;
    if (owned) {
        int& held = owners_[owner];
        if (held >= perOwner_)
            return false;
        ++held;
    }
    Job mine {&job};
    waiting_.push_back(&mine);
    wake_.notify_one();
    room_.wait(lock, [&] { return mine.finished; });
    if (owned) {
        // The entry must still be there, as this job's own count kept it above zero.
        auto held = owners_.find(owner);
        if (--held->second == 0)
            owners_.erase(held);
    }
    return true;
}

void HashingPool::runWaiting(const std::function<void()>& job)
{
    std::unique_lock<std::mutex> lock(mutex_);
    // A stopping pool takes no more jobs, so this one runs on the caller's thread, outside the
    // lock.
    if (stopping_) {
        lock.unlock();
        job();
        return;
    }
    Job mine {&job};
    waiting_.push_back(&mine);
    wake_.notify_one();
    room_.wait(lock, [&] { return mine.finished; });
}

std::size_t HashingPool::waiting() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return waiting_.size();
}

std::size_t HashingPool::done() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return done_;
}

void HashingPool::work()
{
    pthread_setname_np(pthread_self(), "vm-hashing");
    // On Linux a thread has a niceness of its own: the workers answering
    // requests keep theirs, and take the core whenever they have work.
    const id_t self = id_t(::syscall(SYS_gettid));
    // getpriority can rightly answer -1, so only errno tells a failure.
    errno = 0;
    const int own = ::getpriority(PRIO_PROCESS, self);
    if (niceness_ > 0 && errno == 0)
        ::setpriority(PRIO_PROCESS, self, std::min(own + niceness_, 19));

    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return !waiting_.empty() || stopping_; });
        // What waits is hashed before the pool ends: its callers wait for it.
        if (waiting_.empty())
            return;
        Job* job = waiting_.front();
        waiting_.pop_front();
        // Lowered under the same lock as the pop, so run() sees the job and its thread leave
        // together.
        --idle_;
        lock.unlock();
        (*job->run)();
        lock.lock();
        ++idle_;
        job->finished = true;
        ++done_;
        // All callers share this condition; waking just one could pick a caller whose job is still
        // running.
        room_.notify_all();
    }
}

}  // namespace devserver
