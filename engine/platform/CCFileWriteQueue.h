#ifndef ENGINE_PLATFORM_CCFILEWRITEQUEUE_H
#define ENGINE_PLATFORM_CCFILEWRITEQUEUE_H

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace engine {

// Copies files on a thread of its own, one after the other in the order
// asked, while the caller's frames go on. Each copy is written as
// `CCFileUtils::writeFileAtomically` writes a file: whole or not at all,
// flushed to disk before it takes its name. Destroying the queue finishes
// what was asked first.
class CCFileWriteQueue {
public:
    CCFileWriteQueue() = default;
    ~CCFileWriteQueue();
    CCFileWriteQueue(const CCFileWriteQueue&) = delete;
    CCFileWriteQueue& operator=(const CCFileWriteQueue&) = delete;

    // Copies the file at `from`, when there is one, to `to`, making the
    // folders that lead to `to`. A missing source copies nothing and is no
    // failure.
    void copyFileIfPresent(const std::string& from, const std::string& to);

    // Waits until every copy asked for is done; how many of them could not
    // be written since the last call.
    int finish();

    // Copies asked for and not yet done.
    std::size_t pendingCount();

private:
    struct Copy {
        std::string from;
        std::string to;
    };

    void run();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Copy> m_copies;
    bool m_busy = false;
    bool m_quit = false;
    int m_failures = 0;
    std::thread m_thread;
};

}  // namespace engine

#endif
