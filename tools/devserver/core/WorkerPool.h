// The workers that answer whole requests, the one most recently idle first.
#pragma once

#include <httplib.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace devserver {

// A request goes to the worker that went idle last, so that one after
// another they fall to the same few threads: each thread keeps the heap and
// JSON blocks its requests freed for its own next ones, and a pool handing
// requests round all its threads made every one of them keep its own.
// Requests that find no idle worker wait in arrival order; shutdown answers
// the waiting ones, then joins the workers.
class WorkerPool : public httplib::TaskQueue {
public:
    explicit WorkerPool(std::size_t workers);
    ~WorkerPool() override;

    void enqueue(std::function<void()> job) override;
    void shutdown() override;
    // Workers waiting for a request.
    std::size_t idleWorkers();

private:
    struct Worker {
        std::condition_variable wake;
        std::function<void()> job;
    };
    void work(Worker& self);

    std::mutex mutex_;
    std::vector<std::unique_ptr<Worker>> workers_;
    std::vector<Worker*> idle_;  // the last one went idle last
    std::deque<std::function<void()>> waiting_;
    std::vector<std::thread> threads_;
    bool stopping_ = false;
};

}  // namespace devserver
