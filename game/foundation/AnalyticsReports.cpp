/*
 * Holds two process-wide hooks, a report sink and a badge callback, both null until set; a later
 * set replaces the earlier one.
 */
#include "game/foundation/AnalyticsReports.h"

namespace {

AnalyticsReports* s_reports = nullptr;
void (*s_clearBadge)() = nullptr;

}  // namespace

void setAnalyticsReports(AnalyticsReports* reports)
{
    s_reports = reports;
}

AnalyticsReports* getAnalyticsReports()
{
    return s_reports;
}

void setBadgeClearer(void (*clear)())
{
    s_clearBadge = clear;
}

void clearApplicationBadge()
{
    if (s_clearBadge)
        s_clearBadge();
}
