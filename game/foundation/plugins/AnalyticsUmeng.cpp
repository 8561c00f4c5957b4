/*
 * Turns the game's analytics calls into DesktopAnalytics records filed under "app". PluginManager
 * builds the plug-in through the factory here on the first lookup; a report that takes a key or
 * event id checks it, then hands an operation name and text arguments to send(). A rejected id
 * goes to debugLog() instead, whose switch is shared by the whole process and set by
 * setDebugMode().
 */
#include "game/foundation/plugins/AnalyticsUmeng.h"

#include "game/foundation/plugins/PluginManager.h"
#include "game/foundation/plugins/desktop/DesktopAnalytics.h"

#include <cstdarg>
#include <cstdio>

namespace engine {
namespace plugin {

// A const at namespace scope is local to its source by default; extern gives it external linkage,
// so that PluginManager.cpp can refer to it.
extern const int kAnalyticsUmengLinked = 1;

namespace {

bool debugOutput = false;

// The attribute makes the compiler check the arguments against the format, as it does for printf.
void debugLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void debugLog(const char* format, ...)
{
    if (!debugOutput)
        return;
    // vsnprintf cuts a longer message to 16383 characters plus the terminator.
    char buffer[16384];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    std::printf("AnalyticsUmeng : %s\n", buffer);
    std::fflush(stdout);
}

bool invalid(const char* text)
{
    return !text || !*text;
}

void send(const char* operation, std::vector<std::string> arguments, const StringMap* attributes = nullptr)
{
    DesktopAnalytics::record("app", operation, std::move(arguments), attributes);
}

PluginProtocol* createAnalyticsUmeng()
{
    return new AnalyticsUmeng();
}

PluginRegistrar umengRegistrar("AnalyticsUmeng", createAnalyticsUmeng);

}  // namespace

bool AnalyticsUmeng::init()
{
    return true;
}

const char* AnalyticsUmeng::getRegisteredName()
{
    return "AnalyticsUmeng";
}

const char* AnalyticsUmeng::getVersionText()
{
    return "v0.1.01";
}

void AnalyticsUmeng::setDebugMode(bool debug)
{
    debugOutput = debug;
    send("setLogEnabled", {debug ? "1" : "0"});
}

void AnalyticsUmeng::startWithAppKey(const char* appKey)
{
    if (invalid(appKey)) {
        debugLog("appkey is invalid!");
        return;
    }
    send("startWithAppkey", {appKey});
}

void AnalyticsUmeng::startWithAppKeyAndChannel(const char* appKey, int reportPolicy, const char* channelId)
{
    if (invalid(appKey)) {
        debugLog("appKey is invalid");
        return;
    }
    // Same operation name as startWithAppKey, but with three arguments: key "k", policy 1 and a
    // null channel give "k", "1" and "". The null test is needed because a std::string must not be
    // built from null.
    send("startWithAppkey", {appKey, std::to_string(reportPolicy), channelId ? channelId : ""});
}

void AnalyticsUmeng::trackEvent(const char* eventId, StringMap* attributes)
{
    if (invalid(eventId)) {
        debugLog("eventId is invalid!");
        return;
    }
    send("event", {eventId}, attributes);
}

void AnalyticsUmeng::beginTimedEvent(const char* eventId)
{
    if (invalid(eventId)) {
        debugLog("eventId is invalid!");
        return;
    }
    send("beginEvent", {eventId});
}

void AnalyticsUmeng::endTimedEvent(const char* eventId)
{
    if (invalid(eventId)) {
        debugLog("eventId is invalid!");
        return;
    }
    send("endEvent", {eventId});
}

void AnalyticsUmeng::trackEventWithDuration(const char* eventId, int duration, StringMap* attributes)
{
    if (invalid(eventId)) {
        debugLog("eventId is invalid");
        return;
    }
    send("eventWithDuration", {eventId, std::to_string(duration)}, attributes);
}

void AnalyticsUmeng::setCrashReportEnabled(bool enabled)
{
    send("setCrashReportEnabled", {enabled ? "1" : "0"});
}

const char* AnalyticsUmeng::getSdkVersion()
{
    return "UMeng no version info";
}

}  // namespace plugin
}  // namespace engine
