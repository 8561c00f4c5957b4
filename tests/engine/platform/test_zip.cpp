/*
 * Checks decompression of zlib and gzip buffers, .gz files and CCZ files, and then Base64 in both
 * directions. Most tests build a stream from patterned bytes, unpack it and compare the result, or
 * damage the stream and expect a failure code with a null buffer. Output pointers often start as
 * the invalid address 1, so a function that forgets to set them on failure is caught. Who frees a
 * buffer depends on the source: buffers from memory and Base64 go to delete[], buffers from files
 * to std::free.
 */
#include "engine/base/base64.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/platform/ZipUtils.h"
#include "tools/fixtures/Fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

using namespace engine;
using fixtures::Bytes;

namespace {

// Unpacks a stream and frees the buffer, so callers deal only with a copy. A null buffer turns
// length n into -n - 1: the expected 0 becomes -1, which cannot be mistaken for a successful empty
// result.
Bytes inflated(const Bytes& input, int& length)
{
    unsigned char* out = reinterpret_cast<unsigned char*>(1);
    length = inflateBuffer(input.data(), (unsigned int)input.size(), &out);
    Bytes result = out ? Bytes(out, out + length) : Bytes();
    if (!out)
        length = -length - 1;  // marks a null buffer for the caller
    delete[] out;
    return result;
}

TEST(Inflate, ZlibAndGzipStreamsGrowTheBufferAndComeBackWhole)
{
    // 600 KB forces the 256 KB buffer to grow twice.
    Bytes original = fixtures::patternBytes(600 * 1024);
    // The same call takes both wrappers; the caller does not say which one it passes.
    for (const Bytes& stream : {fixtures::zlibBytes(original), fixtures::gzipBytes(original)}) {
        int length = 0;
        Bytes out = inflated(stream, length);
        EXPECT_EQ(length, (int)original.size());
        EXPECT_TRUE(out == original);
    }
}

TEST(Inflate, DamagedStreamsGiveZeroAndNoBuffer)
{
    Bytes original = fixtures::patternBytes(300 * 1024);
    Bytes whole = fixtures::zlibBytes(original);
    Bytes cut(whole.begin(), whole.begin() + whole.size() / 2);
    Bytes flipped = whole;
    // Inverts one byte in the middle, so the length stays right and only the content is wrong.
    flipped[whole.size() / 2] ^= 0xff;
    // A zlib stream ends with a four-byte checksum. All the compressed data is present here, but
    // it cannot be verified, so the result must still be refused.
    Bytes noTrailer(whole.begin(), whole.end() - 4);  // checksum missing
    const Bytes cases[] = {cut, flipped, noTrailer, fixtures::bytesOf("not compressed"), Bytes()};
    for (const Bytes& input : cases) {
        int length = 0;
        inflated(input, length);
        EXPECT_EQ(length, -1) << input.size();  // 0 returned, null buffer
    }
}

TEST(Inflate, CoreReportsZlibStatus)
{
    Bytes stream = fixtures::zlibBytes(fixtures::bytesOf("hello"));
    unsigned char* out = nullptr;
    unsigned int length = 0;
    // A hint of 1 gives the first buffer room for a single byte, so even the five letters of hello
    // need it to grow.
    EXPECT_EQ(inflateBufferCore(stream.data(), (unsigned)stream.size(), &out, &length, 1), 0);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), length), "hello");
    delete[] out;

    // Three bytes cut the stream off right after its two-byte header. out still holds the freed
    // pointer from above, so the null check shows that the call reset it.
    EXPECT_NE(inflateBufferCore(stream.data(), 3, &out, &length, 16), 0);
    EXPECT_EQ(out, nullptr);
}

