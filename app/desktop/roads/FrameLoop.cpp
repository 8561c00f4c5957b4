#include "app/desktop/roads/FrameLoop.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <GLES2/gl2.h>
#include <signal.h>
#include <sys/time.h>

#include "app/desktop/roadkit/ContactSheet.h"
#include "engine/base/CCClock.h"
#include "engine/network/CCHttpClient.h"
#include "engine/platform/CCImage.h"
#include "engine/platform/desktop/CCDesktopWindow.h"
#include "engine/platform/desktop/CCDisplayLinkDriver.h"
#include "engine/scene/CCDirector.h"

using namespace engine;

namespace {

// The signal that asked a headless run to end, 0 while none has.
volatile std::sig_atomic_t g_endSignal = 0;

extern "C" void noteEndSignal(int signal)
{
    g_endSignal = signal;
}

sigset_t endSignalSet()
{
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGINT);
    return stops;
}

}  // namespace

// In a window, SDL turns SIGTERM and SIGINT into the quit event that closing
// the window sends. Headless, nothing reads the window system's events: the
// frame loops look at this flag instead, and the run ends as a finished one
// does, the director's end flushing the settings and what is still to be
// written.
void catchEndSignals()
{
    struct sigaction action { };
    action.sa_handler = noteEndSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

void holdEndSignals()
{
    const sigset_t stops = endSignalSet();
    pthread_sigmask(SIG_BLOCK, &stops, nullptr);
}

void releaseEndSignals()
{
    const sigset_t stops = endSignalSet();
    pthread_sigmask(SIG_UNBLOCK, &stops, nullptr);
}

bool endSignalled()
{
    return g_endSignal != 0;
}

int endSignal()
{
    return static_cast<int>(g_endSignal);
}

bool saveScreenshot(CCDesktopWindow* window, const std::string& path, ContactSheet* sheet)
{
    const int width = window->getDrawableWidth();
    const int height = window->getDrawableHeight();
    if (width <= 0 || height <= 0)
        return false;
    // A road's frames leave the pixels out (playRoad): the picture is drawn
    // in full for the shot.
    CCDirector* director = CCDirector::sharedDirector();
    if (director->isPictureStale())
        director->drawCurrentPicture();
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    std::vector<unsigned char> rows(rowBytes * height);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    // GL reads the bottom row first; the image wants the top row first.
    // Turned over in place: the start's peak memory is the screenshot's.
    std::vector<unsigned char> row(rowBytes);
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
        std::memcpy(row.data(), &rows[top * rowBytes], rowBytes);
        std::memcpy(&rows[top * rowBytes], &rows[bottom * rowBytes], rowBytes);
        std::memcpy(&rows[bottom * rowBytes], row.data(), rowBytes);
    }
    // The picture is opaque: written as RGB, so alpha left from blending
    // cannot show as holes.
    CCImage image;
    if (!image.initWithPixels(rows.data(), static_cast<int>(rows.size()), width, height) ||
        !image.writeToFile(path.c_str(), true))
        return false;
    if (sheet)
        sheet->addPicture(rows.data(), width, height);
    return true;
}

std::string shotPath(const std::string& screenshot, const std::string& name)
{
    const std::string::size_type dot = screenshot.rfind('.');
    const std::string::size_type slash = screenshot.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return screenshot + "-" + name + ".png";
    return screenshot.substr(0, dot) + "-" + name + screenshot.substr(dot);
}

void setClockAhead(double ahead)
{
    timeval now;
    gettimeofday(&now, nullptr);
    const long long micros = now.tv_usec + std::llround(ahead * 1e6);
    CCClock::set(now.tv_sec + static_cast<long>(micros / 1000000), static_cast<int>(micros % 1000000));
}

