/*
 * Puts server moments and the tables' texts on one time scale and counts how often a level's
 * window has repeated. listTime and parseLocal both end in mktime, so their results compare with
 * each other but not with plain server seconds. The remaining helpers format the broken-down
 * fields or read cycle and weekday texts.
 */
#include "game/battle/levels/LevelTimes.h"

#include <cstdio>
#include <cstdlib>

namespace leveltimes {

std::time_t listTime(long long serverSeconds, std::tm* fields)
{
    const std::time_t server = static_cast<std::time_t>(serverSeconds);
    std::tm utc {};
    gmtime_r(&server, &utc);
    // 20:00 UTC becomes hour 28, which mktime rolls over to 04:00 of the next day, weekday
    // included.
    utc.tm_hour += 8;
    utc.tm_isdst = -1;
    const std::time_t shifted = mktime(&utc);
    // Copied only after mktime, which normalises the fields in place.
    if (fields)
        *fields = utc;
    return shifted;
}

long long parseLocal(const std::string& text, const char* format)
{
    std::tm fields {};
    const char* end = strptime(text.c_str(), format, &fields);
    if (!end)
        return -1;
    fields.tm_isdst = -1;
    return static_cast<long long>(mktime(&fields));
}

std::string dateText(const std::tm& fields)
{
    char buffer[48];
    std::snprintf(
        buffer, sizeof buffer, "%4d-%02d-%02d ", fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday);
    return buffer;
}

std::string dateTimeText(const std::tm& fields)
{
    char buffer[64];
    if (std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &fields) == 0)
        return std::string();
    return buffer;
}

long long periodSeconds(const std::string& cycleDays)
{
    const long long days = std::atoll(cycleDays.c_str());
    return days > 0 ? days * 86400 : 0;
}

long long periodsSince(long long start, long long now, long long period)
{
    return period > 0 ? (now - start) / period : 0;
}

bool weekListsDay(const std::string& week, int weekday)
{
    const std::string day = std::to_string(weekday);
    std::size_t from = 0;
    for (;;) {
        const std::size_t comma = week.find(',', from);
        const std::string item =
            week.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        // Items are compared whole, so 1 does not match "10".
        if (item == day)
            return true;
        if (comma == std::string::npos)
            return false;
        from = comma + 1;
    }
}

}  // namespace leveltimes
