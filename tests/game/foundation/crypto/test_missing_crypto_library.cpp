// When libcrypto cannot be opened, enciphering and deciphering report
// failure, with a log line, and nothing crashes. In a process of its own:
// the library is opened once per process.
#include "engine/base/CCCommon.h"
#include "engine/base/CCSharedLibrary.h"
#include "game/foundation/crypto/GatewaySecrets.h"
#include "game/foundation/crypto/RequestCodec.h"
#include "game/foundation/crypto/StringEncryption.h"
#include "support/child_processes.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> g_logged;

const unsigned char* codecKey()
{
    return reinterpret_cast<const unsigned char*>(GatewaySecrets::kCodecKey);
}

// A well-formed request for `payload`, enciphered by libcrypto called
// directly (the test links it), so that only the codec's own access to the
// library is missing.
std::string sealedElsewhere(const std::string& payload)
{
    const unsigned char iv[16] = {7, 6, 5, 4, 3, 2, 1, 0, 7, 6, 5, 4, 3, 2, 1, 0};
    const std::string plain =
        RequestCodec::formatHeader(0, payload.size(), RequestCodec::crc32Of(payload.data(), payload.size())) +
        payload;
    std::string sealed(plain.size() + 16, '\0');
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int produced = 0, last = 0;
    const bool ok = EVP_EncryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, codecKey(), iv) == 1 &&
        EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(&sealed[0]), &produced,
            reinterpret_cast<const unsigned char*>(plain.data()), int(plain.size())) == 1 &&
        EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(&sealed[produced]), &last) == 1;
    EVP_CIPHER_CTX_free(ctx);
    EXPECT_TRUE(ok);
    sealed.resize(size_t(produced + last));
    return std::string(reinterpret_cast<const char*>(iv), 16) + sealed;
}

TEST(MissingCryptoLibrary, CipherFailsWithALogLine)
{
    if (!vmtest::inProcessOfItsOwn())
        return;
    engine::ccRefuseSharedLibrary("libcrypto.so.3");
    const std::string request = sealedElsewhere("{\"cmd\":\"ping\"}");
    engine::CCSetLogObserver([](const char* text) { g_logged.push_back(text); });

    const unsigned char iv[16] = {};
    int options = 0;
    std::string out = "stale";
    EXPECT_FALSE(StringEncryption::encrypt("sixteen bytes ..", codecKey(), &options, iv, out));
    EXPECT_EQ("", out);
    out = "stale";
    EXPECT_FALSE(StringEncryption::decrypt(request.substr(16), codecKey(), &options, iv, out));
    EXPECT_EQ("", out);

    // A request that decodes with the library comes back unchanged, as
    // undecodable bytes do.
    EXPECT_FALSE(RequestCodec::decode(request, out));
    EXPECT_EQ(request, out);
    // Nothing is enciphered: the IV alone, which no server takes for a request.
    EXPECT_EQ(RequestCodec::kIvLength, RequestCodec::encode("{\"cmd\":\"ping\"}").size());

    engine::CCSetLogObserver(nullptr);
    size_t loaderLines = 0;
    for (const std::string& line : g_logged)
        loaderLines += line.find("Encryption (libcrypto): cannot open libcrypto.so.3") != std::string::npos;
    EXPECT_EQ(1u, loaderLines);
}

}  // namespace
