#pragma once

#include <ctime>
#include <string>

// The clock the level list runs on. Activity levels open by the wall clock
// of UTC+8, whatever zone the device is in: the server's present moment is
// broken into UTC fields, moved on eight hours and read back as a local
// time, and the tables' times are read as local times too, so both sides
// carry the same shift and compare as UTC+8 wall-clock times.
namespace leveltimes {

// The list time for the server clock's `serverSeconds`; `fields` (when not
// null) receives its normalised date, time and weekday.
std::time_t listTime(long long serverSeconds, std::tm* fields);

// `text` read with `format` (strptime) as a local time; -1 when it does not
// match.
long long parseLocal(const std::string& text, const char* format);

// "2026-12-13 " (the date and a blank, ready for a time of day).
std::string dateText(const std::tm& fields);
// "2026-12-13 08:05:00".
std::string dateTimeText(const std::tm& fields);

// A table's "cycle" in days as seconds; 0 when missing, not a number or
// not positive (then no window repeats).
long long periodSeconds(const std::string& cycleDays);
// Whole periods from `start` to `now`, truncated toward zero; 0 without a
// period.
long long periodsSince(long long start, long long now, long long period);

// Whether the ","-separated weekday numbers of `week` name `weekday`
// (0 Sunday). The whole text is read, however long.
bool weekListsDay(const std::string& week, int weekday);

}  // namespace leveltimes