int playRoad(const RoadRun& run, Road& road, FramePace pace)
{
    CCDisplayLinkDriver* driver = run.driver;
    const int timeLimit = run.timeLimit;
    const bool skipWaits = run.skipWaits;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    // The road is timed as a player waits for it: the game's clock follows
    // the real time (each frame sees the moment it starts), so timelines and
    // fades last as long as in a window, and frames come at a display's pace
    // (below).
    // Skipping the waits, the clock runs ahead of the real time by a leap
    // for each frame that starts with no reply outstanding: what the game
    // then does is done on time, and what it only waits for (timelines,
    // fades, paced bars, the driver's pauses before a tap) passes in a few
    // frames. A reply is never leapt over: waiting for the server is work,
    // and no frame is drawn meanwhile, as none would be needed to wait
    // (unless the road's pace asks for them).
    constexpr double kLeapSeconds = 0.5;
    // At the real pace frames come as a display would ask for them, one
    // every frame interval of 1/60 s (as runMainLoop ticks): back to back
    // they drew the same moments again and again, on every core the
    // software GL driver finds, which other work on the machine needed.
    const Clock::duration displayInterval = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(std::max(1, driver->getFrameInterval()) / 60.0));
    Clock::time_point nextFrame = start;
    // Nobody sees a road's frames: they step the game and visit every node,
    // which draws as always, but leave the pixels out (the software GL
    // driver filled them on every core); a screenshot draws the picture in
    // full, and the panels' looks are checked on pictures of their own.
    CCDirector* director = CCDirector::sharedDirector();
    const bool rasterized = director->isRasterizingFrames();
    director->setRasterizesFrames(false);
    struct RasterizingAgain {
        CCDirector* director;
        bool rasterized;
        ~RasterizingAgain() { director->setRasterizesFrames(rasterized); }
    } again {director, rasterized};
    driver->setManualMode(true, 0.0);
    for (int frame = 0; !driver->isQuitRequested() && !endSignalled(); ++frame) {
        if (!skipWaits) {
            std::this_thread::sleep_until(nextFrame);
            nextFrame = std::max(nextFrame + displayInterval, Clock::now());
        }
        const bool replyDue =
            extension::CCHttpClient::pendingCount() > 0 && extension::CCHttpClient::readyResponseCount() == 0;
        // While a reply is on its way the frames would only spin: wait for
        // it, at most as long as a display's frame interval would, and no
        // longer than it takes to come.
        if (replyDue)
            extension::CCHttpClient::waitForReadyResponse(skipWaits ? 0.005 : 0.002);
        bool leaping = false;
        if (skipWaits) {
            if (replyDue && frame > 0 && !pace.drawWhileReplyDue &&
                std::chrono::duration<double>(Clock::now() - start).count() <= timeLimit) {
                // However long the replies keep coming, a tour that stands
                // still is stopped.
                road.checkStill(road.secondsSinceStart());
                if (road.done())
                    break;
                --frame;
                continue;
            }
            leaping = frame > 0 && extension::CCHttpClient::pendingCount() == 0 &&
                extension::CCHttpClient::readyResponseCount() == 0;
            setClockAhead(road.secondsLeapt() + (leaping ? kLeapSeconds : 0.0));
        } else if (road.secondsLeapt() > 0) {
            // At a player's pace the clock follows the real time, ahead of
            // it by the waits the road leapt itself, as the server's clock
            // did (the days' hours of taxes, an upgrade's time, the night).
            setClockAhead(road.secondsLeapt());
        } else {
            CCClock::useSystemTime();
        }
        // A frame that starts with a finished reply is there to take it.
        const bool takesReply = skipWaits && !leaping && extension::CCHttpClient::readyResponseCount() > 0;
        const double drawnBefore = director->getDrawingSeconds();
        driver->stepFrame();
        if (leaping)
            road.leapt(kLeapSeconds, director->getDrawingSeconds() - drawnBefore);
        else if (takesReply)
            road.drewForReply(director->getDrawingSeconds() - drawnBefore);
        if (frame == 0) {
            std::printf("first frame presented\n");
            std::fflush(stdout);
        }
        road.afterFrame();
        const std::string shot = road.takeShot();
        if (!shot.empty() && !run.screenshot.empty()) {
            const std::string path = shotPath(run.screenshot, shot);
            if (saveScreenshot(run.window, path))
                std::printf("screenshot of the %s: %s\n", shot.c_str(), path.c_str());
            else
                std::fprintf(stderr, "vastmerel: could not write the %s's screenshot to %s\n", shot.c_str(),
                    path.c_str());
            std::fflush(stdout);
        }
        if (road.done())
            break;
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (seconds > timeLimit) {
            std::fprintf(stderr, "vastmerel: the road stopped after %d s at the %s step\n", timeLimit,
                road.step().empty() ? "first" : road.step().c_str());
            return 1;
        }
    }
    if (endSignalled())
        return 0;
    // The run's last picture is the screen as the road left it.
    if (road.done() && !road.failed())
        road.lastPicture();
    if (road.failed() && !pace.countsOwnFaults) {
        std::fprintf(stderr, "vastmerel: the road stopped: %s\n", road.failure().c_str());
        return 1;
    }
    return road.done() ? 0 : 1;
}
