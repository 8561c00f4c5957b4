// TGA reading on arbitrary bytes: a record always comes back, a loaded one
// has exactly the pixel bytes its header announces.
#include "engine/platform/TGAlib.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace engine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Headers that announce large images only cost time (a run-length image
    // is allocated and cleared whole before its packets are read); the size
    // limits are covered by the unit tests.
    if (size >= 18) {
        size_t announced =
            (size_t)(data[12] | data[13] << 8) * (size_t)(data[14] | data[15] << 8) * (data[16] / 8);
        if (announced > (1u << 16))
            return 0;
    }
    // Keep the input in its own block so any over-read is caught right at its end.
    uint8_t* copy = static_cast<uint8_t*>(std::malloc(size ? size : 1));
    std::memcpy(copy, data, size);
    ccTgaImage* image = readTgaBuffer(copy, size);
    std::free(copy);
    if (!image)
        std::abort();
    if (image->status == kTgaOk) {
        size_t bytes = (size_t)image->width * image->height * (image->pixelDepth / 8);
        volatile uint8_t sum = 0;
        for (size_t i = 0; i < bytes; ++i)
            sum += image->imageData[i];  // every byte must be addressable
        (void)sum;
        if (image->flipped)
            std::abort();
    }
    freeTgaImage(image);
    return 0;
}
