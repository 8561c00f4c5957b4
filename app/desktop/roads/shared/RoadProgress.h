#pragma once

// What a road has done that moves it on, one notion for every road: a step
// reached for the first time, a panel looked at, an action ended, a visit
// done, a battle won, a reply that changed the player's record (a ledger
// comparison saw the record move on). Each such event starts the still
// time anew; what happens again and again without changing anything (a
// step reached once more, a screen the road goes back to, a request the
// game keeps sending that changes nothing on the server) is no progress.
// A road that goes too long without an event has stood still, and the last
// event says where it was when it last moved on.
#include <cstddef>
#include <string>

class RoadProgress {
public:
    enum class Event {
        kStepReached,
        kPanelLooked,
        kActionEnded,
        kVisitDone,
        kBattleWon,
        kRecordMoved,
    };
    static const char* nameOf(Event event);

    // Counts `event`; `what` says which (the step, the panel, the battle)
    // for the line of a road that stands still.
    void note(Event event, const std::string& what);
    // A ledger comparison with the player's record `record` (its text) at
    // `step`: progress when the record is not the one compared last.
    void noteComparison(const std::string& record, const std::string& step);

    // Seconds the road has stood still at `now` (the road's clock, asked
    // as it runs): since it was first asked after the last event.
    double stillSeconds(double now);

    std::size_t events() const { return m_events; }
    std::size_t count(Event event) const { return m_counts[static_cast<std::size_t>(event)]; }
    // "a battle won (battle 12 won, level 3)", "" before the first event.
    std::string last() const;

private:
    static constexpr std::size_t kEvents = static_cast<std::size_t>(Event::kRecordMoved) + 1;
    std::size_t m_events = 0;
    std::size_t m_counts[kEvents] = {};
    Event m_lastEvent = Event::kStepReached;
    std::string m_lastWhat;
    std::size_t m_recordCompared = 0;  // the hash of the record compared last
    // What the still time was last asked with: the events it had seen and
    // the moment it first saw them.
    std::size_t m_eventsSeen = 0;
    double m_since = 0;
    bool m_asked = false;
};
