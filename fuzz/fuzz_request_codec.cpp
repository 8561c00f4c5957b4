// Reply decoding on arbitrary frames. The first input byte picks how the rest
// is used: raw encoded bytes, or a plain message (header and payload chosen by
// the fuzzer) sealed under the codec key so the header parser and the
// inflater see it.
#include "game/foundation/crypto/RequestCodec.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string encoded;
    if (data[0] & 1) {
        encoded = rest;
    } else {
        static const unsigned char iv[16] = {7, 1, 4, 2, 8, 5, 7, 1, 4, 2, 8, 5, 7, 1, 4, 2};
        // sealFrame writes its own header; drop it so the fuzzer's bytes are
        // the whole plain message (the second cipher block becomes the IV).
        const std::string outer = RequestCodec::sealFrame(0, rest, 0, iv);
        encoded = outer.substr(16 + 16, 16) + outer.substr(16 + 32);
    }
    const std::string decoded = RequestCodec::decode(encoded);
    (void)decoded;

    char* out = nullptr;
    int outLength = 0;
    if (RequestCodec::inflateGzip(rest.data(), int(rest.size()), &out, &outLength))
        std::free(out);
    return 0;
}
