// The table of documents whose blocks may go at once.
#include "game/foundation/json/JsonBlockPool.h"
#include "game/foundation/json/JsonDetail.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>

namespace JsonBox {
namespace detail {

namespace {

// A number is the slot in its low bits and a generation above them; 24 bits
// in all (a value keeps its document's number beside its kind).
constexpr std::uint32_t kSlotBits = 10;
constexpr std::uint32_t kNumberBits = 24;
// The mask kSlots - 1 takes the slot back out of a number, so this must stay a power of two.
constexpr std::uint32_t kSlots = 1u << kSlotBits;

// The lock guards record and the claiming and freeing of a slot; document and changed are atomic
// because markChanged touches them without it.
struct DocumentSlot {
    std::atomic<std::uint32_t> document {0};  // 0: free
    std::atomic<bool> changed {false};
    BlockRecord* record = nullptr;
};
DocumentSlot gSlots[kSlots];
std::uint32_t gGeneration;
std::atomic_flag gLock = ATOMIC_FLAG_INIT;

// Spins rather than sleeps, so only table work is done while it is held: records are allocated,
// released and deleted outside it.
struct Guard {
    Guard()
    {
        while (gLock.test_and_set(std::memory_order_acquire)) { }
    }
    ~Guard() { gLock.clear(std::memory_order_release); }
};

// The record of the document being read on this thread.
thread_local BlockRecord* tReading;
thread_local std::size_t tReleasedAtOnce;

// Null when the slot is free or has passed to a later document: number 3077 looks in slot 5 and
// matches only while generation 3 is there.
DocumentSlot* slotOf(std::uint32_t document) noexcept
{
    DocumentSlot& slot = gSlots[document & (kSlots - 1)];
    return slot.document.load(std::memory_order_relaxed) == document ? &slot : nullptr;
}

}  // namespace

// Gives back the memory without running a destructor. A range of 320 bytes in 32-byte blocks goes
// back as 10 blocks. Call it once per record, since the open runs are not reset.
void BlockRecord::releaseAll() noexcept
{
    for (void* block : heapBlocks)
        ::operator delete(block);
    const auto release = [](const Run& run) {
        releaseBlocks(run.lo, static_cast<std::size_t>(run.hi - run.lo) / run.blockBytes, run.blockBytes);
    };
    for (const Run& run : runs)
        release(run);
    for (Run& run : open)
        if (run.lo != run.hi)
            release(run);
    runs.clear();
    heapBlocks.clear();
}

std::uint32_t beginDocument() noexcept
{
    if (tReading)
        return 0;
    auto* record = new (std::nothrow) BlockRecord();
    if (!record)
        return 0;
    std::uint32_t document = 0;
    {
        Guard guard;
        for (std::uint32_t k = 0; k < kSlots; ++k) {
            DocumentSlot& slot = gSlots[k];
            if (slot.document.load(std::memory_order_relaxed) != 0)
                continue;
            // Generations run from 1, so that no number is 0.
            gGeneration = gGeneration + 1 >= (1u << (kNumberBits - kSlotBits)) ? 1 : gGeneration + 1;
            // Slot 5 in generation 3 gives 3 * 1024 + 5 = 3077.
            document = (gGeneration << kSlotBits) | k;
            slot.record = record;
            // The slot's last document may have left its mark here.
            slot.changed.store(false, std::memory_order_relaxed);
            slot.document.store(document, std::memory_order_relaxed);
            break;
        }
    }
    // The slot is claimed before recording starts, so a failed start has to give it back.
    if (!document || !startRecording(record)) {
        if (document) {
            Guard guard;
            gSlots[document & (kSlots - 1)].document.store(0, std::memory_order_relaxed);
            gSlots[document & (kSlots - 1)].record = nullptr;
        }
        delete record;
        return 0;
    }
    tReading = record;
    return document;
}

// The record stays with its slot until releaseDocument takes it.
void endDocument(std::uint32_t document, bool whole) noexcept
{
    stopRecording();
    tReading = nullptr;
    if (!whole)
        markChanged(document);
}

void markChanged(std::uint32_t document) noexcept
{
    if (DocumentSlot* slot = slotOf(document))
        slot->changed.store(true, std::memory_order_relaxed);
}

bool releaseDocument(std::uint32_t document) noexcept
{
    BlockRecord* record = nullptr;
    bool changed = true;
    {
        Guard guard;
        if (DocumentSlot* slot = slotOf(document)) {
            record = slot->record;
            changed = slot->changed.load(std::memory_order_relaxed);
            slot->record = nullptr;
            slot->document.store(0, std::memory_order_relaxed);
        }
    }
    if (!record)
        return false;
    // A broken record is treated like a changed document: the values release their own blocks.
    const bool atOnce = !changed && !record->broken;
    if (atOnce) {
        record->releaseAll();
        ++tReleasedAtOnce;
    }
    // Frees only the bookkeeping; after a false return the blocks still belong to the values.
    delete record;
    return atOnce;
}

std::size_t documentsReleasedAtOnce() noexcept
{
    return tReleasedAtOnce;
}

}  // namespace detail
}  // namespace JsonBox
