/*
 * Limits login attempts within a sliding window of 60 seconds, counted per account and address
 * together, per account, and per address. take() counts an attempt in all three tables or, when
 * one is full, in none; forgive() takes it back out. Registrations use the address table alone.
 * Each table pairs a list, ordered by latest attempt, with an index into it, and one mutex guards
 * them all.
 */
#include "tools/devserver/LoginGuard.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace devserver {

namespace {

constexpr std::int32_t kLoginGuardWindowSeconds = 60;

}  // namespace

// At least one key is kept, because add() drops the front of the list when the table is full and
// needs one to be there.
LoginGuard::LoginGuard(LoginBounds bounds, std::size_t keys)
    : pairs_(bounds.perAccountAddress, std::max<std::size_t>(keys, 1)),
      accounts_(bounds.perAccount, std::max<std::size_t>(keys, 1)),
      addresses_(bounds.perAddress, std::max<std::size_t>(keys, 1))
{ }

std::int32_t LoginGuard::since(long long now)
{
    if (epoch_ < 0)
        epoch_ = now;
    const long long seconds = now - epoch_;
    // Times are seconds since the first call. Holding them to half the range on each side means
    // the difference of any two still fits 32 bits.
    return std::int32_t(std::clamp<long long>(
        seconds, std::numeric_limits<std::int32_t>::min() / 2, std::numeric_limits<std::int32_t>::max() / 2));
}

std::string LoginGuard::addressKey(const std::string& address)
{
    in6_addr six {};
    // Text that does not parse as IPv6, plain IPv4 included, is its own key.
    if (::inet_pton(AF_INET6, address.c_str(), &six) != 1)
        return address;
    char text[INET6_ADDRSTRLEN] = "";
    // An IPv4 address written in IPv6 form gets the plain IPv4 key, so both spellings share one
    // count. Its four bytes are the last of the sixteen.
    if (IN6_IS_ADDR_V4MAPPED(&six)) {
        in_addr four {};
        std::memcpy(&four, six.s6_addr + 12, sizeof four);
        ::inet_ntop(AF_INET, &four, text, sizeof text);
        return text;
    }
    // Clearing the lower 64 bits makes all addresses of one /64 network share a count.
    std::memset(six.s6_addr + 8, 0, 8);
    ::inet_ntop(AF_INET6, &six, text, sizeof text);
    return std::string(text) + "/64";
}

std::string LoginGuard::pairKey(const std::string& account, const std::string& addressKey)
{
    // The separator keeps pairs apart: without it "ab" with "c" and "a" with "bc" would give the
    // same key.
    return account + '\0' + addressKey;
}

bool LoginGuard::take(const std::string& account, const std::string& address, long long now)
{
    const std::string from = addressKey(address);
    const std::string pair = pairKey(account, from);
    std::lock_guard<std::mutex> lock(mutex_);
    const std::int32_t at = since(now);
    // Each side asked (and swept of what left the window) before any counts.
    const bool pairFull = pairs_.full(pair, at);
    const bool accountFull = accounts_.full(account, at);
    const bool addressFull = addresses_.full(from, at);
    // A refused attempt is not counted, so repeated tries while full do not prolong the refusal.
    if (pairFull || accountFull || addressFull)
        return false;
    pairs_.add(pair, at);
    accounts_.add(account, at);
    addresses_.add(from, at);
    return true;
}

// `at` must be the time that was given to take(), since remove() looks for that exact second.
void LoginGuard::forgive(const std::string& account, const std::string& address, long long at)
{
    const std::string from = addressKey(address);
    const std::string pair = pairKey(account, from);
    std::lock_guard<std::mutex> lock(mutex_);
    const std::int32_t when = since(at);
    pairs_.remove(pair, when);
    accounts_.remove(account, when);
    addresses_.remove(from, when);
}

bool LoginGuard::takeRegistration(const std::string& address, long long now)
{
    const std::string from = addressKey(address);
    std::lock_guard<std::mutex> lock(mutex_);
    const std::int32_t at = since(now);
    // Logins and registrations from one address use up the same bound.
    if (addresses_.full(from, at))
        return false;
    addresses_.add(from, at);
    return true;
}

