/*
 * Fills the markers of a text with values the caller has already turned into strings.
 * fillTextTemplate copies plain text up to each "%", has readMarker parse what follows into a
 * Marker, and lets applyMarker cut and pad the next value. The output is never scanned again, so a
 * "%d" inside a value stays text. fillCount is a separate, simpler pass that knows only "%%" and
 * "%d".
 */
#include "game/foundation/data/TextTemplate.h"

#include <cstddef>
#include <cstring>

namespace {

struct Marker {
    std::size_t length = 0;  // bytes from "%" through the conversion letter
    bool leftAlign = false;
    bool zeroPad = false;
    std::size_t width = 0;
    // Tells "%.0s", which cuts the value to nothing, from "%s", which keeps it whole.
    bool hasPrecision = false;
    std::size_t precision = 0;
    char conversion = 0;
};

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Widths above this are taken as a broken template, not as a request for a
// huge run of padding.
constexpr std::size_t kWidthLimit = 4096;

// Reads the number at `at`, moving past it; false when it runs over the limit.
bool readNumber(const std::string& text, std::size_t& at, std::size_t& number)
{
    number = 0;
    while (at < text.size() && isDigit(text[at])) {
        number = number * 10 + static_cast<std::size_t>(text[at] - '0');
        // Checked after each digit, so number cannot overflow: it is at most 4096 before the next
        // digit and 40969 after it.
        if (number > kWidthLimit)
            return false;
        ++at;
    }
    return true;
}

// The marker starting with the "%" at `start`; false when the bytes there do
// not form one. A blank is not taken as a flag: "50% off" is text.
bool readMarker(const std::string& text, std::size_t start, Marker& marker)
{
    std::size_t at = start + 1;
    while (at < text.size() && std::strchr("-0+#", text[at])) {
        if (text[at] == '-')
            marker.leftAlign = true;
        if (text[at] == '0')
            marker.zeroPad = true;
        ++at;
    }
    if (!readNumber(text, at, marker.width))
        return false;
    if (at < text.size() && text[at] == '.') {
        ++at;
        marker.hasPrecision = true;
        // A "." without digits reads as precision 0.
        if (!readNumber(text, at, marker.precision))
            return false;
    }
    while (at < text.size() && std::strchr("hlLqjzt", text[at]))
        ++at;
    if (at >= text.size() || !std::strchr("diuoxXfFeEgGaAcsp@", text[at]))
        return false;
    marker.conversion = text[at];
    // For "%02d" at position 5 the letter is at 8, which makes the length 4.
    marker.length = at + 1 - start;
    return true;
}

std::string applyMarker(const Marker& marker, std::string value)
{
    if (marker.conversion == 's' && marker.hasPrecision && value.size() > marker.precision)
        value.resize(marker.precision);
    // Width only pads: a longer value is never cut to it. Both width and precision count bytes.
    if (value.size() >= marker.width)
        return value;
    const std::size_t pad = marker.width - value.size();
    // Tested before zeroPad, so "-" wins when a marker has both flags.
    if (marker.leftAlign)
        return value + std::string(pad, ' ');
    if (marker.zeroPad && marker.conversion != 's' && marker.conversion != 'c' && marker.conversion != '@') {
        // Zeros go between the sign and the digits: "-5" in "%04d" gives "-005".
        const std::size_t sign = !value.empty() && (value[0] == '-' || value[0] == '+') ? 1 : 0;
        return value.substr(0, sign) + std::string(pad, '0') + value.substr(sign);
    }
    return std::string(pad, ' ') + value;
}

}  // namespace

std::string fillTextTemplate(const std::string& text, const std::vector<std::string>& values)
{
    std::string out;
    out.reserve(text.size());
    std::size_t next = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t percent = text.find('%', at);
        if (percent == std::string::npos) {
            out.append(text, at, std::string::npos);
            break;
        }
        out.append(text, at, percent - at);
        if (percent + 1 < text.size() && text[percent + 1] == '%') {
            out += '%';
            at = percent + 2;
            continue;
        }
        Marker marker;
        if (!readMarker(text, percent, marker)) {
            out += '%';
            // Only the "%" is used up and no value is taken, so the bytes after it are scanned
            // again and may hold a marker of their own.
            at = percent + 1;
            continue;
        }
        // Values left over at the end are ignored.
        if (next < values.size())
            out += applyMarker(marker, values[next++]);
        else
            out.append(text, percent, marker.length);
        at = percent + marker.length;
    }
    return out;
}

std::string fillCount(const std::string& text, int count)
{
    std::string out;
    bool filled = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[i + 1];
        if (next == '%') {
            // Both signs are consumed together, so "%%d" gives "%d" and not the count.
            out += '%';
            ++i;
        } else if (next == 'd' && !filled) {
            out += std::to_string(count);
            filled = true;
            ++i;
        } else {
            // A later "%d" also lands here: "%d of %d" with 3 gives "3 of %d".
            out += '%';
        }
    }
    return out;
}
