/*
 * Paces the game's frames against a 60 Hz refresh. runMainLoop pumps the window's events and calls
 * tickRefresh when a period is due; tickRefresh counts refreshes and calls runFrame once the frame
 * interval is reached. stepFrame runs one frame directly, without that count. Both run frames only
 * between start and stop, while the loop itself goes on until a quit is asked for.
 */
#include "engine/platform/desktop/CCDisplayLinkDriver.h"

#include <SDL.h>

#include "engine/base/CCClock.h"
#include "engine/base/CCShellHooks.h"
#include "engine/platform/desktop/CCDesktopWindow.h"

namespace engine {

namespace {
constexpr double kRefreshSeconds = 1.0 / 60.0;
}

CCDisplayLinkDriver* CCDisplayLinkDriver::sharedDriver()
{
    static CCDisplayLinkDriver driver;
    return &driver;
}

void CCDisplayLinkDriver::start()
{
    m_bRunning = true;
    m_nRefreshCount = 0;
}

void CCDisplayLinkDriver::setFrameInterval(double seconds)
{
    int n = static_cast<int>(seconds * 60.0);
    // Whole refreshes, rounded down but at least one: 1/30 s gives 2, so every second refresh runs
    // a frame; 0 gives 1.
    m_nFrameInterval = n < 1 ? 1 : n;
    m_nRefreshCount = 0;
}

void CCDisplayLinkDriver::stop()
{
    CCDisplayLinkDriver* driver = sharedDriver();
    driver->m_bRunning = false;
    driver->m_nRefreshCount = 0;
}

void CCDisplayLinkDriver::setManualMode(bool manual, double delta)
{
    m_bManual = manual;
    m_dManualDelta = delta;
    if (manual) {
        CCClock::freeze();
    }
}

void CCDisplayLinkDriver::runFrame()
{
    ++m_uFramesRun;
    if (m_frameCallback) {
        m_frameCallback();
        return;
    }
    const auto& hook = ccShellHooks().runFrame;
    if (hook) {
        hook();
    }
}

bool CCDisplayLinkDriver::stepFrame()
{
    // Time moves on even while the driver is stopped, by the delta given to setManualMode.
    CCClock::advance(m_dManualDelta);
    if (!m_bRunning) {
        return false;
    }
    m_nRefreshCount = 0;
    runFrame();
    return true;
}

bool CCDisplayLinkDriver::tickRefresh()
{
    // Here the clock moves by one fixed refresh, not by the manual delta, whether or not a frame
    // follows.
    if (m_bManual || CCClock::isSet()) {
        CCClock::advance(kRefreshSeconds);
    }
    if (!m_bRunning) {
        return false;
    }
    if (++m_nRefreshCount < m_nFrameInterval) {
        return false;
    }
    m_nRefreshCount = 0;
    runFrame();
    return true;
}

int CCDisplayLinkDriver::runMainLoop()
{
    m_bQuit = false;
    const Uint64 frequency = SDL_GetPerformanceFrequency();
    const Uint64 period = static_cast<Uint64>(frequency * kRefreshSeconds);
    Uint64 next = SDL_GetPerformanceCounter() + period;
    while (!m_bQuit) {
        CCDesktopWindow* window = CCDesktopWindow::sharedWindow();
        if (window != nullptr && !window->pumpEvents()) {
            m_bQuit = true;
            break;
        }
        Uint64 now = SDL_GetPerformanceCounter();
        if (now < next) {
            // Rounds down, so the last fraction of a millisecond is spent polling events instead
            // of sleeping.
            Uint32 ms = static_cast<Uint32>((next - now) * 1000 / frequency);
            if (ms > 0) {
                SDL_Delay(ms);
            }
            continue;
        }
        // After a stall, do not run the missed refreshes in a burst.
        next = (now - next > period * 4) ? now + period : next + period;
        tickRefresh();
    }
    return 0;
}

}  // namespace engine
