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
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace JsonBox {

class JsonValue;

namespace detail {
// Small blocks (member nodes, short element buffers, texts) come from
// per-thread pools: documents hold hundreds of thousands of nodes, and the
// general heap spends more time on them than the parser does. Blocks are
// reused, never handed back to the system.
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
    bool operator()(std::string_view a, std::string_view b) const noexcept
    {
        if (!a.empty() && !b.empty() && a[0] != b[0])
            return static_cast<unsigned char>(a[0]) < static_cast<unsigned char>(b[0]);
        return a < b;
    }
};

// A text of length bytes and its terminating NUL, in a block of its own.
char* newText(const char* data, std::size_t length);
inline void dropText(char* text, std::size_t length) noexcept
{
    releaseBlock(text, length + 1);
}
}  // namespace detail

// A read-only view of a text held by a value or a key, valid while its holder
// is alive and unchanged. Always followed by a NUL (c_str). Converts to
// std::string where one is wanted; substr gives a std::string as
// std::string's does.
class JsonText : public std::string_view {
public:
    constexpr JsonText() noexcept : std::string_view("", 0) { }
    constexpr JsonText(const char* data, std::size_t length) noexcept : std::string_view(data, length) { }
    // A NUL-terminated text (so that "a" or a text may stand in a ?: pair).
    constexpr JsonText(const char* text) noexcept : std::string_view(text) { }
    const char* c_str() const noexcept { return data(); }
    std::string str() const { return std::string(data(), size()); }
    operator std::string() const { return str(); }
    std::string substr(size_type pos = 0, size_type count = npos) const
    {
        return std::string(std::string_view::substr(pos, count));
    }

    friend bool operator==(JsonText a, JsonText b) noexcept
    {
        return std::string_view(a) == std::string_view(b);
    }
    friend bool operator!=(JsonText a, JsonText b) noexcept { return !(a == b); }
    friend bool operator==(JsonText a, const char* b) noexcept { return std::string_view(a) == b; }
    friend bool operator!=(JsonText a, const char* b) noexcept { return !(a == b); }
    friend bool operator==(const char* a, JsonText b) noexcept { return b == a; }
    friend bool operator!=(const char* a, JsonText b) noexcept { return !(b == a); }
    friend bool operator==(JsonText a, const std::string& b) noexcept { return std::string_view(a) == b; }
    friend bool operator!=(JsonText a, const std::string& b) noexcept { return !(a == b); }
    friend bool operator==(const std::string& a, JsonText b) noexcept { return b == a; }
    friend bool operator!=(const std::string& a, JsonText b) noexcept { return !(b == a); }
    friend bool operator<(JsonText a, JsonText b) noexcept
    {
        return std::string_view(a) < std::string_view(b);
    }

    friend std::string operator+(JsonText a, JsonText b) { return concat(a, b); }
    friend std::string operator+(JsonText a, const std::string& b) { return concat(a, b); }
    friend std::string operator+(const std::string& a, JsonText b) { return concat(a, b); }
    friend std::string operator+(std::string&& a, JsonText b)
    {
        return std::move(a.append(b.data(), b.size()));
    }
    friend std::string operator+(JsonText a, const char* b) { return concat(a, b); }
    friend std::string operator+(const char* a, JsonText b) { return concat(a, b); }
    friend std::string operator+(JsonText a, char b) { return concat(a, std::string_view(&b, 1)); }
    friend std::string operator+(char a, JsonText b) { return concat(std::string_view(&a, 1), b); }

private:
    static std::string concat(std::string_view a, std::string_view b)
    {
        std::string out;
        out.reserve(a.size() + b.size());
        out.append(a.data(), a.size());
        out.append(b.data(), b.size());
        return out;
    }
};

// An object member's key: up to 15 bytes inside it, a longer one in a block
// of its own. Reads as a JsonText (and converts to std::string).
class JsonKey {
public:
    using size_type = std::size_t;
    static constexpr size_type npos = std::string_view::npos;
    static constexpr std::size_t kInlineChars = 15;

    JsonKey() noexcept { setInlineLength(0); }
    JsonKey(std::string_view text) { assign(text.data(), text.size()); }
    JsonKey(const char* text) : JsonKey(std::string_view(text)) { }
    JsonKey(const char* data, std::size_t length) { assign(data, length); }
    JsonKey(const JsonKey& other) { assign(other.data(), other.size()); }
    JsonKey(JsonKey&& other) noexcept
    {
        std::memcpy(_bytes, other._bytes, sizeof _bytes);
        other.setInlineLength(0);
    }
    JsonKey& operator=(const JsonKey&) = delete;
    JsonKey& operator=(JsonKey&&) = delete;
    ~JsonKey()
    {
        if (!isInline())
            detail::dropText(heapText(), heapLength());
    }

