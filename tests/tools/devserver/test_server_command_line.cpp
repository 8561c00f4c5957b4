// The executable's command line as run.sh gives it: a process id for
// --end-with-parent that is not plain digits naming a process above 1, or
// that names no parent of the server, is refused in one line that names
// the option, as the game refuses it, the value's control characters
// escaped.
#include "support/dev_server_process.h"
#include "tools/fixtures/Files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

struct EndedServer {
    int status = -1;  // the exit status; -1 when it did not end by itself
    std::string out;
    std::string err;
};

// The executable started with `more` after a port and a store of its own,
// waited for up to a minute (a loaded machine); one still going then is
// ended and reported as not ending.
EndedServer runDevserverWith(const std::vector<std::string>& more)
{
    fixtures::TempDir dir;
    const std::string out = dir.file("out.txt");
    const std::string err = dir.file("err.txt");
    std::vector<std::string> args = {"--port", "0", "--store", ":memory:"};
    args.insert(args.end(), more.begin(), more.end());
    const pid_t pid = vmtest::spawnDevserver(args, err, out);
    EndedServer ended;
    if (pid <= 0)
        return ended;
    int status = 0;
    pid_t done = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((done = ::waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (done == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    } else if (WIFEXITED(status)) {
        ended.status = WEXITSTATUS(status);
    }
    ended.out = fixtures::readText(out);
    ended.err = fixtures::readText(err);
    return ended;
}

TEST(ServerCommandLine, ABadProcessIdToEndWithIsRefusedInOneLineNamingTheOption)
{
    const struct {
        std::vector<std::string> args;
        const char* shown;  // the value as the line quotes it
    } cases[] = {
        {{"--end-with-parent", " 5"}, " 5"},
        {{"--end-with-parent", "+5"}, "+5"},
        {{"--end-with-parent", "5x"}, "5x"},
        {{"--end-with-parent", ""}, ""},
        {{"--end-with-parent", "-1"}, "-1"},
        {{"--end-with-parent", "0"}, "0"},
        {{"--end-with-parent", "1"}, "1"},
        {{"--end-with-parent", "99999999999"}, "99999999999"},
        {{"--end-with-parent"}, ""},
        // Control characters escaped: the line stays one, and nothing
        // reaches the terminal as a command.
        {{"--end-with-parent", "5\n[devserver] listening"}, "5\\n[devserver] listening"},
        {{"--end-with-parent", "\x1b[2J5"}, "\\x1b[2J5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("'") + c.shown + "'" + (c.args.size() == 1 ? " (no value)" : ""));
        const EndedServer ended = runDevserverWith(c.args);
        EXPECT_EQ(ended.status, 2) << ended.err;
        EXPECT_EQ(ended.out, "");
        const std::string start =
            std::string("devserver: bad process id '") + c.shown + "' for --end-with-parent (";
        EXPECT_EQ(ended.err.rfind(start, 0), 0u) << ended.err;
        EXPECT_EQ(ended.err.find('\n'), ended.err.size() - 1) << "one line: " << ended.err;
    }
    // A plain number is taken, and the process it names is then found not
    // to be the server's parent (the test is): the line names the option.
    const EndedServer other = runDevserverWith({"--end-with-parent", "2"});
    EXPECT_EQ(other.status, 1) << other.err;
    EXPECT_EQ(other.err,
        "devserver: process 2 named by --end-with-parent, which was to start the server, has ended or is not "
        "its parent; not serving\n");
}

}  // namespace
