#include "tools/devserver/AccountQuota.h"

namespace devserver {

namespace {

constexpr std::chrono::seconds kAccountQuotaWindow(60);
// Addresses kept before the ones with nothing in the window are swept out.
constexpr std::size_t kAccountQuotaSweepAt = 1024;

}  // namespace

bool AccountQuota::take(const std::string& address, Clock::time_point now)
{
    if (perMinute_ <= 0)
        return true;
    if (made_.size() >= kAccountQuotaSweepAt) {
        for (auto it = made_.begin(); it != made_.end();)
            it = now - it->second.back() >= kAccountQuotaWindow ? made_.erase(it) : std::next(it);
    }
    std::deque<Clock::time_point>& made = made_[address];
    while (!made.empty() && now - made.front() >= kAccountQuotaWindow)
        made.pop_front();
    if (made.size() >= std::size_t(perMinute_))
        return false;
    made.push_back(now);
    return true;
}

}  // namespace devserver
