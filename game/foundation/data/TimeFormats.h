#pragma once

#include <string>

// The texts the game shows for times and ratios, and the age of a server
// timestamp on the server's clock. None of them keeps state.

// Hours, minutes and seconds, two digits at least each: "01:01:01"; hours are
// not limited ("100:00:00"). A negative time shows "00:00:00".
std::string formatTimeHMS(double seconds);
// Minutes and seconds within the hour: "02:05" for 3725 s. A negative time
// shows "00:00".
std::string formatTimeMS(double seconds);
// Days, hours and minutes when present, then seconds, each number followed by
// its unit text from the string table, without spaces. With `dropSeconds`
// set the seconds are left out once days are shown. A negative time shows the
// string table's text for it alone.
std::string formatDuration(double seconds, int dropSeconds);
// Local date and time "%Y-%m-%d %H:%M:%S", date "%Y-%m-%d", time "%H:%M:%S".
// Times are seconds since 1970 in 64 bits: past 2038 as before it.
std::string formatDateTime(long long time);
std::string formatDate(long long time);
std::string formatTimeOfDay(long long time);
// ratio × 100 with two decimals and "%": "12.34%". The game always asks for
// two decimals; `decimals` is not read.
std::string formatPercent(float ratio, int decimals = 2);
// Seconds from the server time `serverTime` to now on the server's clock
// (negative for a moment still to come): the local clock less the offset the
// game-server login recorded. In 64 bits: a time the server sends past 2038
// is read with JsonValue::wholeOrZero, and serverTime 0 gives the server's
// clock itself.
long long getSecondsSinceServerTime(long long serverTime);
