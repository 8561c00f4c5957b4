/*
 * Starts a program with its output sent into a pipe and times how long it takes to print a marker
 * text. The parent reads the pipe to its end and only then reaps the child, so a talkative child
 * can't stall on a full pipe, and its exit status and memory use are final when they are judged.
 */
#include "bench/support/child_run.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace benchsupport {

double nowMs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

ChildRun runToLine(const std::vector<std::string>& args, const char* marker,
    const std::vector<std::string>& env, bool withErrors)
{
    ChildRun run;
    int fds[2];
    if (args.empty() || pipe(fds) != 0)
        return run;
    const double start = nowMs();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        if (withErrors)
            dup2(fds[1], STDERR_FILENO);
        close(fds[0]);
        close(fds[1]);
        for (const std::string& pair : env)
            putenv(const_cast<char*>(pair.c_str()));
        std::vector<char*> argv;
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only when execv fails; the 127 then keeps run.ok false.
        _exit(127);
    }
    // With the parent's own write end left open, read() would never see the end of the output.
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return run;
    }
    char buffer[4096];
    double marked = -1;
    for (;;) {
        const ssize_t got = read(fds[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        run.output.append(buffer, static_cast<size_t>(got));
        // Searches all the output so far, so a marker split over two reads is still found.
        if (marked < 0 && run.output.find(marker) != std::string::npos)
            marked = nowMs();
    }
    close(fds[0]);
    int status = 0;
    rusage usage {};
    wait4(pid, &status, 0, &usage);
    run.ok = marked >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.markedMs = marked < 0 ? -1 : marked - start;
    // Linux gives ru_maxrss in kilobytes: 51200 is 50 MB.
    run.peakRssMb = usage.ru_maxrss / 1024.0;
    if (!run.ok) {
        const size_t tail = run.output.size() > 3000 ? run.output.size() - 3000 : 0;
        std::fprintf(stderr, "%s failed:\n%s\n", args[0].c_str(), run.output.substr(tail).c_str());
    }
    return run;
}

}  // namespace benchsupport
