// The data module's services that run beside the screens: the push-reward
// poller, the verification test, the login record with the online-time and
// purchase reports, and the id of the chosen game server.
#include "game/foundation/data/DatModule.h"

#include "engine/base/CCCommon.h"
#include "engine/base/CCNotificationCenter.h"
#include "engine/base/CCTime.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScheduler.h"
#include "game/foundation/data/TimeFormats.h"
#include "game/foundation/device/DeviceHelper.h"
#include "game/foundation/net/NetModule.h"
#include "game/foundation/net/ReplyData.h"
#include "game/foundation/plugins/PluginManager.h"
#include "game/foundation/plugins/ProtocolAnalytics.h"

#include <climits>
#include <cstdlib>
#include <map>
#include <string>

using JsonBox::JsonValue;

namespace {

// Ticks since the poller last asked for a new window. It belongs to the
// process, not to a module: a rebuilt module carries on counting.
unsigned int s_pushRewardTicks = 0;

const char kCurrentNotification[] = "notification.get_current_notification";

long deviceSeconds()
{
    engine::ccTimeValue now {};
    engine::ccGetTimeOfDay(&now, nullptr);
    return static_cast<long>(now.tv_sec);
}

engine::plugin::StringMap textMembers(const JsonValue& object)
{
    engine::plugin::StringMap map;
    for (const auto& member : object.objectOrEmpty())
        map[member.first] = member.second.stringOrEmpty();
    return map;
}

// The application analytics the reports go to, looked up by name at each
// report so a plug-in loaded later is still reached; null (with a log line)
// when the build has none.
engine::plugin::ProtocolAnalytics* analyticsPlugin()
{
    auto* plugin = dynamic_cast<engine::plugin::ProtocolAnalytics*>(
        engine::plugin::PluginManager::sharedPluginManager()->getPlugin("AnalyticsUmeng"));
    if (!plugin)
        engine::CCConsoleLog("analytics plug-in AnalyticsUmeng is missing; report dropped");
    return plugin;
}

engine::CCScheduler* scheduler()
{
    return engine::CCDirector::sharedDirector()->getScheduler();
}

}  // namespace

void DatModule::startPushRewardCheck()
{
    DeviceHelper::sharedDeviceHelper()->clearBadge();
    _pushRewardCheckRunning = true;
    scheduler()->scheduleTimer(CC_TIMER_HANDLER(DatModule::checkPushReward), this, 1.0f, false);
}

void DatModule::stopPushRewardCheck()
{
    _pushRewardCheckRunning = false;
    scheduler()->unscheduleTimer(CC_TIMER_HANDLER(DatModule::checkPushReward), this);
}

bool DatModule::isPushRewardCheckRunning()
{
    return _pushRewardCheckRunning;
}

void DatModule::checkPushReward(float)
{
    const JsonValue& window = static_cast<const JsonValue&>(_userDataServer)["notification"];
    const long long sinceStart = getSecondsSinceServerTime(window["start_time"].wholeOrZero());
    const long long sinceEnd = getSecondsSinceServerTime(window["end_time"].wholeOrZero());
    engine::CCNotificationCenter* center = engine::CCNotificationCenter::sharedNotificationCenter();

    if (sinceStart < 0) {
        _pushRewardPosted = false;
        if (!_pushRewardInvalidPosted) {
            center->postNotification("PUSH_REWARD_INVALID");
            _pushRewardInvalidPosted = true;
        }
        return;
    }
    if (sinceEnd < 0) {
        _pushRewardInvalidPosted = false;
        if (!_pushRewardPosted) {
            center->postNotification("PUSH_REWARD");
            _pushRewardPosted = true;
        }
        return;
    }

    // The window has ended: ask for the next one at once, then every 60 ticks.
    _pushRewardPosted = false;
    bool ask = false;
    if (!_pushRewardInvalidPosted) {
        center->postNotification("PUSH_REWARD_INVALID");
        _pushRewardInvalidPosted = true;
        s_pushRewardTicks = 0;
        ask = true;
    } else {
        if (s_pushRewardTicks >= 60) {
            s_pushRewardTicks = 0;
            ask = true;
        }
        ++s_pushRewardTicks;
    }
    if (ask) {
        NetModule* net = NetModule::create(this, 0);
        net->addRequest(
            this, NET_REPLY_HANDLER(DatModule::onCurrentNotificationResponse), kCurrentNotification, nullptr);
        net->send();
    }
}

void DatModule::onCurrentNotificationResponse(NetModule*, JsonValue& reply)
{
    // The module that asked may have been replaced meanwhile: the reply
    // belongs to the current one (the step works on it). The last back-end
    // broadcast stays as the panels' replies left it.
    const ReplyData step(reply);
    if (step.succeeded())
        step.mergeBaseData();
    step.takeMessagesAndBroadcasts();
}

bool DatModule::isNotificationUnverified()
{
    return static_cast<const JsonValue&>(_userDataServer)["verify_notification"]["result"].intOrZero() == 0;
}

void DatModule::recordLogin()
{
    if (_loginRecorded || _loginRecordBlocked)
        return;
    const long now = deviceSeconds();
    if (!_loginRecord.holdsObject())
        _loginRecord = JsonValue(JsonBox::JsonObject());
    _loginRecord["svr"] = std::to_string(getCurrentServerId());
    _loginRecord["uid"] = static_cast<const JsonValue&>(_userDataServer)["user"]["uid"].stringOrEmpty();
    _loginRecord["login"] = formatDateTime(now);
    _loginRecord["logingmt"] = std::to_string(now);
    _loginRecorded = true;
}

int DatModule::trackOnlineDuration()
{
    if (!_loginRecorded || _loginRecord.holdsNull())
        return 0;
    engine::plugin::ProtocolAnalytics* analytics = analyticsPlugin();
    if (!analytics) {
        _loginRecorded = false;
        return 0;
    }
    const long now = deviceSeconds();
    const long start = std::atol(_loginRecord["logingmt"].stringOrEmpty().c_str());
    const double ms = static_cast<double>(static_cast<float>(now - start)) * 1000.0;
    // A session longer than 24 days does not fit the report: it is cut to
    // the longest one that does.
    const int duration = ms >= static_cast<double>(INT_MAX) ? INT_MAX
        : ms <= static_cast<double>(INT_MIN)                ? INT_MIN
                                                            : static_cast<int>(ms);
    _loginRecord["online"] = std::to_string(duration);
    _loginRecord["onlinegmt"] = std::to_string(now);
    _loginRecord["duration"] = std::to_string(duration);
    engine::plugin::StringMap attributes = textMembers(_loginRecord);
    analytics->trackEventWithDuration("online", duration, &attributes);
    _loginRecord = JsonValue();
    _loginRecorded = false;
    return duration;
}

void DatModule::trackPurchase(const JsonValue& attributes)
{
    if (engine::plugin::ProtocolAnalytics* analytics = analyticsPlugin()) {
        engine::plugin::StringMap members = textMembers(attributes);
        analytics->trackEvent("purchase", &members);
    }
}

int DatModule::getCurrentServerId()
{
    const JsonValue& servers = static_cast<const JsonValue&>(_loginData)["data"]["game_server"];
    return servers[_currentServerIndex]["server_id"].intOrZero();
}
