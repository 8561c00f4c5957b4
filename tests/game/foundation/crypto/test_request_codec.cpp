/*
 * Exercises the codec that turns a payload into a 16-byte IV followed by AES-128-CBC blocks
 * holding a 32-byte text header and the body. Good and damaged messages are built with encode() or
 * with sealFrame(), which takes the flag, checksum and IV from the test, and are then passed
 * through the decoding calls. The rule checked throughout is that a message which does not decode
 * comes back byte for byte. The openssl command serves as an independent second implementation,
 * and the last tests cover the limits on inflated size.
 */
#include "game/foundation/crypto/RequestCodec.h"
#include "support/child_processes.h"

#include "game/foundation/crypto/GatewaySecrets.h"
#include "tools/fixtures/Files.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>

namespace {

// Being fixed, this IV makes sealFrame() repeatable and lets the openssl command produce the very
// same cipher text.
const unsigned char kIv[16] = {
    0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};

// `windowBits` picks the wrapper: 15 gives a zlib stream, and 31, which is 15 + 16, a gzip one.
// The whole text goes through a single deflate() call, so the output buffer has to be large enough
// from the start.
std::string compress(const std::string& text, int windowBits)
{
    z_stream s;
    std::memset(&s, 0, sizeof s);
    EXPECT_EQ(deflateInit2(&s, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound() is asked after deflateInit2() because its answer depends on the stream's
    // settings. With that much room one Z_FINISH call reaches Z_STREAM_END, and total_out then
    // trims the unused tail.
    std::string out(deflateBound(&s, uLong(text.size())) + 32, '\0');
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    s.avail_in = uInt(text.size());
    s.next_out = reinterpret_cast<Bytef*>(&out[0]);
    s.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&s, Z_FINISH), Z_STREAM_END);
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}
std::string gzipOf(const std::string& text)
{
    return compress(text, 31);
}
std::string zlibOf(const std::string& text)
{
    return compress(text, 15);
}

// For compressed frames the header carries the checksum of the text before compression, so callers
// pass the text and not the gzip bytes.
uint32_t crcOf(const std::string& s)
{
    return RequestCodec::crc32Of(s.data(), s.size());
}

// The padding is 1 to 16 bytes, each holding the padding's length: 5 bytes gain eleven bytes of
// value 11. A whole-block input would gain 16 more, which the codec does not do, so callers test
// size % 16 first.
std::string pkcs7Padded(const std::string& s)
{
    size_t pad = 16 - s.size() % 16;
    return s + std::string(pad, char(pad));
}

TEST(RequestCodec, EncodedLayoutAndPadding)
{
    // The encoded size is 16 for the IV, 32 for the header and the payload rounded up to whole
    // blocks: 17 bytes give 16 + 32 + 32 = 80, while 16 bytes stay at 64 because no padding block
    // is added.
    struct Case {
        size_t payload;
        size_t encoded;
    } cases[] = {{0, 48}, {5, 64}, {15, 64}, {16, 64}, {17, 80}, {32, 80}, {1000, 16 + 32 + 1008}};
    for (const Case& c : cases) {
        const std::string payload(c.payload, 'x');
        const std::string encoded = RequestCodec::encode(payload);
        EXPECT_EQ(encoded.size(), c.encoded) << "payload of " << c.payload;
        if (c.payload == 0)
            continue;  // a bare header does not decode (see the decoding table)

        // openFrame() deciphers without removing padding: for 5 bytes, `length` is 5 but `body` is
        // 16 bytes long.
        RequestCodec::Frame frame;
        ASSERT_TRUE(RequestCodec::openFrame(encoded, frame)) << c.payload;
        EXPECT_EQ(frame.flag, 0);
        EXPECT_EQ(frame.length, (long long)c.payload);
        EXPECT_EQ(frame.crc, crcOf(payload));
        // The client pads only payloads that are not whole blocks.
        EXPECT_EQ(frame.body, c.payload % 16 == 0 ? payload : pkcs7Padded(payload)) << c.payload;
    }
}

TEST(RequestCodec, HeaderText)
{
    // The header is filled with spaces to 32 characters: "ok,0,0,0" takes 8 and leaves 24. The
    // second case has the largest 32-bit checksum, which must print as unsigned.
    EXPECT_EQ(RequestCodec::formatHeader(0, 0, 0), "ok,0,0,0" + std::string(24, ' '));
    EXPECT_EQ(RequestCodec::formatHeader(1, 123, 4294967295u), "ok,1,123,4294967295" + std::string(13, ' '));
}

TEST(RequestCodec, FreshIvEveryCallWithoutTouchingRand)
{
    // Seeding twice with the same value replays the sequence, so the first rand() after the two
    // encode() calls equals `expected` only if they neither drew from it nor reseeded it.
    std::srand(4242);
    const int expected = std::rand();
    std::srand(4242);
    const std::string a = RequestCodec::encode("{\"same\":1}");
    const std::string b = RequestCodec::encode("{\"same\":1}");
    EXPECT_EQ(std::rand(), expected) << "the codec reseeded or drew from rand()";
    EXPECT_NE(a.substr(0, 16), b.substr(0, 16));
    EXPECT_NE(a, b);

    // A forked child must not hand out the IV its parent hands out next.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // The child starts with a copy of the parent's memory, so an IV taken from generator state
    // kept there would come out the same in both processes.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const std::string iv = RequestCodec::encode("x").substr(0, 16);
        // _exit() ends the child here, so it neither carries on with the remaining tests nor
        // flushes output buffers copied from the parent.
        _exit(write(fds[1], iv.data(), 16) == 16 ? 0 : 1);
    }
    const std::string parentIv = RequestCodec::encode("x").substr(0, 16);
    char childIv[16] = {};
    // Blocks until the child has written its IV, so the two can be compared whichever process
    // encodes first.
    ASSERT_EQ(read(fds[0], childIv, 16), 16);
    int status = 0;
    waitpid(child, &status, 0);
    close(fds[0]);
    close(fds[1]);
    EXPECT_NE(parentIv, std::string(childIv, 16));
}

