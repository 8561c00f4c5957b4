// The JSON kit's small-block pool; for the kit's own sources and its tests.
#pragma once

#include <cstddef>
#include <vector>

namespace JsonBox {
namespace detail {

// Free blocks of one size are kept as runs, ranges of neighbouring free
// blocks, rather than one list entry per block. A document is read into
// blocks handed out one after the other and released in bulk, mostly in an
// order close to the reverse; its blocks then join back into long runs, and
// the next document is handed those runs block after block without the pool
// reading or writing the blocks themselves. Releasing a block writes nothing
// into it unless it starts a run that is put aside, and handing one out
// reads nothing from it unless it starts such a run.
//
// A pool belongs to one thread. Trivially destructible and zero-initialised,
// so that a thread-local pool stays usable while other thread-local objects
// are destroyed at thread exit.
class BlockPool {
public:
    static constexpr std::size_t kGranule = 8;
    static constexpr std::size_t kSmallest = 16;  // a stored run's header
    // The members of a table row (sixteen of 32 bytes) fit the largest.
    static constexpr std::size_t kLargest = 512;
    static constexpr std::size_t kClasses = (kLargest - kSmallest) / kGranule + 1;
    // Runs being released into at once; freed blocks seldom come in address
    // order (members are released in key order, read in text order).
    static constexpr std::size_t kOpenRuns = 4;
    // Runs shorter than this many blocks are scraps, handed out last.
    static constexpr std::size_t kLongRun = 16;

    // Blocks of 1 to kLargest bytes.
    static std::size_t classOf(std::size_t bytes) noexcept
    {
        return bytes <= kSmallest ? 0 : (bytes - kSmallest + kGranule - 1) / kGranule;
    }
    static std::size_t blockBytes(std::size_t cls) noexcept { return kSmallest + cls * kGranule; }

    // A block of the class; throws std::bad_alloc when no memory is left.
    void* allocate(std::size_t cls);
    void release(void* block, std::size_t cls) noexcept;
    // Neighbouring blocks of the class, [lo, hi), released at once.
    void releaseRange(char* lo, char* hi, std::size_t cls) noexcept;
    // Hands every free block to the lists shared by all threads (the
    // thread's end); the pool is empty and usable afterwards.
    void spillAll() noexcept;

    // Shared lists, for threads whose own pool is gone.
    static void* allocateShared(std::size_t cls) noexcept;
    static void releaseShared(void* block, std::size_t cls) noexcept;

    // Free bytes of the class held by this pool, and the number of runs
    // they are cut into (tests).
    std::size_t freeBytes(std::size_t cls) const noexcept;
    std::size_t runCount(std::size_t cls) const noexcept;
    // Bytes of the class handed out by this pool and not released to it.
    std::size_t bytesInUse(std::size_t cls) const noexcept;

private:
    struct StoredRun;
    struct Range {
        char* lo;
        char* hi;
    };
    struct Class {
        Range handing;  // blocks handed out from lo upwards
        Range open[kOpenRuns];
        unsigned used[kOpenRuns];  // when each open run last grew
        unsigned clock;
        StoredRun* stored;  // long runs
        StoredRun* scraps;
        std::size_t obtained;  // bytes taken from new chunks and shared lists
    };

    void refill(Class& c, std::size_t cls);
    __attribute__((noinline)) static void openRun(
        Class& c, char* lo, char* hi, std::size_t cls, unsigned now) noexcept;
    static void store(Class& c, Range run, std::size_t size) noexcept;
    static void takeFirst(StoredRun*& list, Range& into) noexcept;

    Class _classes[kClasses];
};

// What a document took while it was read on this thread: its small blocks
// as runs of neighbours and its larger blocks one by one, so that all of it
// can go at once without visiting the values.
// `broken` is set when a block was released while reading (the record then
// no longer tells what is live).
struct BlockRecord {
    struct Run {
        char* lo;
        char* hi;
        std::size_t blockBytes;
    };
    // The run of each class still growing, and the runs ended before.
    Run open[BlockPool::kClasses] = {};
    std::vector<Run> runs;
    std::vector<void*> heapBlocks;
    bool broken = false;

    void addBlock(void* block, std::size_t cls, std::size_t bytes) noexcept
    {
        Run& run = open[cls];
        char* lo = static_cast<char*>(block);
        if (run.hi == lo && run.blockBytes == bytes) {
            run.hi += bytes;
            return;
        }
        openRun(lo, cls, bytes);
    }
    void openRun(char* lo, std::size_t cls, std::size_t bytes) noexcept;
    void addHeapBlock(void* block) noexcept;
    // Releases everything recorded, on the calling thread.
    void releaseAll() noexcept;
};

// Blocks handed out on this thread are recorded into record until it is
// stopped; false (nothing recorded) when the thread cannot record now.
bool startRecording(BlockRecord* record) noexcept;
void stopRecording() noexcept;

// Small-block bytes in use on this thread (0 where the pool stands aside).
std::size_t blockBytesInUse() noexcept;

}  // namespace detail
}  // namespace JsonBox
