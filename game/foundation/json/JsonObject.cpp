// Objects: members side by side in one block, or a sorted array of pointers
// to members once the object changes.
#include "game/foundation/json/JsonBox.h"
#include "game/foundation/json/JsonDetail.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <new>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace JsonBox {

namespace {

using Node = detail::MemberNode;

// Arrays of up to 64 pointers come from the block lists, longer ones from
// the heap (allocateBlock decides by size).
Node** allocateItems(std::size_t capacity)
{
    return static_cast<Node**>(detail::allocateBlock(capacity * sizeof(Node*)));
}

void releaseItems(Node** items, std::size_t capacity) noexcept
{
    if (items)
        detail::releaseBlock(items, capacity * sizeof(Node*));
}

Node* allocateNodes(std::size_t count)
{
    return static_cast<Node*>(detail::allocateBlock(count * sizeof(Node)));
}

void releaseNodes(Node* nodes, std::size_t count) noexcept
{
    if (nodes)
        detail::releaseBlock(nodes, count * sizeof(Node));
}

constexpr std::size_t kNodesAhead = 8;

// A node (32 bytes) lies in one cache line or straddles two.
inline void prefetchNode(const Node* node) noexcept
{
    __builtin_prefetch(node, 1);
    __builtin_prefetch(reinterpret_cast<const char*>(node) + sizeof(Node) - 1, 1);
}

bool keyBefore(const Node* a, const Node* b) noexcept
{
    return detail::KeyLess()(a->first.view(), b->first.view());
}

}  // namespace

JsonObject::JsonObject(const JsonObject& other)
{
    if (other._size == 0)
        return;
    Node* block = allocateNodes(other._size);
    std::uint32_t made = 0;
    try {
        for (; made < other._size; ++made)
            new (block + made) Node(*other.member(made));
    } catch (...) {
        while (made > 0)
            block[--made].~Node();
        releaseNodes(block, other._size);
        throw;
    }
    _block = block;
    _blockCount = made;
    _size = made;
}

// The root of a document read in one go takes its document along; any
// other object of such a document leaves it, which the document is told.
JsonObject::JsonObject(JsonObject&& other) noexcept
    : _items(other._items),
      _block(other._block),
      _blockCount(other._blockCount),
      _size(other._size),
      _capacity(other._capacity)
{
    if (other._document) {
        if (other._ownsDocument) {
            _document = other._document;
            _ownsDocument = true;
        } else {
            detail::markChanged(other._document);
        }
    }
    other._items = nullptr;
    other._block = nullptr;
    other._blockCount = 0;
    other._size = 0;
    other._capacity = 0;
    other._document = 0;
    other._ownsDocument = false;
}

JsonObject& JsonObject::operator=(const JsonObject& other)
{
    if (this != &other) {
        // Copy first: the source may live inside this object.
        JsonObject copy(other);
        *this = std::move(copy);
    }
    return *this;
}

JsonObject& JsonObject::operator=(JsonObject&& other) noexcept
{
    if (this != &other) {
        // Take the source out before dropping our members, which may own it.
        JsonObject taken(std::move(other));
        releaseAll();
        _items = taken._items;
        _block = taken._block;
        _blockCount = taken._blockCount;
        _size = taken._size;
        _capacity = taken._capacity;
        _document = taken._document;
        _ownsDocument = taken._ownsDocument;
        taken._items = nullptr;
        taken._block = nullptr;
        taken._blockCount = 0;
        taken._size = 0;
        taken._capacity = 0;
        taken._document = 0;
        taken._ownsDocument = false;
    }
    return *this;
}

JsonObject::~JsonObject()
{
    releaseAll();
}

// A document's root releases the whole document at once when nothing in it
// has changed since it was read; any other object of a document that goes
// on its own changes its document.
void JsonObject::releaseAll() noexcept
{
    if (_document) {
        const std::uint32_t document = _document;
        const bool owner = _ownsDocument;
        _document = 0;
        _ownsDocument = false;
        if (!owner) {
            detail::markChanged(document);
        } else if (detail::releaseDocument(document)) {
            _items = nullptr;
            _block = nullptr;
            _blockCount = 0;
            _size = 0;
            _capacity = 0;
            return;
        }
    }
    releaseMembers();
}

