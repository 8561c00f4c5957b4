#pragma once

#include <climits>
#include <map>
#include <string>
#include <vector>

#include "game/foundation/json/JsonBox.h"

// How old the player's record the game holds is, for the buildings'
// upgrades. The server raises a building's level once its upgrade's end is
// due and shows it only in a reply; a record read before that end lacks the
// level reached, and the next level's price with it, once the end has come:
// it is stale for that building until it is read again. The record is then
// read once (RecordRefresh.h), whoever notices first: the map's countdown,
// a building panel.
//
// Each building's end ("estimated") is known settled in the record once a
// whole read sent after it came, or a reply that raised the level, brought
// it. Times are seconds on the server's clock as the game takes it
// (getSecondsSinceServerTime).
class RecordReads {
public:
    // A failed read is not asked again before this many seconds, nor is a
    // read that never got its answer.
    static constexpr long long kQuietSeconds = 60;

    // `record` was read whole by a request sent at `sentAt`: every upgrade
    // that ended by then is settled in it.
    void noteWholeRead(const JsonBox::JsonValue& record, long long sentAt);
    // The buildings whose level a reply's `changes` raise over `record`'s.
    static std::vector<std::string> levelsRaised(
        const JsonBox::JsonValue& record, const JsonBox::JsonValue& changes);
    // The reply that raised building `key`'s level is merged into `record`:
    // the upgrade ending at its "estimated" is settled in it.
    void noteLevelReached(const JsonBox::JsonValue& record, const std::string& key);

    // Whether `record` lacks what the upgrade of building `key` brought: its
    // end has come by `now` and is not known settled in the record. Never
    // for a record that was not read whole (one a test or the game set up
    // itself).
    bool isStale(const JsonBox::JsonValue& record, const std::string& key, long long now) const;

    // Whether a read may be asked at `now`: none is under way, and the last
    // one that failed lies kQuietSeconds behind.
    bool mayAsk(long long now) const { return now >= m_quietUntil; }
    void noteAsked(long long now) { m_quietUntil = now + kQuietSeconds; }
    // The read's answer: `read` when it brought the whole record (which
    // noteWholeRead notes); else none is asked for kQuietSeconds.
    void noteAnswered(bool read, long long now) { m_quietUntil = read ? LLONG_MIN : now + kQuietSeconds; }

private:
    bool m_readWhole = false;
    // Building key -> the upgrade end known settled in the record.
    std::map<std::string, long long> m_settledEnds;
    long long m_quietUntil = LLONG_MIN;
};
