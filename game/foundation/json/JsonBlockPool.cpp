// Per-thread free lists of small blocks for the JSON kit's containers.
#include "game/foundation/json/JsonBox.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>

#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
#define JSONBOX_PLAIN_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define JSONBOX_PLAIN_HEAP 1
#endif
#endif

namespace JsonBox {
namespace detail {

#ifdef JSONBOX_PLAIN_HEAP

// Sanitizer builds use the heap directly so that every block stays checked.
void* allocateBlock(std::size_t bytes)
{
    return ::operator new(bytes);
}

void releaseBlock(void* block, std::size_t) noexcept
{
    ::operator delete(block);
}

#else

namespace {

constexpr std::size_t kGranule = 8;
constexpr std::size_t kClasses = 16;  // blocks of 8 to 128 bytes, so that a map node (104) wastes nothing
constexpr std::size_t kChunkBytes = 64 * 1024;

// A free block of 16 bytes or more also names the block that will be handed
// out a few allocations after it, so that allocation can fetch that one into
// the cache while the document is read: the list is walked one block at a
// time, and after a large document was released its blocks lie beyond the
// caches, so without it every allocation would wait for memory. It is only
// a hint: after allocations and releases mixed, it may name a block in use.
struct FreeBlock {
    FreeBlock* next;
    FreeBlock* ahead;  // blocks of 16 bytes and more
};
constexpr std::size_t kAhead = 4;

// Lists left behind by threads that ended; guarded by a spin lock, as this is
// touched only when a thread ends or a thread's own list runs dry.
FreeBlock* gSpilled[kClasses];
std::atomic_flag gSpillLock = ATOMIC_FLAG_INIT;

struct SpillGuard {
    SpillGuard()
    {
        while (gSpillLock.test_and_set(std::memory_order_acquire)) { }
    }
    ~SpillGuard() { gSpillLock.clear(std::memory_order_release); }
};

// Trivially destructible, so it stays usable while other thread-local objects
// are destroyed at thread exit.
struct ThreadLists {
    FreeBlock* heads[kClasses];
    FreeBlock* recent[kClasses][kAhead];  // the blocks last released, for the hints
    unsigned recentAt[kClasses];
    bool ended;
};
thread_local ThreadLists tLists;

void spill(FreeBlock*& head, std::size_t cls)
{
    if (!head)
        return;
    FreeBlock* tail = head;
    while (tail->next)
        tail = tail->next;
    SpillGuard guard;
    tail->next = gSpilled[cls];
    gSpilled[cls] = head;
    head = nullptr;
}

// Hands the thread's lists to the shared ones when the thread ends.
struct ThreadEnd {
    ~ThreadEnd()
    {
        for (std::size_t cls = 0; cls < kClasses; ++cls)
            spill(tLists.heads[cls], cls);
        tLists.ended = true;
    }
    void arm() { }
};
thread_local ThreadEnd tEnd;

// Chunks are cut from 2 MB regions that the kernel is asked to back with huge
// pages: a large document spans tens of megabytes of nodes, and with small
// pages both first touching them (one fault per 4 KB) and walking them
// (a translation miss on almost every node) cost more than the parsing.
constexpr std::size_t kRegionBytes = std::size_t(2) << 20;
std::atomic_flag gRegionLock = ATOMIC_FLAG_INIT;
char* gRegionNext;
char* gRegionEnd;

char* newRegion()
{
    // Mapped with room to spare, then trimmed to a 2 MB boundary.
    const std::size_t mapped = 2 * kRegionBytes;
    void* base = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(base);
    const std::uintptr_t aligned = (start + kRegionBytes - 1) & ~(std::uintptr_t(kRegionBytes) - 1);
    if (aligned > start)
        munmap(base, aligned - start);
    const std::uintptr_t tail = aligned + kRegionBytes;
    if (start + mapped > tail)
        munmap(reinterpret_cast<void*>(tail), start + mapped - tail);
#ifdef MADV_HUGEPAGE
    madvise(reinterpret_cast<void*>(aligned), kRegionBytes, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<char*>(aligned);
}

char* newChunk()
{
    {
        while (gRegionLock.test_and_set(std::memory_order_acquire)) { }
        if (gRegionEnd - gRegionNext < static_cast<std::ptrdiff_t>(kChunkBytes)) {
            if (char* region = newRegion()) {
                gRegionNext = region;
                gRegionEnd = region + kRegionBytes;
            }
        }
        char* chunk = nullptr;
        if (gRegionEnd - gRegionNext >= static_cast<std::ptrdiff_t>(kChunkBytes)) {
            chunk = gRegionNext;
            gRegionNext += kChunkBytes;
        }
        gRegionLock.clear(std::memory_order_release);
        if (chunk)
            return chunk;
    }
    return static_cast<char*>(::operator new(kChunkBytes));
}

FreeBlock* refill(std::size_t cls)
{
    tEnd.arm();
    {
        SpillGuard guard;
        if (gSpilled[cls]) {
            FreeBlock* taken = gSpilled[cls];
            gSpilled[cls] = nullptr;
            return taken;
        }
    }
    const std::size_t size = (cls + 1) * kGranule;
    char* chunk = newChunk();
    const std::size_t count = kChunkBytes / size;
    FreeBlock* head = nullptr;
    for (std::size_t k = count; k-- > 0;) {
        auto* block = reinterpret_cast<FreeBlock*>(chunk + k * size);
        block->next = head;
        if (cls > 0)
            block->ahead =
                k + kAhead < count ? reinterpret_cast<FreeBlock*>(chunk + (k + kAhead) * size) : nullptr;
        head = block;
    }
    return head;
}

}  // namespace

void* allocateBlock(std::size_t bytes)
{
    if (bytes == 0 || bytes > kGranule * kClasses)
        return ::operator new(bytes);
    const std::size_t cls = (bytes - 1) / kGranule;
    ThreadLists& lists = tLists;
    if (lists.ended) {
        SpillGuard guard;
        if (FreeBlock* block = gSpilled[cls]) {
            gSpilled[cls] = block->next;
            return block;
        }
        return ::operator new((cls + 1) * kGranule);
    }
    FreeBlock* block = lists.heads[cls];
    if (!block)
        block = refill(cls);
    FreeBlock* next = block->next;
    lists.heads[cls] = next;
    if (cls > 0) {
        if (FreeBlock* ahead = block->ahead)
            __builtin_prefetch(ahead, 1);
    } else if (next) {
        __builtin_prefetch(next, 1);
    }
    return block;
}

void releaseBlock(void* pointer, std::size_t bytes) noexcept
{
    if (!pointer)
        return;
    if (bytes == 0 || bytes > kGranule * kClasses) {
        ::operator delete(pointer);
        return;
    }
    const std::size_t cls = (bytes - 1) / kGranule;
    auto* block = static_cast<FreeBlock*>(pointer);
    ThreadLists& lists = tLists;
    if (lists.ended) {
        if (cls > 0)
            block->ahead = nullptr;
        SpillGuard guard;
        block->next = gSpilled[cls];
        gSpilled[cls] = block;
        return;
    }
    if (!lists.heads[cls])
        tEnd.arm();
    block->next = lists.heads[cls];
    if (cls > 0) {
        // Released blocks are handed out last first: the block released
        // kAhead releases ago follows this one by kAhead.
        unsigned& at = lists.recentAt[cls];
        block->ahead = lists.recent[cls][at];
        lists.recent[cls][at] = block;
        at = (at + 1) % kAhead;
    }
    lists.heads[cls] = block;
}

#endif

}  // namespace detail
}  // namespace JsonBox
