#include "app/desktop/AppShell.h"

#include <SDL.h>

#include "app/desktop/AppDelegate.h"
#include "engine/base/CCCommon.h"
#include "engine/base/CCShellHooks.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/scene/CCDirector.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/device/DeviceHelper.h"
#include "game/foundation/plugins/desktop/DesktopAnalytics.h"

using namespace engine;

namespace {

bool g_installed = false;
AppShell::ApplicationState g_state = AppShell::kStateActive;

// The advertising conversion tracker's id for this application.
const char kConversionAppId[] = "3e9b0c7d51a24f86b0d7e2c4a9f15b38";

int watchEvent(void*, SDL_Event* event)
{
    AppShell::handleEvent(*event);
    return 0;
}

AppDelegate* delegate()
{
    return dynamic_cast<AppDelegate*>(CCApplication::sharedApplication());
}

void noteLaunchNotification(const std::string& type)
{
    if (type == "PUSH_REWARD")
        rewardNotificationOpened = true;
    else if (type == "PUSH_VERIFY")
        verifyNotificationOpened = true;
}

}  // namespace

void AppShell::install()
{
    if (g_installed)
        return;
    // A watch sees every event as it is queued, so the window's own event
    // loop keeps consuming them unchanged.
    SDL_AddEventWatch(watchEvent, nullptr);
    CCShellHooks& hooks = ccShellHooks();
    hooks.enterBackground = applicationDidEnterBackground;
    hooks.enterForeground = applicationWillEnterForeground;
    g_installed = true;
}

void AppShell::uninstall()
{
    if (!g_installed)
        return;
    SDL_DelEventWatch(watchEvent, nullptr);
    CCShellHooks& hooks = ccShellHooks();
    hooks.enterBackground = nullptr;
    hooks.enterForeground = nullptr;
    g_installed = false;
}

void AppShell::handleEvent(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
            applicationWillResignActive();
        else if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
            applicationDidBecomeActive();
        break;
    case SDL_APP_LOWMEMORY:
        applicationDidReceiveMemoryWarning();
        break;
    case SDL_QUIT:
        applicationWillTerminate();
        break;
    default:
        break;
    }
}

void AppShell::applicationDidFinishLaunching(const std::string& launchNotificationType)
{
    g_state = kStateActive;
    if (CCApplication* app = CCApplication::sharedApplication())
        app->launch();
    // Set before the first frame, so the first scenes can see them.
    rewardNotificationOpened = false;
    noteLaunchNotification(launchNotificationType);

    // The conversion tracker only counts installations: the desktop records
    // its two calls and sends nothing.
    DesktopAnalytics::record("conversion", "init", {kConversionAppId});
    DesktopAnalytics::record("conversion", "reportDownloadGoal", {});

    CCConsoleLog("home: %s", CCFileUtils::sharedFileUtils()->getWriteablePath().c_str());
}

void AppShell::applicationWillResignActive()
{
    if (g_state == kStateActive)
        g_state = kStateInactive;
    if (CCDirector::hasSharedDirector())
        CCDirector::sharedDirector()->pause();
}

void AppShell::applicationDidBecomeActive()
{
    g_state = kStateActive;
    if (CCDirector::hasSharedDirector())
        CCDirector::sharedDirector()->resume();
}

void AppShell::applicationDidEnterBackground()
{
    g_state = kStateBackground;
    DatModule::sharedDatModule()->trackOnlineDuration();
    if (CCApplication* app = CCApplication::sharedApplication())
        app->didEnterBackground();
}

void AppShell::applicationWillEnterForeground()
{
    // Back on screen, but not active until the input returns (the window
    // system may have reported the focus first).
    if (g_state == kStateBackground)
        g_state = kStateInactive;
    if (CCApplication* app = CCApplication::sharedApplication())
        app->willEnterForeground();
    DatModule::sharedDatModule()->recordLogin();
}

void AppShell::applicationDidReceiveLocalNotification(const std::string& type)
{
    // While active the player is looking at the game: no reason to move.
    if (g_state != kStateInactive)
        return;
    rewardNotificationOpened = false;
    AppDelegate* app = delegate();
    if (type == "PUSH_REWARD") {
        rewardNotificationOpened = true;
        if (app)
            app->openPushReward();
    } else if (type == "PUSH_VERIFY") {
        verifyNotificationOpened = true;
        if (app)
            app->openUserInfo();
    }
}

void AppShell::applicationDidReceiveMemoryWarning()
{
    if (CCDirector::hasSharedDirector())
        CCDirector::sharedDirector()->purgeCachedData();
}

void AppShell::applicationWillTerminate()
{ }

AppShell::ApplicationState AppShell::applicationState()
{
    return g_state;
}
