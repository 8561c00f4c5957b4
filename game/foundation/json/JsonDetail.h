// Pieces shared by the JSON kit's own sources; not for other includers.
#pragma once

#include "game/foundation/json/JsonBlockPool.h"
#include "game/foundation/json/JsonBox.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>

namespace JsonBox {
namespace detail {

// The largest block the small-block pool hands out; larger ones come from
// the general heap.
constexpr std::size_t kSmallBlockBytes = BlockPool::kLargest;

// An object's member: a node of its own from the block lists, never moved.
using MemberNode = JsonObject::value_type;

template <typename... Args> MemberNode* newMemberNode(Args&&... args)
{
    void* block = allocateBlock(sizeof(MemberNode));
    return new (block) MemberNode(std::forward<Args>(args)...);
}

inline void deleteMemberNode(MemberNode* node) noexcept
{
    node->~MemberNode();
    releaseBlock(node, sizeof(MemberNode));
}

// A stack of trivially copyable items whose first N live inside it and the
// rest in one heap block that grows by doubling. Trivially destructible, so
// that a thread-local one stays usable while thread-local values are
// destroyed at thread exit: the owner calls releaseHeap when it is done.
template <typename T, std::size_t N> struct InlineStack {
    T inlineItems[N];
    T* items = inlineItems;
    std::size_t size = 0;
    std::size_t capacity = N;

    // False when the heap block cannot grow (nothing is pushed then).
    bool push(const T& item) noexcept
    {
        if (size == capacity) {
            void* block = std::malloc(capacity * 2 * sizeof(T));
            if (!block)
                return false;
            std::memcpy(block, items, size * sizeof(T));
            if (items != inlineItems)
                std::free(items);
            items = static_cast<T*>(block);
            capacity *= 2;
        }
        items[size++] = item;
        return true;
    }

    // Back to the items inside, so that one large use leaves no lasting memory.
    void releaseHeap() noexcept
    {
        if (items != inlineItems) {
            std::free(items);
            items = inlineItems;
            capacity = N;
        }
    }
};

// Long strings released by values go to a per-thread stack of their capacity
// class instead of back to the heap, and the strings the kit makes next take
// them from there: a document's long texts are then released and read again
// without a call to the allocator each. Classes are 16·k + 23 characters:
// with the terminating NUL and the allocator's 8-byte header that fills a
// heap chunk (a multiple of 16 bytes) whole.
constexpr std::size_t kStringClasses = 255;
constexpr std::size_t classCapacity(std::size_t cls)
{
    return 16 * cls + 23;
}
// Longer strings are rare and go straight back to the heap.
constexpr std::size_t kLargestCachedCapacity = classCapacity(kStringClasses - 1);
// The smallest class whose strings hold room characters.
constexpr std::size_t classToFit(std::size_t room)
{
    return room <= classCapacity(0) ? 0 : (room - 8) / 16;
}
// The largest class whose requests all fit a string of this capacity.
constexpr std::size_t classWithin(std::size_t capacity)
{
    return (capacity - classCapacity(0)) / 16;
}
// What a kept string counts against the bound: its buffer and its slot.
constexpr std::size_t heldBytesOf(std::size_t capacity)
{
    return capacity + 1 + sizeof(std::string);
}
// The most a thread keeps. The long texts of a 50 MB table (about 270,000,
// one or two per row) take 23 MB with their slots: such a table read,
// released and read again allocates none of them, while a larger document
// cannot pin more than this (what is over it is freed as before).
constexpr std::size_t kCachedStringBytes = std::size_t(24) << 20;

// Up to this many characters a string lives inside its object (in the
// library we build with; elsewhere such strings only take a class too large).
constexpr std::size_t kInlineChars = 15;

void newCachedString(void* at, const char* data, std::size_t length, std::size_t room);
// Destroys a string of classCapacity(0) or more, keeping it when it fits.
void keepOrFreeString(std::string& s) noexcept;
// What this thread's stacks hold, counted as the bound counts it.
std::size_t cachedStringBytes() noexcept;

// Constructs a string of the text at raw storage, with room for at least
// room characters (room >= length).
inline void newString(void* at, const char* data, std::size_t length, std::size_t room)
{
    if (room <= kInlineChars)
        new (at) std::string(data, length);
    else
        newCachedString(at, data, length, room);
}

// Destroys a string, keeping its buffer for reuse when it has one that fits.
inline void dropString(std::string& s) noexcept
{
    if (s.capacity() >= classCapacity(0))
        keepOrFreeString(s);
    else
        s.~basic_string();
}

// Documents released at once. A document read from a long text records the
// blocks and long strings it takes (BlockRecord); its values carry its number
// (JsonValue::_home, JsonObject::_document). Every change that could add,
// remove or take away a part of the tree marks the document changed; a
// document unchanged when its root object goes releases its record in bulk,
// without visiting the values, and a changed one is released value by value
// as any other. Numbers carry a generation, so a number kept by a value after
// its document has gone names no other document.
constexpr std::size_t kDocumentMinBytes = std::size_t(32) << 10;

// Starts recording this thread's blocks for a new document; 0 when none can
// be recorded (the record table is full, the thread records already).
std::uint32_t beginDocument() noexcept;
// Stops recording; a document not read whole is marked changed.
void endDocument(std::uint32_t document, bool whole) noexcept;
// A long string of the document being read on this thread.
void recordString(std::string* s) noexcept;
// markChanged (JsonBox.h) tells a document that a part of it changed.
// Called by the document's root object as it goes. True when the document
// was released at once (nothing of it is left to release); false when it
// changed, and its values are to be released one by one.
bool releaseDocument(std::uint32_t document) noexcept;
// How many documents this thread has released at once (tests).
std::size_t documentsReleasedAtOnce() noexcept;

// Whether a string's text lies outside the string object.
inline bool holdsHeapText(const std::string& s) noexcept
{
    return s.capacity() > kInlineChars;
}

}  // namespace detail
}  // namespace JsonBox
