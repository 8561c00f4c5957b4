#ifndef BENCH_SUPPORT_INTERLEAVING_H
#define BENCH_SUPPORT_INTERLEAVING_H

#include <string>
#include <vector>

namespace benchsupport {

// Repetitions of all benchmarks run in random order unless the command line
// says otherwise, so that a busy spell on the machine does not fall on one
// side of a comparison only. Returns argv with the flag added and a final null.
inline std::vector<char*> withInterleaving(int argc, char** argv)
{
    std::vector<char*> args(argv, argv + argc);
    bool given = false;
    for (int i = 1; i < argc; ++i)
        given = given || std::string(argv[i]).rfind("--benchmark_enable_random_interleaving", 0) == 0;
    static char flag[] = "--benchmark_enable_random_interleaving=true";
    if (!given)
        args.push_back(flag);
    args.push_back(nullptr);
    return args;
}

}  // namespace benchsupport

#endif
