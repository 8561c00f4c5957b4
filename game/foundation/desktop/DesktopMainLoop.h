#pragma once

// Runs the answers of the desktop stand-ins (channel client, store) on the
// main loop: once something is queued, a timer on the director's scheduler
// delivers it at the next frame. Without a director (tests that step
// nothing) the answers wait until deliverPending() is called by hand.
class DesktopMainLoop {
public:
    static void wake();
};
