// Entry point of every test executable. All the tests of a folder share one
// process, in a shuffled order, so each must leave the shared state as it
// found it; the seed is printed so that an order that failed can be run again
// (--gtest_random_seed=N).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "engine/base/CCSharedLibrary.h"
#include "support/shared_state.h"

extern char** environ;

namespace {

std::map<std::string, std::string> environment()
{
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const size_t equals = text.find('=');
        if (equals != std::string::npos)
            variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    return variables;
}

// What every test may change and the next one must not see: the engine's and
// the game's shared state, and the environment (a display a test pointed at,
// the locale it tried).
class Isolation : public ::testing::EmptyTestEventListener {
    void OnTestIterationStart(const ::testing::UnitTest& unit, int) override
    {
        if (GTEST_FLAG_GET(shuffle))
            std::printf("Tests in a shuffled order, seed %d\n", unit.random_seed());
        std::fflush(stdout);
    }
    void OnTestStart(const ::testing::TestInfo&) override { m_environment = environment(); }
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        vmtest::resetSharedState();
        const std::map<std::string, std::string> now = environment();
        for (const auto& variable : now) {
            if (!m_environment.count(variable.first))
                unsetenv(variable.first.c_str());
        }
        for (const auto& variable : m_environment) {
            const auto found = now.find(variable.first);
            if (found == now.end() || found->second != variable.second)
                setenv(variable.first.c_str(), variable.second.c_str(), 1);
        }
    }

    std::map<std::string, std::string> m_environment;
};

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new Isolation);
    const int status = RUN_ALL_TESTS();
    // A library still being readied on its own thread finishes before the
    // libraries' exit handlers run.
    engine::ccWaitForLibraryPreparations();
    return status;
}
