#pragma once

#include "engine/platform/desktop/CCApplication.h"
#include "game/foundation/plugins/PluginListeners.h"

namespace engine {
namespace plugin {
class ProtocolDynamic;
}  // namespace plugin
}  // namespace engine

// The game's application object, as the engine calls it: the first start
// attaches the GL view, starts the analytics services, chooses the design
// resolution and frame interval and runs the first scene; going to the
// background turns the player's pending server timers into local
// notifications; a notification the player opened leads to the city; a
// logout of the channel account restarts the game.
class AppDelegate : public engine::CCApplication, public engine::plugin::LogoutListener {
public:
    AppDelegate() = default;
    // Deletes the installed script engine before the application goes.
    ~AppDelegate() override;

    bool didFinishLaunching() override;
    // Starts decoding the splash's launch picture, as the splash will look it
    // up, so that it is ready by the first frame; called before the window
    // opens, while the GL driver loads.
    static void prefetchLaunchPicture();
    // Pauses, stops the frame loop and, once the player's server data is
    // there, replaces the scheduled notifications by those of its timers.
    void didEnterBackground() override;
    // Resumes, restarts the frame loop and opens what a notification asked for.
    void willEnterForeground() override;

    // The channel account logged out: the game restarts, and the channel
    // plug-in logs out too.
    void onLogout() override;

    // To the city, where the HUD opens the reward form; only while the player
    // is in the game (the reward check runs).
    void openPushReward();
    // To the city, where the HUD opens the account details while a
    // verification is pending.
    void openUserInfo();
    // Back to the title screen through the reload scene.
    void reloadGame();

    int getIntProperty() const { return _intProperty; }
    void setIntProperty(int value) { _intProperty = value; }

    // Keys of the analytics services and the channels reported at start.
    static const char* const kAnalyticsAppKey;
    static const char* const kGameAnalyticsAppId;

private:
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    int _intProperty = 0;
    // The channel plug-in this delegate hears logouts from (plug-ins live as
    // long as the process), so the delegate can stop listening when it goes.
    engine::plugin::ProtocolDynamic* _logoutChannel = nullptr;
};
