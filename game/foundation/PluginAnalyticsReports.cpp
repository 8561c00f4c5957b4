/*
 * Forwards reports to an analytics plug-in. Both track methods find it through analyticsPlugin,
 * copy the attributes into the plug-in's map type and pass that copy by pointer. When the lookup
 * fails, the report is logged and dropped, not queued.
 */
#include "game/foundation/PluginAnalyticsReports.h"

#include "engine/base/CCCommon.h"
#include "game/foundation/AnalyticsUmeng.h"
#include "game/foundation/PluginManager.h"
#include "game/foundation/ProtocolAnalytics.h"

using engine::plugin::PluginManager;
using engine::plugin::ProtocolAnalytics;
using engine::plugin::StringMap;

namespace {

ProtocolAnalytics* analyticsPlugin(const std::string& name)
{
    // A plug-in registered under this name but of another type also casts to null, so it is logged
    // as missing too.
    ProtocolAnalytics* plugin =
        dynamic_cast<ProtocolAnalytics*>(PluginManager::sharedPluginManager()->getPlugin(name.c_str()));
    if (!plugin)
        engine::CCConsoleLog("analytics plug-in %s is missing; report dropped", name.c_str());
    return plugin;
}

}  // namespace

// A null name becomes an empty one, because building a std::string from null is undefined.
PluginAnalyticsReports::PluginAnalyticsReports(const char* pluginName)
    : m_pluginName(pluginName ? pluginName : "")
{ }

void PluginAnalyticsReports::trackEvent(
    const std::string& eventId, const std::map<std::string, std::string>& attributes)
{
    if (ProtocolAnalytics* plugin = analyticsPlugin(m_pluginName)) {
        // The copy is a local, so the pointer the plug-in receives is valid only during the call.
        StringMap copy(attributes.begin(), attributes.end());
        plugin->trackEvent(eventId.c_str(), &copy);
    }
}

void PluginAnalyticsReports::trackEventWithDuration(
    const std::string& eventId, int duration, const std::map<std::string, std::string>& attributes)
{
    if (ProtocolAnalytics* plugin = analyticsPlugin(m_pluginName)) {
        StringMap copy(attributes.begin(), attributes.end());
        plugin->trackEventWithDuration(eventId.c_str(), duration, &copy);
    }
}