void LoginGuard::forgiveRegistration(const std::string& address, long long at)
{
    const std::string from = addressKey(address);
    std::lock_guard<std::mutex> lock(mutex_);
    addresses_.remove(from, since(at));
}

void LoginGuard::clear()
{
    std::lock_guard<std::mutex> lock(mutex_);
    pairs_.clear();
    accounts_.clear();
    addresses_.clear();
    // The next call starts a new time base; this is sound only because the tables, whose seconds
    // counted from the old one, are emptied with it.
    epoch_ = -1;
}

std::size_t LoginGuard::pairsKept() const
{
    // Keys whose attempts have left the window still count here until a later call sweeps them
    // out.
    std::lock_guard<std::mutex> lock(mutex_);
    return pairs_.size();
}

std::size_t LoginGuard::accountsKept() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return accounts_.size();
}

std::size_t LoginGuard::addressesKept() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return addresses_.size();
}

// ---------------------------------------------------------------- one side's table

bool LoginGuard::Table::full(const std::string& key, std::int32_t now)
{
    // A bound of zero or less means no limit; add() then stores nothing either.
    if (bound_ <= 0)
        return false;
    auto found = index_.find(key);
    if (found == index_.end())
        return false;
    Failures& failures = *found->second;
    // An attempt at second 0 still counts at 59 and is dropped at 60. With a bound of 5, three
    // attempts at 0 and two at 20 are full until 60, when the count falls to 2.
    while (!failures.seconds.empty() && now - failures.seconds.front().first >= kLoginGuardWindowSeconds) {
        failures.count -= failures.seconds.front().second;
        failures.seconds.erase(failures.seconds.begin());
    }
    // An entry without seconds is not kept, as expire() reads the last second of the front entry
    // unchecked.
    if (failures.seconds.empty()) {
        order_.erase(found->second);
        index_.erase(found);
        return false;
    }
    return failures.count >= bound_;
}

void LoginGuard::Table::expire(std::int32_t now)
{
    // add() moves its key to the end, so the stalest keys gather at the front and the sweep stops
    // at the first one still in the window.
    while (!order_.empty() && now - order_.front().seconds.back().first >= kLoginGuardWindowSeconds) {
        index_.erase(order_.front().key);
        order_.pop_front();
    }
}

void LoginGuard::Table::add(const std::string& key, std::int32_t now)
{
    if (bound_ <= 0)
        return;
    expire(now);
    auto found = index_.find(key);
    if (found == index_.end()) {
        // When the table is still full after the sweep, the key whose last attempt is oldest gives
        // way and its count is lost.
        if (index_.size() >= keys_) {
            index_.erase(order_.front().key);
            order_.pop_front();
        }
        order_.push_back(Failures {key, {}, 0});
        found = index_.emplace(key, std::prev(order_.end())).first;
    } else {
        // splice moves the node itself, so the iterator kept in the index stays valid.
        order_.splice(order_.end(), order_, found->second);
    }
    Failures& failures = *found->second;
    // Attempts in one second share a pair: three at second 7 are stored as (7, 3).
    if (!failures.seconds.empty() && failures.seconds.back().first == now)
        ++failures.seconds.back().second;
    else
        failures.seconds.emplace_back(now, 1);
    ++failures.count;
}

void LoginGuard::Table::remove(const std::string& key, std::int32_t at)
{
    auto found = index_.find(key);
    if (found == index_.end())
        return;
    Failures& failures = *found->second;
    // Searched from the newest second back, as the attempt to undo is likely a recent one.
    for (auto it = failures.seconds.rbegin(); it != failures.seconds.rend(); ++it) {
        if (it->first != at)
            continue;
        --failures.count;
        // A reverse iterator's base() is one place further on, so the next one's base() is this
        // very element. The erase invalidates `it`, hence the break.
        if (--it->second == 0)
            failures.seconds.erase(std::next(it).base());
        break;
    }
    if (failures.seconds.empty()) {
        order_.erase(found->second);
        index_.erase(found);
    }
}

void LoginGuard::Table::clear()
{
    order_.clear();
    index_.clear();
}

}  // namespace devserver
