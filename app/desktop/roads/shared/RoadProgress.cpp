/*
 * Adds up a road's events; the still time restarts when an ask finds that total changed.
 */
#include "app/desktop/roads/shared/RoadProgress.h"

#include <functional>

const char* RoadProgress::nameOf(Event event)
{
    switch (event) {
    case Event::kStepReached:
        return "a step reached";
    case Event::kPanelLooked:
        return "a panel looked at";
    case Event::kActionEnded:
        return "an action ended";
    case Event::kVisitDone:
        return "a visit done";
    case Event::kBattleWon:
        return "a battle won";
    case Event::kRecordMoved:
        return "the player's record changed";
    }
    return "";
}

void RoadProgress::note(Event event, const std::string& what)
{
    ++m_events;
    // The array is sized from kRecordMoved, so a new event must be listed before it.
    ++m_counts[static_cast<std::size_t>(event)];
    m_lastEvent = event;
    m_lastWhat = what;
}

void RoadProgress::noteComparison(const std::string& record, const std::string& step)
{
    const std::size_t hash = std::hash<std::string>()(record);
    // Only the last hash is kept: records A, B, A count as three moves.
    if (hash == m_recordCompared)
        return;
    m_recordCompared = hash;
    note(Event::kRecordMoved, "compared at the " + step + " step");
}

double RoadProgress::stillSeconds(double now)
{
    // An event noted at 10 s but first asked about at 12 gives 0 then, and 3 at 15.
    if (!m_asked || m_events != m_eventsSeen) {
        m_asked = true;
        m_eventsSeen = m_events;
        m_since = now;
    }
    return now - m_since;
}

std::string RoadProgress::last() const
{
    // Without this, the initial m_lastEvent would name a step never reached.
    if (m_events == 0)
        return "";
    return std::string(nameOf(m_lastEvent)) + (m_lastWhat.empty() ? "" : " (" + m_lastWhat + ")");
}
