#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The gateway's message codec. An encoded message is a 16-byte IV in clear
// followed by the AES-128-CBC ciphertext (codec key, that IV) of a plain
// message: a 32-byte ASCII header "ok,<flag>,<length>,<crc>" right-padded
// with spaces, then the payload. flag 0 means a plain payload, anything else
// a zlib/gzip-compressed one whose compressed size is <length>; <crc> is the
// CRC-32 of the uncompressed payload.
namespace RequestCodec {

constexpr size_t kIvLength = 16;
constexpr size_t kHeaderLength = 32;

// The most a compressed payload may inflate to. The largest real reply (a
// full player record with every table) is a few MB; a stream that inflates
// past this is taken for damage or a decompression bomb, not a reply.
constexpr size_t kMaxInflatedLength = size_t(64) << 20;

// Encodes a request: flag 0, a fresh random IV, PKCS#7 padding only when
// the payload length is not a multiple of 16. Never fails.
std::string encode(const std::string& payload);

// Readies what the first request's encoding needs (the crypto library
// loaded, its cipher fetched and its random generator seeded) on a thread
// of its own, once; the first encode otherwise does it on the caller's.
void prepare();

// Decodes a reply. Returns the payload text (for a plain payload, any cipher
// padding the sender added stays at the end), or `bytes` unchanged when they
// cannot be decoded (a compressed payload over kMaxInflatedLength included).
std::string decode(const std::string& bytes);

// The same two, writing into `out` and reusing its storage: a caller that
// codes one message after another keeps a string per direction, and large
// messages then cost no fresh memory each time. `out` may be the input.
void encode(const std::string& payload, std::string& out);
// `out` receives what decode(bytes) returns; true when the bytes were decoded.
bool decode(const std::string& bytes, std::string& out);

// What decodeWithin made of the bytes.
enum class Decoded {
    Payload,  // `out` holds the payload
    NotEncoded,  // not an encoded message, or a damaged one: `out` holds the bytes
    TooLarge,  // the payload would exceed the bound: `out` holds the bytes
};
// decode(bytes, out) for a payload of at most maxLength bytes (a plain one
// with its cipher padding), checked before a compressed one is inflated any
// further than that.
Decoded decodeWithin(const std::string& bytes, std::string& out, size_t maxLength);

// Inflates `length` bytes of a zlib or gzip stream of at most
// kMaxInflatedLength bytes inflated. On success `*out` is a buffer from
// malloc() that the caller releases with free().
bool inflateGzip(const void* data, int length, char** out, int* outLength);

// --- Lower-level pieces, shared with the development server and the tests ---

// Header fields and the bytes that follow the header (cipher padding included).
struct Frame {
    int flag = 0;
    long long length = 0;
    uint32_t crc = 0;
    std::string body;
};

// Decrypts and splits an encoded message. False when it is too short, not a
// whole number of cipher blocks, or its header is not "ok" with four fields.
bool openFrame(const std::string& bytes, Frame& frame);

// Builds an encoded message from its parts: the header says `flag`,
// body.size() and `crc`, the IV is the one given.
std::string sealFrame(int flag, const std::string& body, uint32_t crc, const unsigned char iv[16]);

// The 32-byte header text for these fields.
std::string formatHeader(int flag, size_t length, uint32_t crc);

// zlib CRC-32 of `data`.
uint32_t crc32Of(const void* data, size_t length);

}  // namespace RequestCodec
