// Pieces shared by the JSON kit's own sources; not for other includers.
#pragma once

#include "game/foundation/json/JsonBox.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace JsonBox {
namespace detail {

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

}  // namespace detail
}  // namespace JsonBox
