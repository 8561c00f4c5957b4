/*
 * Runs work in other processes and turns the way they end into test results or an exit code. One
 * helper forks the test process and collects the children's statuses, one starts the running test
 * again through a shell, and one spawns a shell with a filtered environment. The second run knows
 * itself by an environment variable holding the full test name, so the same test body takes one
 * path in the parent and the other in the new process.
 */
#include "support/child_processes.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace vmtest {

void runInChildren(int count, const std::function<int(int)>& work, const char* what)
{
    std::vector<pid_t> children(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        children[i] = fork();
        ASSERT_GE(children[i], 0);
        // An exit status keeps only the low eight bits, so `work` must return less than 256: 256
        // would be read as 0.
        if (children[i] == 0)
            std::_Exit(work(i));
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << what;
    }
}

bool inProcessOfItsOwn()
{
    static const char kMark[] = "VM_TEST_ALONE";
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(info->test_suite_name()) + "." + info->name();
    const char* mark = std::getenv(kMark);
    if (mark && name == mark)
        return true;
    char self[4096] = {};
    // readlink writes no terminator; the byte held back stays zero from the initialisation and
    // ends the path.
    EXPECT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    const std::string command = std::string(kMark) + "='" + name + "' '" + self +
        "' --gtest_brief=1 --gtest_filter='" + name + "' 2>&1";
    FILE* child = popen(command.c_str(), "r");
    EXPECT_NE(child, nullptr);
    if (!child)
        return false;
    std::string output;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, child))
        output += buffer;
    EXPECT_EQ(pclose(child), 0) << output;
    // A filter that matched nothing would pass as well.
    EXPECT_NE(output.find("[  PASSED  ] 1 test."), std::string::npos) << output;
    return false;
}

int runCommand(const std::string& command)
{
    std::vector<char*> environment;
    for (char** entry = environ; *entry; ++entry) {
        if (std::strncmp(*entry, "LD_PRELOAD=", 11) != 0)
            environment.push_back(*entry);
    }
    environment.push_back(nullptr);
    char shell[] = "/bin/sh", dashC[] = "-c";
    std::string text = command;
    char* argv[] = {shell, dashC, text.data(), nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, shell, nullptr, nullptr, argv, environment.data()) != 0)
        return -1;
    int status = 0;
    if (waitpid(child, &status, 0) != child)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace vmtest
