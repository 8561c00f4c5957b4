/*
 * Steps frames by hand, times them and sums up the times. startSteppedFrames comes first and
 * yields the driver that stepTimed and endSteppedFrames take, unless it returns null. stepTimed
 * gathers milliseconds in a vector that frameFigures can then reduce.
 */
#include "bench/support/frame_timing.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "bench/support/bench_support.h"
#include "engine/base/CCAutoreleasePool.h"
#include "engine/platform/desktop/CCDisplayLinkDriver.h"
#include "engine/scene/CCDirector.h"

namespace benchsupport {

FrameFigures frameFigures(std::vector<double> ms)
{
    FrameFigures f;
    f.frames = ms.size();
    // Without frames the mean would divide by zero and ms.back() would have no element to read, so
    // the figures stay at zero.
    if (ms.empty())
        return f;
    f.mean = std::accumulate(ms.begin(), ms.end(), 0.0) / static_cast<double>(ms.size());
    std::sort(ms.begin(), ms.end());
    // The rank as a zero-based index into the sorted times: 240 frames give ceil(237.6) = 238, so
    // index 237; a single frame gives index 0.
    const size_t at = static_cast<size_t>(std::ceil(0.99 * static_cast<double>(ms.size()))) - 1;
    f.p99 = ms[std::min(at, ms.size() - 1)];
    f.max = ms.back();
    return f;
}

engine::CCDisplayLinkDriver* startSteppedFrames(const char* title)
{
    engine::CCDesktopWindow* window = openHeadlessContext(title);
    if (!window)
        return nullptr;
    printRenderer(window);
    engine::CCDisplayLinkDriver* driver = engine::CCDisplayLinkDriver::sharedDriver();
    driver->setManualMode(true, 1.0 / 60.0);
    driver->start();
    return driver;
}

bool stepTimed(engine::CCDisplayLinkDriver* driver, int x, int y, std::vector<double>* ms)
{
    const Clock::time_point start = Clock::now();
    const bool stepped = driver->stepFrame();
    waitForRenderer(x, y);
    if (ms)
        ms->push_back(millisecondsSince(start));
    return stepped;
}

void endSteppedFrames(engine::CCDisplayLinkDriver* driver)
{
    engine::CCDirector::sharedDirector()->end();
    driver->stepFrame();
    engine::CCAutoreleasePoolStack::sharedPoolStack()->popPool();
}

}  // namespace benchsupport
