// The purge list: caches say how they are emptied, the director empties them
// all, most dependent first, without naming any.
#include <gtest/gtest.h>

#include <string>

#include "engine/base/CCPurgeList.h"

using namespace engine;

namespace {

// Each function below appends its own word and a space, so one string comparison checks both which
// functions ran and in what order.
std::string g_trace;

void purgeFonts()
{
    g_trace += "fonts ";
}
void purgeTextures()
{
    g_trace += "textures ";
}
void purgeFiles()
{
    g_trace += "files ";
}
void trimTextures()
{
    g_trace += "trim-textures ";
}
void purgeLate()
{
    g_trace += "late ";
}
void purgeAddingAnother()
{
    g_trace += "adding ";
    // Registers a new entry while purgeAll is still running, so the list grows under the loop that
    // is emptying it.
    CCPurgeList::add(kCCPurgeLevelFiles, &purgeLate);
}

class PurgeListTest : public testing::Test {
protected:
    void SetUp() override
    {
        CCPurgeList::purgeAll();  // whatever earlier code registered
        // Cleared after the purge, because entries left over from before may themselves write to
        // the trace.
        g_trace.clear();
    }
    void TearDown() override { CCPurgeList::purgeAll(); }
};

TEST_F(PurgeListTest, HigherLevelsPurgeFirstAndTheListEmpties)
{
    // The files entry goes in first and must come out last, so the expected order can only come
    // from the levels, not from the order of adding.
    CCPurgeList::add(kCCPurgeLevelFiles, &purgeFiles);
    CCPurgeList::add(kCCPurgeLevelFonts, &purgeFonts);
    CCPurgeList::add(kCCPurgeLevelTextures, &purgeTextures, &trimTextures);
    CCPurgeList::add(kCCPurgeLevelTextures, &purgeTextures, &trimTextures);  // again: one entry

    CCPurgeList::trimAll();
    EXPECT_EQ("trim-textures ", g_trace) << "trimming runs only trim functions";
    EXPECT_TRUE(CCPurgeList::contains(&purgeTextures)) << "trimming keeps the entries";

    g_trace.clear();
    CCPurgeList::purgeAll();
    EXPECT_EQ("fonts textures files ", g_trace);
    EXPECT_FALSE(CCPurgeList::contains(&purgeTextures));

    g_trace.clear();
    CCPurgeList::purgeAll();
    EXPECT_EQ("", g_trace) << "a purged cache is not purged again until it adds itself again";
}

TEST_F(PurgeListTest, ACacheMadeDuringThePurgeStaysForTheNextOne)
{
    CCPurgeList::add(kCCPurgeLevelFonts, &purgeAddingAnother);
    CCPurgeList::purgeAll();
    EXPECT_EQ("adding ", g_trace);
    EXPECT_TRUE(CCPurgeList::contains(&purgeLate));
    g_trace.clear();
    CCPurgeList::purgeAll();
    // Only "late " appears: the entry that added it left the list in the first purge.
    EXPECT_EQ("late ", g_trace);
}

}  // namespace
