// Reading JSON text into JsonValue trees.
#include "game/foundation/json/JsonBox.h"
#include "game/foundation/json/JsonDetail.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace JsonBox {

namespace {

// First '"' or '\\' in [p, end), or end. Eight bytes at a time: a byte of the
// word equal to the sought one becomes zero after the exclusive or, and the
// lowest zero byte is found exactly (only bytes above it may be flagged in
// error, and those are never looked at).
inline const char* findQuoteOrBackslash(const char* p, const char* end)
{
#ifdef __SSE2__
    // Sixteen bytes at a time where the target has the instructions for it
    // (every x86-64 does): a compare per sought byte and one mask.
    const __m128i quotes = _mm_set1_epi8('"');
    const __m128i backslashes = _mm_set1_epi8('\\');
    while (end - p >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int found = _mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi8(bytes, quotes), _mm_cmpeq_epi8(bytes, backslashes)));
        if (found)
            return p + __builtin_ctz(static_cast<unsigned>(found));
        p += 16;
    }
#endif
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
    while (end - p >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        const std::uint64_t quote = word ^ (kOnes * '"');
        const std::uint64_t backslash = word ^ (kOnes * '\\');
        const std::uint64_t found =
            ((quote - kOnes) & ~quote & kHighs) | ((backslash - kOnes) & ~backslash & kHighs);
        if (found) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
            return p + (__builtin_ctzll(found) >> 3);
#else
            break;
#endif
        }
        p += 8;
    }
    while (p < end && *p != '"' && *p != '\\')
        ++p;
    return p;
}

}  // namespace

// Recursive descent over a byte range. Depth is bounded by JsonValue::kMaxDepth,
// so the recursion (and the recursive destruction of what it built) stays small;
// the number of values by the budget the caller gives.
class JsonReader {
public:
    JsonReader(const char* begin, const char* end, std::size_t maxValues)
        : _begin(begin), _p(begin), _end(end), _valuesLeft(maxValues)
    { }
    JsonReader(const JsonReader&) = delete;
    JsonReader& operator=(const JsonReader&) = delete;
    ~JsonReader()
    {
        // Stopped by an exception: what was read is released value by value.
        if (_recording)
            detail::endDocument(_document, false);
        // A document with a huge object leaves no lasting memory behind.
        _scratch.releaseHeap();
        _scratch.size = 0;
    }

    bool readDocument(JsonValue& out)
    {
        // A UTF-8 byte order mark, as some editors save data files.
        if (_end - _p >= 3 && static_cast<unsigned char>(_p[0]) == 0xEF &&
            static_cast<unsigned char>(_p[1]) == 0xBB && static_cast<unsigned char>(_p[2]) == 0xBF)
            _p += 3;
        skipSpace();
        if (!readValue(out, 0))
            return false;
        // Trailing bytes: white space, NUL, and the cipher padding a decoded
        // reply may still carry (0x01 to 0x10).
        while (_p < _end) {
            const auto c = static_cast<unsigned char>(*_p);
            if (c > 0x10 && c != ' ')
                return fail("unexpected text after the value");
            ++_p;
        }
        return true;
    }

    std::string errorText() const { return _error + " at offset " + std::to_string(_errorOffset); }

private:
    bool fail(const char* what)
    {
        if (_error.empty()) {
            _error = what;
            _errorOffset = static_cast<std::size_t>(_p - _begin);
        }
        return false;
    }

    void skipSpace()
    {
        // Compact text has none: every byte above the space is not one.
        if (_p<_end&& static_cast<unsigned char>(*_p)> ' ')
            return;
        while (_p < _end) {
            const char c = *_p;
            if (c != ' ' && c != '\n' && c != '\r' && c != '\t')
                break;
            ++_p;
        }
    }

    bool readValue(JsonValue& out, int depth)
    {
        if (_p >= _end)
            return fail("unexpected end of text");
        // Every value costs at least one node, whatever its few bytes of text.
        if (_valuesLeft == 0)
            return fail("more values than allowed");
        --_valuesLeft;
        switch (*_p) {
        case '{':
            return readObject(out, depth + 1);
        case '[':
            return readArray(out, depth + 1);
        case '"': {
            // Most strings hold no escapes: take them whole in one go.
            const char* start = ++_p;
            const char* stop = findQuoteOrBackslash(_p, _end);
            const auto length = static_cast<std::size_t>(stop - start);
            if (stop < _end && *stop == '"') {
                out.setString(start, length);
                _p = stop + 1;
                return true;
            }
            _escaped.assign(start, length);
            _p = stop;
            if (!readString(_escaped))
                return false;
            out.setString(_escaped.data(), _escaped.size());
            return true;
        }
        // The value being read is still null here: set it in place.
        case 't':
            if (!readLiteral("true", 4))
                return false;
            out.setKind(JsonValue::kBool);
            out._u.b = true;
            return true;
        case 'f':
            if (!readLiteral("false", 5))
                return false;
            out.setKind(JsonValue::kBool);
            out._u.b = false;
            return true;
        case 'n':
            return readLiteral("null", 4);
        default:
            return readNumber(out);
        }
    }

