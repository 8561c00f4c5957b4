// Image decoding (PNG, JPEG, TIFF, told apart by their first bytes) on
// arbitrary bytes: a decoded image has a size within the limits and every
// pixel byte it announces; a refused one has no pixels.
#include "engine/platform/CCImage.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace engine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1u << 24)
        return 0;
    // The input in its own block, so reading past its end is caught at once.
    uint8_t* copy = static_cast<uint8_t*>(std::malloc(size ? size : 1));
    std::memcpy(copy, data, size);
    CCImage* image = new CCImage();
    const bool decoded = image->initWithEncodedData(copy, int(size), CCImage::kFormatUnknown);
    std::free(copy);
    if (decoded) {
        const size_t width = image->getPixelWidth();
        const size_t height = image->getPixelHeight();
        if (!image->getPixelData() || width == 0 || height == 0 || width > 16384 || height > 16384)
            std::abort();
        volatile uint8_t sum = 0;
        const uint8_t* pixels = image->getPixelData();
        for (size_t i = 0; i < width * height * 4; i += 61)
            sum += pixels[i];
        sum += pixels[width * height * 4 - 1];
        (void)sum;
    } else if (image->getPixelData()) {
        std::abort();
    }
    image->release();
    return 0;
}
