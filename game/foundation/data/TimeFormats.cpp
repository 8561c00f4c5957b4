/*
 * Turns times into display text. Lengths of time come in as seconds in a double and are split by
 * truncating to the largest unit and carrying the rest down; points in time go through formatLocal
 * and show in the device's time zone. formatDuration takes its unit words from the string table,
 * while the other formats are fixed. getSecondsSinceServerTime gives a number instead, using the
 * clock difference in the login data.
 */
#include "game/foundation/data/TimeFormats.h"

#include "engine/base/CCTime.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace {

// Decimal, with a leading "0" below 10.
std::string twoDigits(double value)
{
    // Expects a whole number: "%.0f" rounds, so 9.7 would get the "0" and come out as "010". The
    // callers truncate first.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%s%.0f", value < 10 ? "0" : "", value);
    return buffer;
}

std::string wholeNumber(double value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.0f", value);
    return buffer;
}

std::string formatLocal(long long time, const char* pattern)
{
    const std::time_t t = static_cast<std::time_t>(time);
    std::tm local {};
    if (!localtime_r(&t, &local))
        return std::string();
    char buffer[32];
    // strftime returns 0 when the text does not fit, which makes the result empty; the longest
    // pattern used here needs 19 characters for a four-digit year.
    const std::size_t length = std::strftime(buffer, sizeof buffer, pattern, &local);
    return std::string(buffer, length);
}

}  // namespace

std::string formatTimeHMS(double seconds)
{
    if (seconds < 0)
        return "00:00:00";
    // 3725.9 gives 1 hour, rest 125.9, then 2 minutes and 5 seconds: "01:02:05". Hours are not
    // wrapped at 24.
    const double h = std::trunc(seconds / 3600);
    const double rest = seconds - 3600 * h;
    const double m = std::trunc(rest / 60);
    const double s = std::trunc(rest - 60 * m);
    return twoDigits(h) + ":" + twoDigits(m) + ":" + twoDigits(s);
}

std::string formatTimeMS(double seconds)
{
    if (seconds < 0)
        return "00:00";
    // Whole hours are dropped, not turned into minutes: 3725 gives "02:05".
    const double rest = seconds - 3600 * std::trunc(seconds / 3600);
    const double m = std::trunc(rest / 60);
    const double s = std::trunc(rest - 60 * m);
    return twoDigits(m) + ":" + twoDigits(s);
}

// Days, hours and minutes that are zero are left out: 86405 reads as 1 day 5 seconds, or as 1 day
// alone with dropSeconds set.
std::string formatDuration(double seconds, int dropSeconds)
{
    if (seconds < 0)
        return getLocalizedString("item_hint_062");
    std::string text;
    const double days = std::trunc(seconds / 86400);
    if (days >= 1) {
        text += wholeNumber(days) + getLocalizedString("item_hint_063");
        seconds -= 86400 * days;
    }
    const double hours = std::trunc(seconds / 3600);
    if (hours >= 1) {
        text += wholeNumber(hours) + getLocalizedString("item_hint_064");
        seconds -= 3600 * hours;
    }
    const double minutes = std::trunc(seconds / 60);
    if (minutes >= 1) {
        text += wholeNumber(minutes) + getLocalizedString("item_hint_065");
        seconds -= 60 * minutes;
    }
    // Below one day the seconds are written whatever dropSeconds says, so the text is not left
    // without a figure.
    if (dropSeconds != 0 && days >= 1)
        return text;
    return text + wholeNumber(std::trunc(seconds)) + getLocalizedString("item_hint_066");
}

std::string formatDateTime(long long time)
{
    return formatLocal(time, "%Y-%m-%d %H:%M:%S");
}

std::string formatDate(long long time)
{
    return formatLocal(time, "%Y-%m-%d");
}

std::string formatTimeOfDay(long long time)
{
    return formatLocal(time, "%H:%M:%S");
}

std::string formatPercent(float ratio, int decimals)
{
    (void)decimals;
    // A ratio of 0.125 becomes "12.50%".
    const float percent = ratio * 100.0f;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%3.2f%%", static_cast<double>(percent));
    return buffer;
}

long long getSecondsSinceServerTime(long long serverTime)
{
    engine::ccTimeValue now {};
    engine::ccGetTimeOfDay(&now, nullptr);
    const JsonBox::JsonValue& login = DatModule::sharedDatModule()->_serverLoginData;
    const long long timeDiff = login["time_diff"].wholeOrZero();
    // time_diff is how far the device's clock runs ahead of the server's: device time 1000, server
    // time 900 and a difference of 30 give 70. A serverTime still to come gives a negative result.
    return static_cast<long long>(now.tv_sec) - serverTime - timeDiff;
}
