#pragma once
// The threads that hash and check passwords, apart from the workers that
// answer requests. A password's hash is slow on purpose (tens of
// milliseconds of CPU): on the request's own worker a crowd of logins took
// the cores the gateway's batches needed. Here a few threads of their own,
// each at a lowered priority, do every hash; the worker of a login waits
// for its hash, and a login that finds `queued` hashes already waiting is
// not queued at all (the endpoint answers it busy), so logins hold at most
// threads + queued workers however many come. A job names its owner (the
// address of the post it hashes for), and one owner holds a few of the
// pool's places at most: one address posting in a flood cannot fill the
// queue, and the others' logins find room.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace devserver {

// Threads, waiting hashes and the niceness of the threads of a server's
// pool (DevServerOptions). Two threads check some 55 to 80 passwords a
// second at 50,000 iterations: measured by bench_login_flood's first line
// (the pool alone, fed without a pause) on 2026-12-16, on an 8-core AMD
// EPYC shared with other builds (load average 19 to 25), one check taking
// 13 to 24 ms on a thread of its own, and 59 to 87 a second beside its
// floods of wrong passwords; on a busier machine about 20. Sixteen waiting
// is a quarter of a second's work at that rate (most of a second at 20),
// and a fourth of the server's workers.
constexpr int kPasswordHashThreads = 2;
constexpr int kPasswordHashQueue = 16;
constexpr int kPasswordHashNiceness = 10;
// Hashes one owner may have waiting or running: a few players behind one
// address logging in at the same moment, a fourth of the places at most.
constexpr int kPasswordHashesPerOwner = 4;

class HashingPool {
public:
    // At least one thread; `niceness` is added to each thread's own (a
    // thread cannot lower it again, so 0 leaves them as they are);
    // `perOwner` jobs of one owner at most (0: no bound).
    HashingPool(int threads, std::size_t queued, int niceness = kPasswordHashNiceness,
        int perOwner = kPasswordHashesPerOwner);
    ~HashingPool();
    HashingPool(const HashingPool&) = delete;
    HashingPool& operator=(const HashingPool&) = delete;

    // Runs `job` on one of the pool's threads and returns once it has run.
    // False at once, `job` not run, when `queued` jobs are already waiting
    // for a thread, or when `owner` (empty: no one) has `perOwner` jobs
    // waiting or running.
    bool run(const std::function<void()>& job, const std::string& owner = std::string());
    // The same, queued whatever waits already (behind it): work the server
    // cannot turn away, such as the content's accounts' passwords.
    void runWaiting(const std::function<void()>& job);

    // Jobs waiting for a thread now, and jobs run since the start.
    std::size_t waiting() const;
    std::size_t done() const;

private:
    struct Job;
    void work();

    mutable std::mutex mutex_;
    std::condition_variable wake_;  // a thread: a job came, or stopping
    std::condition_variable room_;  // a caller: a job ended
    std::deque<Job*> waiting_;
    std::size_t idle_ = 0;  // threads not running a job (a job waiting is theirs)
    std::size_t queued_;
    std::size_t done_ = 0;
    int niceness_;
    int perOwner_;
    std::unordered_map<std::string, int> owners_;  // jobs waiting or running, by owner
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace devserver
