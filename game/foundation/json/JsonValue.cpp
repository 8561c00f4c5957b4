#include "game/foundation/json/JsonBox.h"
#include "game/foundation/json/JsonDetail.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace JsonBox {

// Explicit instantiations keep the container code out of every includer.
}  // namespace JsonBox
template class std::vector<JsonBox::JsonValue, JsonBox::detail::BlockAllocator<JsonBox::JsonValue>>;

namespace JsonBox {

namespace {

const JsonArray kEmptyArray;
const JsonObject kEmptyObject;
const JsonValue kNullValue;

// Container headers come from the same small-block lists as their nodes.
template <typename C, typename... Args> C* makeContainer(Args&&... args)
{
    void* block = detail::allocateBlock(sizeof(C));
    return new (block) C(std::forward<Args>(args)...);
}

template <typename C> void dropContainer(C* container) noexcept
{
    container->~C();
    detail::releaseBlock(container, sizeof(C));
}

}  // namespace

// Integers outside the 32-bit range are held as Double.
template <typename T> static void setWide(JsonValue& value, T v, bool fits) noexcept
{
    value = fits ? JsonValue(static_cast<int>(v)) : JsonValue(static_cast<double>(v));
}

JsonValue::JsonValue(std::string_view s) : _tag(kNull)
{
    _u.d = 0;
    _length = 0;
    setString(s.data(), s.size());
}

JsonValue::JsonValue(const char* s) : _tag(kNull)
{
    _u.d = 0;
    _length = 0;
    if (s)
        setString(s, std::strlen(s));
    else
        setString("", 0);
}

JsonValue::JsonValue(unsigned int v) noexcept : JsonValue()
{
    setWide(*this, v, v <= static_cast<unsigned int>(INT_MAX));
}
JsonValue::JsonValue(long v) noexcept : JsonValue()
{
    setWide(*this, v, v >= INT_MIN && v <= INT_MAX);
}
JsonValue::JsonValue(unsigned long v) noexcept : JsonValue()
{
    setWide(*this, v, v <= static_cast<unsigned long>(INT_MAX));
}
JsonValue::JsonValue(long long v) noexcept : JsonValue()
{
    setWide(*this, v, v >= INT_MIN && v <= INT_MAX);
}
JsonValue::JsonValue(unsigned long long v) noexcept : JsonValue()
{
    setWide(*this, v, v <= static_cast<unsigned long long>(INT_MAX));
}

JsonValue::JsonValue(const JsonObject& o) : _tag(static_cast<std::uint32_t>(JsonKind::Object))
{
    _length = 0;
    _u.o = makeContainer<JsonObject>(o);
}
JsonValue::JsonValue(JsonObject&& o) : _tag(static_cast<std::uint32_t>(JsonKind::Object))
{
    _length = 0;
    _u.o = makeContainer<JsonObject>(std::move(o));
}
JsonValue::JsonValue(const JsonArray& a) : _tag(static_cast<std::uint32_t>(JsonKind::Array))
{
    _length = 0;
    _u.a = makeContainer<JsonArray>(a);
}
JsonValue::JsonValue(JsonArray&& a) : _tag(static_cast<std::uint32_t>(JsonKind::Array))
{
    _length = 0;
    _u.a = makeContainer<JsonArray>(std::move(a));
}

JsonValue::JsonValue(const JsonValue& other) : JsonValue()
{
    copyFrom(other);
}

JsonValue& JsonValue::operator=(const JsonValue& other)
{
    if (this != &other) {
        if (home())
            detail::markChanged(home());
        // Copy first: the source may live inside this value.
        JsonValue copy(other);
        destroy();
        stealFrom(copy);
    }
    return *this;
}

JsonValue& JsonValue::operator=(JsonValue&& other) noexcept
{
    if (this != &other) {
        if (home())
            detail::markChanged(home());
        if (other.home())
            detail::markChanged(other.home());
        // Take the source out before dropping our contents, which may own it.
        JsonValue taken;
        taken.stealFrom(other);
        destroy();
        stealFrom(taken);
    }
    return *this;
}

JsonValue::~JsonValue()
{
    destroy();
}

void JsonValue::destroy() noexcept
{
    switch (getKind()) {
    case JsonKind::String:
        if (!(_tag & kInlineFlag))
            detail::dropText(_u.text, _length);
        break;
    case JsonKind::Object:
        releaseTree(JsonKind::Object, _u.o);
        break;
    case JsonKind::Array:
        releaseTree(JsonKind::Array, _u.a);
        break;
    default:
        break;
    }
    setKind(kNull);
    _u.d = 0;
}

namespace {

// Containers waiting for release on this thread. Trivially destructible, so
// it stays usable while thread-local values are destroyed at thread exit.
struct PendingReleases {
    struct Entry {
        void* container;
        JsonKind kind;
    };
    detail::InlineStack<Entry, 64> entries;
    bool releasing = false;
};
static_assert(std::is_trivially_destructible<PendingReleases>::value, "usable at thread exit");
thread_local PendingReleases tPending;

}  // namespace

// The containers waiting are mostly small (the rows of a table), so the
// fetching ahead within one (JsonObject::releaseAll) starts too late for its
// first members: their memory is asked for while the containers before them
// are released, a step further for each pointer to follow (the holder, then
// its list, then the members).
void JsonValue::prefetchPending(const void* entriesPointer, std::size_t size) noexcept
{
    const auto* entries = static_cast<const PendingReleases::Entry*>(entriesPointer);
    if (size >= 3)
        __builtin_prefetch(entries[size - 3].container);
    if (size >= 2) {
        const PendingReleases::Entry& soon = entries[size - 2];
        if (soon.kind == JsonKind::Object) {
            const auto* object = static_cast<const JsonObject*>(soon.container);
            __builtin_prefetch(object->_items ? static_cast<const void*>(object->_items) : object->_block);
        } else {
            __builtin_prefetch(static_cast<const JsonArray*>(soon.container)->data());
        }
    }
    if (size >= 1) {
        const PendingReleases::Entry& next = entries[size - 1];
        if (next.kind == JsonKind::Object) {
            static_cast<const JsonObject*>(next.container)->prefetchFirst();
        } else if (!static_cast<const JsonArray*>(next.container)->empty()) {
            const JsonValue* elements = static_cast<const JsonArray*>(next.container)->data();
            __builtin_prefetch(elements);
            __builtin_prefetch(elements + 1);
        }
    }
}

void JsonValue::releaseContainer(JsonKind kind, void* container) noexcept
{
    if (kind == JsonKind::Object)
        dropContainer(static_cast<JsonObject*>(container));
    else
        dropContainer(static_cast<JsonArray*>(container));
}

// Releases a container and everything under it without recursion: a value
// built in code may nest far deeper than the reader allows, and the stack
// must not overflow when it goes. While a release runs on a thread, the
// containers it meets inside are set aside and released after their parent,
// the last one first; the elements of a document therefore go back to the
// free lists from last to first, and the next document read is laid out in
// memory in the order it is read and released again.
void JsonValue::releaseTree(JsonKind kind, void* container) noexcept
{
    PendingReleases& pending = tPending;
    if (pending.releasing) {
        // Out of memory for the list: release it here instead, recursing.
        if (!pending.entries.push(PendingReleases::Entry {container, kind}))
            releaseContainer(kind, container);
        return;
    }
    pending.releasing = true;
    releaseContainer(kind, container);
    detail::InlineStack<PendingReleases::Entry, 64>& waiting = pending.entries;
    while (waiting.size > 0) {
        const PendingReleases::Entry next = waiting.items[--waiting.size];
        prefetchPending(waiting.items, waiting.size);
        releaseContainer(next.kind, next.container);
    }
    pending.releasing = false;
    waiting.releaseHeap();
}

// Precondition: this value is null (holds nothing to release).
void JsonValue::copyFrom(const JsonValue& other)
{
    switch (other.getKind()) {
    case JsonKind::String: {
        const JsonText text = other.stringOrEmpty();
        setString(text.data(), text.size());
        return;
    }
    case JsonKind::Object:
        _u.o = makeContainer<JsonObject>(*other._u.o);
        break;
    case JsonKind::Array:
        _u.a = makeContainer<JsonArray>(*other._u.a);
        break;
    case JsonKind::Int:
        _u.i = other._u.i;
        break;
    case JsonKind::Double:
        _u.d = other._u.d;
        break;
    case JsonKind::Bool:
        _u.b = other._u.b;
        break;
    case JsonKind::Null:
        break;
    }
    setKind(other._tag & kKindMask);
}

const JsonArray& JsonValue::arrayOrEmpty() const noexcept
{
    return holdsArray() ? *_u.a : kEmptyArray;
}

const JsonObject& JsonValue::objectOrEmpty() const noexcept
{
    return holdsObject() ? *_u.o : kEmptyObject;
}

JsonObject& JsonValue::objectRef()
{
    if (!holdsObject()) {
        if (home())
            detail::markChanged(home());
        JsonObject* fresh = makeContainer<JsonObject>();
        destroy();
        _u.o = fresh;
        setKind(static_cast<std::uint32_t>(JsonKind::Object));
    }
    return *_u.o;
}

// An array given out for writing may change in any way: its document can
// no longer tell what it holds.
JsonArray& JsonValue::arrayRef()
{
    if (home())
        detail::markChanged(home());
    if (!holdsArray()) {
        JsonArray* fresh = makeContainer<JsonArray>();
        destroy();
        _u.a = fresh;
        setKind(static_cast<std::uint32_t>(JsonKind::Array));
    }
    return *_u.a;
}

JsonValue& JsonValue::operator[](std::string_view key)
{
    return objectRef()[key];
}

JsonValue& JsonValue::operator[](const char* key)
{
    return objectRef()[key ? key : ""];
}

const JsonValue& JsonValue::operator[](std::string_view key) const noexcept
{
    const JsonValue* found = findMember(key);
    return found ? *found : kNullValue;
}

const JsonValue& JsonValue::operator[](const char* key) const noexcept
{
    return (*this)[std::string_view(key ? key : "")];
}

JsonValue& JsonValue::element(long long index)
{
    if (holdsArray() && index >= 0 && static_cast<unsigned long long>(index) < _u.a->size())
        return (*_u.a)[static_cast<std::size_t>(index)];
    if (index < 0 || index >= kMaxElements) {
        // Writes through such an index go nowhere; reads see a null.
        thread_local JsonValue scratch;
        scratch = JsonValue();
        return scratch;
    }
    JsonArray& array = arrayRef();
    const auto position = static_cast<std::size_t>(index);
    if (position >= array.size())
        array.resize(position + 1);
    return array[position];
}

const JsonValue& JsonValue::element(long long index) const noexcept
{
    if (!holdsArray() || index < 0 || static_cast<unsigned long long>(index) >= _u.a->size())
        return kNullValue;
    return (*_u.a)[static_cast<std::size_t>(index)];
}

bool JsonValue::hasMember(std::string_view key) const noexcept
{
    return findMember(key) != nullptr;
}

const JsonValue* JsonValue::findMember(std::string_view key) const noexcept
{
    if (!holdsObject())
        return nullptr;
    auto it = _u.o->find(key);
    return it == _u.o->end() ? nullptr : &it->second;
}

std::size_t JsonValue::size() const noexcept
{
    switch (getKind()) {
    case JsonKind::Object:
        return _u.o->size();
    case JsonKind::Array:
        return _u.a->size();
    default:
        return 0;
    }
}

bool JsonValue::operator==(const JsonValue& other) const noexcept
{
    if (getKind() != other.getKind())
        return false;
    switch (getKind()) {
    case JsonKind::String:
        return stringOrEmpty() == other.stringOrEmpty();
    case JsonKind::Int:
        return _u.i == other._u.i;
    case JsonKind::Double:
        return _u.d == other._u.d;
    case JsonKind::Bool:
        return _u.b == other._u.b;
    case JsonKind::Object:
        return *_u.o == *other._u.o;
    case JsonKind::Array:
        return *_u.a == *other._u.a;
    case JsonKind::Null:
        return true;
    }
    return false;
}

}  // namespace JsonBox
