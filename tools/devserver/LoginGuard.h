#pragma once
// How many failed logins the server takes: at most `perAccount` for one
// account (the e-mail address a login names, whether or not an account has
// it) and `perAddress` from one peer address within any 60 seconds of the
// server's clock; an IPv6 address counts with the others of its /64, which
// one client holds whole. The login endpoint asks before it checks a
// password, so a refused login costs no hash; a login that turns out right
// is forgiven and never counts. What it remembers is bounded: at most
// kLoginGuardKeys accounts and as many addresses, the one whose newest
// failure is oldest forgotten first, so a flood of logins from ever new
// addresses or to ever new e-mail addresses cannot make it grow.

#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace devserver {

// Accounts, and addresses, whose failures are remembered. Every failure
// costs a password hash, so the failures a minute are bounded by what the
// hashing threads do (about 3,500 a thread at 50,000 iterations): with the
// server's two, an account under attack is not forgotten within its minute.
// A key holds at most one count for each second of the window, whatever the
// bound, so the whole guard stays within a few megabytes.
constexpr std::size_t kLoginGuardKeys = 8192;

class LoginGuard {
public:
    // 0: no bound on that side.
    LoginGuard(int perAccount, int perAddress, std::size_t keys = kLoginGuardKeys);

    // Whether a login to `account` from `address` at `now` (seconds of the
    // server's clock) may check its password. When it may, it is counted as
    // a failure at once, so that logins under way together cannot pass the
    // bound; forgive() takes it back once the password matched.
    bool take(const std::string& account, const std::string& address, long long now);
    // Takes back the failure take() counted at `at` for this login.
    void forgive(const std::string& account, const std::string& address, long long at);
    // Every count forgotten (a reset of the server's accounts).
    void clear();

    // What an address counts as: an IPv4 address (also written as IPv6)
    // itself, an IPv6 address its /64, anything else its text.
    static std::string addressKey(const std::string& address);

    // Accounts and addresses remembered, for the tests of the bound on memory.
    std::size_t accountsKept() const;
    std::size_t addressesKept() const;

private:
    // The failures of one key within the window, oldest first: their count
    // at each second (from the guard's first failure) that had any.
    struct Failures {
        std::string key;
        std::vector<std::pair<std::int32_t, std::int32_t>> seconds;
        int count = 0;
    };
    class Table {
    public:
        Table(int bound, std::size_t keys) : bound_(bound), keys_(keys) { }
        bool full(const std::string& key, std::int32_t now);
        void add(const std::string& key, std::int32_t now);
        void remove(const std::string& key, std::int32_t at);
        void clear();
        std::size_t size() const { return index_.size(); }

    private:
        void expire(std::int32_t now);
        int bound_;
        std::size_t keys_;
        // Newest failure last: the front is the first to be forgotten.
        std::list<Failures> order_;
        std::unordered_map<std::string, std::list<Failures>::iterator> index_;
    };
    std::int32_t since(long long now);

    mutable std::mutex mutex_;
    long long epoch_ = -1;  // the server's second the guard counts from
    Table accounts_;
    Table addresses_;
};

}  // namespace devserver
