#pragma once

// The game sessions in memory, by their id as kept (keptDigest), with two
// indexes every change keeps in step: by expiry, so the sessions that ran
// out are found first without walking the others, and by uid, so a player's
// sessions are found without them either.

#include "tools/devserver/core/PlayerStore.h"

#include <cstddef>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace devserver {

class SessionBook {
public:
    using Session = StoredSession;

    SessionBook() = default;
    SessionBook(const SessionBook&) = delete;
    SessionBook& operator=(const SessionBook&) = delete;

    // Null when there is none; valid until the session is put or erased.
    const Session* find(const std::string& keptSid) const;
    void put(const std::string& keptSid, const Session& session);
    void erase(const std::string& keptSid);
    // Every session replaced by `sessions`.
    void replace(const std::map<std::string, Session>& sessions);
    std::size_t size() const { return sessions_.size(); }

    // The kept id of the session that runs out first, when it ran out by
    // `machineNow`; empty otherwise.
    std::string firstRunOut(long long machineNow) const;
    // Whether `uid` holds a session on `serverId` opened from `peer`.
    bool holds(const std::string& uid, int serverId, const std::string& peer) const;
    // The kept ids of `uid`'s sessions on `serverId` beyond the `keep` that
    // run out last, the first to run out first; found among that player's
    // sessions alone.
    std::vector<std::string> beyondNewest(const std::string& uid, int serverId, std::size_t keep) const;

private:
    using Sessions = std::unordered_map<std::string, Session>;
    // An index entry: a key (a view of the session's own member) and the
    // session, ordered by key and then by where the session is, so that an
    // entry is taken out exactly and a key's entries are found together.
    template <typename Key> struct Entry {
        Key key;
        const Sessions::value_type* session;
    };
    struct EntryOrder {
        using is_transparent = void;
        template <typename Key> bool operator()(const Entry<Key>& a, const Entry<Key>& b) const
        {
            return a.key != b.key ? a.key < b.key
                                  : std::less<const Sessions::value_type*>()(a.session, b.session);
        }
        template <typename Key> bool operator()(const Entry<Key>& a, Key b) const { return a.key < b; }
        template <typename Key> bool operator()(Key a, const Entry<Key>& b) const { return a < b.key; }
    };
    void index(const Sessions::value_type& session);
    void unindex(const Sessions::value_type& session);

    Sessions sessions_;
    std::set<Entry<long long>, EntryOrder> byExpiry_;
    std::set<Entry<std::string_view>, EntryOrder> byUid_;
};

}  // namespace devserver
