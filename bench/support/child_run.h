#ifndef BENCH_SUPPORT_CHILD_RUN_H
#define BENCH_SUPPORT_CHILD_RUN_H

#include <string>
#include <vector>

namespace benchsupport {

// Milliseconds on the monotonic clock.
double nowMs();

// One run of another program, timed from just before it is started to the
// first arrival of a marker line on its output.
struct ChildRun {
    double markedMs = -1;  // -1: the marker never came
    bool ok = false;  // the marker came and the program exited with 0
    double peakRssMb = 0;  // the program's peak resident memory
    std::string output;  // all it printed (standard error too when asked)
};

// Runs `args` (args[0] is the program's path) with the `env` pairs
// ("NAME=value") added to this process's environment. A failed run has its
// output's tail printed on stderr.
ChildRun runToLine(const std::vector<std::string>& args, const char* marker,
    const std::vector<std::string>& env = {}, bool withErrors = false);

}  // namespace benchsupport

#endif