    JsonText view() const noexcept
    {
        return isInline() ? JsonText(_bytes, kInlineChars - static_cast<unsigned char>(_bytes[kInlineChars]))
                          : JsonText(heapText(), heapLength());
    }
    operator JsonText() const noexcept { return view(); }
    operator std::string_view() const noexcept { return view(); }
    operator std::string() const { return view().str(); }
    std::string str() const { return view().str(); }
    const char* c_str() const noexcept { return data(); }
    const char* data() const noexcept { return isInline() ? _bytes : heapText(); }
    size_type size() const noexcept
    {
        return isInline() ? kInlineChars - static_cast<unsigned char>(_bytes[kInlineChars]) : heapLength();
    }
    size_type length() const noexcept { return size(); }
    bool empty() const noexcept { return size() == 0; }
    char operator[](size_type k) const noexcept { return data()[k]; }
    char front() const noexcept { return data()[0]; }
    char back() const noexcept { return data()[size() - 1]; }
    const char* begin() const noexcept { return data(); }
    const char* end() const noexcept { return data() + size(); }
    int compare(std::string_view other) const noexcept { return view().compare(other); }
    size_type find(std::string_view s, size_type pos = 0) const noexcept { return view().find(s, pos); }
    size_type find(char c, size_type pos = 0) const noexcept { return view().find(c, pos); }
    size_type rfind(std::string_view s, size_type pos = npos) const noexcept { return view().rfind(s, pos); }
    size_type rfind(char c, size_type pos = npos) const noexcept { return view().rfind(c, pos); }
    size_type find_first_of(std::string_view s, size_type pos = 0) const noexcept
    {
        return view().find_first_of(s, pos);
    }
    size_type find_first_not_of(std::string_view s, size_type pos = 0) const noexcept
    {
        return view().find_first_not_of(s, pos);
    }
    std::string substr(size_type pos = 0, size_type count = npos) const { return view().substr(pos, count); }

    friend bool operator==(const JsonKey& a, const JsonKey& b) noexcept { return a.view() == b.view(); }
    friend bool operator!=(const JsonKey& a, const JsonKey& b) noexcept { return !(a == b); }
    friend bool operator<(const JsonKey& a, const JsonKey& b) noexcept
    {
        return std::string_view(a.view()) < std::string_view(b.view());
    }
    friend bool operator<(const JsonKey& a, std::string_view b) noexcept
    {
        return std::string_view(a.view()) < b;
    }
    friend bool operator<(std::string_view a, const JsonKey& b) noexcept
    {
        return a < std::string_view(b.view());
    }
    friend bool operator<(const JsonKey& a, const std::string& b) noexcept
    {
        return std::string_view(a.view()) < b;
    }
    friend bool operator<(const std::string& a, const JsonKey& b) noexcept
    {
        return std::string_view(a) < std::string_view(b.view());
    }
    friend bool operator==(const JsonKey& a, JsonText b) noexcept { return a.view() == b; }
    friend bool operator!=(const JsonKey& a, JsonText b) noexcept { return !(a.view() == b); }
    friend bool operator==(JsonText a, const JsonKey& b) noexcept { return a == b.view(); }
    friend bool operator!=(JsonText a, const JsonKey& b) noexcept { return !(a == b.view()); }
    friend bool operator==(const JsonKey& a, std::string_view b) noexcept
    {
        return std::string_view(a.view()) == b;
    }
    friend bool operator!=(const JsonKey& a, std::string_view b) noexcept { return !(a == b); }
    friend bool operator==(std::string_view a, const JsonKey& b) noexcept { return b == a; }
    friend bool operator!=(std::string_view a, const JsonKey& b) noexcept { return !(b == a); }
    friend bool operator==(const JsonKey& a, const char* b) noexcept
    {
        return std::string_view(a.view()) == b;
    }
    friend bool operator!=(const JsonKey& a, const char* b) noexcept { return !(a == b); }
    friend bool operator==(const char* a, const JsonKey& b) noexcept { return b == a; }
    friend bool operator!=(const char* a, const JsonKey& b) noexcept { return !(b == a); }
    friend bool operator==(const JsonKey& a, const std::string& b) noexcept
    {
        return std::string_view(a.view()) == b;
    }
    friend bool operator!=(const JsonKey& a, const std::string& b) noexcept { return !(a == b); }
    friend bool operator==(const std::string& a, const JsonKey& b) noexcept { return b == a; }
    friend bool operator!=(const std::string& a, const JsonKey& b) noexcept { return !(b == a); }
    friend std::string operator+(const JsonKey& a, const std::string& b) { return a.view() + b; }
    friend std::string operator+(const std::string& a, const JsonKey& b) { return a + b.view(); }
    friend std::string operator+(const JsonKey& a, const char* b) { return a.view() + b; }
    friend std::string operator+(const char* a, const JsonKey& b) { return a + b.view(); }

private:
    // Inline: the text, then NULs, and in the last byte 15 less the length
    // (the terminating NUL of a 15-byte key). Otherwise the last byte is
    // kLong and the first bytes hold the block and the length.
    static constexpr unsigned char kLong = 0xFF;
    bool isInline() const noexcept { return static_cast<unsigned char>(_bytes[kInlineChars]) != kLong; }
    void setInlineLength(std::size_t length) noexcept
    {
        std::memset(_bytes, 0, sizeof _bytes);
        _bytes[kInlineChars] = static_cast<char>(kInlineChars - length);
    }
    char* heapText() const noexcept
    {
        char* text;
        std::memcpy(&text, _bytes, sizeof text);
        return text;
    }
    std::size_t heapLength() const noexcept
    {
        std::uint32_t length;
        std::memcpy(&length, _bytes + sizeof(char*), sizeof length);
        return length;
    }
    void assign(const char* data, std::size_t length);

