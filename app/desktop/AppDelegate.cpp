#include "app/desktop/AppDelegate.h"

#include "engine/base/CCScriptSupport.h"
#include "engine/network/CCHttpClient.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/platform/desktop/CCDevice.h"
#include "engine/platform/desktop/CCEGLView.h"
#include "engine/render/CCTextureCache.h"
#include "engine/scene/CCDirector.h"
#include "engine/text/CCStatsDisplay.h"
#include "engine/transitions/CCTransition.h"
#include "game/city/hud/CityHud.h"
#include "game/flow/GameNavigation.h"
#include "game/flow/boot/SplashScene.h"
#include "game/flow/boot/TitleScene.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/PlayerChecks.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/data/TimeFormats.h"
#include "game/foundation/device/DeviceHelper.h"
#include "game/foundation/device/SndModule.h"
#include "game/foundation/plugins/GameEventTracker.h"
#include "game/foundation/plugins/PluginManager.h"
#include "game/foundation/plugins/ProtocolAnalytics.h"
#include "game/foundation/plugins/ProtocolDynamic.h"
#include "game/ui/dialogs/BackKey.h"
#include "game/ui/panels/PlayerDataView.h"
#include "game/ui/scenes/TransitionScene.h"

using namespace engine;
using engine::extension::CCHttpClient;
using engine::plugin::PluginManager;
using JsonBox::JsonValue;

const char* const AppDelegate::kAnalyticsAppKey = "5f2c8a91d04b7e36a1c9f0e2";
const char* const AppDelegate::kGameAnalyticsAppId = "7C41E09A25D84F6B93A0C5E1D2B87F34";

namespace {

const char* const kResourceDirectory = "res_hd";
const float kDesignWidth = 960.0f;
const float kDesignHeight = 640.0f;

// Delay of a notification for a moment `since` seconds from now (negative or
// zero: still ahead). Computed wide, so no server time can overflow it.
unsigned delayUntil(long long since)
{
    return static_cast<unsigned>(-since);
}

void switchToCity()
{
    TransitionScene* next = TransitionScene::create();
    if (!next)
        return;
    next->setNextScene(TransitionScene::kSceneCity, -1);
    if (CCTransitionFade* fade = CCTransitionFade::create(0.01f, next, ccBLACK))
        CCDirector::sharedDirector()->replaceScene(fade);
}

// The reward notification of window `window` ("notification" or its "next"):
// only for a window whose start is still ahead.
void scheduleRewardWindow(const JsonValue& window)
{
    const long long since = getSecondsSinceServerTime(window["start_time"].wholeOrZero());
    if (since >= 0)
        return;
    std::string name, icon, count, description;
    getNextPushRewardInfo(window["id"].stringOrEmpty(), name, icon, count, description);
    DeviceHelper::sharedDeviceHelper()->scheduleRewardNotification(
        delayUntil(since), formatPushRewardAlert(name));
}

// Whether the screen shown or coming next is the restart, or a fade into it.
bool restartUnderway()
{
    CCDirector* director = CCDirector::sharedDirector();
    for (CCScene* scene : {director->getRunningScene(), director->getNextScene()}) {
        if (auto* transition = dynamic_cast<CCTransitionScene*>(scene))
            scene = transition->getIncomingScene();
        if (dynamic_cast<ReloadScene*>(scene))
            return true;
    }
    return false;
}

}  // namespace

AppDelegate::~AppDelegate()
{
    if (_logoutChannel && _logoutChannel->getLogoutListener() == this)
        _logoutChannel->setLogoutListener(nullptr);
    CCScriptEngineRegistry::purgeSharedRegistry();
}

bool AppDelegate::didFinishLaunching()
{
    installGameNavigation();
    CCDirector* director = CCDirector::sharedDirector();
    CCEGLView* view = CCEGLView::sharedGLView();
    director->setOpenGLView(view);
    // Escape closes the panel on top, whatever the screen.
    listenForBackKey();
    // The player's data read again after an unread reply shows on every screen.
    listenForPlayerDataReread();

    PluginManager* plugins = PluginManager::sharedPluginManager();
    if (auto* analytics =
            dynamic_cast<engine::plugin::ProtocolAnalytics*>(plugins->getPlugin("AnalyticsUmeng")))
        analytics->startWithAppKey(kAnalyticsAppKey);

    CCFileUtils::sharedFileUtils()->setResourceDirectory(kResourceDirectory);

    // The delegate outlives every scene, so a logout the channel reports at
    // any moment of the run restarts the game.
    const std::string channel = getProtocolType();
    _logoutChannel = channel.empty()
        ? nullptr
        : dynamic_cast<engine::plugin::ProtocolDynamic*>(plugins->getPlugin(channel.c_str()));
    if (_logoutChannel)
        _logoutChannel->setLogoutListener(this);

    // The desktop reports an iPhone (4) unless the device profile is a pad
    // (5); the default profile is a phone without retina, so the design
    // resolution is 960 x 640, shown whole.
    switch (getTargetPlatform()) {
    case kTargetIpad:
        break;
    case kTargetIphone:
        if (!director->enableRetinaDisplay(true))
            view->setDesignResolutionSize(kDesignWidth, kDesignHeight, kResolutionShowAll);
        break;
    default:
        view->setDesignResolutionSize(kDesignWidth, kDesignHeight, kResolutionShowAll);
        break;
    }

    // The statistics labels are there for the developer to switch on.
    director->setStatsDisplay(CCStatsDisplay::create());
    director->setDisplayStats(false);
    director->setAnimationInterval(1.0 / 60);

    CCHttpClient* http = CCHttpClient::sharedHttpClient();
    http->setConnectTimeout(10);
    http->setTransferTimeout(120);

    CCScene* first = SplashScene::createScene();
    if (!first)
        return false;
    director->runWithScene(first);

    trackCpaInit("appstore");
    GameEventTracker::onStart(kGameAnalyticsAppId, "APPLE_APP_STORE");
    return true;
}

