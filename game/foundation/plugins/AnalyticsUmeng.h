#pragma once

#include "game/foundation/plugins/ProtocolAnalytics.h"

namespace engine {
namespace plugin {

// The app analytics service, registered as "AnalyticsUmeng": session start
// and named events with text attributes. Invalid ids are dropped, with a
// line on standard output while debug output is on.
class AnalyticsUmeng : public ProtocolAnalytics {
public:
    bool init() override;
    const char* getRegisteredName() override;
    const char* getVersionText() override;
    void setDebugMode(bool debug) override;

    void startWithAppKey(const char* appKey) override;
    void startWithAppKeyAndChannel(const char* appKey, int reportPolicy, const char* channelId) override;
    void trackEvent(const char* eventId, StringMap* attributes) override;
    void beginTimedEvent(const char* eventId) override;
    void endTimedEvent(const char* eventId) override;
    void trackEventWithDuration(const char* eventId, int duration, StringMap* attributes) override;
    void setCrashReportEnabled(bool enabled) override;
    const char* getSdkVersion() override;
};

}  // namespace plugin
}  // namespace engine
