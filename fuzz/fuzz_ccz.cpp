// The .ccz unwrapper and the memory inflater on arbitrary bytes: failure is
// -1 / 0 with no buffer; success hands out exactly the announced bytes.
#include "engine/platform/ZipUtils.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace engine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0xffffffffu)
        return 0;
    unsigned char* out = reinterpret_cast<unsigned char*>(1);
    int length = inflateCczBuffer(data, (unsigned int)size, &out);
    if (length < 0) {
        if (out)
            std::abort();
    } else {
        volatile unsigned char sum = 0;
        for (int i = 0; i < length; ++i)
            sum += out[i];
        (void)sum;
        std::free(out);
    }

    // The same bytes as a zlib or gzip stream in memory, with a small first
    // buffer so growing is exercised too.
    out = reinterpret_cast<unsigned char*>(1);
    length = inflateBufferWithHint(data, (unsigned int)size, &out, 64);
    if (length < 0 || (length > 0 && !out))
        std::abort();
    delete[] out;
    return 0;
}
