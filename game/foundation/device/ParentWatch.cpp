#include "game/foundation/device/ParentWatch.h"

#include "game/foundation/device/TerminalText.h"

#include <csignal>

#include <sys/prctl.h>
#include <unistd.h>

bool endWithParent(long parentPid)
{
    if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0)
        return false;
    // Taken after the watch: a parent that ended before it was set has
    // handed this process on to another already, and is seen here.
    return static_cast<long>(getppid()) == parentPid;
}

bool readParentPid(const char* text, long& pid)
{
    // Ten digits are past the largest id already: no overflow below.
    long read = 0;
    int digits = 0;
    for (const char* at = text; *at; ++at, ++digits) {
        if (*at < '0' || *at > '9' || digits == 10)
            return false;
        read = read * 10 + (*at - '0');
    }
    if (digits == 0 || read < 2 || read > 2147483647)
        return false;
    pid = read;
    return true;
}

std::string parentPidRefusal(const char* text, const char* program)
{
    return "bad process id '" + terminalText(text) +
        "' for --end-with-parent (digits alone, above 1: the process that starts " + program + ")";
}

std::string parentGoneRefusal(long pid, const char* program)
{
    return "process " + std::to_string(pid) + " named by --end-with-parent, which was to start " + program +
        ", has ended or is not its parent";
}
