#include "engine/base/CCAutoreleasePool.h"
#include "engine/base/CCCommon.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/platform/desktop/CCFileUtilsDesktop.h"
#include "support/child_processes.h"
#include "tools/fixtures/Fixtures.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace engine;

namespace {

class FileUtilsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CCFileUtilsDesktop::setResourceRoot(dir.path());
        CCFileUtilsDesktop::setWritablePath(dir.path());
        CCClearMessageBoxRecords();
    }
    void TearDown() override
    {
        CCAutoreleasePoolStack::sharedPoolStack()->popPool();
        CCFileUtils::purgeSharedFileUtils();
        CCFileUtils::setFailureAlertEnabled(true);
        CCFileUtilsDesktop::rememberBundleLookups(false);
        CCFileUtilsDesktop::setResourceRoot("");
        CCFileUtilsDesktop::setWritablePath("");
    }

    CCFileUtils* files() { return CCFileUtils::sharedFileUtils(); }
    std::string resolve(const char* path) { return files()->fullPathFromRelativePath(path); }

    fixtures::TempDir dir;
};

TEST_F(FileUtilsTest, ResourceDirectoryGetsOneTrailingSlash)
{
    const struct {
        const char* given;
        const char* stored;
    } cases[] = {{"res_hd", "res_hd/"}, {"res_hd/", "res_hd/"}, {"", ""}, {"a/b", "a/b/"}};
    for (const auto& c : cases) {
        files()->setResourceDirectory(c.given);
        EXPECT_EQ(files()->getResourceDirectory(), c.stored) << c.given;
    }
}

TEST_F(FileUtilsTest, RelativePathPrefersResourceDirectoryThenDirectoryThenGivesItBack)
{
    files()->setResourceDirectory("res_hd");
    const std::string inResource = dir.file("res_hd/ui/panel.png");
    const std::string inPlain = dir.file("ui/panel.png");

    fixtures::writeFile(inResource, "a");
    fixtures::writeFile(inPlain, "b");
    EXPECT_EQ(resolve("ui/panel.png"), inResource);

    std::filesystem::remove(inResource);
    EXPECT_EQ(resolve("ui/panel.png"), inPlain);

    std::filesystem::remove(inPlain);
    EXPECT_EQ(resolve("ui/panel.png"), "ui/panel.png");

    // A name without folder looks in the resource directory, then the root.
    fixtures::writeFile(dir.file("top.png"), "c");
    EXPECT_EQ(resolve("top.png"), dir.file("top.png"));
    fixtures::writeFile(dir.file("res_hd/top.png"), "d");
    EXPECT_EQ(resolve("top.png"), dir.file("res_hd/top.png"));
}

TEST_F(FileUtilsTest, RememberedBundleLookupsKeepTheirAnswerUntilForgotten)
{
    CCFileUtilsDesktop::rememberBundleLookups(true);
    const std::string icon = dir.file("ui/icon.png");
    EXPECT_EQ(resolve("ui/icon.png"), "ui/icon.png");
    fixtures::writeFile(icon, "a");
    // The miss is remembered, and so is a find.
    EXPECT_EQ(resolve("ui/icon.png"), "ui/icon.png");
    files()->clearPathCache();
    EXPECT_EQ(resolve("ui/icon.png"), icon);
    std::filesystem::remove(icon);
    EXPECT_EQ(resolve("ui/icon.png"), icon);
    // A new root starts afresh; an absolute name is always looked at.
    CCFileUtilsDesktop::setResourceRoot(dir.path());
    EXPECT_EQ(resolve("ui/icon.png"), "ui/icon.png");
    fixtures::writeFile(icon, "b");
    EXPECT_EQ(CCFileUtilsDesktop::bundlePathForResource(icon, ""), icon);
    EXPECT_EQ(resolve("ui/icon.png"), "ui/icon.png");
    // A resource directory set later is looked in at once.
    fixtures::writeFile(dir.file("res_hd/ui/icon.png"), "c");
    files()->setResourceDirectory("res_hd");
    EXPECT_EQ(resolve("ui/icon.png"), dir.file("res_hd/ui/icon.png"));
    files()->setResourceDirectory("");
    EXPECT_EQ(resolve("ui/icon.png"), "ui/icon.png");
    // Switched off, every lookup looks again.
    CCFileUtilsDesktop::rememberBundleLookups(false);
    EXPECT_EQ(resolve("ui/icon.png"), icon);
    std::filesystem::remove(icon);
    EXPECT_EQ(resolve("ui/icon.png"), "ui/icon.png");
}

TEST_F(FileUtilsTest, AbsolutePathIsReturnedUnchanged)
{
    const char* path = "/no/such/file.png";
    EXPECT_STREQ(files()->fullPathFromRelativePath(path), path);
}