TEST(Inflate, CoreRefusesStreamsBeyondTheirBound)
{
    // A stream that ends at the bound comes back whole; one byte more is
    // refused, whatever the first buffer and however small the stream.
    const unsigned int bound = 1000;
    const struct {
        const char* name;
        size_t size;
        int status;
    } cases[] = {
        {"below", bound - 1, 0},
        {"at the bound", bound, 0},
        {"one byte beyond", bound + 1, -5},  // Z_BUF_ERROR
        {"a thousand times beyond", size_t(bound) * 1000, -5},
    };
    for (const auto& c : cases) {
        const Bytes original = fixtures::patternBytes(c.size);
        for (const Bytes& stream : {fixtures::zlibBytes(original), fixtures::gzipBytes(original)}) {
            // The hint must not affect the outcome. With a hint of 1001 the first buffer could
            // hold all of the 1001-byte case, yet the bound of 1000 still refuses it.
            for (unsigned int hint : {1u, bound, bound + 1, kInflateDefaultHint}) {
                SCOPED_TRACE(std::string(c.name) + ", hint " + std::to_string(hint));
                unsigned char* out = reinterpret_cast<unsigned char*>(1);
                // Neither 7 nor the address 1 is a valid result, so the checks on failure prove
                // that both outputs were written.
                unsigned int length = 7;
                EXPECT_EQ(
                    inflateBufferCore(stream.data(), (unsigned)stream.size(), &out, &length, hint, bound),
                    c.status);
                if (c.status == 0) {
                    ASSERT_NE(out, nullptr);
                    EXPECT_TRUE(Bytes(out, out + length) == original);
                } else {
                    EXPECT_EQ(out, nullptr);
                    EXPECT_EQ(length, 0u);
                }
                delete[] out;
            }
        }
    }
}

class CompressedFiles : public ::testing::Test {
protected:
    void TearDown() override { CCFileUtils::purgeSharedFileUtils(); }
    fixtures::TempDir dir;
};

TEST_F(CompressedFiles, GzipFilesOfChunkBoundarySizesReadWhole)
{
    // 512 KB fills the first chunk exactly; the others cross chunk ends.
    for (size_t size : {size_t(0), size_t(10), size_t(524288), size_t(524289), size_t(1572864 + 7)}) {
        Bytes original = fixtures::patternBytes(size);
        std::string path = dir.file("f.gz");
        fixtures::writeGz(path, original);
        unsigned char* out = nullptr;
        int length = inflateGzipFile(path.c_str(), &out);
        ASSERT_EQ(length, (int)size);
        ASSERT_NE(out, nullptr);
        EXPECT_TRUE(Bytes(out, out + length) == original) << size;
        // File readers hand out memory for std::free, unlike inflateBuffer, whose result goes to
        // delete[].
        std::free(out);
    }
}

TEST_F(CompressedFiles, GzipFailuresGiveMinusOne)
{
    Bytes gz = fixtures::gzipBytes(fixtures::patternBytes(100000));
    fixtures::writeFile(dir.file("cut.gz"), Bytes(gz.begin(), gz.begin() + gz.size() / 2));
    for (const std::string& path : {dir.file("missing.gz"), dir.file("cut.gz")}) {
        unsigned char* out = reinterpret_cast<unsigned char*>(1);
        // Failure is -1 here and not 0, because 0 is the length of a valid empty file.
        EXPECT_EQ(inflateGzipFile(path.c_str(), &out), -1) << path;
        EXPECT_EQ(out, nullptr);
    }
}

TEST_F(CompressedFiles, CczFilesUnwrap)
{
    Bytes original = fixtures::patternBytes(70000);
    std::string path = dir.file("t.pvr.ccz");
    fixtures::writeCcz(path, original);
    unsigned char* out = nullptr;
    int length = inflateCczFile(path.c_str(), &out);
    ASSERT_EQ(length, (int)original.size());
    EXPECT_TRUE(Bytes(out, out + length) == original);
    std::free(out);
}