TEST(RequestCodec, DecodesGoodFramesAndReturnsBadOnesUnchanged)
{
    const std::string text = "{\"result\":[{\"data\":{\"gold\":12}}]}";
    const std::string gz = gzipOf(text);
    const std::string big(200000, 'z');
    const std::string bigGz = gzipOf(big);
    const std::string sixteen = "0123456789abcdef";
    // Flag 0 means a plain body, whose checksum is not compared; the nonzero flags here, 1 and 7,
    // mean a compressed body, gzip or zlib alike, whose checksum must match the inflated text.
    // Plain text keeps its padding: the 33 bytes of `text` decode to 48, the last 15 of them of
    // value 15.
    struct Case {
        const char* name;
        std::string encoded;
        bool decodes;  // false: the input comes back unchanged
        std::string out;  // expected text when it decodes
    } cases[] = {
        {"plain, whole blocks", RequestCodec::sealFrame(0, sixteen, crcOf(sixteen), kIv), true, sixteen},
        {"plain, padding stays", RequestCodec::encode(text), true, pkcs7Padded(text)},
        {"plain, crc not checked", RequestCodec::sealFrame(0, sixteen, 1, kIv), true, sixteen},
        {"gzip", RequestCodec::sealFrame(1, gz, crcOf(text), kIv), true, text},
        {"zlib", RequestCodec::sealFrame(7, zlibOf(text), crcOf(text), kIv), true, text},
        {"gzip, grows many times", RequestCodec::sealFrame(1, bigGz, crcOf(big), kIv), true, big},
        {"gzip, trailing padding ignored", RequestCodec::sealFrame(1, gz + "\x03\x03\x03", crcOf(text), kIv),
            true, text},
        {"gzip, wrong crc", RequestCodec::sealFrame(1, gz, crcOf(text) ^ 1u, kIv), false, ""},
        {"flag 1, length 0", RequestCodec::sealFrame(1, "", 0, kIv), false, ""},
        {"gzip, corrupt stream", RequestCodec::sealFrame(1, "\x1f\x8b garbage garbage", 0, kIv), false, ""},
        {"gzip, cut short", RequestCodec::sealFrame(1, gz.substr(0, gz.size() / 2), crcOf(text), kIv), false,
            ""},
        {"empty payload", RequestCodec::encode(""), false, ""},
        {"plain JSON text", text, false, ""},
        {"16 bytes only", std::string(16, 'a'), false, ""},
        {"not whole blocks", RequestCodec::encode(text).substr(0, 16 + 40), false, ""},
    };
    for (const Case& c : cases) {
        // The one-argument form has no success flag; a caller learns of failure only by getting
        // its input back.
        const std::string decoded = RequestCodec::decode(c.encoded);
        if (c.decodes)
            EXPECT_EQ(decoded, c.out) << c.name;
        else
            EXPECT_EQ(decoded, c.encoded) << c.name;
    }
}