void AppDelegate::prefetchLaunchPicture()
{
    // The lookup the splash makes once didFinishLaunching has set the
    // resource directory; the directory is put back as it was. The desktop
    // is a pad or a phone, as getTargetPlatform says.
    CCFileUtils* files = CCFileUtils::sharedFileUtils();
    const std::string directory = files->getResourceDirectory();
    files->setResourceDirectory(kResourceDirectory);
    const int platform = CCDevice::getInterfaceIdiom() == kCCDeviceIdiomPad ? kTargetIpad : kTargetIphone;
    CCTextureCache::prefetchImage(files->fullPathFromRelativePath(SplashScene::launchPictureFor(platform)));
    files->setResourceDirectory(directory.c_str());
}

void AppDelegate::didEnterBackground()
{
    CCDirector* director = CCDirector::sharedDirector();
    director->pause();
    director->stopFrameLoop();

    rewardNotificationOpened = false;
    verifyNotificationOpened = false;

    DatModule* data = DatModule::sharedDatModule();
    const JsonValue& player = data->_userDataServer;
    // Before the game-server login there is nothing to remind the player of,
    // and what an earlier session scheduled stays.
    if (player.holdsNull())
        return;

    DeviceHelper* device = DeviceHelper::sharedDeviceHelper();
    device->cancelAllLocalNotifications();

    const long long barrack =
        getSecondsSinceServerTime(player["city"]["barrack"]["next_collect_time"].wholeOrZero());
    const long long house =
        getSecondsSinceServerTime(player["city"]["house"]["next_collect_time"].wholeOrZero());
    if (barrack <= 0)
        device->scheduleLocalNotification(delayUntil(barrack), getLocalizedString("notify_desc_001"));
    if (house <= 0)
        device->scheduleLocalNotification(delayUntil(house), getLocalizedString("notify_desc_002"));

    // These are delays from now, not server times.
    for (const JsonValue& entry : player["server_send_noice_time"].arrayOrEmpty()) {
        const int delay = entry.intOrZero();
        if (delay >= 0)
            device->scheduleLocalNotification(
                static_cast<unsigned>(delay), getLocalizedString("notify_desc_003"));
    }

    const JsonValue& window = player["notification"];
    scheduleRewardWindow(window);
    scheduleRewardWindow(window["next"]);

    if (!data->isNotificationUnverified()) {
        const long long since =
            getSecondsSinceServerTime(player["verify_notification"]["start_time"].wholeOrZero());
        if (since < 0)
            device->scheduleVerifyNotification(delayUntil(since), "快来呀，完善信息送小判，人人都有份!");
    }
}

void AppDelegate::willEnterForeground()
{
    CCDirector* director = CCDirector::sharedDirector();
    director->resume();
    director->startFrameLoop();

    DeviceHelper* device = DeviceHelper::sharedDeviceHelper();
    if (device->isRewardNotificationOpened())
        openPushReward();
    if (!DatModule::sharedDatModule()->isNotificationUnverified() && device->isVerifyNotificationOpened())
        openUserInfo();
}

void AppDelegate::openPushReward()
{
    // Outside the game there is no city to go to.
    if (!DatModule::sharedDatModule()->isPushRewardCheckRunning())
        return;
    CityHud::openPushRewardOnEnter = true;
    switchToCity();
}

void AppDelegate::openUserInfo()
{
    CityHud::openUserInfoOnEnter = !DatModule::sharedDatModule()->isNotificationUnverified();
    switchToCity();
}

void AppDelegate::reloadGame()
{
    SndModule::sharedSndModule()->playEffect("sfx_click");
    ReloadScene* reload = ReloadScene::create();
    if (!reload)
        return;
    if (CCTransitionFade* fade = CCTransitionFade::create(1.0f, reload, ccBLACK))
        CCDirector::sharedDirector()->replaceScene(fade);
}

void AppDelegate::onLogout()
{
    // Logging the channel out below makes it report a logout once more; a
    // restart already on its way has nothing to add to it.
    if (restartUnderway())
        return;
    reloadGame();
    const std::string channel = getProtocolType();
    if (channel.empty())
        return;
    if (auto* dynamic = dynamic_cast<engine::plugin::ProtocolDynamic*>(
            PluginManager::sharedPluginManager()->getPlugin(channel.c_str())))
        dynamic->logout();
}
