#pragma once
// How many accounts one address may make: at most `perMinute` within any
// 60 seconds. The account endpoints ask before they make one (a visitor's
// first login, a registration, a social or channel token's first login),
// so one client cannot fill the store with accounts.

#include <chrono>
#include <cstddef>
#include <deque>
#include <map>
#include <string>

namespace devserver {

class AccountQuota {
public:
    using Clock = std::chrono::steady_clock;

    // 0: no bound.
    explicit AccountQuota(int perMinute = 0) : perMinute_(perMinute) { }

    // Whether `address` may make one more account at `now`; counted when it may.
    bool take(const std::string& address, Clock::time_point now = Clock::now());
    // Every count forgotten (a reset of the server's accounts).
    void clear() { made_.clear(); }
    int perMinute() const { return perMinute_; }

private:
    int perMinute_;
    // By address: when each of its accounts of the last minute was made,
    // oldest first.
    std::map<std::string, std::deque<Clock::time_point>> made_;
};

}  // namespace devserver
