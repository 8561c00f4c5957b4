#include "tools/devserver/core/RefusalLines.h"

#include <algorithm>
#include <utility>

namespace devserver {

namespace {
constexpr std::chrono::seconds kRefusalLineSpacing {1};
}  // namespace

RefusalLines::RefusalLines(Now now, Write write, std::string why)
    : now_(std::move(now)), write_(std::move(write)), why_(std::move(why))
{ }

RefusalLines::Clock::time_point RefusalLines::time() const
{
    return now_ ? now_() : Clock::now();
}

bool RefusalLines::settlePeer(std::map<std::string, Second>::iterator& it, Clock::time_point now)
{
    Second& second = it->second;
    if (now - second.start < kRefusalLineSpacing)
        return true;
    if (second.counted == 0) {
        it = peers_.erase(it);
        return false;
    }
    write_("refused " + std::to_string(second.counted) + " more connection" +
        (second.counted == 1 ? "" : "s") + " from " + it->first + " in the last second" + why_);
    second = Second {now, 0};
    return true;
}

void RefusalLines::refused(const std::string& peer, const std::string& line)
{
    const Clock::time_point now = time();
    auto it = peers_.find(peer);
    if (it != peers_.end() && settlePeer(it, now)) {
        ++it->second.counted;
        return;
    }
    peers_[peer] = Second {now, 0};
    write_(line);
}

void RefusalLines::settle()
{
    if (peers_.empty())
        return;
    const Clock::time_point now = time();
    for (auto it = peers_.begin(); it != peers_.end();)
        if (settlePeer(it, now))
            ++it;
}

RefusalLines::Clock::duration RefusalLines::untilDue() const
{
    if (peers_.empty())
        return Clock::duration::max();
    const Clock::time_point now = time();
    Clock::duration soonest = Clock::duration::max();
    for (const auto& peer : peers_)
        soonest = std::min(
            soonest, std::max(Clock::duration::zero(), peer.second.start + kRefusalLineSpacing - now));
    return soonest;
}

}  // namespace devserver
