/*
 * Checks MD5 digests two ways: in one call through md5Hex, and through an MD5_CTX that takes the
 * input in pieces. The table in vectors() supplies inputs and expected digests, and
 * digestInPieces() replays each input with different cuts, so a digest that depends on where
 * updates split shows up. The later tests reuse one context after finish() and run an input of
 * many blocks.
 */
#include "game/foundation/crypto/MD5.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Vector {
    std::string input;
    const char* digest;
};

// RFC 1321's test suite, plus inputs on the padding boundaries.
const std::vector<Vector>& vectors()
{
    // Padding adds one byte and an 8-byte length: 55 bytes fill a 64-byte block exactly, 56 spill
    // into a second, and 64 need a second block for padding alone.
    static const std::vector<Vector> v = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
            "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
            "57edf4a22be3c955ac49da2e2107b67a"},
        {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
        {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
        {std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
    };
    return v;
}

// Cycles through `pieces` and clips the last one: 26 bytes with {3, 0, 7} go in as 3, 0, 7, 3, 0,
// 7, 3, 0, 3. A pattern needs at least one nonzero size, or the loop never advances.
std::string digestInPieces(const std::string& input, const std::vector<unsigned>& pieces)
{
    MD5_CTX context;
    size_t at = 0;
    size_t k = 0;
    while (at < input.size()) {
        unsigned piece = pieces[k++ % pieces.size()];
        if (piece > input.size() - at)
            piece = unsigned(input.size() - at);
        context.update(input.data() + at, piece);
        at += piece;
    }
    // An update of no bytes must leave the digest alone; for the empty input it is the only
    // update.
    context.update(input.data(), 0);
    unsigned char digest[16];
    context.finish(digest);
    return md5DigestToHex(digest);
}

TEST(MD5, KnownDigestsWholeAndInPieces)
{
    // Piece patterns include empty updates and pieces that end exactly on a
    // block boundary after a partial block.
    const std::vector<std::vector<unsigned>> patterns = {{1}, {3, 0, 7}, {64}, {63, 1}, {10, 54, 0, 65}};
    for (const Vector& v : vectors()) {
        EXPECT_EQ(md5Hex(v.input), v.digest) << "input of " << v.input.size() << " bytes";
        for (const auto& pattern : patterns)
            EXPECT_EQ(digestInPieces(v.input, pattern), v.digest)
                << "input of " << v.input.size() << " bytes";
    }
}

TEST(MD5, FinishResetsTheContext)
{
    MD5_CTX context;
    unsigned char digest[16];
    // 72 bytes are one whole block and 8 left over, so finish() has both hash state and buffered
    // bytes to clear.
    context.update("some earlier text that spans more than one block of sixty-four bytes.....", 72);
    context.finish(digest);

    context.update("abc", 3);
    context.finish(digest);
    EXPECT_EQ(md5DigestToHex(digest), "900150983cd24fb0d6963f7d28e17f72");

    context.finish(digest);  // nothing fed since: the empty input's digest
    EXPECT_EQ(md5DigestToHex(digest), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(MD5, LongInputAcrossManyBlocks)
{
    // 1280 bytes make exactly 20 blocks. The pieces 100, 28 and 1 add up to 129, so each round
    // starts one byte further into a block.
    std::string input;
    for (int r = 0; r < 5; ++r)
        for (int i = 0; i < 256; ++i)
            input.push_back(char(i));
    EXPECT_EQ(md5Hex(input), "82829f1f3f2bb0f18b25f278e5bba8bd");
    EXPECT_EQ(digestInPieces(input, {100, 28, 1}), "82829f1f3f2bb0f18b25f278e5bba8bd");
}

}  // namespace
