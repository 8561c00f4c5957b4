#include "engine/platform/CCFileWriteQueue.h"
#include "tools/fixtures/Fixtures.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

using namespace engine;

namespace {

std::string contentOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool isThere(const std::string& path)
{
    struct stat info { };
    return ::stat(path.c_str(), &info) == 0;
}

// Copies are done on the queue's thread; the caller sees them whole once
// `finish` returns, and what could not be written is counted, not hidden.
TEST(FileWriteQueueTest, CopiesAreWholeOnceFinishedAndFailuresAreCounted)
{
    fixtures::TempDir dir;
    const std::string big(300000, 'b');
    ASSERT_TRUE(fixtures::writeFile(dir.file("from/a.txt"), "first"));
    ASSERT_TRUE(fixtures::writeFile(dir.file("from/big.bin"), big));
    ASSERT_TRUE(fixtures::writeFile(dir.file("from/empty"), ""));
    ASSERT_TRUE(fixtures::writeFile(dir.file("to/blocked"), "a file where a folder should be"));
    std::filesystem::create_directories(dir.file("from/folder"));

    CCFileWriteQueue queue;
    queue.copyFileIfPresent(dir.file("from/a.txt"), dir.file("to/deep/er/a.txt"));
    queue.copyFileIfPresent(dir.file("from/big.bin"), dir.file("to/big.bin"));
    queue.copyFileIfPresent(dir.file("from/empty"), dir.file("to/empty"));
    // No source: nothing written, and no failure.
    queue.copyFileIfPresent(dir.file("from/none"), dir.file("to/none"));
    queue.copyFileIfPresent(dir.file("from/folder"), dir.file("to/folder"));
    // A source whose target cannot be made: a failure.
    queue.copyFileIfPresent(dir.file("from/a.txt"), dir.file("to/blocked/a.txt"));
    EXPECT_EQ(queue.finish(), 1);
    EXPECT_EQ(queue.pendingCount(), 0u);

    EXPECT_EQ(contentOf(dir.file("to/deep/er/a.txt")), "first");
    EXPECT_EQ(contentOf(dir.file("to/big.bin")), big);
    EXPECT_TRUE(isThere(dir.file("to/empty")));
    EXPECT_EQ(contentOf(dir.file("to/empty")), "");
    EXPECT_FALSE(isThere(dir.file("to/none")));
    EXPECT_FALSE(isThere(dir.file("to/folder")));
    // The count starts again after each finish.
    EXPECT_EQ(queue.finish(), 0);
}

// Copies asked later replace earlier ones of the same target, in order; and
// a queue going away finishes what it was asked first.
TEST(FileWriteQueueTest, CopiesRunInOrderAndTheQueueFinishesBeforeItGoes)
{
    fixtures::TempDir dir;
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(
            fixtures::writeFile(dir.file("from/" + std::to_string(i)), "version " + std::to_string(i)));
    {
        CCFileWriteQueue queue;
        for (int i = 0; i < 20; ++i) {
            queue.copyFileIfPresent(dir.file("from/" + std::to_string(i)), dir.file("to/same"));
            queue.copyFileIfPresent(
                dir.file("from/" + std::to_string(i)), dir.file("to/" + std::to_string(i)));
        }
    }
    EXPECT_EQ(contentOf(dir.file("to/same")), "version 19");
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(contentOf(dir.file("to/" + std::to_string(i))), "version " + std::to_string(i)) << i;
    // Nothing of the writes' temporary files is left beside them.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.file("to"))) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 21);
}

}  // namespace
