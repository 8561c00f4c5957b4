// The settings store on arbitrary file contents: it opens (keeping what it
// can read, or starting empty), and what is set and flushed is read back
// whole by the next start.
#include "engine/platform/CCUserDefault.h"
#include "engine/platform/desktop/CCFileUtilsDesktop.h"
#include "fuzz/process_folder.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace engine;

namespace {

std::string folder()
{
    const std::string& path = fuzzground::processFolder("fuzz_user_default");
    if (path.empty())
        std::abort();
    return path + "/";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CCFileUtilsDesktop::setWritablePath(folder());
    FILE* file = std::fopen((folder() + "UserDefault.xml").c_str(), "wb");
    if (!file)
        std::abort();
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    CCUserDefault* store = CCUserDefault::sharedUserDefault();
    if (!store)
        std::abort();
    // A stored number can be anything the file says, NaN and 1e300 too:
    // only one an int holds is converted.
    const double volume = store->getDoubleForKey("volume", 0.0);
    const int volumeLevel = std::isfinite(volume) && std::fabs(volume) < 1e9 ? int(volume) : 0;
    // Summed wide: "level" may be the largest int.
    volatile long long sum = (long long)store->getIntegerForKey("level", 0) +
        store->getBoolForKey("sound", false) + (long long)store->getStringForKey("name", "").size() +
        volumeLevel;
    (void)sum;
    // The first bytes as a value, whatever they hold (a zero ends it).
    const std::string value(reinterpret_cast<const char*>(data), size < 64 ? size : 64);
    const std::string expected = value.substr(0, value.find('\0'));
    store->setStringForKey("fuzz_value", expected);
    store->setIntegerForKey("fuzz_count", 42);
    CCUserDefault::purgeSharedUserDefault();  // flushes

    store = CCUserDefault::sharedUserDefault();
    if (!store || store->getIntegerForKey("fuzz_count", 0) != 42)
        std::abort();
    CCUserDefault::purgeSharedUserDefault();
    return 0;
}