// Walks the members in order and fetches them a few places ahead: after a
// large document they lie beyond the caches. (The first few are asked for
// earlier, while the containers released before this one still go: see
// JsonValue::prefetchPending.) Containers held by the values are set aside
// by the value's release (JsonValue::releaseTree), so this never recurses.
void JsonObject::releaseMembers() noexcept
{
    Node** items = _items;
    Node* block = _block;
    const std::size_t blockCount = _blockCount;
    const std::size_t size = _size;
    const std::size_t capacity = _capacity;
    _items = nullptr;
    _block = nullptr;
    _blockCount = 0;
    _size = 0;
    _capacity = 0;
    if (!items) {
        for (std::size_t k = 0; k < size; ++k) {
            if (k + kNodesAhead < size)
                prefetchNode(block + k + kNodesAhead);
            block[k].~Node();
        }
        releaseNodes(block, blockCount);
        return;
    }
    for (std::size_t k = 0; k < size && k < kNodesAhead; ++k)
        prefetchNode(items[k]);
    // Nodes of their own that lie side by side go back as one range, which
    // keeps the free blocks in long runs; those of the block go with it.
    std::size_t loose = 0;
    for (std::size_t k = 0; k < size; ++k) {
        if (k + kNodesAhead < size)
            prefetchNode(items[k + kNodesAhead]);
        Node* node = items[k];
        node->~Node();
        if (!(block && node >= block && node < block + blockCount))
            items[loose++] = node;
    }
    if (loose > 0) {
        std::sort(items, items + loose, std::less<Node*>());
        std::size_t first = 0;
        for (std::size_t k = 1; k <= loose; ++k)
            if (k == loose || items[k] != items[k - 1] + 1) {
                detail::releaseBlocks(items[first], k - first, sizeof(Node));
                first = k;
            }
    }
    releaseNodes(block, blockCount);
    releaseItems(items, capacity);
}

void JsonObject::prefetchFirst() const noexcept
{
    const std::size_t first = _size < kNodesAhead ? _size : kNodesAhead;
    for (std::size_t k = 0; k < first; ++k)
        prefetchNode(member(k));
}

void JsonObject::clear() noexcept
{
    releaseAll();
}

