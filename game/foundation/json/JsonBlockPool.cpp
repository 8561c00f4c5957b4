// The JSON kit's small blocks: member nodes, container headers, short arrays.
#include "game/foundation/json/JsonBlockPool.h"

#include "game/foundation/json/JsonBox.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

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

// The first block of a run put aside names the run's length and the next run.
struct BlockPool::StoredRun {
    StoredRun* next;
    std::size_t bytes;
};

namespace {

constexpr std::size_t kChunkBytes = 64 * 1024;

// Lists of runs left behind by threads that ended; guarded by a spin lock, as
// this is touched only when a thread ends or a thread's own pool runs dry.
std::atomic_flag gSharedLock = ATOMIC_FLAG_INIT;
void* gShared[BlockPool::kClasses];

struct SharedGuard {
    SharedGuard()
    {
        while (gSharedLock.test_and_set(std::memory_order_acquire)) { }
    }
    ~SharedGuard() { gSharedLock.clear(std::memory_order_release); }
};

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

// Throws std::bad_alloc when no memory is left, as operator new does.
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

}  // namespace

void BlockPool::store(Class& c, Range run, std::size_t size) noexcept
{
    const auto bytes = static_cast<std::size_t>(run.hi - run.lo);
    StoredRun*& list = bytes >= kLongRun * size ? c.stored : c.scraps;
    list = new (run.lo) StoredRun {list, bytes};
}

void BlockPool::takeFirst(StoredRun*& list, Range& into) noexcept
{
    StoredRun* run = list;
    list = run->next;
    if (list)
        __builtin_prefetch(list);
    into.lo = reinterpret_cast<char*>(run);
    into.hi = into.lo + run->bytes;
}

void* BlockPool::allocate(std::size_t cls)
{
    Class& c = _classes[cls];
    if (c.handing.lo == c.handing.hi)
        refill(c, cls);
    char* block = c.handing.lo;
    c.handing.lo += blockBytes(cls);
    return block;
}

// Long runs first, so that an object is seldom read into blocks apart; of
// those the blocks released last, while they may still be cached: the
// longest open run, then the runs put aside, newest first. Scraps only when
// no long run is left, then the runs of ended threads, then a new chunk.
void BlockPool::refill(Class& c, std::size_t cls)
{
    const std::size_t size = blockBytes(cls);
    Range* longest = nullptr;
    for (Range& run : c.open)
        if (run.hi != run.lo && (!longest || run.hi - run.lo > longest->hi - longest->lo))
            longest = &run;
    if (longest && (static_cast<std::size_t>(longest->hi - longest->lo) >= kLongRun * size || !c.stored)) {
        c.handing = *longest;
        *longest = Range {nullptr, nullptr};
        return;
    }
    if (!c.stored && !c.scraps) {
        SharedGuard guard;
        c.stored = static_cast<StoredRun*>(gShared[cls]);
        gShared[cls] = nullptr;
        for (const StoredRun* run = c.stored; run; run = run->next)
            c.obtained += run->bytes;
    }
    if (StoredRun*& list = c.stored ? c.stored : c.scraps) {
        takeFirst(list, c.handing);
        return;
    }
    char* chunk = newChunk();
    c.handing = Range {chunk, chunk + kChunkBytes / size * size};
    c.obtained += kChunkBytes / size * size;
}

void BlockPool::release(void* block, std::size_t cls) noexcept
{
    char* lo = static_cast<char*>(block);
    releaseRange(lo, lo + blockBytes(cls), cls);
}

void BlockPool::releaseRange(char* lo, char* hi, std::size_t cls) noexcept
{
    Class& c = _classes[cls];
    // Blocks handed out a moment ago and released again (temporaries).
    if (hi == c.handing.lo) {
        c.handing.lo = lo;
        return;
    }
    const unsigned now = ++c.clock;
    for (std::size_t k = 0; k < kOpenRuns; ++k) {
        Range& run = c.open[k];
        if (lo == run.hi) {
            run.hi = hi;
            c.used[k] = now;
            for (Range& other : c.open)
                if (other.lo == hi) {
                    run.hi = other.hi;
                    other = Range {nullptr, nullptr};
                    break;
                }
            return;
        }
        if (hi == run.lo) {
            run.lo = lo;
            c.used[k] = now;
            for (Range& other : c.open)
                if (other.hi == lo && other.hi) {
                    run.lo = other.lo;
                    other = Range {nullptr, nullptr};
                    break;
                }
            return;
        }
    }
    openRun(c, lo, hi, cls, now);
}

