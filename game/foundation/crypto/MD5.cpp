/*
 * Computes MD5 digests incrementally. MD5_CTX carries the four-word state, the bit count and a
 * buffer for the incomplete block between calls; update passes each full 64-byte block to
 * transform, and finish pads through update itself before writing the state out. md5Hex runs that
 * whole sequence for a single input and returns hex text. Words are read and written low byte
 * first whatever the host's byte order.
 */
#include "game/foundation/crypto/MD5.h"

#include <cstring>

namespace {

// n must lie in 1 to 31, since n = 0 would shift by 32, which is undefined; the rounds use 4 to
// 23.
inline uint32_t rotl(uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

// Built byte by byte, so p needs no alignment: bytes 01 02 03 04 give 0x04030201.
inline uint32_t loadLE(const unsigned char* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

inline void storeLE(unsigned char* p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

// A bitwise choice: where x has a 1 the result takes y's bit, elsewhere z's.
#define MD5_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
// The same choice with z as the selector: x's bit where z is 1, y's where it is 0.
#define MD5_G(x, y, z) ((y) ^ ((z) & ((x) ^ (y))))
#define MD5_H(x, y, z) ((x) ^ (y) ^ (z))
#define MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))
// Expands to two statements, so it must not be the lone body of an unbraced if. The sums rely on
// uint32_t wrapping modulo 2^32.
#define MD5_STEP(f, a, b, c, d, x, s, ac)                                                                    \
    (a) += f((b), (c), (d)) + (x) + uint32_t(ac);                                                            \
    (a) = rotl((a), (s)) + (b)

// One 64-byte block; rounds unrolled with the shift amounts and sine-derived
// constants of the RFC.
void transform(uint32_t state[4], const unsigned char block[64])
{
    uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = loadLE(block + 4 * i);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];

    // Each step overwrites its first argument, so the variable order shifts by one per line, and
    // the next step already uses the new value.
    MD5_STEP(MD5_F, a, b, c, d, x[0], 7, 0xd76aa478);
    MD5_STEP(MD5_F, d, a, b, c, x[1], 12, 0xe8c7b756);
    MD5_STEP(MD5_F, c, d, a, b, x[2], 17, 0x242070db);
    MD5_STEP(MD5_F, b, c, d, a, x[3], 22, 0xc1bdceee);
    MD5_STEP(MD5_F, a, b, c, d, x[4], 7, 0xf57c0faf);
    MD5_STEP(MD5_F, d, a, b, c, x[5], 12, 0x4787c62a);
    MD5_STEP(MD5_F, c, d, a, b, x[6], 17, 0xa8304613);
    MD5_STEP(MD5_F, b, c, d, a, x[7], 22, 0xfd469501);
    MD5_STEP(MD5_F, a, b, c, d, x[8], 7, 0x698098d8);
    MD5_STEP(MD5_F, d, a, b, c, x[9], 12, 0x8b44f7af);
    MD5_STEP(MD5_F, c, d, a, b, x[10], 17, 0xffff5bb1);
    MD5_STEP(MD5_F, b, c, d, a, x[11], 22, 0x895cd7be);
    MD5_STEP(MD5_F, a, b, c, d, x[12], 7, 0x6b901122);
    MD5_STEP(MD5_F, d, a, b, c, x[13], 12, 0xfd987193);
    MD5_STEP(MD5_F, c, d, a, b, x[14], 17, 0xa679438e);
    MD5_STEP(MD5_F, b, c, d, a, x[15], 22, 0x49b40821);

    // This round takes word (5i + 1) mod 16 at step i: 1, 6, 11, 0 and so on.
    MD5_STEP(MD5_G, a, b, c, d, x[1], 5, 0xf61e2562);
    MD5_STEP(MD5_G, d, a, b, c, x[6], 9, 0xc040b340);
    MD5_STEP(MD5_G, c, d, a, b, x[11], 14, 0x265e5a51);
    MD5_STEP(MD5_G, b, c, d, a, x[0], 20, 0xe9b6c7aa);
    MD5_STEP(MD5_G, a, b, c, d, x[5], 5, 0xd62f105d);
    MD5_STEP(MD5_G, d, a, b, c, x[10], 9, 0x02441453);
    MD5_STEP(MD5_G, c, d, a, b, x[15], 14, 0xd8a1e681);
    MD5_STEP(MD5_G, b, c, d, a, x[4], 20, 0xe7d3fbc8);
    MD5_STEP(MD5_G, a, b, c, d, x[9], 5, 0x21e1cde6);
    MD5_STEP(MD5_G, d, a, b, c, x[14], 9, 0xc33707d6);
    MD5_STEP(MD5_G, c, d, a, b, x[3], 14, 0xf4d50d87);
    MD5_STEP(MD5_G, b, c, d, a, x[8], 20, 0x455a14ed);
    MD5_STEP(MD5_G, a, b, c, d, x[13], 5, 0xa9e3e905);
    MD5_STEP(MD5_G, d, a, b, c, x[2], 9, 0xfcefa3f8);
    MD5_STEP(MD5_G, c, d, a, b, x[7], 14, 0x676f02d9);
    MD5_STEP(MD5_G, b, c, d, a, x[12], 20, 0x8d2a4c8a);

    // Here the word is (3i + 5) mod 16: 5, 8, 11, 14 and so on.
    MD5_STEP(MD5_H, a, b, c, d, x[5], 4, 0xfffa3942);
    MD5_STEP(MD5_H, d, a, b, c, x[8], 11, 0x8771f681);
    MD5_STEP(MD5_H, c, d, a, b, x[11], 16, 0x6d9d6122);
    MD5_STEP(MD5_H, b, c, d, a, x[14], 23, 0xfde5380c);
    MD5_STEP(MD5_H, a, b, c, d, x[1], 4, 0xa4beea44);
    MD5_STEP(MD5_H, d, a, b, c, x[4], 11, 0x4bdecfa9);
    MD5_STEP(MD5_H, c, d, a, b, x[7], 16, 0xf6bb4b60);
    MD5_STEP(MD5_H, b, c, d, a, x[10], 23, 0xbebfbc70);
    MD5_STEP(MD5_H, a, b, c, d, x[13], 4, 0x289b7ec6);
    MD5_STEP(MD5_H, d, a, b, c, x[0], 11, 0xeaa127fa);
    MD5_STEP(MD5_H, c, d, a, b, x[3], 16, 0xd4ef3085);
    MD5_STEP(MD5_H, b, c, d, a, x[6], 23, 0x04881d05);
    MD5_STEP(MD5_H, a, b, c, d, x[9], 4, 0xd9d4d039);
    MD5_STEP(MD5_H, d, a, b, c, x[12], 11, 0xe6db99e5);
    MD5_STEP(MD5_H, c, d, a, b, x[15], 16, 0x1fa27cf8);
    MD5_STEP(MD5_H, b, c, d, a, x[2], 23, 0xc4ac5665);

    // Here the word is 7i mod 16: 0, 7, 14, 5 and so on.
    MD5_STEP(MD5_I, a, b, c, d, x[0], 6, 0xf4292244);
    MD5_STEP(MD5_I, d, a, b, c, x[7], 10, 0x432aff97);
    MD5_STEP(MD5_I, c, d, a, b, x[14], 15, 0xab9423a7);
    MD5_STEP(MD5_I, b, c, d, a, x[5], 21, 0xfc93a039);
    MD5_STEP(MD5_I, a, b, c, d, x[12], 6, 0x655b59c3);
    MD5_STEP(MD5_I, d, a, b, c, x[3], 10, 0x8f0ccc92);
    MD5_STEP(MD5_I, c, d, a, b, x[10], 15, 0xffeff47d);
    MD5_STEP(MD5_I, b, c, d, a, x[1], 21, 0x85845dd1);
    MD5_STEP(MD5_I, a, b, c, d, x[8], 6, 0x6fa87e4f);
    MD5_STEP(MD5_I, d, a, b, c, x[15], 10, 0xfe2ce6e0);
    MD5_STEP(MD5_I, c, d, a, b, x[6], 15, 0xa3014314);
    MD5_STEP(MD5_I, b, c, d, a, x[13], 21, 0x4e0811a1);
    MD5_STEP(MD5_I, a, b, c, d, x[4], 6, 0xf7537e82);
    MD5_STEP(MD5_I, d, a, b, c, x[11], 10, 0xbd3af235);
    MD5_STEP(MD5_I, c, d, a, b, x[2], 15, 0x2ad7d2bb);
    MD5_STEP(MD5_I, b, c, d, a, x[9], 21, 0xeb86d391);

    // Adding to the old state, not replacing it, chains this block to all those before it.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

#undef MD5_F
#undef MD5_G
#undef MD5_H
#undef MD5_I
#undef MD5_STEP

}  // namespace

MD5_CTX::MD5_CTX()
{
    std::memset(padding, 0, sizeof padding);
    // A single 1 bit, then zeros. 64 bytes are enough, as finish takes between 1 and 64 of them.
    padding[0] = 0x80;
    reset();
}

MD5_CTX::~MD5_CTX() = default;

void MD5_CTX::reset()
{
    state[0] = 0x67452301u;
    state[1] = 0xefcdab89u;
    state[2] = 0x98badcfeu;
    state[3] = 0x10325476u;
    count[0] = count[1] = 0;
    std::memset(buffer, 0, sizeof buffer);
}

void MD5_CTX::update(const void* data, unsigned length)
{
    const unsigned char* input = static_cast<const unsigned char*>(data);
    // Bits to bytes, modulo 64, gives the fill of the buffer: after 100 bytes count[0] is 800 and
    // index is 36.
    unsigned index = (count[0] >> 3) & 0x3f;

    uint32_t bitsLow = count[0] + (uint32_t(length) << 3);
    // An unsigned sum smaller than one of its operands has wrapped, so a carry goes to the high
    // word.
    if (bitsLow < count[0])
        ++count[1];
    // Adds the top three bits that the shift by 3 pushed out: a length of 2^30 bytes adds 2 here
    // and 0 to the low word.
    count[1] += uint32_t(length) >> 29;
    count[0] = bitsLow;

    unsigned partLength = 64 - index;
    unsigned i = 0;
    // With index 36 and length 100, 28 bytes complete the buffered block, the loop hashes 64 more
    // straight from the input, and the last 8 are buffered at offset 0.
    if (length >= partLength) {
        if (index != 0) {
            std::memcpy(buffer + index, input, partLength);
            transform(state, buffer);
            i = partLength;
        }
        for (; i + 64 <= length; i += 64)
            transform(state, input + i);
        index = 0;
    }
    // Skips memcpy when nothing is left, which also covers an empty input with a null pointer.
    if (i < length)
        std::memcpy(buffer + index, input + i, length - i);
}

void MD5_CTX::finish(unsigned char digest[16])
{
    unsigned char bits[8];
    // The length is captured before padding, because update counts the padding bytes as well.
    storeLE(bits, count[0]);
    storeLE(bits + 4, count[1]);

    unsigned index = (count[0] >> 3) & 0x3f;
    // Pads to 8 bytes short of a block boundary: index 3 gives 53 bytes, while index 60 has no
    // room for the length and gives 60, running into a second block.
    unsigned padLength = index < 56 ? 56 - index : 120 - index;
    update(padding, padLength);
    // These 8 bytes complete the block, so update transforms it and state is final below.
    update(bits, 8);

    for (int i = 0; i < 4; ++i)
        storeLE(digest + 4 * i, state[i]);
    reset();
}

std::string md5DigestToHex(const unsigned char digest[16])
{
    static const char kHex[] = "0123456789abcdef";
    std::string text(32, '0');
    for (int i = 0; i < 16; ++i) {
        // High nibble first: 0xa7 becomes "a7".
        text[2 * i] = kHex[digest[i] >> 4];
        text[2 * i + 1] = kHex[digest[i] & 0x0f];
    }
    return text;
}

std::string md5Hex(const void* data, size_t length)
{
    MD5_CTX context;
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    // update() takes an unsigned length; feed very large inputs in slices.
    const size_t kSlice = size_t(1) << 30;
    // The last slice, at most 2^30 bytes, is left to the call after the loop, which also handles
    // empty input with length 0.
    while (length > kSlice) {
        context.update(bytes, unsigned(kSlice));
        bytes += kSlice;
        length -= kSlice;
    }
    context.update(bytes, unsigned(length));
    unsigned char digest[16];
    context.finish(digest);
    return md5DigestToHex(digest);
}