JsonObject::size_type JsonObject::lowerBound(std::string_view key) const noexcept
{
    std::size_t low = 0;
    std::size_t count = _size;
    const detail::KeyLess less;
    while (count > 0) {
        const std::size_t half = count / 2;
        if (less(member(low + half)->first.view(), key)) {
            low += half + 1;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    return low;
}

JsonObject::iterator JsonObject::find(std::string_view key) noexcept
{
    const std::size_t k = lowerBound(key);
    return k < _size && member(k)->first == key ? at(k) : end();
}

JsonObject::const_iterator JsonObject::find(std::string_view key) const noexcept
{
    const std::size_t k = lowerBound(key);
    return k < _size && member(k)->first == key ? at(k) : end();
}

JsonObject::size_type JsonObject::count(std::string_view key) const noexcept
{
    return find(key) == end() ? 0 : 1;
}

void JsonObject::listBlock()
{
    if (_items || !_block)
        return;
    const std::uint32_t capacity = _size < 2 ? 4 : _size * 2;
    Node** items = allocateItems(capacity);
    for (std::uint32_t k = 0; k < _size; ++k)
        items[k] = _block + k;
    _items = items;
    _capacity = capacity;
}

JsonObject::iterator JsonObject::insertNode(size_type position, value_type* node)
{
    if (_document)
        detail::markChanged(_document);
    try {
        listBlock();
    } catch (...) {
        detail::deleteMemberNode(node);
        throw;
    }
    if (_size == _capacity) {
        if (_capacity > UINT32_MAX / 2) {
            detail::deleteMemberNode(node);
            throw std::length_error("JsonObject: too many members");
        }
        const std::uint32_t grown = _capacity ? _capacity * 2 : 4;
        Node** items;
        try {
            items = allocateItems(grown);
        } catch (...) {
            detail::deleteMemberNode(node);
            throw;
        }
        if (_size)
            std::memcpy(items, _items, _size * sizeof(Node*));
        releaseItems(_items, _capacity);
        _items = items;
        _capacity = grown;
    }
    if (position < _size)
        std::memmove(_items + position + 1, _items + position, (_size - position) * sizeof(Node*));
    _items[position] = node;
    ++_size;
    return iterator(_items + position, nullptr);
}

JsonValue& JsonObject::operator[](std::string_view key)
{
    const std::size_t k = lowerBound(key);
    if (k < _size && member(k)->first == key)
        return member(k)->second;
    return insertNode(k,
        detail::newMemberNode(std::piecewise_construct, std::forward_as_tuple(key), std::forward_as_tuple()))
        ->second;
}

std::pair<JsonObject::iterator, bool> JsonObject::emplace(std::string_view key, JsonValue value)
{
    const std::size_t k = lowerBound(key);
    if (k < _size && member(k)->first == key)
        return {at(k), false};
    return {insertNode(k, detail::newMemberNode(JsonKey(key), std::move(value))), true};
}

std::pair<JsonObject::iterator, bool> JsonObject::insert(const value_type& member)
{
    return emplace(member.first.view(), member.second);
}

JsonObject::iterator JsonObject::emplace_hint(const_iterator hint, std::string_view key, JsonValue value)
{
    if (hint == end() && (_size == 0 || detail::KeyLess()(member(_size - 1)->first.view(), key)))
        return insertNode(_size, detail::newMemberNode(JsonKey(key), std::move(value)));
    return emplace(key, std::move(value)).first;
}

JsonObject::size_type JsonObject::erase(std::string_view key)
{
    const_iterator found = static_cast<const JsonObject&>(*this).find(key);
    if (found == end())
        return 0;
    erase(found);
    return 1;
}

// A member of the block is destroyed where it lies; its room goes with the
// block.
JsonObject::iterator JsonObject::erase(const_iterator position)
{
    if (_document)
        detail::markChanged(_document);
    const std::size_t k = indexOf(position);
    listBlock();
    Node* node = _items[k];
    std::memmove(_items + k, _items + k + 1, (_size - k - 1) * sizeof(Node*));
    --_size;
    if (inBlock(node))
        node->~Node();
    else
        detail::deleteMemberNode(node);
    return iterator(_items + k, nullptr);
}

bool JsonObject::operator==(const JsonObject& other) const noexcept
{
    if (_size != other._size)
        return false;
    for (std::size_t k = 0; k < _size; ++k) {
        const Node* a = member(k);
        const Node* b = other.member(k);
        if (a->first != b->first || a->second != b->second)
            return false;
    }
    return true;
}

namespace {

// The keys of the last object read out of key order, as read, and the order
// that sorts them. The rows of a table repeat their keys in the same order,
// so matching them costs one comparison per key where sorting costs several.
// Trivially destructible, so that it stays usable at thread exit.
struct KeyShape {
    static constexpr std::size_t kMaxKeys = 32;
    static constexpr std::size_t kMaxBytes = 512;
    std::size_t count;  // 0: none kept
    std::uint16_t begin[kMaxKeys + 1];  // key k is bytes [begin[k], begin[k + 1])
    std::uint8_t order[kMaxKeys];  // the text position of each key in key order
    char bytes[kMaxBytes];

    // Keys are short: compared here rather than through a call each, by two
    // loads from each side that overlap when the key is shorter than both.
    static bool sameBytes(const char* a, const char* b, std::size_t length) noexcept
    {
        if (length >= 8 && length <= 16)
            return load<std::uint64_t>(a) == load<std::uint64_t>(b) &&
                load<std::uint64_t>(a + length - 8) == load<std::uint64_t>(b + length - 8);
        if (length >= 4 && length < 8)
            return load<std::uint32_t>(a) == load<std::uint32_t>(b) &&
                load<std::uint32_t>(a + length - 4) == load<std::uint32_t>(b + length - 4);
        if (length < 4)
            return length == 0 ||
                (a[0] == b[0] && a[length / 2] == b[length / 2] && a[length - 1] == b[length - 1]);
        return std::memcmp(a, b, length) == 0;
    }
    template <typename T> static T load(const char* at) noexcept
    {
        T value;
        std::memcpy(&value, at, sizeof value);
        return value;
    }

    bool matches(Node* const* nodes, std::size_t n) const noexcept
    {
        if (n != count)
            return false;
        for (std::size_t k = 0; k < n; ++k) {
            const JsonText key = nodes[k]->first.view();
            const std::size_t length = begin[k + 1] - begin[k];
            if (key.size() != length || !sameBytes(key.data(), bytes + begin[k], length))
                return false;
        }
        return true;
    }

    // Keeps the shape when its keys fit and are all different.
    void keep(Node* const* nodes, std::size_t n, const std::uint8_t* sorted) noexcept
    {
        count = 0;
        std::size_t used = 0;
        for (std::size_t k = 0; k < n; ++k) {
            const JsonText key = nodes[k]->first.view();
            if (key.size() > kMaxBytes - used)
                return;
            begin[k] = static_cast<std::uint16_t>(used);
            std::memcpy(bytes + used, key.data(), key.size());
            used += key.size();
        }
        begin[n] = static_cast<std::uint16_t>(used);
        for (std::size_t k = 1; k < n; ++k)
            if (nodes[sorted[k]]->first == nodes[sorted[k - 1]]->first)
                return;
        std::memcpy(order, sorted, n);
        count = n;
    }
};
static_assert(std::is_trivially_destructible<KeyShape>::value, "usable at thread exit");
thread_local KeyShape tKeyShape;

}  // namespace

// The members in key order (their pointers sorted), then moved as bytes
// into one block.
void JsonObject::adopt(value_type* slots, size_type count)
{
    if (count == 0)
        return;
    Node* local[KeyShape::kMaxKeys];
    std::vector<Node*> many;
    Node** nodes = local;
    if (count > KeyShape::kMaxKeys) {
        try {
            many.resize(count);
        } catch (...) {
            for (std::size_t k = 0; k < count; ++k)
                slots[k].~Node();
            throw;
        }
        nodes = many.data();
    }
    for (std::size_t k = 0; k < count; ++k)
        nodes[k] = slots + k;
    std::size_t kept = count;
    bool ordered = true;
    for (std::size_t k = 1; k < count && ordered; ++k)
        ordered = keyBefore(nodes[k - 1], nodes[k]);
    if (!ordered) {
        bool distinct = false;
        if (count <= KeyShape::kMaxKeys) {
            KeyShape& shape = tKeyShape;
            std::uint8_t order[KeyShape::kMaxKeys];
            if (shape.matches(nodes, count)) {
                std::memcpy(order, shape.order, count);
                distinct = true;
            } else {
                // Stable, so that of equal keys the one read last is still last.
                for (std::size_t k = 0; k < count; ++k) {
                    const std::uint8_t at = static_cast<std::uint8_t>(k);
                    std::size_t j = k;
                    for (; j > 0 && keyBefore(nodes[at], nodes[order[j - 1]]); --j)
                        order[j] = order[j - 1];
                    order[j] = at;
                }
                shape.keep(nodes, count, order);
            }
            Node* sorted[KeyShape::kMaxKeys];
            for (std::size_t k = 0; k < count; ++k)
                sorted[k] = nodes[order[k]];
            std::memcpy(nodes, sorted, count * sizeof(Node*));
        } else {
            std::stable_sort(nodes, nodes + count, keyBefore);
        }
        if (!distinct) {
            kept = 0;
            for (std::size_t k = 0; k < count; ++k) {
                if (k + 1 < count && nodes[k + 1]->first == nodes[k]->first)
                    nodes[k]->~Node();
                else
                    nodes[kept++] = nodes[k];
            }
        }
    }
    if (kept > UINT32_MAX) {
        for (std::size_t k = 0; k < kept; ++k)
            nodes[k]->~Node();
        throw std::length_error("JsonObject: too many members");
    }
    Node* block;
    try {
        block = allocateNodes(kept);
    } catch (...) {
        for (std::size_t k = 0; k < kept; ++k)
            nodes[k]->~Node();
        throw;
    }
    // Keys and values hold no pointers into themselves: moved as bytes.
    for (std::size_t k = 0; k < kept; ++k)
        std::memcpy(static_cast<void*>(block + k), static_cast<const void*>(nodes[k]), sizeof(Node));
    _block = block;
    _blockCount = static_cast<std::uint32_t>(kept);
    _size = static_cast<std::uint32_t>(kept);
}

}  // namespace JsonBox
