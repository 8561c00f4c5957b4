#pragma once

#include "game/foundation/plugins/PluginProtocol.h"

namespace engine {
namespace plugin {

// An application analytics service. Every report is a no-op here; a service
// overrides what it supports.
class ProtocolAnalytics : public PluginProtocol {
public:
    const char* getVersionText() override;

    virtual void startWithAppKey(const char* appKey);
    virtual void startWithAppKeyAndChannel(const char* appKey, int reportPolicy, const char* channelId);
    virtual void trackEvent(const char* eventId, StringMap* attributes);
    virtual void beginTimedEvent(const char* eventId);
    virtual void endTimedEvent(const char* eventId);
    virtual void trackEventWithDuration(const char* eventId, int duration, StringMap* attributes);
    virtual void setCrashReportEnabled(bool enabled);
    virtual const char* getSdkVersion();
};

}  // namespace plugin
}  // namespace engine