TEST(RequestCodec, ReusedOutputsGiveWhatTheValueFormsGive)
{
    const std::string text = "{\"result\":[{\"data\":{\"gold\":12}}]}";
    const std::string gz = gzipOf(text);
    const std::string inputs[] = {
        RequestCodec::encode(text),
        RequestCodec::sealFrame(0, std::string(32, 's'), 0, kIv),
        RequestCodec::sealFrame(1, gz, crcOf(text), kIv),
        RequestCodec::sealFrame(1, gz, crcOf(text) ^ 1u, kIv),
        RequestCodec::encode(""),
        text,
    };
    // One output string carried from case to case, starting longer than any result.
    std::string out(5000, '#');
    for (const std::string& input : inputs) {
        const std::string expected = RequestCodec::decode(input);
        // Since a failed decode yields the input itself, `expected != input` is the success that
        // the two-argument form should return.
        EXPECT_EQ(RequestCodec::decode(input, out), expected != input);
        EXPECT_EQ(out, expected);
        std::string same = input;
        // Input and output are the same string, so the codec must not overwrite bytes it has yet
        // to read, and on failure must still hold the original.
        RequestCodec::decode(same, same);
        EXPECT_EQ(same, expected);
    }

    std::string sealed(3000, '#');
    for (const std::string& payload : {std::string(1000, 'a'), std::string("hello"), std::string(16, 'q')}) {
        RequestCodec::encode(payload, sealed);
        // Each encode() draws a new IV, so two encodings of one payload differ in bytes; only
        // their sizes and decoded texts can be compared.
        EXPECT_EQ(sealed.size(), RequestCodec::encode(payload).size());
        EXPECT_EQ(RequestCodec::decode(sealed), payload.size() % 16 ? pkcs7Padded(payload) : payload);
        std::string inPlace = payload;
        RequestCodec::encode(inPlace, inPlace);
        EXPECT_EQ(RequestCodec::decode(inPlace), RequestCodec::decode(sealed));
    }
}

// An encoded message whose plain text starts with `header32` (any bytes):
// seal a frame whose body is header32 + body, then drop the outer header's
// two cipher blocks. In CBC the second dropped block serves as the new IV.
std::string frameWithHeader(const std::string& header32, const std::string& body)
{
    // The outer frame is laid out as IV at 0, outer header at 16, `header32` at 48 and `body` at
    // 80. `header32` must be exactly 32 bytes, or the body would not start where the codec looks
    // for it.
    const std::string outer = RequestCodec::sealFrame(0, header32 + body, 0, kIv);
    // Bytes 32 to 47 become the IV and the rest starts at 48. This works because CBC deciphers a
    // block with nothing but the key and the cipher block before it.
    return outer.substr(16 + 16, 16) + outer.substr(16 + 32);
}