    bool readLiteral(const char* word, std::size_t length)
    {
        if (static_cast<std::size_t>(_end - _p) < length || std::memcmp(_p, word, length) != 0)
            return fail("invalid literal");
        _p += length;
        return true;
    }

    // The members are read onto the thread's scratch list of nodes, above
    // those of the objects that enclose this one, and handed to the object
    // in one go once it is read (or has failed: the nodes are owned either
    // way). The object's array is then made once at its exact size.
    bool readObject(JsonValue& out, int depth)
    {
        if (depth > JsonValue::kMaxDepth)
            return fail("nesting too deep");
        ++_p;  // '{'
        JsonObject& members = out.objectRef();
        // A long text whose root is an object is read as a document whose
        // blocks can go at once (the root's own header is not among them: it
        // goes with the value that holds it).
        const bool root = depth == 1 && static_cast<std::size_t>(_end - _begin) >= detail::kDocumentMinBytes;
        if (root) {
            _document = detail::beginDocument();
            _recording = _document != 0;
            members._document = _document;
            members._ownsDocument = _recording;
        } else {
            members._document = _document;
        }
        skipSpace();
        bool ok = true;
        if (_p < _end && *_p == '}') {
            ++_p;
        } else {
            const std::size_t base = _scratch.size;
            ok = readMembers(depth);
            const std::size_t count = _scratch.size - base;
            _scratch.size = base;
            members.adopt(reinterpret_cast<Node*>(_scratch.items + base), count);
        }
        if (root && _recording) {
            _recording = false;
            detail::endDocument(_document, ok);
        }
        return ok;
    }

    bool readMembers(int depth)
    {
        for (;;) {
            if (_p >= _end || *_p != '"')
                return fail("expected a member name");
            const char* keyStart = ++_p;
            const char* keyStop = findQuoteOrBackslash(_p, _end);
            const char* keyText = keyStart;
            auto keyLength = static_cast<std::size_t>(keyStop - keyStart);
            if (keyStop < _end && *keyStop == '"') {
                // The key is built straight from the text.
                _p = keyStop + 1;
            } else {
                _escaped.assign(keyStart, keyLength);
                _p = keyStop;
                if (!readString(_escaped))
                    return false;
                keyText = _escaped.data();
                keyLength = _escaped.size();
            }
            JsonKey key(keyText, keyLength);
            skipSpace();
            if (_p >= _end || *_p != ':')
                return fail("expected ':'");
            ++_p;
            skipSpace();
            // The value is read aside: the list of members may move while
            // the objects inside it are read.
            JsonValue value;
            if (!readValue(value, depth))
                return false;
            detail::MemberSlot* slot = _scratch.pushRoom();
            if (!slot)
                return fail("out of memory");
            // A repeated key keeps the last value (JsonObject::adopt).
            Node* node = new (slot) Node(std::piecewise_construct, std::forward_as_tuple(std::move(key)),
                std::forward_as_tuple(std::move(value)));
            settle(node->second);
            skipSpace();
            if (_p >= _end)
                return fail("unterminated object");
            if (*_p == ',') {
                ++_p;
                skipSpace();
                continue;
            }
            if (*_p == '}') {
                ++_p;
                return true;
            }
            return fail("expected ',' or '}'");
        }
    }

    // The elements are read onto the reader's list of values, above those of
    // the arrays that enclose this one, and moved into the array once it is
    // read, made at its exact size in one go.
    bool readArray(JsonValue& out, int depth)
    {
        if (depth > JsonValue::kMaxDepth)
            return fail("nesting too deep");
        ++_p;  // '['
        JsonArray& elements = out.arrayRef();
        skipSpace();
        if (_p < _end && *_p == ']') {
            ++_p;
            return true;
        }
        const std::size_t base = _values.size();
        const bool ok = readElements(depth);
        const std::size_t count = _values.size() - base;
        elements.reserve(count);
        for (std::size_t k = 0; k < count; ++k) {
            elements.emplace_back(std::move(_values[base + k]));
            settle(elements.back());
        }
        _values.resize(base);
        return ok;
    }

