/*
 * Enciphers and deciphers buffers with AES-128 through the OpenSSL functions that cryptoLibrary()
 * hands out. The string versions size the output and call doCipher, which wraps its buffer as a
 * single piece for doCipherPieces, where the checks, the choice of padding and the cipher calls
 * are made. Cipher objects are shared by the whole process and contexts by the calls of one
 * thread, so key, IV and padding are set again for each message. Failure travels up as -1, which
 * the string versions turn into false and an empty `out`.
 */
#include "game/foundation/crypto/StringEncryption.h"

#include "game/foundation/crypto/CryptoLibrary.h"

#include <climits>
#include <cstdio>
#include <cstring>

namespace {

// Fetching an algorithm is costly in OpenSSL 3; do it once per mode.
const EVP_CIPHER* cipherFor(const CryptoLibrary& crypto, bool ecb)
{
    // Both modes are fetched on the first call, whichever is asked for. A failed fetch stays null
    // for the life of the process, so the caller checks for it.
    static EVP_CIPHER* cbc = crypto.CIPHER_fetch(nullptr, "AES-128-CBC", nullptr);
    static EVP_CIPHER* ecbMode = crypto.CIPHER_fetch(nullptr, "AES-128-ECB", nullptr);
    return ecb ? ecbMode : cbc;
}

// One context per thread, reset between uses instead of reallocated.
struct ContextHolder {
    // Declared before ctx, whose initializer already calls through it.
    const CryptoLibrary& crypto;
    EVP_CIPHER_CTX* ctx = crypto.CIPHER_CTX_new();
    ~ContextHolder() { crypto.CIPHER_CTX_free(ctx); }
};

EVP_CIPHER_CTX* threadContext(const CryptoLibrary& crypto)
{
    thread_local ContextHolder holder {crypto};
    return holder.ctx;
}

}  // namespace

long StringEncryption::doCipher(const void* input, size_t length, void* output, const unsigned char key[16],
    int operation, int* options, const unsigned char iv[16])
{
    const Piece piece {input, length, output};
    return doCipherPieces(&piece, 1, key, operation, options, iv);
}

long StringEncryption::doCipherPieces(const Piece* pieces, size_t count, const unsigned char key[16],
    int operation, int* options, const unsigned char iv[16])
{
    if (!pieces || count == 0)
        return -1;
    size_t length = 0;
    for (size_t i = 0; i < count; ++i) {
        if (i + 1 < count && pieces[i].length % 16 != 0)
            return -1;
        // Keeps the joined length within INT_MAX - 32, so the casts to int below cannot overflow
        // and the subtraction cannot wrap.
        if (pieces[i].length > size_t(INT_MAX) - 32 - length)
            return -1;
        length += pieces[i].length;
    }

    unsigned char ivCopy[16];
    std::memcpy(ivCopy, iv, sizeof ivCopy);

    int opts = options ? *options : 0;
    if (operation == kEncrypt) {
        // 20 bytes get padding and become 32; 32 bytes get none and stay 32.
        if (opts != kECBMode)
            opts = (length % 16) != 0 ? kPKCS7Padding : 0;
        if (options)
            *options = opts;
    } else if (operation != kDecrypt) {
        std::fprintf(stderr, "Invalid CCOperation parameter [%d] for cipher context.\n", opts);
        return -1;
    }
    // Removing padding holds the last block back until the end, which would
    // shift it into the following piece's place.
    if (operation == kDecrypt && (opts & kPKCS7Padding) && count > 1)
        return -1;

    const CryptoLibrary* crypto = cryptoLibrary();
    if (!crypto)
        return -1;
    EVP_CIPHER_CTX* ctx = threadContext(*crypto);
    const EVP_CIPHER* cipher = cipherFor(*crypto, (opts & kECBMode) != 0);
    if (!ctx || !cipher)
        return -1;
    const int enc = operation == kEncrypt ? 1 : 0;
    if (crypto->CipherInit_ex(ctx, cipher, nullptr, key, ivCopy, enc) != 1)
        return -1;
    // Set for each message, as OpenSSL pads by default.
    crypto->CIPHER_CTX_set_padding(ctx, (opts & kPKCS7Padding) ? 1 : 0);

    long total = 0;
    int produced = 0;
    for (size_t i = 0; i < count; ++i) {
        // Zeroed so that an empty last piece makes the final call write at the start of its
        // output.
        produced = 0;
        if (pieces[i].length > 0 &&
            crypto->CipherUpdate(ctx, static_cast<unsigned char*>(pieces[i].output), &produced,
                static_cast<const unsigned char*>(pieces[i].input), int(pieces[i].length)) != 1)
            return -1;
        if (i + 1 < count && size_t(produced) != pieces[i].length)
            return -1;
        total += produced;
    }
    int last = 0;
    // Writes the padding block, or fails when bytes short of a block remain without padding.
    if (crypto->CipherFinal_ex(
            ctx, static_cast<unsigned char*>(pieces[count - 1].output) + produced, &last) != 1)
        return -1;
    return total + last;
}

bool StringEncryption::encrypt(const std::string& data, const unsigned char key[16], int* options,
    const unsigned char iv[16], std::string& out)
{
    // `out` must not be `data`, which this would overwrite before it is read.
    out.assign(data.size() + 16, '\0');
    long n = doCipher(data.data(), data.size(), &out[0], key, kEncrypt, options, iv);
    if (n < 0) {
        out.clear();
        return false;
    }
    out.resize(size_t(n));
    return true;
}

bool StringEncryption::decrypt(const std::string& data, const unsigned char key[16], int* options,
    const unsigned char iv[16], std::string& out)
{
    out.assign(data.size() + 16, '\0');
    long n = doCipher(data.data(), data.size(), &out[0], key, kDecrypt, options, iv);
    if (n < 0) {
        out.clear();
        return false;
    }
    out.resize(size_t(n));
    return true;
}