TEST(RequestCodec, BadHeadersComeBackUnchanged)
{
    const std::string text = "{\"a\":1}";
    const std::string gz = gzipOf(text);
    struct Case {
        const char* name;
        std::string header;
    } cases[] = {
        {"length beyond the message", "ok,1,100000," + std::to_string(crcOf(text))},
        {"negative length", "ok,1,-5," + std::to_string(crcOf(text))},
        {"three fields", "ok,1," + std::to_string(gz.size())},
        {"five fields", "ok,1," + std::to_string(gz.size()) + "," + std::to_string(crcOf(text)) + ",9"},
        {"not ok", "no,0," + std::to_string(gz.size()) + ",0"},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        std::string header = c.header;
        // Filling with spaces to the fixed header length keeps the gzip body in place, so the
        // header's fields are the only thing wrong.
        header.resize(RequestCodec::kHeaderLength, ' ');
        const std::string forged = frameWithHeader(header, gz);
        const std::string decoded = RequestCodec::decode(forged);
        EXPECT_EQ(decoded, forged) << c.name;
    }
    // The same construction with a correct header decodes, which shows that the refusals above
    // come from the headers and not from how the messages were put together.
    std::string good = "ok,1," + std::to_string(gz.size()) + "," + std::to_string(crcOf(text));
    good.resize(RequestCodec::kHeaderLength, ' ');
    EXPECT_EQ(RequestCodec::decode(frameWithHeader(good, gz)), text);
}

std::string hex(const unsigned char* bytes, size_t n)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        out.push_back(digits[bytes[i] >> 4]);
        out.push_back(digits[bytes[i] & 15]);
    }
    return out;
}

// Runs the openssl command over `input`; false when it cannot run.
bool opensslEnc(const std::string& mode, const std::string& input, bool pad, std::string& output)
{
    fixtures::TempDir dir;
    const std::string in = dir.file("in"), out = dir.file("out");
    if (dir.path().empty() || !fixtures::writeFile(in, input))
        return false;
    // -K takes the key itself as hex digits, so the command derives nothing from a passphrase and
    // uses the codec's exact key.
    const std::string key = hex(
        reinterpret_cast<const unsigned char*>(GatewaySecrets::kCodecKey), GatewaySecrets::kCodecKeyLength);
    // The command pads by default, even when the input is whole blocks. -nopad turns that off,
    // matching the codec for such payloads.
    const std::string command = "openssl enc -aes-128-cbc " + mode + " -K " + key + " -iv " + hex(kIv, 16) +
        (pad ? "" : " -nopad") + " -in " + in + " -out " + out + " 2>/dev/null";
    const bool ran = vmtest::runCommand(command) == 0;
    const fixtures::Bytes bytes = fixtures::readFile(out);
    output.assign(bytes.begin(), bytes.end());
    return ran;
}

TEST(RequestCodec, AgreesWithTheOpensslCommand)
{
    for (const std::string& payload : {std::string("hello"), std::string(16, 'q'), std::string(1000, 'w')}) {
        const std::string plain = RequestCodec::formatHeader(0, payload.size(), crcOf(payload)) + payload;
        // The header is two whole blocks, so the payload's size alone decides whether the plain
        // text needs padding.
        const bool pad = payload.size() % 16 != 0;

        std::string theirs;
        ASSERT_TRUE(opensslEnc("-e", plain, pad, theirs)) << "openssl enc failed";
        const std::string ours = RequestCodec::sealFrame(0, payload, crcOf(payload), kIv);
        EXPECT_EQ(ours.substr(0, 16), std::string(reinterpret_cast<const char*>(kIv), 16));
        EXPECT_EQ(ours.substr(16), theirs) << "payload of " << payload.size();

        // And the other way: what the command encrypts, the codec decodes.
        const std::string decoded =
            RequestCodec::decode(std::string(reinterpret_cast<const char*>(kIv), 16) + theirs);
        EXPECT_EQ(decoded, pad ? pkcs7Padded(payload) : payload);

        std::string back;
        // When `pad` is set the command strips the padding itself, so the result is the exact
        // header and payload, unlike decode(), which leaves padding on.
        ASSERT_TRUE(opensslEnc("-d", ours.substr(16), pad, back));
        EXPECT_EQ(back, plain);
    }
}

TEST(RequestCodec, InflatedSizeIsLimited)
{
    // Zeros compress about a thousand to one: a reply of some 64 KB that
    // would fill memory with one byte more than the limit.
    const std::string text(RequestCodec::kMaxInflatedLength + 1, '\0');
    const std::string gz = gzipOf(text);
    // The checksum is the right one for the text, so the size is the only ground for refusing this
    // frame.
    const std::string sealed = RequestCodec::sealFrame(1, gz, crcOf(text), kIv);
    std::string decoded;
    EXPECT_FALSE(RequestCodec::decode(sealed, decoded));
    EXPECT_TRUE(decoded == sealed) << "a refused reply comes back unchanged";

    char* out = nullptr;
    int outLength = 0;
    // The limit holds in inflateGzip() itself too, and a refusal leaves `out` null, with nothing
    // for the caller to free.
    EXPECT_FALSE(RequestCodec::inflateGzip(gz.data(), int(gz.size()), &out, &outLength));
    EXPECT_EQ(out, nullptr);
}

