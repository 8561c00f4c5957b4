#include "engine/platform/desktop/CCAllocatorTuning.h"

#include <malloc.h>

namespace engine {

void ccTuneAllocator()
{
    static const bool tuned = [] {
#if defined(__GLIBC__)
        // Setting either threshold also stops glibc from sliding them.
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
#endif
        return true;
    }();
    (void)tuned;
}

}  // namespace engine
