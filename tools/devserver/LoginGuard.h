#pragma once
// How many failed logins the server takes within any 60 seconds of its
// clock, counted three ways: one account from one address (the lock-out a
// guesser meets: `perAccountAddress`), one account from every address
// together (a ceiling on guesses spread over many addresses: `perAccount`)
// and one address to every account (one guesser's whole rate:
// `perAddress`). An account is the e-mail address a login names, whether or
// not an account has it; an IPv6 address counts with the others of its /64,
// which one client holds whole. A stranger's guesses lock the owner out
// only from the stranger's own address until the ceiling, which takes
// guesses from several addresses together, is reached.
//
// Registrations count on the address's side alone: a registration names no
// account to lock, and a client making them in a flood is one guesser to
// the address's bound (every registration that gets past its cheap checks
// spends a hash).
//
// The account endpoints ask before a password is hashed or checked, so a
// refused post costs no hash; a post that turns out right (a login whose
// password matched, a registration that made its account) is forgiven and
// never counts. What the guard remembers is bounded: at most
// kLoginGuardKeys keys on each side, the one whose newest failure is oldest
// forgotten first, so a flood from ever new addresses or to ever new e-mail
// addresses cannot make it grow.

#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace devserver {

// Keys remembered on each side (pairs, accounts, addresses). Every failure
// costs a password hash, so the failures a minute are bounded by what the
// hashing threads do (about 3,500 a thread at 50,000 iterations): with the
// server's two, an account under attack is not forgotten within its minute.
// A key holds at most one count for each second of the window, whatever the
// bound, so the whole guard stays within a few megabytes.
constexpr std::size_t kLoginGuardKeys = 8192;

// Failed logins within any 60 seconds; 0: no bound on that side.
struct LoginBounds {
    int perAccountAddress = 0;  // one account from one address
    int perAccount = 0;  // one account from every address
    int perAddress = 0;  // one address to every account, registrations too
};

class LoginGuard {
public:
    explicit LoginGuard(LoginBounds bounds, std::size_t keys = kLoginGuardKeys);

    // Whether a login to `account` from `address` at `now` (seconds of the
    // server's clock) may check its password. When it may, it is counted as
    // a failure at once on every side, so that logins under way together
    // cannot pass a bound; forgive() takes it back once the password matched.
    bool take(const std::string& account, const std::string& address, long long now);
    void forgive(const std::string& account, const std::string& address, long long at);
    // The same for a registration from `address`: counted on the address's
    // side alone, taken back once its account is made.
    bool takeRegistration(const std::string& address, long long now);
    void forgiveRegistration(const std::string& address, long long at);
    // Every count forgotten (a reset of the server's accounts).
    void clear();

    // What an address counts as: an IPv4 address (also written as IPv6)
    // itself, an IPv6 address its /64, anything else its text.
    static std::string addressKey(const std::string& address);

    // Keys remembered on each side, for the tests of the bound on memory.
    std::size_t pairsKept() const;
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
    // The pair's key: the account, then the address's key, which holds no
    // NUL, after the last one.
    static std::string pairKey(const std::string& account, const std::string& addressKey);

    mutable std::mutex mutex_;
    long long epoch_ = -1;  // the server's second the guard counts from
    Table pairs_;
    Table accounts_;
    Table addresses_;
};

}  // namespace devserver
