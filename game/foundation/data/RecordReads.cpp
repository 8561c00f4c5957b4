/*
 * Tells whether a building's finished upgrade is missing from the held record, by comparing its
 * end time with the end last noted as settled. Whole reads rebuild those notes, while a reply that
 * raises a level updates one of them.
 */
#include "game/foundation/data/RecordReads.h"

using JsonBox::JsonValue;

namespace {

long long upgradeEnd(const JsonValue& record, const std::string& key)
{
    return record["city"][key]["estimated"].wholeOrZero();
}

}  // namespace

void RecordReads::noteWholeRead(const JsonValue& record, long long sentAt)
{
    m_readWhole = true;
    m_settledEnds.clear();
    for (const auto& entry : record["city"].objectOrEmpty()) {
        const long long end = upgradeEnd(record, entry.first);
        // With a request sent at 100, an end of 90 is settled but one of 120 is not, as the answer
        // may predate it.
        if (end <= sentAt)
            m_settledEnds[entry.first] = end;
    }
}

std::vector<std::string> RecordReads::levelsRaised(const JsonValue& record, const JsonValue& changes)
{
    std::vector<std::string> raised;
    for (const auto& entry : changes["city"].objectOrEmpty()) {
        const JsonValue& level = entry.second["lv"];
        // A building the record lacks counts as level 0.
        if (level.holdsInt() && level.intOrZero() > record["city"][entry.first]["lv"].intOrZero())
            raised.push_back(entry.first);
    }
    return raised;
}

void RecordReads::noteLevelReached(const JsonValue& record, const std::string& key)
{
    m_settledEnds[key] = upgradeEnd(record, key);
}

bool RecordReads::isStale(const JsonValue& record, const std::string& key, long long now) const
{
    if (!m_readWhole)
        return false;
    const long long end = upgradeEnd(record, key);
    if (end <= 0 || end > now)
        return false;
    const auto settled = m_settledEnds.find(key);
    // Ends are compared by value, so a later upgrade with a new end is not covered by the old
    // note.
    return settled == m_settledEnds.end() || settled->second != end;
}
