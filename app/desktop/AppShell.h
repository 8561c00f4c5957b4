#pragma once

#include <string>

union SDL_Event;

// The platform's side of the application's life cycle: what the window
// system reports becomes the steps of the director, the data module and the
// application object. The shell hears focus (active and inactive), low
// memory and quit from the window system's events, and minimise and restore
// (background and foreground) from the window. Each step can be driven
// directly, as tests do.
class AppShell {
public:
    // Where the application stands, as the notification handling asks.
    enum ApplicationState {
        kStateActive = 0,
        kStateInactive = 1,
        kStateBackground = 2,
    };

    // Starts and stops listening to the window system's events and the
    // window's minimise and restore.
    static void install();
    static void uninstall();
    // One event as the window system reports it; others are ignored.
    static void handleEvent(const SDL_Event& event);

    // Launches the shared application object (its first scene and main loop)
    // and notes the kind ("PUSH_REWARD", "PUSH_VERIFY") of the local
    // notification that started the program, "" when none did.
    static void applicationDidFinishLaunching(const std::string& launchNotificationType = "");
    // Another window took the input: the director pauses.
    static void applicationWillResignActive();
    // The input is back: the director resumes.
    static void applicationDidBecomeActive();
    // Minimised: the online time so far is reported, then the application
    // object goes to the background.
    static void applicationDidEnterBackground();
    // Restored: the application object comes back, then a new online period
    // starts.
    static void applicationWillEnterForeground();
    // The player opened a local notification of that kind while the program
    // ran. It counts only while the program is inactive, that is, being
    // brought back by that very tap.
    static void applicationDidReceiveLocalNotification(const std::string& type);
    // Caches the scenes can rebuild are dropped.
    static void applicationDidReceiveMemoryWarning();
    // The process is about to end: nothing to save.
    static void applicationWillTerminate();

    static ApplicationState applicationState();
};