// A run of its own, in a free slot or in place of the one that grew longest
// ago: runs still growing are the document being released. Apart from
// releaseRange, whose usual case then saves fewer registers.
void BlockPool::openRun(Class& c, char* lo, char* hi, std::size_t cls, unsigned now) noexcept
{
    std::size_t slot = 0;
    for (std::size_t k = 0; k < kOpenRuns; ++k) {
        if (c.open[k].lo == c.open[k].hi) {
            slot = k;
            break;
        }
        if (now - c.used[k] > now - c.used[slot])
            slot = k;
    }
    if (c.open[slot].lo != c.open[slot].hi)
        store(c, c.open[slot], blockBytes(cls));
    c.open[slot] = Range {lo, hi};
    c.used[slot] = now;
}

void BlockPool::spillAll() noexcept
{
    for (std::size_t cls = 0; cls < kClasses; ++cls) {
        Class& c = _classes[cls];
        const std::size_t size = blockBytes(cls);
        if (c.handing.lo != c.handing.hi)
            store(c, c.handing, size);
        for (Range& run : c.open)
            if (run.lo != run.hi)
                store(c, run, size);
        for (StoredRun* head : {c.stored, c.scraps}) {
            if (!head)
                continue;
            StoredRun* tail = head;
            while (tail->next)
                tail = tail->next;
            SharedGuard guard;
            tail->next = static_cast<StoredRun*>(gShared[cls]);
            gShared[cls] = head;
        }
        c = Class {};
    }
}

void* BlockPool::allocateShared(std::size_t cls) noexcept
{
    const std::size_t size = blockBytes(cls);
    SharedGuard guard;
    auto* run = static_cast<StoredRun*>(gShared[cls]);
    if (!run)
        return nullptr;
    if (run->bytes > size)
        gShared[cls] = new (reinterpret_cast<char*>(run) + size) StoredRun {run->next, run->bytes - size};
    else
        gShared[cls] = run->next;
    return run;
}

void BlockPool::releaseShared(void* block, std::size_t cls) noexcept
{
    SharedGuard guard;
    gShared[cls] = new (block) StoredRun {static_cast<StoredRun*>(gShared[cls]), blockBytes(cls)};
}

std::size_t BlockPool::freeBytes(std::size_t cls) const noexcept
{
    const Class& c = _classes[cls];
    std::size_t bytes = static_cast<std::size_t>(c.handing.hi - c.handing.lo);
    for (const Range& run : c.open)
        bytes += static_cast<std::size_t>(run.hi - run.lo);
    for (const StoredRun* list : {c.stored, c.scraps})
        for (const StoredRun* run = list; run; run = run->next)
            bytes += run->bytes;
    return bytes;
}

std::size_t BlockPool::bytesInUse(std::size_t cls) const noexcept
{
    return _classes[cls].obtained - freeBytes(cls);
}

std::size_t BlockPool::runCount(std::size_t cls) const noexcept
{
    const Class& c = _classes[cls];
    std::size_t count = c.handing.hi != c.handing.lo ? 1 : 0;
    for (const Range& run : c.open)
        count += run.hi != run.lo ? 1 : 0;
    for (const StoredRun* list : {c.stored, c.scraps})
        for (const StoredRun* run = list; run; run = run->next)
            ++count;
    return count;
}

void BlockRecord::openRun(char* lo, std::size_t cls, std::size_t bytes) noexcept
{
    Run& run = open[cls];
    if (run.lo != run.hi) {
        try {
            runs.push_back(run);
        } catch (...) {
            broken = true;
        }
    }
    run = Run {lo, lo + bytes, bytes};
}

void BlockRecord::addHeapBlock(void* block) noexcept
{
    try {
        heapBlocks.push_back(block);
    } catch (...) {
        broken = true;
    }
}

namespace {
// The record the blocks handed out on this thread go to, if any.
thread_local BlockRecord* tRecord;
}  // namespace

#ifdef JSONBOX_PLAIN_HEAP

