#ifndef ENGINE_BASE_DESKTOP_CCDISPLAYLINKDRIVER_H
#define ENGINE_BASE_DESKTOP_CCDISPLAYLINKDRIVER_H

#include <functional>

namespace engine {

// Calls the frame (the director's runFrame, through the shell hooks unless a
// callback is set) once every n display refreshes of 1/60 s while started.
//
// Two ways to drive it: runMainLoop paces refreshes by the real clock and
// pumps the window's events; in manual mode nothing runs by itself and a test
// calls stepFrame (one frame after advancing the engine clock by a fixed
// delta) or tickRefresh (one refresh of 1/60 s).
class CCDisplayLinkDriver {
public:
    static CCDisplayLinkDriver* sharedDriver();

    // From now on a frame every n refreshes.
    void start();
    // n becomes int(seconds × 60), at least 1; a running link is replaced by
    // one with the new interval (its refresh count starts again).
    void setFrameInterval(double seconds);
    // No more frames.
    static void stop();

    bool isRunning() const { return m_bRunning; }
    int getFrameInterval() const { return m_nFrameInterval; }

    // Replaces the frame; an empty function goes back to the shell hook.
    void setFrameCallback(std::function<void()> callback) { m_frameCallback = std::move(callback); }

    // Manual stepping: the engine clock is frozen and moves only by steps.
    // Leaving manual mode keeps the clock where it is; CCClock::useSystemTime
    // lets it follow the system again.
    void setManualMode(bool manual, double delta = 1.0 / 60.0);
    bool isManualMode() const { return m_bManual; }
    double getManualDelta() const { return m_dManualDelta; }
    // Advances the clock by the fixed delta and runs one frame when started.
    // True when a frame ran.
    bool stepFrame();
    // One display refresh: advances the clock by 1/60 s; runs the frame on
    // every n-th refresh while started. True when a frame ran.
    bool tickRefresh();

    // The desktop program's loop: until a quit is requested, pumps the
    // window's events and ticks at 60 refreshes per second. Returns 0.
    int runMainLoop();
    void requestQuit() { m_bQuit = true; }
    bool isQuitRequested() const { return m_bQuit; }

    // Frames run since the process started (for the shell's own bookkeeping).
    unsigned long getFramesRun() const { return m_uFramesRun; }

private:
    void runFrame();

    bool m_bRunning = false;
    int m_nFrameInterval = 1;
    int m_nRefreshCount = 0;
    bool m_bManual = false;
    double m_dManualDelta = 1.0 / 60.0;
    bool m_bQuit = false;
    unsigned long m_uFramesRun = 0;
    std::function<void()> m_frameCallback;
};

}  // namespace engine

#endif
