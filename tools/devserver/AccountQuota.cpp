// The per-address account quota, its addresses swept by expiry.
#include "tools/devserver/AccountQuota.h"

#include <algorithm>

namespace devserver {

namespace {

constexpr std::chrono::seconds kAccountQuotaWindow(60);

}  // namespace

bool AccountQuota::take(const std::string& address, Clock::time_point now)
{
    if (perMinute_ <= 0)
        return true;
    if (clockLeap_)
        now += std::chrono::seconds(clockLeap_->load());
    for (int swept = 0; swept < kAccountQuotaSweptPerTake && !byNewest_.empty(); ++swept) {
        if (now - byNewest_.begin()->first < kAccountQuotaWindow)
            break;
        drop(made_.find(std::string(byNewest_.begin()->second)));
    }
    auto found = made_.find(address);
    if (found == made_.end())
        found = made_.emplace(address, std::vector<Clock::time_point>()).first;
    else
        byNewest_.erase({found->second.back(), std::string_view(found->first)});
    // Kept in order even when the clock goes back (a leap the store
    // refused is undone), so that the front is the first to run out.
    std::vector<Clock::time_point>& made = found->second;
    const auto inWindow = std::find_if(
        made.begin(), made.end(), [&](Clock::time_point at) { return now - at < kAccountQuotaWindow; });
    made.erase(made.begin(), inWindow);
    const bool may = made.size() < std::size_t(perMinute_);
    if (may)
        made.insert(std::upper_bound(made.begin(), made.end(), now), now);
    byNewest_.emplace(made.back(), std::string_view(found->first));
    return may;
}

void AccountQuota::clear()
{
    byNewest_.clear();
    made_.clear();
}

void AccountQuota::drop(Made::iterator address)
{
    if (address == made_.end())
        return;
    byNewest_.erase({address->second.back(), std::string_view(address->first)});
    made_.erase(address);
}

}  // namespace devserver
