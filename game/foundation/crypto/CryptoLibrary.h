#pragma once

#include <openssl/evp.h>
#include <openssl/rand.h>

// The functions of OpenSSL's libcrypto the gateway codec calls (AES and the
// IV source). libcrypto is opened with the first request the game encodes,
// not at start-up: nothing before the first frame needs it.
struct CryptoLibrary {
    decltype(&::EVP_CIPHER_CTX_free) CIPHER_CTX_free = nullptr;
    decltype(&::EVP_CIPHER_CTX_new) CIPHER_CTX_new = nullptr;
    decltype(&::EVP_CIPHER_CTX_set_padding) CIPHER_CTX_set_padding = nullptr;
    decltype(&::EVP_CIPHER_fetch) CIPHER_fetch = nullptr;
    decltype(&::EVP_CipherFinal_ex) CipherFinal_ex = nullptr;
    decltype(&::EVP_CipherInit_ex) CipherInit_ex = nullptr;
    decltype(&::EVP_CipherUpdate) CipherUpdate = nullptr;
    decltype(&::RAND_bytes) RAND_bytes = nullptr;
};

// The table, opened on the first call from any thread; null when libcrypto
// or one of its functions is missing (logged once), and encryption,
// decryption and fresh random bytes report failure.
const CryptoLibrary* cryptoLibrary();
