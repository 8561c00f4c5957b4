// A process that watches its parent (endWithParent) is sent SIGTERM once
// the parent is killed with SIGKILL, and one told a process that is not its
// parent says so.
#include "game/foundation/device/ParentWatch.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Reads one byte from `fd`, waiting up to a minute (a loaded machine).
char readWithin(int fd)
{
    pollfd ready {fd, POLLIN, 0};
    char byte = 0;
    if (poll(&ready, 1, 60000) == 1 && read(fd, &byte, 1) == 1)
        return byte;
    return 0;
}

TEST(ParentWatch, AWatcherHearsItsParentsEndAndRefusesAParentItDoesNotHave)
{
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t parent = fork();
    ASSERT_GE(parent, 0);
    if (parent == 0) {
        // The parent: starts the watcher and waits to be killed.
        close(pipeFds[0]);
        const pid_t me = getpid();
        if (fork() == 0) {
            sigset_t term;
            sigemptyset(&term);
            sigaddset(&term, SIGTERM);
            sigprocmask(SIG_BLOCK, &term, nullptr);
            alarm(120);  // never left behind by a failed case
            const char wrong = endWithParent(static_cast<long>(me) + 1) ? 'w' : 'r';
            const char taken = endWithParent(me) ? 't' : 'n';
            (void)!write(pipeFds[1], &wrong, 1);
            (void)!write(pipeFds[1], &taken, 1);
            int signal = 0;
            sigwait(&term, &signal);
            const char heard = signal == SIGTERM ? 'T' : '?';
            (void)!write(pipeFds[1], &heard, 1);
            _exit(0);
        }
        for (;;)
            pause();
    }
    close(pipeFds[1]);
    EXPECT_EQ(readWithin(pipeFds[0]), 'r') << "a process that is not the parent is refused";
    EXPECT_EQ(readWithin(pipeFds[0]), 't') << "the watch of the real parent is taken";
    kill(parent, SIGKILL);
    waitpid(parent, nullptr, 0);
    EXPECT_EQ(readWithin(pipeFds[0]), 'T') << "the watcher heard its parent's end";
    close(pipeFds[0]);
}

TEST(ParentWatch, AParentPidIsAWholeNumberAboveOne)
{
    long pid = 0;
    EXPECT_TRUE(readParentPid("4242", pid));
    EXPECT_EQ(pid, 4242);
    for (const char* bad : {"", "1", "0", "-5", "42x", "99999999999", " 42", "\t42", "+42", "42 "}) {
        pid = 7;
        EXPECT_FALSE(readParentPid(bad, pid)) << bad;
        EXPECT_EQ(pid, 7) << bad;
    }
}

}  // namespace
