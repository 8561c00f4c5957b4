/*
 * Checks and normalises client input: text is decoded byte by byte into code points and measured
 * in UTF-16 units, lists are reduced to distinct texts, and bytes are hashed to hexadecimal.
 * shownTextLength builds on strictUtf16Length and then scans for control characters. Both length
 * functions answer -1 for refused text, so 0 is a valid length, that of empty text.
 */
#include "tools/devserver/InputRules.h"

#include "tools/devserver/HandlerKit.h"

#include <openssl/evp.h>

#include <cstdio>
#include <unordered_set>

namespace devserver {

long long strictUtf16Length(const std::string& text)
{
    long long units = 0;
    const std::size_t size = text.size();
    for (std::size_t i = 0; i < size;) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        if (lead == 0)
            return -1;
        if (lead < 0x80) {
            ++units;
            ++i;
            continue;
        }
        std::size_t length;
        unsigned long point;
        // The smallest code point that needs this many bytes; anything below it is an overlong
        // form. The bytes C0 80 decode to 0, under 0x80, and are refused.
        unsigned long least;
        if ((lead & 0xe0) == 0xc0) {
            length = 2;
            point = lead & 0x1f;
            least = 0x80;
        } else if ((lead & 0xf0) == 0xe0) {
            length = 3;
            point = lead & 0x0f;
            least = 0x800;
        } else if ((lead & 0xf8) == 0xf0) {
            length = 4;
            point = lead & 0x07;
            least = 0x10000;
        } else {
            return -1;  // a continuation byte, or a lead byte no UTF-8 has
        }
        if (size - i < length)
            return -1;
        for (std::size_t k = 1; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xc0) != 0x80)
                return -1;
            // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            point = (point << 6) | (next & 0x3f);
        }
        if (point < least || point > 0x10ffff || (point >= 0xd800 && point <= 0xdfff))
            return -1;
        // Four-byte forms lie above U+FFFF and take a surrogate pair in UTF-16.
        units += length == 4 ? 2 : 1;
        i += length;
    }
    return units;
}

long long shownTextLength(const std::string& text, LineBreaks lineBreaks)
{
    const long long units = strictUtf16Length(text);
    if (units < 0)
        return -1;
    // Strict UTF-8 codes C1 as 0xC2 followed by 0x80 to 0x9F, and a byte
    // below 0x80 is the character itself.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // A line feed is judged by `lineBreaks` alone, as it would otherwise fall under the
        // control range.
        if (c == '\n' ? lineBreaks == LineBreaks::Refused : c < 0x20 || c == 0x7f)
            return -1;
        // A continuation byte is at least 0x80, so only the upper end is tested: C2 85 is refused,
        // C2 A9 passes.
        if (c == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9f)
            return -1;
    }
    return units;
}

std::vector<std::string> distinctEntries(const JsonBox::JsonValue& list)
{
    std::vector<std::string> entries;
    std::unordered_set<std::string> seen;
    auto take = [&](const JsonBox::JsonValue& value) {
        std::string text = textOf(value);
        // The set takes a copy, which leaves `text` free to be moved. The number 7 and the text
        // "7" count as one entry.
        if (seen.insert(text).second)
            entries.push_back(std::move(text));
    };
    for (const auto& member : list.objectOrEmpty())
        take(member.second);
    for (const JsonBox::JsonValue& element : list.arrayOrEmpty())
        take(element);
    return entries;
}

std::string sha256Hex(const std::string& bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // A failed digest gives an empty string, which cannot be mistaken for 64 digits.
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        return std::string();
    std::string hex;
    hex.reserve(2 * length);
    for (unsigned int i = 0; i < length; ++i) {
        char pair[3];
        // The padding keeps a byte such as 0x0a at two digits, so the length stays fixed.
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        hex += pair;
    }
    return hex;
}

}  // namespace devserver