TEST_F(FileUtilsTest, FileRelativeToAnotherTakesItsFolder)
{
    EXPECT_STREQ(files()->fullPathFromRelativeFile("b.png", "/x/y/a.plist"), "/x/y/b.png");
    EXPECT_STREQ(files()->fullPathFromRelativeFile("b.png", "a.plist"), "b.png");

    fixtures::writeFile(dir.file("sheets/a.plist"), "x");
    EXPECT_EQ(
        std::string(files()->fullPathFromRelativeFile("b.png", "sheets/a.plist")), dir.file("sheets/b.png"));
}

TEST_F(FileUtilsTest, LoadFileDataReadsWholeFilesAndEmptyOnes)
{
    fixtures::Bytes content = fixtures::patternBytes(70000);
    fixtures::writeFile(dir.file("data.bin"), content);
    fixtures::writeFile(dir.file("empty.bin"), fixtures::Bytes());

    unsigned long size = 99;
    unsigned char* data = files()->loadFileData(dir.file("data.bin").c_str(), "rb", &size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(fixtures::Bytes(data, data + size), content);
    delete[] data;

    size = 99;
    data = files()->loadFileData(dir.file("empty.bin").c_str(), "rb", &size);
    EXPECT_NE(data, nullptr);
    EXPECT_EQ(size, 0u);
    delete[] data;
    EXPECT_TRUE(CCMessageBoxRecords().empty());
}

TEST_F(FileUtilsTest, FailedReadShowsTheAlertUnlessSwitchedOff)
{
    const std::string missing = dir.file("missing.json");
    unsigned long size = 5;
    EXPECT_EQ(files()->loadFileData(missing.c_str(), "rb", &size), nullptr);
    EXPECT_EQ(size, 0u);
    ASSERT_EQ(CCMessageBoxRecords().size(), 1u);
    EXPECT_EQ(CCMessageBoxRecords()[0].message, "Get data from file(" + missing + ") failed!");
    EXPECT_EQ(CCMessageBoxRecords()[0].title, "Notification");

    // A folder opens on Linux but is not a file.
    EXPECT_EQ(files()->loadFileData(dir.path().c_str(), "rb", &size), nullptr);
    EXPECT_EQ(CCMessageBoxRecords().size(), 2u);

    CCFileUtils::setFailureAlertEnabled(false);
    EXPECT_EQ(files()->loadFileData(missing.c_str(), "rb", &size), nullptr);
    EXPECT_EQ(CCMessageBoxRecords().size(), 2u);
}

TEST_F(FileUtilsTest, WritablePathIsSettableAndDefaultsToAFolderOfTheApplication)
{
    EXPECT_EQ(files()->getWriteablePath(), dir.path() + "/");

    // SDL's preference path follows the XDG data folder; keep it in the
    // temporary folder instead of the user's home.
    setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
    CCFileUtilsDesktop::setWritablePath("");
    std::string fallback = files()->getWriteablePath();
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(fallback, dir.path() + "/vastmerel/");
    EXPECT_TRUE(std::filesystem::is_directory(fallback));
}

TEST_F(FileUtilsTest, DefaultResourceRootIsTheResFolderBesideTheExecutable)
{
    CCFileUtilsDesktop::setResourceRoot("");
    std::string executable = std::filesystem::read_symlink("/proc/self/exe").string();
    EXPECT_EQ(CCFileUtilsDesktop::resourceRoot(), executable.substr(0, executable.rfind('/') + 1) + "res/");
}

// Whole files read on any thread: no alert for what cannot be read.
TEST_F(FileUtilsTest, ReadFileTakesTheWholeFileAndRefusesFoldersAndMissingFiles)
{
    const fixtures::Bytes content = fixtures::patternBytes(200000);
    fixtures::writeFile(dir.file("big.bin"), content);
    fixtures::writeFile(dir.file("empty"), std::string());
    std::filesystem::create_directory(dir.file("folder"));
    std::vector<char> bytes(3, 'x');
    ASSERT_TRUE(CCFileUtils::readFile(dir.file("big.bin"), bytes));
    EXPECT_EQ(fixtures::Bytes(bytes.begin(), bytes.end()), content);
    ASSERT_TRUE(CCFileUtils::readFile(dir.file("empty"), bytes));
    EXPECT_TRUE(bytes.empty());
    EXPECT_FALSE(CCFileUtils::readFile(dir.file("folder"), bytes));
    EXPECT_FALSE(CCFileUtils::readFile(dir.file("none"), bytes));
    EXPECT_TRUE(CCMessageBoxRecords().empty());
}

TEST_F(FileUtilsTest, AtomicWriteReplacesWholeFileOrLeavesItAlone)
{
    const std::string path = dir.file("out.bin");
    fixtures::writeFile(path, "old");
    fixtures::Bytes content = fixtures::patternBytes(1000);
    ASSERT_TRUE(CCFileUtils::writeFileAtomically(path, content.data(), content.size()));
    EXPECT_EQ(fixtures::readFile(path), content);

    // The target folder is missing: failure, and nothing is left behind.
    EXPECT_FALSE(CCFileUtils::writeFileAtomically(dir.file("none/out.bin"), "x", 1));
    // The target is a folder: the rename fails, the temporary file goes.
    std::filesystem::create_directory(dir.file("folder"));
    EXPECT_FALSE(CCFileUtils::writeFileAtomically(dir.file("folder"), "x", 1));

    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 2);  // out.bin and folder
}

