/*
 * Converts between bytes and Base64 text by regrouping bits: three 8-bit bytes correspond to four
 * 6-bit characters. Decoding collects characters in an accumulator, writes three bytes per full
 * group and treats a padded ending separately; decodeBase64 adds the buffer allocation around
 * that. Encoding runs the same grouping the other way and pads the last group.
 */
#include "engine/base/base64.h"

#include <new>

namespace engine {

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int sextet(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    // Marks a byte the decoder steps over, which lets line breaks and spaces appear inside the
    // text.
    return -1;
}

}  // namespace

int base64DecodeInto(
    const unsigned char* text, unsigned int length, unsigned char* output, unsigned int* outLength)
{
    unsigned int written = 0;
    unsigned int group = 0;  // characters in the current group
    unsigned long accumulator = 0;
    bool padded = false;

    for (unsigned int i = 0; i < length; ++i) {
        if (text[i] == '=') {
            padded = true;
            break;
        }
        int value = sextet(text[i]);
        if (value < 0)
            continue;
        // Each character appends six bits. "TWFu" has the values 19, 22, 5 and 46, which make
        // 0x4D616E, the bytes of "Man".
        accumulator = (accumulator << 6) | (unsigned long)value;
        if (++group == 4) {
            output[written++] = (unsigned char)(accumulator >> 16);
            output[written++] = (unsigned char)(accumulator >> 8);
            output[written++] = (unsigned char)accumulator;
            accumulator = 0;
            group = 0;
        }
    }

    if (padded) {
        if (group == 1) {
            *outLength = written;
            return 1;
        }
        // Two characters carry 12 bits, of which the low four are filler: "TQ==" gives 19 * 64 +
        // 16 = 1232, and 1232 >> 4 is 77, "M".
        if (group == 2) {
            output[written++] = (unsigned char)(accumulator >> 4);
        } else if (group == 3) {
            // Three characters carry 18 bits: two bytes and two filler bits, which the shifts
            // drop.
            output[written++] = (unsigned char)(accumulator >> 10);
            output[written++] = (unsigned char)(accumulator >> 2);
        }
    }
    *outLength = written;
    return 0;
}

int decodeBase64(const unsigned char* text, unsigned int length, unsigned char** out)
{
    *out = nullptr;
    // Null text with length 0 passes and yields a one-byte buffer with result 0, which the caller
    // still has to free.
    if (!text && length)
        return 0;
    // Four characters give at most three bytes, a padded ending at most two
    // more than its whole groups: length * 3 / 4 + 1 always holds the result.
    unsigned long capacity = (unsigned long)length * 3 / 4 + 1;
    unsigned char* buffer = new (std::nothrow) unsigned char[capacity];
    if (!buffer)
        return 0;
    unsigned int written = 0;
    if (base64DecodeInto(text, length, buffer, &written) != 0) {
        delete[] buffer;
        return 0;
    }
    *out = buffer;
    return (int)written;
}

std::string encodeBase64(const unsigned char* data, unsigned int length)
{
    std::string text;
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    text.reserve(((std::size_t)length + 2) / 3 * 4);
    unsigned int i = 0;
    for (; i + 2 < length; i += 3) {
        unsigned long v = (unsigned long)data[i] << 16 | (unsigned long)data[i + 1] << 8 | data[i + 2];
        text += kAlphabet[(v >> 18) & 63];
        text += kAlphabet[(v >> 12) & 63];
        text += kAlphabet[(v >> 6) & 63];
        text += kAlphabet[v & 63];
    }
    // One leftover byte is extended with zero bits to fill two characters, so "M" becomes "TQ==".
    if (length - i == 1) {
        unsigned long v = (unsigned long)data[i] << 16;
        text += kAlphabet[(v >> 18) & 63];
        text += kAlphabet[(v >> 12) & 63];
        text += "==";
    } else if (length - i == 2) {
        unsigned long v = (unsigned long)data[i] << 16 | (unsigned long)data[i + 1] << 8;
        text += kAlphabet[(v >> 18) & 63];
        text += kAlphabet[(v >> 12) & 63];
        text += kAlphabet[(v >> 6) & 63];
        text += '=';
    }
    return text;
}

}  // namespace engine