TEST(RequestCodec, DecodingWithinABound)
{
    // Plain and compressed payloads of the bound's size decode; one byte
    // more is told apart from damage, and the bytes come back unchanged. (A
    // plain payload counts with its cipher padding: the bound here is whole
    // blocks.)
    const size_t bound = 4992;
    using RequestCodec::Decoded;
    // 4992 is 312 blocks, so this payload gets no padding and meets the bound exactly. One byte
    // more is padded to 5008.
    const std::string atBound(bound, '7');
    const std::string beyond(bound + 1, '7');
    // "gzip far beyond" carries a checksum of 0 and still has to report TooLarge, so size is
    // judged before the checksum. At the bound, a wrong checksum gives NotEncoded instead.
    const struct {
        const char* name;
        std::string sealed;
        Decoded result;
        std::string payload;
    } cases[] = {
        {"plain at the bound", RequestCodec::sealFrame(0, atBound, crcOf(atBound), kIv), Decoded::Payload,
            atBound},
        {"plain beyond", RequestCodec::sealFrame(0, beyond, crcOf(beyond), kIv), Decoded::TooLarge, ""},
        {"gzip at the bound", RequestCodec::sealFrame(1, gzipOf(atBound), crcOf(atBound), kIv),
            Decoded::Payload, atBound},
        {"zlib beyond", RequestCodec::sealFrame(1, zlibOf(beyond), crcOf(beyond), kIv), Decoded::TooLarge,
            ""},
        {"gzip far beyond", RequestCodec::sealFrame(1, gzipOf(std::string(bound * 1000, '7')), 0, kIv),
            Decoded::TooLarge, ""},
        {"gzip with a wrong check", RequestCodec::sealFrame(1, gzipOf(atBound), crcOf(atBound) ^ 1, kIv),
            Decoded::NotEncoded, ""},
        {"not encoded", "{\"result\":[]}", Decoded::NotEncoded, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A leftover value shows that `out` is written on failure as well: it must end up holding
        // the sealed bytes.
        std::string out = "stale";
        EXPECT_EQ(RequestCodec::decodeWithin(c.sealed, out, bound), c.result);
        EXPECT_EQ(out, c.result == Decoded::Payload ? c.payload : c.sealed);
        // In place, the same.
        std::string same = c.sealed;
        EXPECT_EQ(RequestCodec::decodeWithin(same, same, bound), c.result);
        EXPECT_EQ(same, out);
    }
}

TEST(RequestCodec, InflateGzip)
{
    const std::string text(1 << 20, '\0');  // compresses about a thousand to one
    const std::string gz = gzipOf(text);
    char* out = nullptr;
    int outLength = 0;
    // On success the caller owns the buffer and releases it with std::free(), so it has to come
    // from malloc's family.
    ASSERT_TRUE(RequestCodec::inflateGzip(gz.data(), int(gz.size()), &out, &outLength));
    EXPECT_EQ(std::string(out, size_t(outLength)), text);
    std::free(out);

    // Cleared once before the failing calls, so the final check shows that none of them stored a
    // pointer.
    out = nullptr;
    EXPECT_FALSE(RequestCodec::inflateGzip(gz.data(), 0, &out, &outLength));
    // A gzip stream ends with a 4-byte length field. Without it all the compressed data is
    // present, yet the stream is incomplete and must be refused.
    EXPECT_FALSE(RequestCodec::inflateGzip(gz.data(), int(gz.size()) - 4, &out, &outLength));
    EXPECT_FALSE(RequestCodec::inflateGzip("plain text, not a stream", 24, &out, &outLength));
    EXPECT_EQ(out, nullptr);
}

}  // namespace
