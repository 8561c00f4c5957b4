#pragma once

#include <string>

#include "game/foundation/AnalyticsReports.h"

// Sends the data module's reports (online time, purchases) to the
// application analytics plug-in, looked up by name at each report so a
// plug-in made later is still reached. Install it with setAnalyticsReports.
class PluginAnalyticsReports : public AnalyticsReports {
public:
    explicit PluginAnalyticsReports(const char* pluginName = "AnalyticsUmeng");

    void trackEvent(
        const std::string& eventId, const std::map<std::string, std::string>& attributes) override;
    void trackEventWithDuration(const std::string& eventId, int duration,
        const std::map<std::string, std::string>& attributes) override;

private:
    std::string m_pluginName;
};
