#include "game/foundation/device/ParentWatch.h"

#include <csignal>
#include <cstdlib>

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
    char* end = nullptr;
    const long read = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || read < 2 || read > 2147483647)
        return false;
    pid = read;
    return true;
}
