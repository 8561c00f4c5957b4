#pragma once

// Runs the answers of the desktop stand-ins (channel client, store) on the
// main loop: once something is queued, a timer on the director's scheduler
// calls the stand-in's delivery function at the next frame. Without a
// director (tests that step nothing) the answers wait until the stand-in's
// deliverPending() is called by hand.
class DesktopMainLoop {
public:
    // Asks for `deliver` to run at the next frame; each function runs once
    // per request, however often it was asked for.
    static void wake(int (*deliver)());
};
