#pragma once
// The development server's executable as a process of its own, for what
// only the program shows: its command line, its store across a SIGKILL.

#include <sys/types.h>

#include <string>
#include <vector>

namespace vmtest {

// The `devserver` executable of this build started with `args` after its
// name, its standard error written to `errPath` and its standard output to
// `outPath`; its process id, or -1 when it could not be started.
pid_t spawnDevserver(const std::vector<std::string>& args, const std::string& errPath,
    const std::string& outPath = "/dev/null");

}  // namespace vmtest
