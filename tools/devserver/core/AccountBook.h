#pragma once

// The accounts in memory, each found by its uid, its e-mail address (an
// account that is no visitor's), its device (a visitor's) or its social or
// channel token, through indexes that every change keeps in step: no
// lookup walks the accounts. Keys are the kept forms (StoredAccount): a
// device's and a token's digest. A key two accounts hold (the server makes
// none; a store written by hand may) finds one of them.

#include "tools/devserver/core/PlayerStore.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace devserver {

class AccountBook {
public:
    using Account = StoredAccount;

    AccountBook() = default;
    AccountBook(const AccountBook&) = delete;
    AccountBook& operator=(const AccountBook&) = delete;

    // Null when no account holds the key. A pointer stays valid until that
    // account is erased, and shows every later put of it.
    const Account* byUid(const std::string& uid) const;
    const Account* byEmail(const std::string& email) const;
    const Account* byDevice(const std::string& keptDevice) const;
    const Account* byThirdParty(const std::string& keptKey) const;

    // `account` kept as it is: a new uid added, a known one replaced; its
    // keys follow it.
    const Account& put(const Account& account);
    void erase(const std::string& uid);
    // Every account replaced by `accounts`.
    void replace(std::vector<Account> accounts);
    std::size_t size() const { return accounts_.size(); }

private:
    using Index = std::unordered_multimap<std::string_view, const Account*>;
    // The keys of `account` in the indexes (views of its own members), or
    // out of them.
    void index(const Account& account);
    void unindex(const Account& account);

    std::unordered_map<std::string, Account> accounts_;  // by uid
    Index byEmail_, byDevice_, byThirdParty_;
};

}  // namespace devserver
