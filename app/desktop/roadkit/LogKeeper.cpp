/*
 * Buffers engine log lines between keepLog and dropLog. A reader notes logSize before an action
 * and passes it to logSince for the lines added since. One mutex guards the buffer, as lines can
 * come from another thread.
 */
#include "app/desktop/roadkit/LogKeeper.h"

#include <algorithm>
#include <mutex>

#include "engine/base/CCCommon.h"

namespace roadkit {

namespace {

std::mutex g_logMutex;
std::vector<std::string> g_log;

void collectLog(const char* text)
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    g_log.emplace_back(text ? text : "");
}

}  // namespace

void keepLog()
{
    engine::CCSetLogObserver(collectLog);
}

void dropLog()
{
    engine::CCSetLogObserver(nullptr);
    std::lock_guard<std::mutex> lock(g_logMutex);
    // Swapping with an empty vector gives the memory back too, which clear() need not do.
    std::vector<std::string>().swap(g_log);
}

std::size_t logSize()
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    return g_log.size();
}

std::vector<std::string> logSince(std::size_t from)
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    return std::vector<std::string>(g_log.begin() + std::min(from, g_log.size()), g_log.end());
}

}  // namespace roadkit
