/*
 * Binds libcrypto's functions at run time into one table of pointers, which callers reach through
 * cryptoLibrary(). The first call decides the result, table or null, for the rest of the process.
 */
#include "game/foundation/crypto/CryptoLibrary.h"

#include "engine/base/CCSharedLibrary.h"

using engine::CCLibrarySymbol;
using engine::ccSymbolSlot;

const CryptoLibrary* cryptoLibrary()
{
    // A local static is initialised once while concurrent callers wait; a failed load is kept as
    // null and not tried again.
    static const CryptoLibrary* const library = []() -> const CryptoLibrary* {
        static CryptoLibrary table;
        // Pairs each exported name with the field that receives its address. A function added to
        // the struct needs an entry here too, or its pointer stays null.
        const CCLibrarySymbol symbols[] = {
            {"EVP_CIPHER_CTX_free", ccSymbolSlot(&table.CIPHER_CTX_free)},
            {"EVP_CIPHER_CTX_new", ccSymbolSlot(&table.CIPHER_CTX_new)},
            {"EVP_CIPHER_CTX_set_padding", ccSymbolSlot(&table.CIPHER_CTX_set_padding)},
            {"EVP_CIPHER_fetch", ccSymbolSlot(&table.CIPHER_fetch)},
            {"EVP_CipherFinal_ex", ccSymbolSlot(&table.CipherFinal_ex)},
            {"EVP_CipherInit_ex", ccSymbolSlot(&table.CipherInit_ex)},
            {"EVP_CipherUpdate", ccSymbolSlot(&table.CipherUpdate)},
            {"RAND_bytes", ccSymbolSlot(&table.RAND_bytes)},
        };
        const bool loaded = engine::ccLoadSharedLibrary(
            "libcrypto.so.3", symbols, sizeof symbols / sizeof symbols[0], "Encryption (libcrypto)");
        return loaded ? &table : nullptr;
    }();
    return library;
}