    alignas(8) char _bytes[16];
};

std::ostream& operator<<(std::ostream& out, const JsonKey& key);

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

// Sixteen bytes: a word of payload, a string's length, and a tag word with
// the kind in its low byte and the value's document above it. A string of
// up to kInlineChars bytes lies in the first twelve bytes, NUL-terminated;
// a longer one in a block of its own.
class JsonValue {
public:
    static constexpr std::size_t kInlineChars = 11;

    // Construction. Integers outside the 32-bit range are held as Double.
    JsonValue() noexcept : _tag(kNull)
    {
        _u.d = 0;
        _length = 0;
    }
    JsonValue(std::nullptr_t) noexcept : JsonValue() { }
    JsonValue(std::string_view s);
    JsonValue(const std::string& s) : JsonValue(std::string_view(s)) { }
    JsonValue(const JsonKey& s) : JsonValue(std::string_view(s.view())) { }
    JsonValue(const char* s);  // null pointer gives the empty string
    JsonValue(int v) noexcept : _tag(kInt)
    {
        _u.d = 0;
        _u.i = v;
        _length = 0;
    }
    JsonValue(unsigned int v) noexcept;
    JsonValue(long v) noexcept;
    JsonValue(unsigned long v) noexcept;
    JsonValue(long long v) noexcept;
    JsonValue(unsigned long long v) noexcept;
    JsonValue(double v) noexcept : _tag(kDouble)
    {
        _u.d = v;
        _length = 0;
    }
    JsonValue(bool v) noexcept : _tag(kBool)
    {
        _u.d = 0;
        _u.b = v;
        _length = 0;
    }
    JsonValue(const JsonObject& o);
    JsonValue(JsonObject&& o);
    JsonValue(const JsonArray& a);
    JsonValue(JsonArray&& a);

    JsonValue(const JsonValue& other);
    JsonValue(JsonValue&& other) noexcept : _tag(kNull)
    {
        // What leaves a document read in one go is no longer in its record.
        if (other.home())
            detail::markChanged(other.home());
        stealFrom(other);
    }
    // Deep copy; safe when the source lives inside this value.
    JsonValue& operator=(const JsonValue& other);
    JsonValue& operator=(JsonValue&& other) noexcept;
    ~JsonValue();

    // Kind tests.
    JsonKind getKind() const noexcept { return static_cast<JsonKind>(_tag & kKindMask); }
    bool holdsString() const noexcept { return getKind() == JsonKind::String; }
    bool holdsInt() const noexcept { return getKind() == JsonKind::Int; }
    bool holdsDouble() const noexcept { return getKind() == JsonKind::Double; }
    bool holdsObject() const noexcept { return getKind() == JsonKind::Object; }
    bool holdsArray() const noexcept { return getKind() == JsonKind::Array; }
    bool holdsBool() const noexcept { return getKind() == JsonKind::Bool; }
    bool holdsNull() const noexcept { return getKind() == JsonKind::Null; }

