#pragma once

#include <cstddef>
#include <string>

// AES-128 in CBC (or ECB) mode over OpenSSL. Stateless: every call sets up
// the cipher afresh from the key and IV it is given.
class StringEncryption {
public:
    enum Operation { kEncrypt = 0, kDecrypt = 1 };
    // Option bits of the options word.
    enum Option { kPKCS7Padding = 1, kECBMode = 2 };

    // Encrypts `data`. Unless the options word holds kECBMode, it is replaced:
    // PKCS#7 padding when the length is not a multiple of 16, none otherwise.
    static bool encrypt(const std::string& data, const unsigned char key[16], int* options,
        const unsigned char iv[16], std::string& out);
    // Decrypts `data` with the caller's options (0: CBC, no padding removed).
    static bool decrypt(const std::string& data, const unsigned char key[16], int* options,
        const unsigned char iv[16], std::string& out);

    // Runs the cipher over `length` bytes at `input` into `output`, which may
    // be `input` itself and must have room for length + 16 bytes. Returns the
    // number of bytes produced, or -1 when the cipher reports an error (for
    // instance a length that is not a whole number of blocks without padding).
    static long doCipher(const void* input, size_t length, void* output, const unsigned char key[16],
        int operation, int* options, const unsigned char iv[16]);

    // One message given as consecutive pieces, each with its own output place:
    // a header and a payload kept apart are enciphered without first being
    // copied together. Every piece but the last is a whole number of blocks
    // and yields exactly its own length; the last piece's output needs room
    // for length + 16 bytes. Options are those of doCipher over the joined
    // length; decryption that removes padding takes a single piece.
    struct Piece {
        const void* input;
        size_t length;
        void* output;
    };
    static long doCipherPieces(const Piece* pieces, size_t count, const unsigned char key[16], int operation,
        int* options, const unsigned char iv[16]);
};
