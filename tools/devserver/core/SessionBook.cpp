// The game sessions in memory and their indexes.
#include "tools/devserver/core/SessionBook.h"

#include <algorithm>

namespace devserver {

const SessionBook::Session* SessionBook::find(const std::string& keptSid) const
{
    auto found = sessions_.find(keptSid);
    return found == sessions_.end() ? nullptr : &found->second;
}

void SessionBook::put(const std::string& keptSid, const Session& session)
{
    auto held = sessions_.find(keptSid);
    if (held == sessions_.end()) {
        // An unordered_map never moves its elements, even when it rehashes, so the indexes can
        // hold pointers to them.
        held = sessions_.emplace(keptSid, session).first;
    } else {
        // Must come before the assignment: the entries are looked up by the old expiry and uid,
        // and the uid key is a view of the string about to be overwritten.
        unindex(*held);
        held->second = session;
    }
    index(*held);
}

void SessionBook::erase(const std::string& keptSid)
{
    auto held = sessions_.find(keptSid);
    if (held == sessions_.end())
        return;
    // The entries point into the session, so they go while it still exists.
    unindex(*held);
    sessions_.erase(held);
}

void SessionBook::replace(const std::map<std::string, Session>& sessions)
{
    // The indexes are emptied first, since their keys and pointers refer to the sessions cleared
    // after them.
    byExpiry_.clear();
    byUid_.clear();
    sessions_.clear();
    sessions_.reserve(sessions.size());
    for (const auto& session : sessions)
        index(*sessions_.emplace(session.first, session.second).first);
}

std::string SessionBook::firstRunOut(long long machineNow) const
{
    // A session whose expiry equals `machineNow` has already run out. Only one id is returned, so
    // a caller that wants them all erases it and asks again.
    if (byExpiry_.empty() || byExpiry_.begin()->key > machineNow)
        return std::string();
    return byExpiry_.begin()->session->first;
}

bool SessionBook::holds(const std::string& uid, int serverId, const std::string& peer) const
{
    // Compares by uid alone, through EntryOrder's overloads for a bare key, and so spans all of
    // the player's entries on every server.
    const auto ofUid = byUid_.equal_range(std::string_view(uid));
    for (auto entry = ofUid.first; entry != ofUid.second; ++entry) {
        const Session& session = entry->session->second;
        if (session.serverId == serverId && session.peer == peer)
            return true;
    }
    return false;
}

std::vector<std::string> SessionBook::beyondNewest(
    const std::string& uid, int serverId, std::size_t keep) const
{
    std::vector<const Sessions::value_type*> held;
    const auto ofUid = byUid_.equal_range(std::string_view(uid));
    for (auto entry = ofUid.first; entry != ofUid.second; ++entry)
        if (entry->session->second.serverId == serverId)
            held.push_back(entry->session);
    std::vector<std::string> beyond;
    if (held.size() <= keep)
        return beyond;
    // The index orders one uid's entries by address, which says nothing about age, hence the sort;
    // equal expiries fall back to the kept id, so the outcome is repeatable.
    std::sort(held.begin(), held.end(), [](const Sessions::value_type* a, const Sessions::value_type* b) {
        return a->second.expires != b->second.expires ? a->second.expires < b->second.expires
                                                      : a->first < b->first;
    });
    // With 5 held and `keep` 2, i runs over 0, 1 and 2, the three that run out first. The ids are
    // copied, so the caller may erase sessions while walking the result.
    for (std::size_t i = 0; i + keep < held.size(); ++i)
        beyond.push_back(held[i]->first);
    return beyond;
}

// From here until unindex, the session's expiry and uid must not change, or its entries can no
// longer be found.
void SessionBook::index(const Sessions::value_type& session)
{
    byExpiry_.insert({session.second.expires, &session});
    byUid_.insert({std::string_view(session.second.uid), &session});
}

void SessionBook::unindex(const Sessions::value_type& session)
{
    // Key and address together name one entry, so other sessions with the same expiry or uid keep
    // theirs.
    byExpiry_.erase({session.second.expires, &session});
    byUid_.erase({std::string_view(session.second.uid), &session});
}

}  // namespace devserver