// Sanitizer builds use the heap directly so that every block stays checked.
// Recorded each as a run of its own (runs join only where the heap happens
// to place blocks side by side), and released one by one.
void* allocateBlock(std::size_t bytes)
{
    void* block = ::operator new(bytes);
    if (BlockRecord* record = tRecord) {
        if (bytes == 0 || bytes > BlockPool::kLargest)
            record->addHeapBlock(block);
        else
            record->addBlock(block, BlockPool::classOf(bytes), bytes);
    }
    return block;
}

void releaseBlock(void* block, std::size_t) noexcept
{
    if (tRecord)
        tRecord->broken = true;
    ::operator delete(block);
}

void releaseBlocks(void* first, std::size_t count, std::size_t bytes) noexcept
{
    if (tRecord)
        tRecord->broken = true;
    for (std::size_t k = 0; k < count; ++k)
        ::operator delete(static_cast<char*>(first) + k * bytes);
}

bool startRecording(BlockRecord* record) noexcept
{
    if (tRecord)
        return false;
    tRecord = record;
    return true;
}

std::size_t blockBytesInUse() noexcept
{
    return 0;
}

#else

namespace {

static_assert(std::is_trivially_destructible<BlockPool>::value, "usable at thread exit");
thread_local BlockPool tPool;
thread_local bool tEnded;

// Hands the thread's free blocks to the shared lists when the thread ends.
struct ThreadEnd {
    ~ThreadEnd()
    {
        tPool.spillAll();
        tEnded = true;
    }
    void arm() { }
};
thread_local ThreadEnd tEnd;
// Whether tEnd's destructor is registered; plain, so that testing it costs a
// load, where touching tEnd itself costs a call.
thread_local bool tArmed;

inline void armThreadEnd()
{
    if (!tArmed) {
        tEnd.arm();
        tArmed = true;
    }
}

}  // namespace

void* allocateBlock(std::size_t bytes)
{
    if (bytes == 0 || bytes > BlockPool::kLargest) {
        void* block = ::operator new(bytes);
        if (BlockRecord* record = tRecord)
            record->addHeapBlock(block);
        return block;
    }
    const std::size_t cls = BlockPool::classOf(bytes);
    if (tEnded) {
        if (void* block = BlockPool::allocateShared(cls))
            return block;
        return ::operator new(BlockPool::blockBytes(cls));
    }
    armThreadEnd();
    void* block = tPool.allocate(cls);
    if (BlockRecord* record = tRecord)
        record->addBlock(block, cls, BlockPool::blockBytes(cls));
    return block;
}

void releaseBlock(void* pointer, std::size_t bytes) noexcept
{
    if (!pointer)
        return;
    if (BlockRecord* record = tRecord)
        record->broken = true;
    if (bytes == 0 || bytes > BlockPool::kLargest) {
        ::operator delete(pointer);
        return;
    }
    const std::size_t cls = BlockPool::classOf(bytes);
    if (tEnded) {
        BlockPool::releaseShared(pointer, cls);
        return;
    }
    armThreadEnd();
    tPool.release(pointer, cls);
}

void releaseBlocks(void* first, std::size_t count, std::size_t bytes) noexcept
{
    if (count == 0)
        return;
    if (BlockRecord* record = tRecord)
        record->broken = true;
    if (bytes == 0 || bytes > BlockPool::kLargest || tEnded) {
        for (std::size_t k = 0; k < count; ++k)
            releaseBlock(static_cast<char*>(first) + k * bytes, bytes);
        return;
    }
    armThreadEnd();
    const std::size_t cls = BlockPool::classOf(bytes);
    char* lo = static_cast<char*>(first);
    tPool.releaseRange(lo, lo + count * BlockPool::blockBytes(cls), cls);
}

// Not once the thread's pool is gone: blocks then come from the shared lists
// one by one.
bool startRecording(BlockRecord* record) noexcept
{
    if (tRecord || tEnded)
        return false;
    tRecord = record;
    return true;
}

std::size_t blockBytesInUse() noexcept
{
    std::size_t bytes = 0;
    for (std::size_t cls = 0; cls < BlockPool::kClasses; ++cls)
        bytes += tPool.bytesInUse(cls);
    return bytes;
}

#endif

void stopRecording() noexcept
{
    tRecord = nullptr;
}

}  // namespace detail
}  // namespace JsonBox
