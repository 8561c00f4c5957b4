// The JSON kit: every data table, server reply and request of the game is a
// JsonValue tree. Values have value semantics (copies are deep).
//
// Reading rules callers rely on:
//  - objects keep their members ordered by key as byte text ("10" before "2");
//  - operator[] by key on a mutable value inserts a null member when the key is
//    missing, and turns a value of another kind into an empty object first;
//  - numbers are never converted between kinds: intOrZero of a Double is 0;
//  - the lenient accessors give 0, "", an empty array/object, false or 0.0 for a
//    value of another kind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <iterator>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace JsonBox {

class JsonValue;

namespace detail {
// Small blocks (member nodes, short element buffers) come from per-thread
// pools: documents hold hundreds of thousands of nodes, and the general heap
// spends more time on them than the parser does. Blocks are reused, never
// handed back to the system.
void* allocateBlock(std::size_t bytes);
void releaseBlock(void* block, std::size_t bytes) noexcept;
// Releases count blocks of the same size that lie side by side from first on.
void releaseBlocks(void* first, std::size_t count, std::size_t bytes) noexcept;
// Tells a document read in one go that a part of it changed (JsonDetail.h).
void markChanged(std::uint32_t document) noexcept;

template <typename T> struct BlockAllocator {
    using value_type = T;
    BlockAllocator() noexcept = default;
    template <typename U> BlockAllocator(const BlockAllocator<U>&) noexcept { }
    T* allocate(std::size_t n) { return static_cast<T*>(allocateBlock(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { releaseBlock(p, n * sizeof(T)); }
    template <typename U> bool operator==(const BlockAllocator<U>&) const noexcept { return true; }
    template <typename U> bool operator!=(const BlockAllocator<U>&) const noexcept { return false; }
};

// Byte-wise key order, the same as std::string's; the first bytes are compared
// inline because keys of one object seldom share them.
struct KeyLess {
    bool operator()(const std::string& a, const std::string& b) const noexcept
    {
        if (!a.empty() && !b.empty() && a[0] != b[0])
            return static_cast<unsigned char>(a[0]) < static_cast<unsigned char>(b[0]);
        return a < b;
    }
};
}  // namespace detail

class JsonObject;
using JsonArray = std::vector<JsonValue, detail::BlockAllocator<JsonValue>>;

// Kind codes are part of the data model: Null is 6.
enum class JsonKind : int {
    String = 0,
    Int = 1,
    Double = 2,
    Object = 3,
    Array = 4,
    Bool = 5,
    Null = 6,
};

class JsonValue {
public:
    // Construction. Integers outside the 32-bit range are held as Double.
    JsonValue() noexcept : _kind(JsonKind::Null), _home(0) { _u.i = 0; }
    JsonValue(std::nullptr_t) noexcept : JsonValue() { }
    JsonValue(const std::string& s);
    JsonValue(std::string&& s) noexcept;
    JsonValue(const char* s);  // null pointer gives the empty string
    JsonValue(int v) noexcept : _kind(JsonKind::Int), _home(0) { _u.i = v; }
    JsonValue(unsigned int v) noexcept;
    JsonValue(long v) noexcept;
    JsonValue(unsigned long v) noexcept;
    JsonValue(long long v) noexcept;
    JsonValue(unsigned long long v) noexcept;
    JsonValue(double v) noexcept : _kind(JsonKind::Double), _home(0) { _u.d = v; }
    JsonValue(bool v) noexcept : _kind(JsonKind::Bool), _home(0) { _u.b = v; }
    JsonValue(const JsonObject& o);
    JsonValue(JsonObject&& o);
    JsonValue(const JsonArray& a);
    JsonValue(JsonArray&& a);

    JsonValue(const JsonValue& other);
    JsonValue(JsonValue&& other) noexcept : _kind(JsonKind::Null), _home(0)
    {
        // What leaves a document read in one go is no longer in its record.
        if (other._home)
            detail::markChanged(other._home);
        stealFrom(other);
    }
    // Deep copy; safe when the source lives inside this value.
    JsonValue& operator=(const JsonValue& other);
    JsonValue& operator=(JsonValue&& other) noexcept;
    ~JsonValue();

    // Kind tests.
    JsonKind getKind() const noexcept { return _kind; }
    bool holdsString() const noexcept { return _kind == JsonKind::String; }
    bool holdsInt() const noexcept { return _kind == JsonKind::Int; }
    bool holdsDouble() const noexcept { return _kind == JsonKind::Double; }
    bool holdsObject() const noexcept { return _kind == JsonKind::Object; }
    bool holdsArray() const noexcept { return _kind == JsonKind::Array; }
    bool holdsBool() const noexcept { return _kind == JsonKind::Bool; }
    bool holdsNull() const noexcept { return _kind == JsonKind::Null; }

    // Lenient accessors: the held value, or the empty value of the asked kind.
    int intOrZero() const noexcept { return _kind == JsonKind::Int ? _u.i : 0; }
    double doubleOrZero() const noexcept { return _kind == JsonKind::Double ? _u.d : 0.0; }
    bool boolOrFalse() const noexcept { return _kind == JsonKind::Bool && _u.b; }
    const std::string& stringOrEmpty() const noexcept;
    const JsonArray& arrayOrEmpty() const noexcept;
    const JsonObject& objectOrEmpty() const noexcept;

    // Mutable access to the held object or array; a value of another kind is
    // replaced by an empty one first.
    JsonObject& objectRef();
    JsonArray& arrayRef();

    // Member by key. The mutable form inserts a null member when it is missing
    // (a value that is not an object becomes an empty object first); the const
    // form never changes anything and gives a null for a missing member.
    JsonValue& operator[](const std::string& key);
    JsonValue& operator[](const char* key);
    const JsonValue& operator[](const std::string& key) const noexcept;
    const JsonValue& operator[](const char* key) const noexcept;

    // Element by index. The mutable form turns a value that is not an array into
    // an empty array and grows it with nulls up to the index; a negative index,
    // or growth to kMaxElements or beyond, gives a scratch null whose writes
    // are discarded (an index taken from data never exhausts memory). The const
    // form gives a null for an index outside the array.
    static constexpr long long kMaxElements = 1LL << 24;
    template <typename I, typename std::enable_if<std::is_integral<I>::value, int>::type = 0>
    JsonValue& operator[](I index)
    {
        return element(static_cast<long long>(index));
    }
    template <typename I, typename std::enable_if<std::is_integral<I>::value, int>::type = 0>
    const JsonValue& operator[](I index) const noexcept
    {
        return element(static_cast<long long>(index));
    }

    // Lookups that never insert.
    bool hasMember(const std::string& key) const noexcept;
    const JsonValue* findMember(const std::string& key) const noexcept;

    // Number of elements or members; 0 for the other kinds.
    std::size_t size() const noexcept;

    // Deep equality; values of different kinds are unequal (1 and 1.0 too).
    bool operator==(const JsonValue& other) const noexcept;
    bool operator!=(const JsonValue& other) const noexcept { return !(*this == other); }

    // Reading. parseString reads the first value of the text and accepts after
    // it only white space, NUL and cipher padding bytes (0x01 to 0x10); anything
    // else, or text that is not JSON, gives a null value. A leading UTF-8 byte
    // order mark is skipped. Nesting deeper than kMaxDepth is refused.
    static constexpr int kMaxDepth = 512;
    static JsonValue parseString(const std::string& text);
    static JsonValue parseString(const char* data, std::size_t length);
    // As above; on failure *error (when given) describes the fault and its offset.
    static JsonValue parseString(const char* data, std::size_t length, std::string* error);
    // As above, reading at most maxValues values (each string, number, literal,
    // array and object counts once, wherever it stands): a document with more
    // gives null. For text from outside, where a few bytes per value would
    // otherwise turn a few megabytes into gigabytes of tree.
    static JsonValue parseString(
        const char* data, std::size_t length, std::string* error, std::size_t maxValues);

    // Replaces this value with the document of a file. A file that cannot be
    // opened logs "Failed to open file to load the json: " + path and leaves the
    // value as it was; a file that holds no JSON logs and makes the value null.
    // Returns true when a document was read.
    bool loadFromFile(const std::string& path);
    // The document of a file, or null.
    static JsonValue parseFile(const std::string& path);

    // Writing. Compact: no white space outside strings, "/" not escaped.
    // Indented: one member or element per line, tabs for indentation.
    // Doubles are written so that they read back as the same Double; infinite
    // and NaN doubles are written as null.
    std::string toCompactString() const;
    std::string toIndentedString() const;
    void writeCompact(std::ostream& out) const;
    void writeIndented(std::ostream& out) const;
    // Writes through a temporary file renamed into place; false on any failure.
    bool writeToFile(const std::string& path, bool indent) const;

private:
    JsonValue& element(long long index);
    const JsonValue& element(long long index) const noexcept;
    void destroy() noexcept;
    static void releaseTree(JsonKind kind, void* container) noexcept;
    static void releaseContainer(JsonKind kind, void* container) noexcept;
    static void prefetchPending(const void* entries, std::size_t size) noexcept;
    void copyFrom(const JsonValue& other);
    // Precondition: this value is null. Leaves other null.
    void stealFrom(JsonValue& other) noexcept
    {
        if (other._kind == JsonKind::String) {
            new (&_u.s) std::string(std::move(other._u.s));
            other._u.s.~basic_string();
        } else {
            // Every other kind holds one word at most: copied as bytes.
            static_assert(sizeof(double) == sizeof(void*), "one word");
            std::memcpy(static_cast<void*>(&_u), static_cast<const void*>(&other._u), sizeof(void*));
        }
        _kind = other._kind;
        other._kind = JsonKind::Null;
        other._u.i = 0;
    }

    friend class JsonReader;
    friend class JsonObject;

    JsonKind _kind;
    // The document this value was read into, while it may still go with the
    // document's blocks at once (0: none); see JsonDocument.cpp. Belongs to
    // the place, not to the content: copies and moves leave it as it is.
    std::uint32_t _home;
    union Storage {
        int i;
        double d;
        bool b;
        std::string s;
        JsonObject* o;
        JsonArray* a;
        Storage() noexcept : i(0) { }
        ~Storage() { }
    } _u;
};

// Members ordered by key as byte text ("10" before "2"), looked up by binary
// search. Each member is a node of its own that never moves once made: a
// reference to a member (or to its value) stays valid while other members
// are inserted or erased, until that member itself is erased or the object
// is destroyed. Iterators, in contrast, are invalidated by any insertion or
// erasure. The nodes are listed in one sorted array, so that a document
// read in one go is also released by walking memory in order.
class JsonObject {
public:
    using key_type = std::string;
    using mapped_type = JsonValue;
    using value_type = std::pair<const std::string, JsonValue>;
    using size_type = std::size_t;

    template <bool Const> class Iterator {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = JsonObject::value_type;
        using difference_type = std::ptrdiff_t;
        using reference = typename std::conditional<Const, const value_type&, value_type&>::type;
        using pointer = typename std::conditional<Const, const value_type*, value_type*>::type;

        Iterator() noexcept = default;
        // An iterator converts to a const_iterator, not the other way.
        template <bool C = Const, typename std::enable_if<C, int>::type = 0>
        Iterator(const Iterator<false>& other) noexcept : _at(other._at)
        { }
        reference operator*() const noexcept { return **_at; }
        pointer operator->() const noexcept { return *_at; }
        Iterator& operator++() noexcept
        {
            ++_at;
            return *this;
        }
        Iterator operator++(int) noexcept
        {
            Iterator was = *this;
            ++_at;
            return was;
        }
        Iterator& operator--() noexcept
        {
            --_at;
            return *this;
        }
        Iterator operator--(int) noexcept
        {
            Iterator was = *this;
            --_at;
            return was;
        }
        friend bool operator==(const Iterator& a, const Iterator& b) noexcept { return a._at == b._at; }
        friend bool operator!=(const Iterator& a, const Iterator& b) noexcept { return a._at != b._at; }

    private:
        friend class JsonObject;
        friend class Iterator<!Const>;
        explicit Iterator(value_type* const* at) noexcept : _at(at) { }
        value_type* const* _at = nullptr;
    };
    using iterator = Iterator<false>;
    using const_iterator = Iterator<true>;

    JsonObject() noexcept = default;
    JsonObject(const JsonObject& other);
    JsonObject(JsonObject&& other) noexcept;
    JsonObject& operator=(const JsonObject& other);
    JsonObject& operator=(JsonObject&& other) noexcept;
    ~JsonObject();

    iterator begin() noexcept { return iterator(_items); }
    iterator end() noexcept { return iterator(_items + _size); }
    const_iterator begin() const noexcept { return const_iterator(_items); }
    const_iterator end() const noexcept { return const_iterator(_items + _size); }
    const_iterator cbegin() const noexcept { return begin(); }
    const_iterator cend() const noexcept { return end(); }

    size_type size() const noexcept { return _size; }
    bool empty() const noexcept { return _size == 0; }

    iterator find(const std::string& key) noexcept;
    const_iterator find(const std::string& key) const noexcept;
    size_type count(const std::string& key) const noexcept;

    // The member's value, inserting a null member when the key is missing.
    JsonValue& operator[](const std::string& key);
    JsonValue& operator[](std::string&& key);

    // Inserts when the key is missing; an existing member is left as it is.
    // With the hint at end() and a key after every other, it appends in
    // constant time (filling an object in key order).
    std::pair<iterator, bool> emplace(std::string key, JsonValue value);
    std::pair<iterator, bool> insert(const value_type& member);
    iterator emplace_hint(const_iterator hint, std::string key, JsonValue value);

    // erase(key) gives the number of members removed (0 or 1); erase(position)
    // gives the iterator after the removed member.
    size_type erase(const std::string& key);
    iterator erase(const_iterator position);
    void clear() noexcept;

    // Same keys in the same order with equal values.
    bool operator==(const JsonObject& other) const noexcept;
    bool operator!=(const JsonObject& other) const noexcept { return !(*this == other); }

private:
    friend class JsonReader;
    friend class JsonValue;

    size_type lowerBound(const std::string& key) const noexcept;
    // The member's value, inserted as null when missing (defined and used
    // only in the kit's source).
    template <typename Key> JsonValue& valueFor(Key&& key);
    // Puts a new node at the position, growing the array when full.
    iterator insertNode(size_type position, value_type* node);
    // Takes over nodes in any order, of an object that is empty: the last of
    // each run of equal keys stands and the others are destroyed.
    void adopt(value_type** nodes, size_type count);
    void releaseAll() noexcept;
    void releaseMembers() noexcept;
    static void prefetchFirst(value_type* const* items, size_type size) noexcept;

    value_type** _items = nullptr;
    std::uint32_t _size = 0;
    std::uint32_t _capacity = 0;
    // The document whose blocks this object lies in (0: none), and whether
    // this object is that document's root, which releases it.
    std::uint32_t _document = 0;
    bool _ownsDocument = false;
};

// The indented writer.
std::ostream& operator<<(std::ostream& out, const JsonValue& value);

}  // namespace JsonBox

// The container code for values is compiled once, in the kit's own source.
extern template class std::vector<JsonBox::JsonValue, JsonBox::detail::BlockAllocator<JsonBox::JsonValue>>;
