#ifndef BENCH_SUPPORT_FRAME_TIMING_H
#define BENCH_SUPPORT_FRAME_TIMING_H

#include <cstddef>
#include <vector>

namespace engine {
class CCDisplayLinkDriver;
}  // namespace engine

// The whole-scene frame benchmarks: frames stepped by hand at 1/60 s on a
// headless context, each timed from the step to a one-pixel read.
namespace benchsupport {

// Frame times in milliseconds: their mean, 99th percentile (nearest rank)
// and longest.
struct FrameFigures {
    double mean = 0, p99 = 0, max = 0;
    size_t frames = 0;
};
FrameFigures frameFigures(std::vector<double> ms);

// A headless context titled `title` with its renderer line printed, and the
// display link started in manual mode at 1/60 s. Null when there is no GL.
engine::CCDisplayLinkDriver* startSteppedFrames(const char* title);

// One frame stepped and timed until the renderer has finished it (a read at
// (x, y)); the time goes to `ms` when it is not null. False when the driver
// could not step.
bool stepTimed(engine::CCDisplayLinkDriver* driver, int x, int y, std::vector<double>* ms);

// Ends the director, steps the frame that lets it go and drains the pool.
void endSteppedFrames(engine::CCDisplayLinkDriver* driver);

}  // namespace benchsupport

#endif
