#include "engine/platform/desktop/CCAllocatorTuning.h"

#include <cstdint>
#include <cstdlib>

#include <malloc.h>
#include <sys/mman.h>

namespace engine {

namespace {

#if defined(__GLIBC__)
// Grows the heap by `bytes` without touching it, asks for huge pages over it
// and gives it back to the heap's free top, which the trim threshold keeps.
void adviseHeapForHugePages(std::size_t bytes)
{
#if defined(MADV_HUGEPAGE)
    // Two blocks below the mapping threshold, so both come from the heap, one
    // after the other.
    const std::size_t half = bytes / 2;
    char* low = static_cast<char*>(std::malloc(half));
    char* high = static_cast<char*>(std::malloc(half));
    if (low && high && high > low && high - low < static_cast<std::ptrdiff_t>(bytes)) {
        constexpr std::uintptr_t kHuge = std::uintptr_t(2) << 20;
        const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(low) + kHuge - 1) & ~(kHuge - 1);
        const std::uintptr_t to = (reinterpret_cast<std::uintptr_t>(high) + half) & ~(kHuge - 1);
        // A kernel without huge pages refuses, and nothing else changes.
        if (to > from)
            madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
    }
    std::free(high);
    std::free(low);
#else
    (void)bytes;
#endif
}
#endif

}  // namespace

void ccTuneAllocator()
{
    static const bool tuned = [] {
#if defined(__GLIBC__)
        // Setting either threshold also stops glibc from sliding them.
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
        // One heap for every thread: the pictures decoded on threads are
        // freed on the main one, and their blocks serve its next ones
        // instead of staying in a heap of their thread's (2.5 MB less at
        // the first frame).
        mallopt(M_ARENA_MAX, 1);
        adviseHeapForHugePages(32 * 1024 * 1024);
#endif
        return true;
    }();
    (void)tuned;
}

void ccGiveBackFreedHeap()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace engine
