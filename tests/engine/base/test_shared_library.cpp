// Libraries opened on first use: every function found or none written.
#include "engine/base/CCSharedLibrary.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
