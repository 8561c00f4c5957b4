/*
 * Copies the text byte by byte, replacing control characters with visible escapes and stopping
 * with "..." once the limit is reached.
 */
#include "game/foundation/device/TerminalText.h"

std::string terminalText(const std::string& text, std::size_t limit)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    const auto escape = [&out](unsigned char byte) {
        out += "\\x";
        out.push_back(digits[byte >> 4]);
        out.push_back(digits[byte & 15]);
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Checked before each character, so an escape is never cut: with limit 3, "ab", a line
        // feed and "c" give ab\n... because the output holds four bytes when "c" is reached.
        if (out.size() >= limit) {
            out += "...";
            break;
        }
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // At the last byte this is 0, so a lone 0xc2 there is kept as it is.
        const unsigned char next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == 0xc2 && next >= 0x80 && next <= 0x9f) {
            // U+0080 to U+009F, among them CSI (U+009B), which a terminal
            // may take as ESC [.
            escape(c);
            escape(next);
            ++i;
        } else if (c < 0x20 || c == 0x7f) {
            escape(c);
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}
