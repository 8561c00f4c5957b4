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

// An object's member: in its object's block, or a node of its own from the
// block lists; never moved once its object has it.
using MemberNode = JsonObject::value_type;

// Raw room for a member. Keys and values hold no pointers into themselves,
// so a member may be moved as bytes before its object takes it.
struct MemberSlot {
    alignas(MemberNode) unsigned char bytes[sizeof(MemberNode)];
};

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

    // Room for one more item at the top, made when there is none; null when
    // the heap block cannot grow.
    T* pushRoom() noexcept
    {
        if (size == capacity) {
            void* block = std::malloc(capacity * 2 * sizeof(T));
            if (!block)
                return nullptr;
            std::memcpy(block, items, size * sizeof(T));
            if (items != inlineItems)
                std::free(items);
            items = static_cast<T*>(block);
            capacity *= 2;
        }
        return &items[size++];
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

// Documents released at once. A document read from a long text records the
// blocks it takes (BlockRecord); its values carry its number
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
// markChanged (JsonBox.h) tells a document that a part of it changed.
// Called by the document's root object as it goes. True when the document
// was released at once (nothing of it is left to release); false when it
// changed, and its values are to be released one by one.
bool releaseDocument(std::uint32_t document) noexcept;
// How many documents this thread has released at once (tests).
std::size_t documentsReleasedAtOnce() noexcept;

}  // namespace detail
}  // namespace JsonBox
