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

#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

const char* kMarker = "first frame presented";

double nowMs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

struct Run {
    double firstFrameMs = 0;
    double peakRssMb = 0;
    double firstDrawMs = -1;  // printed by the floor with --draw
    bool ok = false;
};

// Starts the program with its output on a pipe; the first frame counts when
// the marker line arrives.
Run runOnce(const std::vector<std::string>& args)
{
    Run run;
    int fds[2];
    if (pipe(fds) != 0)
        return run;
    const double start = nowMs();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        std::vector<char*> argv;
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(fds[1]);
    std::string output;
    char buffer[4096];
    double marked = -1;
    for (;;) {
        const ssize_t got = read(fds[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        output.append(buffer, static_cast<size_t>(got));
        if (marked < 0 && output.find(kMarker) != std::string::npos)
            marked = nowMs();
    }
    close(fds[0]);
    int status = 0;
    rusage usage {};
    wait4(pid, &status, 0, &usage);
    run.ok = marked >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.firstFrameMs = marked - start;
    run.peakRssMb = usage.ru_maxrss / 1024.0;
    const std::string::size_type draw = output.find("first draw: ");
    if (draw != std::string::npos)
        run.firstDrawMs = std::atof(output.c_str() + draw + 12);
    if (!run.ok)
        std::fprintf(stderr, "%s failed:\n%s\n", args[0].c_str(), output.c_str());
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
