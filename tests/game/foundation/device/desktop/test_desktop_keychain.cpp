// The desktop keychain's file: written whole through a temporary file that
// nobody else can have prepared, and read only up to its size bound.
#include "game/foundation/device/desktop/DesktopKeychain.h"

#include "engine/base/CCCommon.h"
#include "game/foundation/json/JsonBox.h"
#include "support/child_processes.h"
#include "tools/fixtures/Fixtures.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

std::vector<std::string> g_logged;

void keepLog(const char* text)
{
    g_logged.push_back(text);
}

class DesktopKeychainTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DesktopKeychain::setFilePath(path());
        g_logged.clear();
        engine::CCSetLogObserver(keepLog);
    }
    void TearDown() override
    {
        engine::CCSetLogObserver(nullptr);
        DesktopKeychain::setFilePath("");
        DesktopKeychain::clearCalls();
    }
    std::string path() const { return dir.file("keychain.json"); }

    fixtures::TempDir dir;
};

TEST_F(DesktopKeychainTest, ALinkAtTheTemporaryNameIsNotFollowed)
{
    const std::string victim = dir.file("victim");
    fixtures::writeFile(victim, "precious");
    std::filesystem::create_symlink(victim, path() + ".tmp");

    ASSERT_TRUE(DesktopKeychain::save("svc", {{"uuid", "ABC"}}));
    ASSERT_TRUE(DesktopKeychain::save("other", {{"k", "v"}}));
    EXPECT_EQ(fixtures::readFile(victim), fixtures::bytesOf("precious"));
    EXPECT_FALSE(std::filesystem::is_symlink(path()));
    EXPECT_EQ(std::filesystem::status(path()).permissions() & std::filesystem::perms::all,
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    DesktopKeychain::Item item;
    ASSERT_TRUE(DesktopKeychain::load("svc", item));
    EXPECT_EQ(item, (DesktopKeychain::Item {{"uuid", "ABC"}}));
}

// A save killed midway leaves its temporary file beside the keychain; the
// keychain's first use clears such files of writers that no longer run.
TEST_F(DesktopKeychainTest, TemporaryFilesOfKilledSavesGoAtTheFirstUse)
{
    const std::string stale = path() + ".tmp99999999-0123456789abcdef";
    const std::string running = path() + ".tmp1-0123456789abcdef";
    const std::string other = dir.file("UserDefault.xml.tmp99999999-fedcba9876543210");
    for (const std::string& file : {stale, running, other})
        ASSERT_TRUE(fixtures::writeFile(file, "{"));
    DesktopKeychain::Item item;
    EXPECT_FALSE(DesktopKeychain::load("svc", item));
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_FALSE(std::filesystem::exists(other));
    EXPECT_TRUE(std::filesystem::exists(running));
}

TEST_F(DesktopKeychainTest, TwoProcessesSavingAtOnceEachWriteAWholeFile)
{
    // Two game processes (or a game and a crash reporter) save at the same
    // moment: neither may truncate or rename away the other's temporary file.
    const std::string values[2] = {std::string(200000, 'a'), std::string(150000, 'b')};
    ASSERT_NO_FATAL_FAILURE(vmtest::runInChildren(
        2,
        [&](int i) {
            int failures = 0;
            for (int round = 0; round < 40; ++round)
                failures += !DesktopKeychain::save("svc" + std::to_string(i), {{"v", values[i]}});
            return failures;
        },
        "saves that failed"));
    const JsonBox::JsonValue all = JsonBox::JsonValue::parseFile(path());
    ASSERT_TRUE(all.holdsObject()) << fixtures::readFile(path()).size() << " bytes";
    int whole = 0;
    for (int i = 0; i < 2; ++i) {
        DesktopKeychain::Item item;
        if (DesktopKeychain::load("svc" + std::to_string(i), item)) {
            EXPECT_EQ(item["v"] == values[i], true) << "service " << i;
            ++whole;
        }
    }
    EXPECT_GE(whole, 1);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST_F(DesktopKeychainTest, AFileBeyondTheBoundIsRefused)
{
    // A JSON document of exactly `size` bytes holding one item.
    auto documentOf = [](size_t size) {
        const std::string frame = "{\"svc\":{\"v\":\"\"}}";
        return "{\"svc\":{\"v\":\"" + std::string(size - frame.size(), 'x') + "\"}}";
    };
    DesktopKeychain::Item item;
    ASSERT_TRUE(fixtures::writeFile(path(), documentOf(DesktopKeychain::kMaxFileBytes)));
    EXPECT_TRUE(DesktopKeychain::load("svc", item));
    EXPECT_TRUE(g_logged.empty());

    ASSERT_TRUE(fixtures::writeFile(path(), documentOf(DesktopKeychain::kMaxFileBytes + 1)));
    item.clear();
    EXPECT_FALSE(DesktopKeychain::load("svc", item));
    EXPECT_TRUE(item.empty());
    ASSERT_EQ(g_logged.size(), 1u);
    EXPECT_NE(g_logged[0].find(path()), std::string::npos) << g_logged[0];

    // Not a file at all: refused alike, without waiting for a writer.
    std::filesystem::remove(path());
    ASSERT_EQ(mkfifo(path().c_str(), 0600), 0);
    EXPECT_FALSE(DesktopKeychain::load("svc", item));
    EXPECT_EQ(g_logged.size(), 2u);
}

}  // namespace
