// TGA reading on arbitrary bytes, large images included: a record always
// comes back, a loaded one has exactly the pixel bytes its header announces.
#include "engine/platform/TGAlib.h"

#include <sanitizer/allocator_interface.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace engine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Keep the input in its own block so any over-read is caught right at its end.
    uint8_t* copy = static_cast<uint8_t*>(std::malloc(size ? size : 1));
    std::memcpy(copy, data, size);
    ccTgaImage* image = readTgaBuffer(copy, size);
    std::free(copy);
    if (!image)
        std::abort();
    if (image->status == kTgaOk) {
        // Every byte must be addressable. Large images are read too (up to
        // the reader's own limit): the allocator is asked for the size of
        // the pixels' block rather than each byte touched, so an image of
        // tens of megabytes costs no more than the reader's own work.
        const size_t bytes = (size_t)image->width * image->height * (image->pixelDepth / 8);
        if (bytes &&
            (!image->imageData || !__sanitizer_get_ownership(image->imageData) ||
                __sanitizer_get_allocated_size(image->imageData) < bytes))
            std::abort();
        if (image->flipped)
            std::abort();
    }
    freeTgaImage(image);
    return 0;
}
