/*
 * Copies files on one background thread, in the order asked. The first request starts the thread,
 * which does its file work with the mutex released, so callers can go on adding. finish waits for
 * the queue to drain and returns the failures counted since its last call.
 */
#include "engine/platform/CCFileWriteQueue.h"

#include "engine/base/CCCommon.h"
#include "engine/platform/CCFileUtils.h"

#include <filesystem>
#include <vector>

namespace engine {

CCFileWriteQueue::~CCFileWriteQueue()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
    }
    m_changed.notify_all();
    // Without any request the thread was never started and there is nothing to join.
    if (m_thread.joinable())
        m_thread.join();
}

void CCFileWriteQueue::copyFileIfPresent(const std::string& from, const std::string& to)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_copies.push_back(Copy {from, to});
        if (!m_thread.joinable())
            m_thread = std::thread(&CCFileWriteQueue::run, this);
    }
    m_changed.notify_all();
}

int CCFileWriteQueue::finish()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_copies.empty() && !m_busy; });
    const int failures = m_failures;
    m_failures = 0;
    return failures;
}

std::size_t CCFileWriteQueue::pendingCount()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_copies.size() + (m_busy ? 1 : 0);
}

void CCFileWriteQueue::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        // What was asked is done before the queue goes.
        m_changed.wait(lock, [this] { return m_quit || !m_copies.empty(); });
        if (m_copies.empty())
            return;
        const Copy copy = std::move(m_copies.front());
        m_copies.pop_front();
        // Set before unlocking, so finish does not take an emptied queue for finished work.
        m_busy = true;
        lock.unlock();

        // Stays true when the source cannot be read, so that does not count as a failure.
        bool ok = true;
        std::vector<char> bytes;
        if (CCFileUtils::readFile(copy.from, bytes)) {
            std::error_code error;
            // An error here is not checked; the write that follows then fails and is counted.
            std::filesystem::create_directories(std::filesystem::path(copy.to).parent_path(), error);
            ok = CCFileUtils::writeFileAtomically(copy.to, bytes.data(), bytes.size());
            if (!ok)
                CCConsoleLog("Cannot copy %s to %s", copy.from.c_str(), copy.to.c_str());
        }

        lock.lock();
        m_busy = false;
        if (!ok)
            ++m_failures;
        m_changed.notify_all();
    }
}

}  // namespace engine
