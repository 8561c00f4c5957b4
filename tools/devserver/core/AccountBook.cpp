// The accounts in memory and their indexes.
#include "tools/devserver/core/AccountBook.h"

namespace devserver {

namespace {

// The keys an account is found by: an e-mail address names an account that
// is no visitor's, a device a visitor's.
std::string_view emailKeyOf(const StoredAccount& account)
{
    // An empty view stands for "no key": index() and unindex() skip it, so a visitor's e-mail
    // address is never found by byEmail().
    return account.visitor ? std::string_view() : std::string_view(account.email);
}

std::string_view deviceKeyOf(const StoredAccount& account)
{
    return account.visitor ? std::string_view(account.mac) : std::string_view();
}

const StoredAccount* foundIn(
    const std::unordered_multimap<std::string_view, const StoredAccount*>& index, const std::string& key)
{
    // Accounts without a key of this kind are not in the index, so an empty key matches none of
    // them.
    if (key.empty())
        return nullptr;
    auto found = index.find(key);
    return found == index.end() ? nullptr : found->second;
}

}  // namespace

const AccountBook::Account* AccountBook::byUid(const std::string& uid) const
{
    auto found = accounts_.find(uid);
    return found == accounts_.end() ? nullptr : &found->second;
}

const AccountBook::Account* AccountBook::byEmail(const std::string& email) const
{
    return foundIn(byEmail_, email);
}

const AccountBook::Account* AccountBook::byDevice(const std::string& keptDevice) const
{
    return foundIn(byDevice_, keptDevice);
}

const AccountBook::Account* AccountBook::byThirdParty(const std::string& keptKey) const
{
    return foundIn(byThirdParty_, keptKey);
}

// Returns the map's own copy, not the argument. A known uid is assigned in place, so pointers
// handed out earlier stay good and show the new values.
const AccountBook::Account& AccountBook::put(const Account& account)
{
    auto held = accounts_.find(account.uid);
    if (held == accounts_.end()) {
        held = accounts_.emplace(account.uid, account).first;
    } else {
        // Out of the indexes before its members change: the keys are views
        // of them.
        unindex(held->second);
        held->second = account;
    }
    // Indexes the held copy, since the views and the pointer must outlive the caller's `account`.
    index(held->second);
    return held->second;
}

void AccountBook::erase(const std::string& uid)
{
    auto held = accounts_.find(uid);
    if (held == accounts_.end())
        return;
    // Must come before the erase, which frees the strings the index keys view.
    unindex(held->second);
    accounts_.erase(held);
}

void AccountBook::replace(std::vector<Account> accounts)
{
    // The indexes go first, as their keys view strings the accounts own.
    byEmail_.clear();
    byDevice_.clear();
    byThirdParty_.clear();
    accounts_.clear();
    accounts_.reserve(accounts.size());
    for (Account& account : accounts) {
        // The first account of a uid stays.
        auto added = accounts_.emplace(account.uid, std::move(account));
        // A repeated uid adds no element, so there is nothing new to index.
        if (added.second)
            index(added.first->second);
    }
}

void AccountBook::index(const Account& account)
{
    // Same order as `indexes` below. A visitor with mac "ab" and no thirdParty gives {"", "ab",
    // ""} and enters byDevice_ alone.
    const std::string_view keys[] = {emailKeyOf(account), deviceKeyOf(account), account.thirdParty};
    Index* indexes[] = {&byEmail_, &byDevice_, &byThirdParty_};
    for (int i = 0; i < 3; ++i)
        if (!keys[i].empty())
            indexes[i]->emplace(keys[i], &account);
}

// Needs the same object index() was given, its keys unchanged since: entries are found by key,
// then by address.
void AccountBook::unindex(const Account& account)
{
    const std::string_view keys[] = {emailKeyOf(account), deviceKeyOf(account), account.thirdParty};
    Index* indexes[] = {&byEmail_, &byDevice_, &byThirdParty_};
    for (int i = 0; i < 3; ++i) {
        if (keys[i].empty())
            continue;
        // Accounts may share a key, so only the entry pointing to this one goes.
        const auto range = indexes[i]->equal_range(keys[i]);
        for (auto entry = range.first; entry != range.second; ++entry)
            if (entry->second == &account) {
                indexes[i]->erase(entry);
                // The erase ended `entry`, and an account has at most one entry per index.
                break;
            }
    }
}

}  // namespace devserver
