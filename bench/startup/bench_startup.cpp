// Start-up as the player gets it: from exec to the first frame presented, and
// the peak resident memory, of `vastmerel --headless --frames 1` against a
// floor program of ours that opens the same kind of GL context and presents
// one cleared frame. Runs alternate between the two (the order flipping each
// round) so that both meet the same load; medians of the runs are printed.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/support/bench_support.h"
#include "bench/support/child_run.h"

namespace {

using benchsupport::median;

const char* kMarker = "first frame presented";

struct Run {
    double firstFrameMs = 0;
    double peakRssMb = 0;
    double firstDrawMs = -1;  // printed by the floor with --draw
    bool ok = false;
};

// The first frame counts when the marker line arrives.
Run runOnce(const std::vector<std::string>& args)
{
    const benchsupport::ChildRun child = benchsupport::runToLine(args, kMarker);
    Run run;
    run.ok = child.ok;
    run.firstFrameMs = child.markedMs;
    run.peakRssMb = child.peakRssMb;
    const std::string::size_type draw = child.output.find("first draw: ");
    if (draw != std::string::npos)
        run.firstDrawMs = std::atof(child.output.c_str() + draw + 12);
    return run;
}

}  // namespace

int main(int argc, char** argv)
{
    int runs = 15;
    if (argc == 3 && std::strcmp(argv[1], "--runs") == 0)
        runs = std::max(1, std::atoi(argv[2]));
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("EGL_PLATFORM", "surfaceless", 1);
    const char* tmp = std::getenv("TMPDIR");
    const std::string shot = std::string(tmp ? tmp : "/tmp") + "/bench_startup.png";
    const std::vector<std::string> game = {VM_GAME_PATH, "--headless", "--frames", "1", "--screenshot", shot};
    const std::vector<std::string> floor = {VM_FLOOR_PATH};
    const std::vector<std::string> drawingFloor = {VM_FLOOR_PATH, "--draw"};

    // One untimed run each, so both start with warm file caches.
    runOnce(game);
    runOnce(floor);
    runOnce(drawingFloor);

    std::vector<double> gameMs, floorMs, gameRss, floorRss, drawingMs, drawingRss, firstDrawMs;
    for (int i = 0; i < runs; ++i) {
        Run a, b, c;
        if (i % 2 == 0) {
            a = runOnce(game);
            b = runOnce(floor);
            c = runOnce(drawingFloor);
        } else {
            c = runOnce(drawingFloor);
            b = runOnce(floor);
            a = runOnce(game);
        }
        if (!a.ok || !b.ok || !c.ok || c.firstDrawMs < 0)
            return 1;
        drawingMs.push_back(c.firstFrameMs);
        drawingRss.push_back(c.peakRssMb);
        firstDrawMs.push_back(c.firstDrawMs);
        gameMs.push_back(a.firstFrameMs);
        floorMs.push_back(b.firstFrameMs);
        gameRss.push_back(a.peakRssMb);
        floorRss.push_back(b.peakRssMb);
    }
    std::remove(shot.c_str());
    const double ratio = median(gameMs) / median(floorMs);
    std::printf("medians of %d runs each, interleaved\n", runs);
    std::printf("%-28s %12s %12s\n", "", "first frame", "peak RSS");
    std::printf("%-28s %9.1f ms %9.1f MB\n", "vastmerel --headless", median(gameMs), median(gameRss));
    std::printf(
        "%-28s %9.1f ms %9.1f MB\n", "floor (SDL2 + GLES2, clear)", median(floorMs), median(floorRss));
    std::printf("ratio %.2f (target <= 1.25): %s\n", ratio, ratio <= 1.25 ? "met" : "missed");
    // What any program that draws pays on top of the clear-only floor: the
    // GL driver's first draw (for llvmpipe, starting its code generator).
    std::printf("%-28s %9.1f ms %9.1f MB, of which its first draw %.1f ms\n", "floor --draw (one quad)",
        median(drawingMs), median(drawingRss), median(firstDrawMs));
    std::printf("ratio to the floor plus that first draw: %.2f\n",
        median(gameMs) / (median(floorMs) + median(firstDrawMs)));
    return 0;
}
