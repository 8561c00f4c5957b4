#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// MD5 digest (RFC 1321): context, update, finish.
//
// The class is named MD5_CTX like the classic reference code. OpenSSL's
// <openssl/md5.h> declares a C struct typedef of the same name, so the two
// headers must never meet in one translation unit; nothing of ours includes
// OpenSSL's md5.h. At link level there is no clash: our members are C++
// symbols (mangled with the class name), OpenSSL's are plain C functions
// (MD5_Init, MD5_Update, MD5_Final), and the typedef leaves no symbol.
class MD5_CTX {
public:
    MD5_CTX();
    virtual ~MD5_CTX();

    void update(const void* data, unsigned length);
    // Writes the 16 digest bytes, then resets the context so it can hash again.
    void finish(unsigned char digest[16]);

private:
    void reset();

    uint32_t state[4];
    uint32_t count[2];  // bits hashed so far, low word first
    unsigned char buffer[64];
    unsigned char padding[64];
};

// The 32 lower-case hexadecimal digits of the digest of `data`.
std::string md5Hex(const void* data, size_t length);
inline std::string md5Hex(const std::string& text)
{
    return md5Hex(text.data(), text.size());
}
// Digest bytes as lower-case hex ("%.2x" per byte, in order).
std::string md5DigestToHex(const unsigned char digest[16]);
