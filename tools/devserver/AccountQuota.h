#pragma once
// How many accounts one address may make: at most `perMinute` within any
// 60 seconds of the server's clock. The account endpoints ask before they
// make one (a visitor's first login, a registration, a social or channel
// token's first login), so one client cannot fill the store with accounts.
//
// Its cost follows its own work, not the addresses it holds: an address is
// found by its key, and the addresses whose accounts have all left the
// minute are found by expiry, the first to run out first, a few swept at
// each account made. What it holds is the addresses that made an account
// within the last minute, and at most that many more that have run out and
// wait to be swept (each account made sweeps more than it adds).

#include <atomic>
#include <chrono>
#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace devserver {

// Addresses whose minute has run out dropped at most by one account made:
// more than the one it may add, so that they never pile up, and few, so
// that an account costs the same whatever is held.
constexpr int kAccountQuotaSweptPerTake = 4;

class AccountQuota {
public:
    using Clock = std::chrono::steady_clock;

    // 0: no bound. `clockLeap`, when given, is how far the server's clock
    // has been moved on (seconds; DevServer::advanceClock), read at every
    // take: a leap passes the quota's minute as it passes the player's waits.
    explicit AccountQuota(int perMinute = 0, const std::atomic<long long>* clockLeap = nullptr)
        : perMinute_(perMinute), clockLeap_(clockLeap)
    { }
    AccountQuota(const AccountQuota&) = delete;
    AccountQuota& operator=(const AccountQuota&) = delete;

    // Whether `address` may make one more account at `now` (the machine's
    // steady clock, moved on by the server's leaps); counted when it may.
    bool take(const std::string& address, Clock::time_point now = Clock::now());
    // Every count forgotten (a reset of the server's accounts).
    void clear();
    int perMinute() const { return perMinute_; }
    // Addresses held, for the tests of what it holds.
    std::size_t addressesKept() const { return made_.size(); }

private:
    using Made = std::unordered_map<std::string, std::vector<Clock::time_point>>;
    void drop(Made::iterator address);

    int perMinute_;
    const std::atomic<long long>* clockLeap_;
    // By address: when each of its accounts of the last minute was made,
    // oldest first (at most perMinute_ of them).
    Made made_;
    // (its newest account, the address): the first whose minute runs out
    // first. The views are of made_'s keys.
    std::set<std::pair<Clock::time_point, std::string_view>> byNewest_;
};

}  // namespace devserver
