/*
 * Turns passwords into slow salted hashes held in one text field, and checks passwords against
 * them. hashPassword draws a salt, derives a digest and joins scheme, iterations, salt and digest
 * with `$`; passwordMatches parses that field and derives again with the salt and iterations it
 * names, so writer and parser must agree on the format. The forms handed out by
 * keptContentPassword and keptUnknownPassword come from one process-wide map behind a mutex. A
 * failure ends as an empty string or false.
 */
#include "tools/devserver/PasswordHash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

namespace devserver {

namespace {

const char kPasswordHashScheme[] = "pbkdf2-sha256";
constexpr size_t kPasswordSaltBytes = 16;
constexpr size_t kPasswordDigestBytes = 32;
// A kept form naming more iterations than this is refused rather than run:
// a damaged or forged row cannot make a login take minutes.
constexpr long kMostPasswordHashIterations = 10000000;

std::string passwordHex(const unsigned char* bytes, size_t count)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

// Takes only what passwordHex writes: lower-case digits in pairs, at least one pair. "a7" gives 10
// * 16 + 7 = 167. On false, `bytes` may hold the part read so far.
bool passwordUnhex(const std::string& text, std::vector<unsigned char>& bytes)
{
    if (text.empty() || text.size() % 2)
        return false;
    bytes.clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        int value = 0;
        for (char c : {text[i], text[i + 1]}) {
            const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
            if (digit < 0)
                return false;
            value = value * 16 + digit;
        }
        bytes.push_back(static_cast<unsigned char>(value));
    }
    return true;
}

struct KeptPassword {
    long iterations = 0;
    std::vector<unsigned char> salt;
    std::vector<unsigned char> digest;
};

bool readKeptPassword(const std::string& kept, KeptPassword& out)
{
    const std::string scheme = std::string(kPasswordHashScheme) + "$";
    if (kept.compare(0, scheme.size(), scheme) != 0)
        return false;
    const size_t iterationsEnd = kept.find('$', scheme.size());
    // A missing `$` is passed on as npos: npos + 1 wraps to 0, and the search would start again at
    // the scheme's own `$`.
    const size_t saltEnd =
        iterationsEnd == std::string::npos ? iterationsEnd : kept.find('$', iterationsEnd + 1);
    if (saltEnd == std::string::npos)
        return false;
    const std::string iterations = kept.substr(scheme.size(), iterationsEnd - scheme.size());
    char* end = nullptr;
    // A number too large for a long comes back as LONG_MAX, which the upper bound refuses; `*end`
    // refuses anything left after the digits.
    out.iterations = std::strtol(iterations.c_str(), &end, 10);
    return !iterations.empty() && end && !*end && out.iterations > 0 &&
        out.iterations <= kMostPasswordHashIterations &&
        passwordUnhex(kept.substr(iterationsEnd + 1, saltEnd - iterationsEnd - 1), out.salt) &&
        passwordUnhex(kept.substr(saltEnd + 1), out.digest) && out.digest.size() == kPasswordDigestBytes;
}

bool derivePassword(const std::string& password, const std::vector<unsigned char>& salt, long iterations,
    unsigned char* digest)
{
    return PKCS5_PBKDF2_HMAC(password.data(), int(password.size()), salt.data(), int(salt.size()),
               int(iterations), EVP_sha256(), int(kPasswordDigestBytes), digest) == 1;
}

}  // namespace

std::string hashPassword(const std::string& password, int iterations)
{
    std::vector<unsigned char> salt(kPasswordSaltBytes);
    unsigned char digest[kPasswordDigestBytes];
    if (iterations <= 0 || RAND_bytes(salt.data(), int(salt.size())) != 1 ||
        !derivePassword(password, salt, iterations, digest))
        return std::string();
    return std::string(kPasswordHashScheme) + "$" + std::to_string(iterations) + "$" +
        passwordHex(salt.data(), salt.size()) + "$" + passwordHex(digest, sizeof digest);
}

namespace {

// The lock is held while hashing, so threads asking for the same form together make it once. A
// failed hash leaves the entry empty, and the next call tries again.
std::string keptOnce(const std::string& password, int iterations)
{
    static std::mutex mutex;
    static std::map<std::pair<std::string, int>, std::string> kept;
    std::lock_guard<std::mutex> lock(mutex);
    std::string& form = kept[{password, iterations}];
    if (form.empty())
        form = hashPassword(password, iterations);
    return form;
}

}  // namespace

std::string keptContentPassword(const std::string& password, int iterations)
{
    // An empty password must not reach keptOnce, whose entry for it is the form
    // keptUnknownPassword gives out.
    return password.empty() ? std::string() : keptOnce(password, iterations);
}

std::string keptUnknownPassword(int iterations)
{
    return keptOnce(std::string(), iterations);
}

bool isPasswordHash(const std::string& kept)
{
    KeptPassword ignored;
    return readKeptPassword(kept, ignored);
}

bool passwordMatches(const std::string& password, const std::string& kept)
{
    KeptPassword parts;
    unsigned char digest[kPasswordDigestBytes];
    if (!readKeptPassword(kept, parts) || !derivePassword(password, parts.salt, parts.iterations, digest))
        return false;
    // readKeptPassword has already required a digest of kPasswordDigestBytes, so the comparison
    // stays within both buffers.
    return CRYPTO_memcmp(digest, parts.digest.data(), kPasswordDigestBytes) == 0;
}

}  // namespace devserver