TEST_F(FileUtilsTest, AtomicWriteNeverFollowsALinkAtATemporaryName)
{
    // Links planted where a temporary file could be made: at the names the
    // next writes of this process would have used, and at a fixed one.
    const std::string path = dir.file("settings.xml");
    const std::string victim = dir.file("victim");
    fixtures::writeFile(victim, "precious");
    std::vector<std::string> links = {path + ".tmp"};
    for (int n = 0; n < 256; ++n)
        links.push_back(path + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(n));
    for (const std::string& link : links)
        std::filesystem::create_symlink(victim, link);

    for (const char* text : {"first", "second", "third"}) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(CCFileUtils::writeFileAtomically(path, text, std::strlen(text)));
        EXPECT_FALSE(std::filesystem::is_symlink(path));
        EXPECT_EQ(fixtures::readFile(path), fixtures::bytesOf(text));
    }
    EXPECT_EQ(fixtures::readFile(victim), fixtures::bytesOf("precious"));
    for (const std::string& link : links)
        EXPECT_TRUE(std::filesystem::is_symlink(link)) << link;

    // The mode asked for is the file's (the umask may only take bits away).
    ASSERT_TRUE(CCFileUtils::writeFileAtomically(path, "x", 1, 0600));
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(FileUtilsTest, ConcurrentWritersOfOneFileEachReplaceItWhole)
{
    const std::string path = dir.file("shared.bin");
    const fixtures::Bytes contents[2] = {fixtures::Bytes(300000, 'a'), fixtures::Bytes(200000, 'b')};
    ASSERT_NO_FATAL_FAILURE(vmtest::runInChildren(
        2,
        [&](int i) {
            int failures = 0;
            for (int round = 0; round < 40; ++round)
                failures += !CCFileUtils::writeFileAtomically(path, contents[i].data(), contents[i].size());
            return failures;
        },
        "writes that failed"));
    const fixtures::Bytes written = fixtures::readFile(path);
    EXPECT_TRUE(written == contents[0] || written == contents[1]) << written.size() << " bytes";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// Temporary files that writers which no longer run left behind, found by
// their name's form in a folder and its subfolders down to a depth; links
// are not followed, and nothing else is touched.
TEST_F(FileUtilsTest, StaleTemporaryFilesGoFromAFolderAndItsSubfolders)
{
    const std::string dead = "99999999";  // beyond any process id
    const std::string hex = "-0123456789abcdef";
    const std::vector<std::string> stale = {
        "a.json.tmp" + dead + hex, "sub/b.png.tmp" + dead + hex, "sub/deeper/c.tmp" + dead + hex};
    const std::vector<std::string> kept = {
        "d.json.tmp1" + hex,  // its writer (process 1) runs
        "e.json.tmp" + std::to_string(getpid()) + hex,  // this process may be writing it
        "f.json.tmp" + dead + "-0123",  // not a name the writer makes
        ".tmp" + dead + hex,  // no file of which it would be the temporary
        "g.json.tmp" + dead, "h.part", "sub/deeper/deepest/i.tmp" + dead + hex,  // below the depth
        "elsewhere/j.tmp" + dead + hex,  // reached only through a link
    };
    for (const std::string& name : stale)
        ASSERT_TRUE(fixtures::writeFile(dir.file("root/" + name), "x"));
    for (const std::string& name : kept)
        ASSERT_TRUE(
            fixtures::writeFile(dir.file(name.rfind("elsewhere/", 0) == 0 ? name : "root/" + name), "x"));
    std::filesystem::create_directory_symlink(dir.file("elsewhere"), dir.file("root/link"));

    EXPECT_EQ(CCFileUtils::removeStaleTemporaryFilesBelow(dir.file("root"), 2), 3);
    for (const std::string& name : stale)
        EXPECT_FALSE(std::filesystem::exists(dir.file("root/" + name))) << name;
    for (const std::string& name : kept)
        EXPECT_TRUE(
            std::filesystem::exists(dir.file(name.rfind("elsewhere/", 0) == 0 ? name : "root/" + name)))
            << name;

    // Depth 0 looks at the folder alone.
    ASSERT_TRUE(fixtures::writeFile(dir.file("root/k.tmp" + dead + hex), "x"));
    ASSERT_TRUE(fixtures::writeFile(dir.file("root/sub/l.tmp" + dead + hex), "x"));
    EXPECT_EQ(CCFileUtils::removeStaleTemporaryFilesBelow(dir.file("root/"), 0), 1);
    EXPECT_TRUE(std::filesystem::exists(dir.file("root/sub/l.tmp" + dead + hex)));
    EXPECT_EQ(CCFileUtils::removeStaleTemporaryFilesBelow(dir.file("missing"), 4), 0);
}

}  // namespace
