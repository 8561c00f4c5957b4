/*
 * Scans the text once from left to right, first passing over whatever precedes the number, then
 * building the value digit by digit until a character that cannot belong to it.
 */
#include "game/foundation/store/PriceText.h"

#include <cctype>

double parseFirstNumber(const std::string& text)
{
    size_t i = 0;
    const size_t n = text.size();
    while (i < n && !std::isdigit(static_cast<unsigned char>(text[i])) && text[i] != '-' && text[i] != '+')
        ++i;
    if (i == n)
        return 0;
    double sign = 1;
    if (text[i] == '-' || text[i] == '+') {
        sign = text[i] == '-' ? -1 : 1;
        ++i;
    }
    double value = 0;
    bool point = false;
    double scale = 1;
    for (; i < n; ++i) {
        const char c = text[i];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            if (point) {
                // For "12.5" the value goes 1, 12, and then scale 0.1 adds 5 * 0.1.
                scale /= 10;
                value += (c - '0') * scale;
            } else {
                value = value * 10 + (c - '0');
            }
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    return sign * value;
}
