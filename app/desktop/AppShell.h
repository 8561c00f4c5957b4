#pragma once

union SDL_Event;

// The platform's side of the application's life cycle: what the window
// system reports becomes the steps of the director and the application
// object. The window itself reports minimise and restore (background and
// foreground) to the application object; the shell adds the focus (active
// and inactive), low memory and quit. Each step can be driven directly, as
// tests do.
class AppShell {
public:
    // Starts and stops listening to the window system's events.
    static void install();
    static void uninstall();
    // One event as the window system reports it; others are ignored.
    static void handleEvent(const SDL_Event& event);

    // Another window took the input: the director pauses.
    static void applicationWillResignActive();
    // The input is back: the director resumes.
    static void applicationDidBecomeActive();
    // Caches the scenes can rebuild are dropped.
    static void applicationDidReceiveMemoryWarning();
    // The process is about to end: nothing to save.
    static void applicationWillTerminate();
};
