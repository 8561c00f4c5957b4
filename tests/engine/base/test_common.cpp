/*
 * Drives the logging and message box functions end to end, comparing captured stdout with what the
 * installed observer and presenter receive. Those two are free functions with no context argument,
 * so they append to file-level vectors, which the fixture empties before a test. The message box
 * records are a third view of the same calls and are cleared along with them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/CCCommon.h"

using namespace engine;

namespace {

std::vector<std::string> g_observed;
std::vector<std::string> g_presented;

void observe(const char* text)
{
    g_observed.push_back(text);
}
void present(const char* title, const char* message)
{
    g_presented.push_back(std::string(title) + "|" + message);
}

class CommonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_observed.clear();
        g_presented.clear();
        CCClearMessageBoxRecords();
    }
    void TearDown() override
    {
        // Both callbacks stay installed until replaced, so one left behind would go on collecting
        // the output of later tests.
        CCSetLogObserver(nullptr);
        CCSetMessageBoxPresenter(nullptr);
        CCClearMessageBoxRecords();
    }
};

TEST_F(CommonTest, ConsoleLogPrintsOnePrefixedLine)
{
    ::testing::internal::CaptureStdout();
    CCConsoleLog("value %d", 3);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Engine: value 3\n");
}

TEST_F(CommonTest, LuaLogNeverFormatsItsMessage)
{
    ::testing::internal::CaptureStdout();
    // Used as a format, this text would make %s and %n reach for arguments that were not passed.
    CCLuaLog("100% sure %s %n");
    CCLuaLog(nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Engine: 100% sure %s %n\nEngine: \n");
}

TEST_F(CommonTest, LongLogTextIsCutToTheBuffer)
{
    CCSetLogObserver(observe);
    std::string big(20000, 'y');
    ::testing::internal::CaptureStdout();
    CCConsoleLog("%s", big.c_str());
    std::string out = ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(g_observed.size(), 1u);
    // Of 20000 characters 16383 remain. The prefix and the newline are added to stdout outside
    // that limit.
    EXPECT_EQ(g_observed[0].size(), 16383u);
    EXPECT_EQ(out, "Engine: " + g_observed[0] + "\n");
}

TEST_F(CommonTest, MessageBoxIsRecordedLoggedAndPresented)
{
    CCSetLogObserver(observe);
    CCSetMessageBoxPresenter(present);
    ::testing::internal::CaptureStdout();
    CCMessageBox("Get data from file(a.png) failed!", "Notice");
    CCMessageBox(nullptr, nullptr);
    ::testing::internal::GetCapturedStdout();

    const std::vector<CCMessageBoxRecord>& records = CCMessageBoxRecords();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].title, "Notice");
    EXPECT_EQ(records[0].message, "Get data from file(a.png) failed!");
    EXPECT_EQ(records[1].title, "");
    EXPECT_EQ(records[1].message, "");
    // The box with two null arguments still reaches the presenter, as empty strings, which leaves
    // the bare separator.
    EXPECT_EQ(g_presented, (std::vector<std::string> {"Notice|Get data from file(a.png) failed!", "|"}));
    ASSERT_EQ(g_observed.size(), 2u);
    EXPECT_NE(g_observed[0].find("Get data from file(a.png) failed!"), std::string::npos);

    CCClearMessageBoxRecords();
    EXPECT_TRUE(CCMessageBoxRecords().empty());
}

}  // namespace
