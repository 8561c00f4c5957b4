#ifndef ENGINE_BASE_BASE64_H
#define ENGINE_BASE_BASE64_H

#include <string>

namespace engine {

// Decodes Base64 text (standard alphabet) into a buffer of at least
// length * 3 / 4 + 1 bytes. Bytes outside the alphabet are skipped, "=" ends
// the text; an incomplete group at the end of the text without "=" is dropped.
// Returns 0 on success, 1 when the text ends in a single character before "=".
int base64DecodeInto(
    const unsigned char* text, unsigned int length, unsigned char* output, unsigned int* outLength);

// Decodes into a new[] buffer (free with delete[]). Returns the decoded length;
// a malformed ending gives 0 and a null buffer.
int decodeBase64(const unsigned char* text, unsigned int length, unsigned char** out);

// Encodes bytes as Base64 text with "=" padding and no line breaks.
std::string encodeBase64(const unsigned char* data, unsigned int length);

}  // namespace engine

#endif