    // Lenient accessors: the held value, or the empty value of the asked kind.
    int intOrZero() const noexcept { return holdsInt() ? _u.i : 0; }
    double doubleOrZero() const noexcept { return holdsDouble() ? _u.d : 0.0; }
    // A whole number in 64 bits: an Int, or a Double holding a whole number
    // of at most 2^53 either way (how a number beyond 32 bits, a time past
    // 2038, is held); 0 for anything else.
    long long wholeOrZero() const noexcept
    {
        if (holdsInt())
            return _u.i;
        constexpr double kExact = 9007199254740992.0;  // 2^53
        if (!holdsDouble() || !(_u.d >= -kExact && _u.d <= kExact))
            return 0;
        const long long whole = static_cast<long long>(_u.d);
        return static_cast<double>(whole) == _u.d ? whole : 0;
    }
    bool boolOrFalse() const noexcept { return holdsBool() && _u.b; }
    // The text, valid while this value is alive and unchanged.
    JsonText stringOrEmpty() const noexcept
    {
        if (!holdsString())
            return JsonText();
        if (_tag & kInlineFlag)
            return JsonText(
                inlineChars(), kInlineChars - static_cast<unsigned char>(inlineChars()[kInlineChars]));
        return JsonText(_u.text, _length);
    }
    const JsonArray& arrayOrEmpty() const noexcept;
    const JsonObject& objectOrEmpty() const noexcept;

    // Mutable access to the held object or array; a value of another kind is
    // replaced by an empty one first.
    JsonObject& objectRef();
    JsonArray& arrayRef();

    // Member by key. The mutable form inserts a null member when it is missing
    // (a value that is not an object becomes an empty object first); the const
    // form never changes anything and gives a null for a missing member.
    JsonValue& operator[](std::string_view key);
    JsonValue& operator[](const char* key);
    const JsonValue& operator[](std::string_view key) const noexcept;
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
    bool hasMember(std::string_view key) const noexcept;
    const JsonValue* findMember(std::string_view key) const noexcept;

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
    // Precondition: this value is null (holds nothing to release). Leaves
    // other null. Every kind is held in the first twelve bytes and the kind
    // byte: copied as bytes (the document numbers stay with their places).
    void stealFrom(JsonValue& other) noexcept
    {
        std::memcpy(static_cast<void*>(this), static_cast<const void*>(&other), kContentBytes);
        _tag = (_tag & ~kKindBits) | (other._tag & kKindBits);
        other._tag = (other._tag & ~kKindBits) | kNull;
        other._u.d = 0;
    }
    // Sets a string of the text (this value holds nothing to release).
    void setString(const char* data, std::size_t length);
    char* inlineChars() noexcept { return reinterpret_cast<char*>(this); }
    const char* inlineChars() const noexcept { return reinterpret_cast<const char*>(this); }
    std::uint32_t home() const noexcept { return _tag >> 8; }
    void setHome(std::uint32_t document) noexcept { _tag = (_tag & kKindBits) | (document << 8); }
    void setKind(std::uint32_t kind) noexcept { _tag = (_tag & ~kKindBits) | kind; }

    friend class JsonReader;
    friend class JsonObject;

    static constexpr std::uint32_t kKindMask = 0x7;
    static constexpr std::uint32_t kInlineFlag = 0x8;
    static constexpr std::uint32_t kKindBits = 0xFF;
    static constexpr std::uint32_t kNull = static_cast<std::uint32_t>(JsonKind::Null);
    static constexpr std::uint32_t kInt = static_cast<std::uint32_t>(JsonKind::Int);
    static constexpr std::uint32_t kDouble = static_cast<std::uint32_t>(JsonKind::Double);
    static constexpr std::uint32_t kBool = static_cast<std::uint32_t>(JsonKind::Bool);
    static constexpr std::size_t kContentBytes = 12;

    union Payload {
        int i;
        double d;
        bool b;
        char* text;
        JsonObject* o;
        JsonArray* a;
    } _u;
    // A string's length when it lies in a block.
    std::uint32_t _length;
    // The kind (and whether a string lies inline) in the low byte; above it
    // the document this value was read into, while it may still go with the
    // document's blocks at once (0: none); see JsonDocument.cpp. The document
    // belongs to the place, not to the content: copies and moves leave it.
    std::uint32_t _tag;
};

