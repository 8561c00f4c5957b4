#pragma once
// The bytes the process's heap holds in use, for a test that sets what an
// operation keeps against what it lets go (never against a fixed figure).

#include <cstddef>

// Under the address sanitizer the heap is its allocator's, and glibc's
// figures stay still.
#if defined(__SANITIZE_ADDRESS__)
#define VM_HEAP_FROM_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VM_HEAP_FROM_SANITIZER 1
#endif
#endif
#ifdef VM_HEAP_FROM_SANITIZER
#include <sanitizer/allocator_interface.h>
#else
#include <malloc.h>
#endif

namespace vmtest {

inline std::size_t heapInUse()
{
#ifdef VM_HEAP_FROM_SANITIZER
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

}  // namespace vmtest
