/*
 * Gives the analytics base class its defaults: reports do nothing, and the version texts are
 * placeholders that ask for an override. A service without some feature inherits the empty body,
 * so callers need not ask first whether a report is supported.
 */
#include "game/foundation/plugins/ProtocolAnalytics.h"

namespace engine {
namespace plugin {

const char* ProtocolAnalytics::getVersionText()
{
    return "ProtocolAnalytics, v0.1.01 , subclass should override this interface!";
}

void ProtocolAnalytics::startWithAppKey(const char*)
{ }
void ProtocolAnalytics::startWithAppKeyAndChannel(const char*, int, const char*)
{ }
void ProtocolAnalytics::trackEvent(const char*, StringMap*)
{ }
void ProtocolAnalytics::beginTimedEvent(const char*)
{ }
void ProtocolAnalytics::endTimedEvent(const char*)
{ }
void ProtocolAnalytics::trackEventWithDuration(const char*, int, StringMap*)
{ }
void ProtocolAnalytics::setCrashReportEnabled(bool)
{ }

const char* ProtocolAnalytics::getSdkVersion()
{
    return "Subclass should override this interface";
}

}  // namespace plugin
}  // namespace engine