TEST_F(CompressedFiles, BadCczFilesAreRefused)
{
    Bytes original = fixtures::patternBytes(5000);
    // Builds a CCZ file of the same 5000 bytes with chosen header fields. The length is a signed
    // 64-bit number so that it can hold both -1, used where the announced size is not under test,
    // and 0xffffffff.
    auto ccz = [&](std::uint16_t compression, std::uint16_t version, std::int64_t length) {
        fixtures::CczOptions options;
        options.compression = compression;
        options.version = version;
        options.lengthOverride = length;
        return fixtures::cczBytes(original, options);
    };
    Bytes good = ccz(0, 2, -1);
    Bytes badSignature = good;
    badSignature[0] = 'X';
    // The cuts fall inside the header, right after its 16 bytes, and 20 bytes before the end of
    // the stream. The announced lengths 5001 and 4999 miss the true 5000 by one on each side, so
    // the size has to match exactly.
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"version 3", ccz(0, 3, -1)},
        {"compression type 1", ccz(1, 2, -1)},
        {"10 bytes", Bytes(good.begin(), good.begin() + 10)},
        {"header only", Bytes(good.begin(), good.begin() + 16)},
        {"signature", badSignature},
        {"stream cut", Bytes(good.begin(), good.begin() + good.size() - 20)},
        {"announces more", ccz(0, 2, 5001)},
        {"announces less", ccz(0, 2, 4999)},
        {"announces 4 GB", ccz(0, 2, 0xffffffffll)},
    };
    for (const auto& c : cases) {
        std::string path = dir.file("bad.ccz");
        fixtures::writeFile(path, c.bytes);
        unsigned char* out = reinterpret_cast<unsigned char*>(1);
        EXPECT_EQ(inflateCczFile(path.c_str(), &out), -1) << c.what;
        EXPECT_EQ(out, nullptr) << c.what;
    }
    unsigned char* out = reinterpret_cast<unsigned char*>(1);
    // The alert is switched off just for this expected failure and then back on, because the
    // setting is static and not tied to the fixture.
    CCFileUtils::setFailureAlertEnabled(false);
    EXPECT_EQ(inflateCczFile(dir.file("missing.ccz").c_str(), &out), -1);
    CCFileUtils::setFailureAlertEnabled(true);
    EXPECT_EQ(out, nullptr);
}

TEST(Base64, DecodesGroupsPaddingAndSkipsForeignBytes)
{
    // TWE= carries the 6-bit values 19, 22 and 4, whose first 16 bits are the bytes M and a. A
    // single character before "=" has only 6 bits, less than a byte, so T= is malformed, and
    // TWFuT= fails whole although its first group is complete.
    const struct {
        const char* text;
        const char* decoded;  // null: malformed
    } cases[] = {
        {"TWFu", "Man"}, {"TWE=", "Ma"}, {"TQ==", "M"},
        {"TWFuT", "Man"},  // incomplete group without "=" is dropped
        {"TW\nF u\r\n", "Man"}, {"", ""}, {"T=", nullptr}, {"TWFuT=", nullptr},
        {"aGVsbG8gd29ybGQ=", "hello world"}, {"TWE=TWFu", "Ma"},  // "=" ends the text
    };
    for (const auto& c : cases) {
        unsigned char* out = reinterpret_cast<unsigned char*>(1);
        int length =
            decodeBase64(reinterpret_cast<const unsigned char*>(c.text), (unsigned)std::strlen(c.text), &out);
        if (!c.decoded) {
            // Empty text also returns 0, so only the null pointer tells malformed input from an
            // empty result.
            EXPECT_EQ(length, 0) << c.text;
            EXPECT_EQ(out, nullptr) << c.text;
            continue;
        }
        ASSERT_NE(out, nullptr) << c.text;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out), length), c.decoded) << c.text;
        delete[] out;
    }
}

TEST(Base64, EncodedBytesOfEveryLengthDecodeBack)
{
    Bytes data = fixtures::patternBytes(64);
    // Lengths 0 to 64 cover each remainder modulo 3, and so each form of padding, as well as empty
    // input.
    for (unsigned int n = 0; n <= data.size(); ++n) {
        std::string text = encodeBase64(data.data(), n);
        unsigned char* out = nullptr;
        int length =
            decodeBase64(reinterpret_cast<const unsigned char*>(text.data()), (unsigned)text.size(), &out);
        ASSERT_EQ(length, (int)n) << text;
        EXPECT_TRUE(Bytes(out, out + length) == Bytes(data.begin(), data.begin() + n));
        delete[] out;
    }
    // Pins the encoded text itself. A round trip alone would also pass if both directions shared
    // the same wrong alphabet.
    EXPECT_EQ(encodeBase64(reinterpret_cast<const unsigned char*>("Ma"), 2), "TWE=");
}

}  // namespace
