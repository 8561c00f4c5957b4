// Libraries opened on first use: every function found or none written;
// libraries readied on threads of their own, waited for before the end.
#include "engine/base/CCSharedLibrary.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

using namespace engine;

namespace {

using VersionFn = const char* (*)();
using CrcFn = unsigned long (*)(unsigned long, const unsigned char*, unsigned int);

TEST(SharedLibrary, FillsEverySlotOrNone)
{
    const struct {
        const char* soname;
        const char* second;
        bool ok;
    } cases[] = {
        {"libz.so.1", "crc32", true},
        {"libz.so.1", "no_such_function_here", false},
        {"libno-such-library.so.7", "crc32", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.soname) + " " + c.second);
        VersionFn version = nullptr;
        CrcFn crc = nullptr;
        const CCLibrarySymbol symbols[] = {
            {"zlibVersion", ccSymbolSlot(&version)},
            {c.second, ccSymbolSlot(&crc)},
        };
        EXPECT_EQ(c.ok, ccLoadSharedLibrary(c.soname, symbols, 2, "test"));
        if (c.ok) {
            ASSERT_NE(nullptr, version);
            ASSERT_NE(nullptr, crc);
            EXPECT_EQ('1', version()[0]);
            const unsigned char text[] = "123456789";
            EXPECT_EQ(0xCBF43926ul, crc(0, text, 9));
        } else {
            EXPECT_EQ(nullptr, version);
            EXPECT_EQ(nullptr, crc);
        }
    }
}

TEST(SharedLibrary, TheWaitReturnsOnceEveryPreparationHasEnded)
{
    // The preparations run on their own threads while the caller goes on; the
    // wait (the program's last step before its libraries' exit handlers)
    // returns only when each has ended, and at once when none is running.
    std::atomic<int> ended {0};
    std::atomic<bool> release {false};
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<bool> onAnotherThread {true};
    for (int i = 0; i < 3; ++i) {
        ccPrepareLibraryInBackground([&] {
            if (std::this_thread::get_id() == caller)
                onAnotherThread = false;
            while (!release)
                std::this_thread::yield();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ++ended;
        });
    }
    EXPECT_EQ(0, ended.load()) << "the caller does not wait for them";
    release = true;
    ccWaitForLibraryPreparations();
    EXPECT_EQ(3, ended.load());
    EXPECT_TRUE(onAnotherThread.load());
    ccWaitForLibraryPreparations();
}

}  // namespace
