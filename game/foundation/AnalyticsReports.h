#pragma once

#include <map>
#include <string>

// The events the data module reports to the application analytics: the
// online time ("online", with a duration) and purchases ("purchase").
// Attributes are a map from text to text ordered byte-wise.
class AnalyticsReports {
public:
    virtual ~AnalyticsReports() = default;
    virtual void trackEvent(
        const std::string& eventId, const std::map<std::string, std::string>& attributes) = 0;
    virtual void trackEventWithDuration(
        const std::string& eventId, int duration, const std::map<std::string, std::string>& attributes) = 0;
};

// The analytics the reports go to; null when the build has none, and then
// the reports are skipped. The module that owns the analytics plug-in sets it
// (not owned; cleared with null).
void setAnalyticsReports(AnalyticsReports* reports);
AnalyticsReports* getAnalyticsReports();

// Clears the application's badge; the device helper sets it. Without one
// nothing happens.
void setBadgeClearer(void (*clear)());
void clearApplicationBadge();
