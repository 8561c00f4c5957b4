#include "support/child_processes.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace vmtest {

void runInChildren(int count, const std::function<int(int)>& work, const char* what)
{
    std::vector<pid_t> children(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        children[i] = fork();
        ASSERT_GE(children[i], 0);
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

}  // namespace vmtest