// Members ordered by key as byte text ("10" before "2"), looked up by binary
// search. A member never moves once made: a reference to a member (or to its
// value) stays valid while other members are inserted or erased, until that
// member itself is erased or the object is destroyed. Iterators, in
// contrast, are invalidated by any insertion or erasure. An object read or
// copied in one go holds its members side by side in one block, in key
// order; the first insertion or erasure lists them in a sorted array of
// pointers instead (they stay where they are), and members added later are
// nodes of their own.
class JsonObject {
public:
    using key_type = JsonKey;
    using mapped_type = JsonValue;
    using value_type = std::pair<const JsonKey, JsonValue>;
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
        Iterator(const Iterator<false>& other) noexcept : _at(other._at), _node(other._node)
        { }
        reference operator*() const noexcept { return _at ? **_at : *_node; }
        pointer operator->() const noexcept { return _at ? *_at : _node; }
        Iterator& operator++() noexcept
        {
            step(1);
            return *this;
        }
        Iterator operator++(int) noexcept
        {
            Iterator was = *this;
            step(1);
            return was;
        }
        Iterator& operator--() noexcept
        {
            step(-1);
            return *this;
        }
        Iterator operator--(int) noexcept
        {
            Iterator was = *this;
            step(-1);
            return was;
        }
        friend bool operator==(const Iterator& a, const Iterator& b) noexcept
        {
            return a._at == b._at && a._node == b._node;
        }
        friend bool operator!=(const Iterator& a, const Iterator& b) noexcept { return !(a == b); }

    private:
        friend class JsonObject;
        friend class Iterator<!Const>;
        Iterator(value_type* const* at, value_type* node) noexcept : _at(at), _node(node) { }
        void step(std::ptrdiff_t by) noexcept
        {
            if (_at)
                _at += by;
            else
                _node += by;
        }
        // Into the sorted pointers, or else into the block of members.
        value_type* const* _at = nullptr;
        value_type* _node = nullptr;
    };
    using iterator = Iterator<false>;
    using const_iterator = Iterator<true>;

    JsonObject() noexcept = default;
    JsonObject(const JsonObject& other);
    JsonObject(JsonObject&& other) noexcept;
    JsonObject& operator=(const JsonObject& other);
    JsonObject& operator=(JsonObject&& other) noexcept;
    ~JsonObject();

    iterator begin() noexcept { return at(0); }
    iterator end() noexcept { return at(_size); }
    const_iterator begin() const noexcept { return at(0); }
    const_iterator end() const noexcept { return at(_size); }
    const_iterator cbegin() const noexcept { return begin(); }
    const_iterator cend() const noexcept { return end(); }

    size_type size() const noexcept { return _size; }
    bool empty() const noexcept { return _size == 0; }

    iterator find(std::string_view key) noexcept;
    const_iterator find(std::string_view key) const noexcept;
    size_type count(std::string_view key) const noexcept;

    // The member's value, inserting a null member when the key is missing.
    JsonValue& operator[](std::string_view key);

    // Inserts when the key is missing; an existing member is left as it is.
    // With the hint at end() and a key after every other, it appends in
    // constant time (filling an object in key order).
    std::pair<iterator, bool> emplace(std::string_view key, JsonValue value);
    std::pair<iterator, bool> insert(const value_type& member);
    iterator emplace_hint(const_iterator hint, std::string_view key, JsonValue value);

    // erase(key) gives the number of members removed (0 or 1); erase(position)
    // gives the iterator after the removed member.
    size_type erase(std::string_view key);
    iterator erase(const_iterator position);
    void clear() noexcept;

    // Same keys in the same order with equal values.
    bool operator==(const JsonObject& other) const noexcept;
    bool operator!=(const JsonObject& other) const noexcept { return !(*this == other); }

private:
    friend class JsonReader;
    friend class JsonValue;

    value_type* member(size_type k) const noexcept { return _items ? _items[k] : _block + k; }
    iterator at(size_type k) const noexcept
    {
        return _items ? iterator(_items + k, nullptr) : iterator(nullptr, _block ? _block + k : nullptr);
    }
    size_type indexOf(const_iterator position) const noexcept
    {
        return static_cast<size_type>(_items ? position._at - _items : position._node - _block);
    }
    bool inBlock(const value_type* node) const noexcept
    {
        return _block && node >= _block && node < _block + _blockCount;
    }
    size_type lowerBound(std::string_view key) const noexcept;
    // Lists the members of the block in the array of pointers.
    void listBlock();
    // Puts a new node at the position, growing the array when full.
    iterator insertNode(size_type position, value_type* node);
    // Takes over members in any order, of an object that is empty, moving
    // them into a block of their own as bytes: the last of each run of equal
    // keys stands and the others are destroyed. The slots are left as raw
    // storage.
    void adopt(value_type* slots, size_type count);
    void releaseAll() noexcept;
    void releaseMembers() noexcept;
    void prefetchFirst() const noexcept;

    // The sorted pointers (null while the members are the block alone).
    value_type** _items = nullptr;
    // The members read or copied in one go, side by side, and their number
    // there (some may have been erased since the array was made).
    value_type* _block = nullptr;
    std::uint32_t _blockCount = 0;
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
