// PVR level layout on arbitrary bytes: every level found lies inside the
// data, the levels follow each other, and there are never more than the
// table holds. No GL context: only the layout is read.
#include "engine/render/CCConfiguration.h"
#include "engine/render/CCTexturePVR.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace engine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1u << 24)
        return 0;
    uint8_t* copy = static_cast<uint8_t*>(std::malloc(size ? size : 1));
    std::memcpy(copy, data, size);
    CCTexturePVR* pvr = new CCTexturePVR();
    if (pvr->parsePVRData(copy, unsigned(size))) {
        if (pvr->getWidth() == 0 || pvr->getHeight() == 0)
            std::abort();
        const uint8_t* expected = copy + CCTexturePVR::kHeaderLength;
        for (unsigned int i = 0; i < pvr->getNumberOfMipmaps(); ++i) {
            const CCPVRMipmap& level = pvr->getMipmap(i);
            if (level.address != expected || level.address + level.length > copy + size)
                std::abort();
            volatile uint8_t sum = 0;
            for (unsigned int b = 0; b < level.length; b += 97)
                sum += level.address[b];
            (void)sum;
            expected += level.length;
        }
    }
    pvr->release();
    std::free(copy);
    return 0;
}