    bool readElements(int depth)
    {
        for (;;) {
            JsonValue element;
            const bool ok = readValue(element, depth);
            _values.push_back(std::move(element));
            if (!ok)
                return false;
            skipSpace();
            if (_p >= _end)
                return fail("unterminated array");
            if (*_p == ',') {
                ++_p;
                skipSpace();
                continue;
            }
            if (*_p == ']') {
                ++_p;
                return true;
            }
            return fail("expected ',' or ']'");
        }
    }

    // A value read into its place for good: it joins the document being read.
    void settle(JsonValue& value) noexcept { value.setHome(_document); }

    static int hexDigit(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    bool readHex4(unsigned& code)
    {
        if (_end - _p < 4)
            return fail("short \\u escape");
        code = 0;
        for (int k = 0; k < 4; ++k) {
            const int d = hexDigit(_p[k]);
            if (d < 0)
                return fail("bad \\u escape");
            code = code * 16 + static_cast<unsigned>(d);
        }
        _p += 4;
        return true;
    }

    static void appendUtf8(std::string& s, unsigned code)
    {
        if (code < 0x80) {
            s += static_cast<char>(code);
        } else if (code < 0x800) {
            s += static_cast<char>(0xC0 | (code >> 6));
            s += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            s += static_cast<char>(0xE0 | (code >> 12));
            s += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            s += static_cast<char>(0xF0 | (code >> 18));
            s += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            s += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    // The decoded text from `from` on is never longer than its source: room
    // for all of it at once, rather than growing the string escape by escape.
    std::size_t decodedBound(const char* from) const
    {
        const char* scan = from;
        for (;;) {
            scan = findQuoteOrBackslash(scan, _end);
            if (scan >= _end || *scan == '"' || _end - scan < 2)
                break;
            scan += 2;
        }
        return static_cast<std::size_t>(scan - from);
    }

    // After the opening quote; leaves _p after the closing quote. Bytes other
    // than '"' and '\\' are taken as they are (raw control characters too, as
    // hand-edited data files hold them).
    bool readString(std::string& s)
    {
        const std::size_t room = s.size() + decodedBound(_p);
        if (room > s.capacity())
            s.reserve(room);
        return readEscapes(s);
    }

    // As readString, into a string that has room for the rest already.
    bool readEscapes(std::string& s)
    {
        for (;;) {
            const char* start = _p;
            _p = findQuoteOrBackslash(_p, _end);
            s.append(start, static_cast<std::size_t>(_p - start));
            if (_p >= _end)
                return fail("unterminated string");
            if (*_p == '"') {
                ++_p;
                return true;
            }
            ++_p;  // backslash
            if (_p >= _end)
                return fail("unterminated string");
            const char e = *_p++;
            switch (e) {
            case '"':
                s += '"';
                break;
            case '\\':
                s += '\\';
                break;
            case '/':
                s += '/';
                break;
            case 'b':
                s += '\b';
                break;
            case 'f':
                s += '\f';
                break;
            case 'n':
                s += '\n';
                break;
            case 'r':
                s += '\r';
                break;
            case 't':
                s += '\t';
                break;
            case 'u': {
                unsigned code;
                if (!readHex4(code))
                    return false;
                if (code >= 0xD800 && code <= 0xDBFF) {
                    // A high surrogate pairs with a following \uDC00..\uDFFF.
                    unsigned low = 0;
                    if (_end - _p >= 6 && _p[0] == '\\' && _p[1] == 'u') {
                        const char* save = _p;
                        _p += 2;
                        if (!readHex4(low))
                            return false;
                        if (low >= 0xDC00 && low <= 0xDFFF) {
                            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                        } else {
                            _p = save;  // read the next escape on its own
                            code = 0xFFFD;
                        }
                    } else {
                        code = 0xFFFD;
                    }
                } else if (code >= 0xDC00 && code <= 0xDFFF) {
                    code = 0xFFFD;  // lone low surrogate
                }
                appendUtf8(s, code);
                break;
            }
            default:
                --_p;
                return fail("bad escape");
            }
        }
    }

    bool readNumber(JsonValue& out)
    {
        const char* start = _p;
        if (_p < _end && *_p == '-')
            ++_p;
        if (_p >= _end || *_p < '0' || *_p > '9')
            return fail("invalid value");
        const char* digits = _p;
        if (*_p == '0') {
            ++_p;
        } else {
            while (_p < _end && *_p >= '0' && *_p <= '9')
                ++_p;
        }
        const std::size_t digitCount = static_cast<std::size_t>(_p - digits);
        bool integral = true;
        if (_p < _end && *_p == '.') {
            integral = false;
            ++_p;
            const char* frac = _p;
            while (_p < _end && *_p >= '0' && *_p <= '9')
                ++_p;
            if (_p == frac)
                return fail("digits expected after '.'");
        }
        if (_p < _end && (*_p == 'e' || *_p == 'E')) {
            integral = false;
            ++_p;
            if (_p < _end && (*_p == '+' || *_p == '-'))
                ++_p;
            const char* exp = _p;
            while (_p < _end && *_p >= '0' && *_p <= '9')
                ++_p;
            if (_p == exp)
                return fail("digits expected in exponent");
        }
        if (integral && digitCount <= 10) {
            // Ten digits fit an int64 with room; keep it Int when it fits 32 bits.
            std::int64_t v = 0;
            for (const char* q = digits; q < digits + digitCount; ++q)
                v = v * 10 + (*q - '0');
            if (*start == '-')
                v = -v;
            if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max()) {
                out.setKind(JsonValue::kInt);
                out._u.i = static_cast<int>(v);
                return true;
            }
        }
        double d = 0.0;
        const auto result = std::from_chars(start, _p, d);
        if (result.ec == std::errc::result_out_of_range) {
            // Beyond the double range: strtod saturates to infinity or to zero
            // with the text's sign.
            d = std::strtod(std::string(start, _p).c_str(), nullptr);
        } else if (result.ec != std::errc() || result.ptr != _p) {
            return fail("invalid number");
        }
        out.setKind(JsonValue::kDouble);
        out._u.d = d;
        return true;
    }

    using Node = detail::MemberNode;

    const char* _begin;
    const char* _p;
    const char* _end;
    std::size_t _valuesLeft;
    std::string _error;
    std::size_t _errorOffset = 0;

    // The members of the objects being read, the innermost object's last,
    // each moved into its object as bytes once the object is read. Kept per
    // thread, so that reading a document allocates nothing for it
    // unless it holds large objects.
    using ScratchNodes = detail::InlineStack<detail::MemberSlot, 64>;
    static ScratchNodes& scratchNodes()
    {
        static_assert(std::is_trivially_destructible<ScratchNodes>::value, "usable at thread exit");
        thread_local ScratchNodes scratch;
        return scratch;
    }

    ScratchNodes& _scratch = scratchNodes();
    // A key or a string with escapes, decoded before it is stored.
    std::string _escaped;
    // The elements of the arrays being read, the innermost array's last.
    std::vector<JsonValue> _values;
    // The document being read (0: none) and whether its blocks are recorded.
    std::uint32_t _document = 0;
    bool _recording = false;
};

JsonValue JsonValue::parseString(const std::string& text)
{
    return parseString(text.data(), text.size(), nullptr);
}

JsonValue JsonValue::parseString(const char* data, std::size_t length)
{
    return parseString(data, length, nullptr);
}

JsonValue JsonValue::parseString(const char* data, std::size_t length, std::string* error)
{
    return parseString(data, length, error, static_cast<std::size_t>(-1));
}

JsonValue JsonValue::parseString(
    const char* data, std::size_t length, std::string* error, std::size_t maxValues)
{
    JsonValue result;
    if (!data) {
        if (error)
            *error = "no text";
        return result;
    }
    JsonReader reader(data, data + length, maxValues);
    if (!reader.readDocument(result)) {
        if (error)
            *error = reader.errorText();
        return JsonValue();
    }
    if (error)
        error->clear();
    return result;
}

namespace {

bool readWholeFile(const std::string& path, std::string& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    // Tables run to megabytes: read into a buffer of the file's size at once
    // rather than growing one chunk at a time (and copying it each time).
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        size = std::ftell(file);
        if (std::fseek(file, 0, SEEK_SET) != 0)
            size = -1;
    }
    if (size > 0) {
        bytes.resize(static_cast<std::size_t>(size));
        bytes.resize(std::fread(&bytes[0], 1, bytes.size(), file));
    }
    // Whatever the size did not tell (a file that grew, a stream without one).
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, n);
    const bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

}  // namespace

bool JsonValue::loadFromFile(const std::string& path)
{
    std::string bytes;
    if (!readWholeFile(path, bytes)) {
        std::fputs(("Failed to open file to load the json: " + path + "\n").c_str(), stdout);
        std::fflush(stdout);
        return false;
    }
    std::string error;
    JsonValue parsed = parseString(bytes.data(), bytes.size(), &error);
    if (!error.empty()) {
        std::fputs(("Failed to read the json of " + path + ": " + error + "\n").c_str(), stdout);
        std::fflush(stdout);
        *this = JsonValue();
        return false;
    }
    *this = std::move(parsed);
    return true;
}

JsonValue JsonValue::parseFile(const std::string& path)
{
    JsonValue value;
    value.loadFromFile(path);
    return value;
}

}  // namespace JsonBox
