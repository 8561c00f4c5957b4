// Texts of values and keys: short ones inside their holder, longer ones in a
// block of their own (from the small-block pool up to its largest class).
#include "game/foundation/json/JsonDetail.h"

#include <cstdint>
#include <cstring>
#include <ostream>
#include <stdexcept>

namespace JsonBox {

namespace detail {

// Returns a null-terminated copy in a fresh block of length + 1 bytes, which the caller then owns.
// The limit exists because both callers keep the length in 32 bits. With length 0, data is not
// read.
char* newText(const char* data, std::size_t length)
{
    if (length > UINT32_MAX)
        throw std::length_error("JsonBox: text too long");
    auto* text = static_cast<char*>(allocateBlock(length + 1));
    if (length)
        std::memcpy(text, data, length);
    text[length] = '\0';
    return text;
}

}  // namespace detail

void JsonKey::assign(const char* data, std::size_t length)
{
    if (length <= kInlineChars) {
        setInlineLength(length);
        if (length)
            std::memcpy(_bytes, data, length);
        return;
    }
    // The copy is made before the key's bytes are touched, so a throw here leaves the key as it
    // was.
    char* text = detail::newText(data, length);
    const auto stored = static_cast<std::uint32_t>(length);
    std::memset(_bytes, 0, sizeof _bytes);
    std::memcpy(_bytes, &text, sizeof text);
    std::memcpy(_bytes + sizeof text, &stored, sizeof stored);
    // Set after the memset, which would clear the mark.
    _bytes[kInlineChars] = static_cast<char>(kLong);
}

std::ostream& operator<<(std::ostream& out, const JsonKey& key)
{
    const JsonText text = key.view();
    return out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// Overwrites the content without releasing it, so the value must hold nothing that needs release;
// the constructors and copyFrom call it on a null value.
void JsonValue::setString(const char* data, std::size_t length)
{
    if (length <= kInlineChars) {
        char* chars = inlineChars();
        std::memset(chars, 0, kContentBytes);
        if (length)
            std::memcpy(chars, data, length);
        // The last byte counts the unused characters: a text of exactly kInlineChars leaves 0
        // there, which also terminates it.
        chars[kInlineChars] = static_cast<char>(kInlineChars - length);
        setKind(static_cast<std::uint32_t>(JsonKind::String) | kInlineFlag);
        return;
    }
    _u.text = detail::newText(data, length);
    _length = static_cast<std::uint32_t>(length);
    setKind(static_cast<std::uint32_t>(JsonKind::String));
}

}  // namespace JsonBox

namespace JsonBox {
static_assert(sizeof(JsonKey) == 16, "a key is two words");
static_assert(sizeof(JsonValue) == 16, "a value is two words");
static_assert(sizeof(detail::MemberNode) == 32, "a member is a key and a value");
}  // namespace JsonBox
