// Writing JsonValue trees as text.
#include "game/foundation/json/JsonBox.h"

#include "engine/platform/CCFileUtils.h"

#include <charconv>
#include <cmath>
#include <ostream>

namespace JsonBox {

namespace {

// Appends s as a quoted JSON string. Bytes from 0x80 up pass through unchanged, so UTF-8 text
// stays as it is, unchecked. The length comes from the view, so a zero byte inside the text is
// written as an escape and does not end it.
void appendEscaped(std::string& out, std::string_view s)
{
    static const char kHex[] = "0123456789abcdef";
    out += '"';
    const char* p = s.data();
    const char* end = p + s.size();
    while (p < end) {
        // Copy the run of bytes that need no escape in one go.
        const char* run = p;
        while (p < end) {
            // Without the cast, a platform with signed char would see bytes from 0x80 up as
            // negative, and so below 0x20.
            const auto c = static_cast<unsigned char>(*p);
            if (c < 0x20 || c == '"' || c == '\\')
                break;
            ++p;
        }
        out.append(run, static_cast<std::size_t>(p - run));
        if (p >= end)
            break;
        const auto c = static_cast<unsigned char>(*p++);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
            break;
        }
    }
    out += '"';
}

void appendDouble(std::string& out, double d)
{
    // JSON has no notation for infinities or NaN; such a value reads back as Null, not as a
    // Double.
    if (!std::isfinite(d)) {
        out += "null";
        return;
    }
    char buffer[64];
    // A whole number past 32 bits (a time after 2038) is held as a Double
    // and written whole, digits alone: read back it is a Double again, as
    // the reader keeps only what fits 32 bits an Int. Up to 2^53, where a
    // Double still holds every whole number.
    constexpr double kWholeUpTo = 9007199254740992.0;  // 2^53
    // The limit also keeps the cast to long long in range. 2147483648.0 comes out as 2147483648,
    // while 2147483647.0 would fit an Int and so goes on to get its ".0" below.
    if ((d > 2147483647.0 || d < -2147483648.0) && std::fabs(d) <= kWholeUpTo && d == std::trunc(d)) {
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(d));
        out.append(buffer, result.ptr);
        return;
    }
    // Without a precision, to_chars gives the shortest text that reads back as the same double,
    // whatever the locale. 5.0 gives "5" and needs the suffix; 1e100 gives "1e+100" and is left
    // alone.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, d);
    std::string text(buffer, result.ptr);
    // Keep the kind on reading back: any other Double never looks like an
    // integer.
    if (text.find_first_of(".eE") == std::string::npos)
        text += ".0";
    out += text;
}

void appendIndent(std::string& out, int level)
{
    out.append(static_cast<std::size_t>(level), '\t');
}

// Appends v where the text now ends, with no line break before or after it. level is the depth of
// the line v starts on and matters just when indent is set. Each nested container costs a level of
// recursion, so stack use grows with the depth of the tree.
void write(std::string& out, const JsonValue& v, bool indent, int level)
{
    switch (v.getKind()) {
    case JsonKind::String:
        appendEscaped(out, v.stringOrEmpty());
        break;
    case JsonKind::Int: {
        // The longest int, -2147483648, takes 11 characters. to_chars adds no terminator, so the
        // end comes from result.ptr.
        char buffer[16];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, v.intOrZero());
        out.append(buffer, result.ptr);
        break;
    }
    case JsonKind::Double:
        appendDouble(out, v.doubleOrZero());
        break;
    case JsonKind::Bool:
        out += v.boolOrFalse() ? "true" : "false";
        break;
    case JsonKind::Null:
        out += "null";
        break;
    case JsonKind::Object: {
        const JsonObject& members = v.objectOrEmpty();
        if (members.empty()) {
            out += "{}";
            break;
        }
        out += '{';
        // The comma goes before every member but the first, so none is left before the closing
        // brace.
        bool first = true;
        for (const auto& member : members) {
            if (!first)
                out += ',';
            first = false;
            if (indent) {
                out += '\n';
                appendIndent(out, level + 1);
            }
            appendEscaped(out, member.first.view());
            out += indent ? " : " : ":";
            write(out, member.second, indent, level + 1);
        }
        // The closing brace returns to the container's own level. An object holding "a" with the
        // array [1] puts "a" after one tab, 1 after two, the closing bracket after one and the
        // closing brace after none.
        if (indent) {
            out += '\n';
            appendIndent(out, level);
        }
        out += '}';
        break;
    }
    case JsonKind::Array: {
        const JsonArray& elements = v.arrayOrEmpty();
        if (elements.empty()) {
            out += "[]";
            break;
        }
        out += '[';
        bool first = true;
        for (const auto& element : elements) {
            if (!first)
                out += ',';
            first = false;
            if (indent) {
                out += '\n';
                appendIndent(out, level + 1);
            }
            write(out, element, indent, level + 1);
        }
        if (indent) {
            out += '\n';
            appendIndent(out, level);
        }
        out += ']';
        break;
    }
    }
}

}  // namespace

std::string JsonValue::toCompactString() const
{
    std::string out;
    write(out, *this, false, 0);
    return out;
}

std::string JsonValue::toIndentedString() const
{
    std::string out;
    write(out, *this, true, 0);
    return out;
}

void JsonValue::writeCompact(std::ostream& out) const
{
    const std::string text = toCompactString();
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// The whole text is built in memory first, then sent with an unformatted write, so a width or fill
// set on the stream has no effect.
void JsonValue::writeIndented(std::ostream& out) const
{
    const std::string text = toIndentedString();
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

bool JsonValue::writeToFile(const std::string& path, bool indent) const
{
    const std::string text = indent ? toIndentedString() : toCompactString();
    return engine::CCFileUtils::writeFileAtomically(path, text.data(), text.size());
}

std::ostream& operator<<(std::ostream& out, const JsonValue& value)
{
    value.writeIndented(out);
    return out;
}

}  // namespace JsonBox
