/*
 * Hands a job straight to one sleeping worker through that worker's own slot and condition
 * variable, or queues it when none sleeps. One mutex guards the slots, idle stack, queue and stop
 * flag; jobs themselves run outside it.
 */
#include "tools/devserver/core/WorkerPool.h"

#include <utility>

namespace devserver {

WorkerPool::WorkerPool(std::size_t workers)
{
    for (std::size_t i = 0; i < workers; ++i)
        workers_.push_back(std::make_unique<Worker>());
    for (auto& worker : workers_)
        threads_.emplace_back([this, &worker = *worker] { work(worker); });
}

WorkerPool::~WorkerPool()
{
    shutdown();
}

void WorkerPool::enqueue(std::function<void()> job)
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (idle_.empty()) {
        waiting_.push_back(std::move(job));
        return;
    }
    Worker* worker = idle_.back();
    // Popped under the same lock that fills the slot, so no second job can overwrite it: with A
    // then B idle, two jobs go to B and A, and a third waits.
    idle_.pop_back();
    worker->job = std::move(job);
    worker->wake.notify_one();
}

void WorkerPool::shutdown()
{
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (stopping_)
            return;
        stopping_ = true;
        for (auto& worker : workers_)
            worker->wake.notify_one();
    }
    // Joined with the mutex released, since a worker needs it to wake and return.
    for (std::thread& thread : threads_)
        thread.join();
}

std::size_t WorkerPool::idleWorkers()
{
    std::unique_lock<std::mutex> lock(mutex_);
    return idle_.size();
}

void WorkerPool::work(Worker& self)
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        if (!self.job && !waiting_.empty()) {
            self.job = std::move(waiting_.front());
            waiting_.pop_front();
        }
        if (!self.job) {
            if (stopping_)
                return;
            idle_.push_back(&self);
            self.wake.wait(lock, [&] { return self.job || stopping_; });
            if (!self.job) {
                // Stopping: off the idle list, and on to what still waits.
                for (std::size_t i = 0; i < idle_.size(); ++i)
                    if (idle_[i] == &self)
                        idle_.erase(idle_.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
        }
        std::function<void()> job = std::move(self.job);
        // A moved-from std::function has unspecified content, and the loop's next tests need an
        // empty slot.
        self.job = nullptr;
        lock.unlock();
        job();
        lock.lock();
    }
}

}  // namespace devserver
