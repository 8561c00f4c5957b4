#include "game/foundation/crypto/RequestCodec.h"

#include "engine/base/CCSharedLibrary.h"
#include "game/foundation/crypto/CryptoLibrary.h"
#include "game/foundation/crypto/GatewaySecrets.h"
#include "game/foundation/crypto/StringEncryption.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>

#include <pthread.h>

namespace RequestCodec {

namespace {

const unsigned char* codecKey()
{
    return reinterpret_cast<const unsigned char*>(GatewaySecrets::kCodecKey);
}

// IVs come from OpenSSL's random generator. A call into it costs
// microseconds, more than encrypting a small request, so each thread draws a
// block of bytes at once and hands out 16 at a time. A forked child must not
// reuse its parent's bytes: a fork starts a new generation, and a block
// drawn in an older one is thrown away.
std::atomic<unsigned> forkGeneration {1};

void onForkChild()
{
    forkGeneration.fetch_add(1, std::memory_order_relaxed);
}

struct IvReserve {
    unsigned char bytes[4096];
    size_t used = sizeof bytes;
    unsigned generation = 0;
};

void freshIv(unsigned char iv[kIvLength])
{
    static const bool forkWatched = pthread_atfork(nullptr, nullptr, onForkChild) == 0;
    thread_local IvReserve reserve;
    const unsigned generation = forkGeneration.load(std::memory_order_relaxed);
    if (reserve.used + kIvLength > sizeof reserve.bytes || reserve.generation != generation || !forkWatched) {
        const CryptoLibrary* crypto = cryptoLibrary();
        if (crypto && crypto->RAND_bytes(reserve.bytes, int(sizeof reserve.bytes)) == 1) {
            reserve.used = 0;
            reserve.generation = generation;
        } else {
            // The OpenSSL source failing (or libcrypto missing, when nothing
            // can be encrypted anyway) is next to impossible; the OS source
            // is still unpredictable and leaves the C library's generator alone.
            reserve.used = sizeof reserve.bytes;
            std::random_device device;
            for (size_t i = 0; i < kIvLength; ++i)
                iv[i] = static_cast<unsigned char>(device());
            return;
        }
    }
    std::memcpy(iv, reserve.bytes + reserve.used, kIvLength);
    // Spent bytes are wiped so they cannot be handed out twice or read later.
    std::memset(reserve.bytes + reserve.used, 0, kIvLength);
    reserve.used += kIvLength;
}

// Parses a decimal field the way atoi/atoll would, but only as far as the
// field goes (the fields are not terminated in place).
long long parseNumber(const char* begin, const char* end)
{
    char text[32];
    size_t n = size_t(end - begin);
    if (n >= sizeof text)
        n = sizeof text - 1;
    std::memcpy(text, begin, n);
    text[n] = '\0';
    return std::strtoll(text, nullptr, 10);
}

}  // namespace

uint32_t crc32Of(const void* data, size_t length)
{
    uLong crc = crc32(0L, Z_NULL, 0);
    const Bytef* bytes = static_cast<const Bytef*>(data);
    while (length > 0) {
        uInt chunk = length > 0x40000000u ? 0x40000000u : uInt(length);
        crc = crc32(crc, bytes, chunk);
        bytes += chunk;
        length -= chunk;
    }
    return uint32_t(crc);
}

namespace {

// Writes the 32 header bytes to `out`.
void writeHeader(char* out, int flag, size_t length, uint32_t crc)
{
    char text[64];
    int n = std::snprintf(text, sizeof text, "ok,%d,%zu,%u", flag, length, unsigned(crc));
    if (n < 0)
        n = 0;
    if (size_t(n) > kHeaderLength)
        n = int(kHeaderLength);
    std::memcpy(out, text, size_t(n));
    std::memset(out + n, ' ', kHeaderLength - size_t(n));
}

}  // namespace

std::string formatHeader(int flag, size_t length, uint32_t crc)
{
    std::string header(kHeaderLength, ' ');
    writeHeader(&header[0], flag, length, crc);
    return header;
}

namespace {

size_t sealedLength(size_t bodyLength)
{
    const size_t plainLength = kHeaderLength + bodyLength;
    return kIvLength + (plainLength + 15) / 16 * 16;
}

// IV, then header and body enciphered straight from where they are; `out`
// must not be `body`.
void sealInto(int flag, const char* body, size_t bodyLength, uint32_t crc, const unsigned char iv[kIvLength],
    std::string& out)
{
    char header[kHeaderLength];
    writeHeader(header, flag, bodyLength, crc);
    // One spare block beyond the sealed length, as the cipher asks.
    out.resize(sealedLength(bodyLength) + 16);
    std::memcpy(&out[0], iv, kIvLength);
    const StringEncryption::Piece pieces[2] = {
        {header, kHeaderLength, &out[kIvLength]}, {body, bodyLength, &out[kIvLength + kHeaderLength]}};
    int options = 0;
    long n =
        StringEncryption::doCipherPieces(pieces, 2, codecKey(), StringEncryption::kEncrypt, &options, iv);
    out.resize(kIvLength + size_t(n < 0 ? 0 : n));
}

// Splits the 32 header bytes into its fields; false unless it reads "ok" and
// has exactly four comma-separated fields. The header text ends at its first
// space (or NUL) and at byte 32.
bool parseHeader(const char* header, Frame& frame)
{
    size_t headerEnd = 0;
    while (headerEnd < kHeaderLength && header[headerEnd] != ' ' && header[headerEnd] != '\0')
        ++headerEnd;

    const char* fieldBegin[4];
    const char* fieldEnd[4];
    int fields = 0;
    const char* p = header;
    const char* end = header + headerEnd;
    while (true) {
        const char* comma = static_cast<const char*>(std::memchr(p, ',', size_t(end - p)));
        const char* stop = comma ? comma : end;
        if (fields == 4)
            return false;  // more than four fields
        fieldBegin[fields] = p;
        fieldEnd[fields] = stop;
        ++fields;
        if (!comma)
            break;
        p = comma + 1;
    }
    if (fields != 4)
        return false;
    if (fieldEnd[0] - fieldBegin[0] != 2 || std::memcmp(fieldBegin[0], "ok", 2) != 0)
        return false;

    frame.flag = int(parseNumber(fieldBegin[1], fieldEnd[1]));
    frame.length = parseNumber(fieldBegin[2], fieldEnd[2]);
    frame.crc = uint32_t(uint64_t(parseNumber(fieldBegin[3], fieldEnd[3])));
    return true;
}

// Deciphers an encoded message: the header into `header`, the bytes after it
// into `body` (sized exactly, its storage reused). `body` must not be `bytes`.
bool openInto(const std::string& bytes, char header[kHeaderLength], std::string& body)
{
    if (bytes.size() <= kIvLength)
        return false;
    const size_t cipherLength = bytes.size() - kIvLength;
    // Without padding removal the ciphertext must be whole blocks and hold
    // more than the header.
    if (cipherLength % 16 != 0 || cipherLength < kHeaderLength + 1)
        return false;

    const size_t bodyLength = cipherLength - kHeaderLength;
    body.resize(bodyLength + 16);
    const unsigned char* iv = reinterpret_cast<const unsigned char*>(bytes.data());
    const StringEncryption::Piece pieces[2] = {{bytes.data() + kIvLength, kHeaderLength, header},
        {bytes.data() + kIvLength + kHeaderLength, bodyLength, &body[0]}};
    int options = 0;
    long n =
        StringEncryption::doCipherPieces(pieces, 2, codecKey(), StringEncryption::kDecrypt, &options, iv);
    if (n != long(cipherLength))
        return false;
    body.resize(bodyLength);
    return true;
}

// What inflateInto made of a stream.
enum class Inflated { Whole, Damaged, TooLarge };

// Inflates a zlib or gzip stream of at most maxLength bytes into `out`,
// which grows as needed, to maxLength + 1 bytes at most.
Inflated inflateInto(const char* data, size_t length, std::string& out, size_t maxLength)
{
    if (length == 0 || length > size_t(INT_MAX))
        return Inflated::Damaged;
    const size_t step = length / 2;
    out.resize(std::min(length + step, maxLength + 1));

    z_stream stream;
    std::memset(&stream, 0, sizeof stream);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    stream.avail_in = uInt(length);
    if (inflateInit2(&stream, 47) != Z_OK)
        return Inflated::Damaged;

    bool ended = false;
    size_t produced = 0;
    while (true) {
        if (produced == out.size()) {
            // Grow by at least half the compressed size, and geometrically so
            // that highly compressed replies are not copied over and over.
            if (out.size() > maxLength)
                break;
            size_t grow = out.size() > step ? out.size() : step;
            // One byte past the limit tells a stream that ends exactly at it
            // from one that goes on.
            grow = std::min(grow, maxLength + 1 - out.size());
            if (grow == 0 || out.size() + grow > size_t(INT_MAX))
                break;
            out.resize(out.size() + grow);
        }
        stream.next_out = reinterpret_cast<Bytef*>(&out[produced]);
        stream.avail_out = uInt(out.size() - produced);
        const int result = inflate(&stream, Z_SYNC_FLUSH);
        produced = out.size() - stream.avail_out;
        if (result == Z_STREAM_END) {
            ended = true;
            break;
        }
        if (result != Z_OK)
            break;
    }
    const bool closed = inflateEnd(&stream) == Z_OK;
    out.resize(produced);
    if (produced > maxLength)
        return Inflated::TooLarge;
    return ended && closed ? Inflated::Whole : Inflated::Damaged;
}

// Storage for inflated replies, kept per thread so that a run of compressed
// replies reuses it; an unusually large one is not kept.
constexpr size_t kKeptScratch = size_t(4) << 20;

}  // namespace

std::string sealFrame(int flag, const std::string& body, uint32_t crc, const unsigned char iv[16])
{
    std::string out;
    sealInto(flag, body.data(), body.size(), crc, iv, out);
    return out;
}

void encode(const std::string& payload, std::string& out)
{
    if (&payload == &out) {
        std::string sealed;
        encode(payload, sealed);
        out.swap(sealed);
        return;
    }
    unsigned char iv[kIvLength];
    freshIv(iv);
    sealInto(0, payload.data(), payload.size(), crc32Of(payload.data(), payload.size()), iv, out);
}

void prepare()
{
    static std::once_flag asked;
    std::call_once(asked, [] { engine::ccPrepareLibraryInBackground([] { encode("{}"); }); });
}

std::string encode(const std::string& payload)
{
    std::string out;
    encode(payload, out);
    return out;
}

bool openFrame(const std::string& bytes, Frame& frame)
{
    char header[kHeaderLength];
    std::string body;
    if (!openInto(bytes, header, body) || !parseHeader(header, frame))
        return false;
    frame.body = std::move(body);
    return true;
}

namespace {

// Decodes with bounds on a plain payload and on an inflated one.
Decoded decodeBounded(const std::string& bytes, std::string& out, size_t maxPlain, size_t maxInflated)
{
    if (&bytes == &out) {
        std::string decoded;
        const Decoded result = decodeBounded(bytes, decoded, maxPlain, maxInflated);
        out.swap(decoded);
        return result;
    }
    char header[kHeaderLength];
    Frame frame;
    if (!openInto(bytes, header, out) || !parseHeader(header, frame)) {
        out = bytes;
        return Decoded::NotEncoded;
    }
    if (frame.flag == 0) {
        if (out.size() <= maxPlain)
            return Decoded::Payload;
        out = bytes;
        return Decoded::TooLarge;
    }

    // Never inflate more than the bytes that actually follow the header.
    if (frame.length <= 0 || frame.length > (long long)out.size() || frame.length > INT_MAX) {
        out = bytes;
        return Decoded::NotEncoded;
    }
    thread_local std::string inflated;
    Decoded result = Decoded::NotEncoded;
    switch (inflateInto(out.data(), size_t(frame.length), inflated, maxInflated)) {
    case Inflated::Whole:
        if (crc32Of(inflated.data(), inflated.size()) == frame.crc)
            result = Decoded::Payload;
        break;
    case Inflated::TooLarge:
        result = Decoded::TooLarge;
        break;
    case Inflated::Damaged:
        break;
    }
    if (result == Decoded::Payload)
        out.swap(inflated);  // the compressed bytes' storage stays for the next reply
    if (inflated.capacity() > kKeptScratch)
        std::string().swap(inflated);
    if (result != Decoded::Payload)
        out = bytes;
    return result;
}

}  // namespace

Decoded decodeWithin(const std::string& bytes, std::string& out, size_t maxLength)
{
    return decodeBounded(bytes, out, maxLength, maxLength);
}

bool decode(const std::string& bytes, std::string& out)
{
    return decodeBounded(bytes, out, size_t(-1), kMaxInflatedLength) == Decoded::Payload;
}

std::string decode(const std::string& bytes)
{
    std::string out;
    decode(bytes, out);
    return out;
}

bool inflateGzip(const void* data, int length, char** out, int* outLength)
{
    if (!data || length <= 0 || !out || !outLength)
        return false;

    size_t capacity = std::min(size_t(length) + size_t(length) / 2, kMaxInflatedLength + 1);
    const size_t step = size_t(length) / 2;
    char* buffer = static_cast<char*>(std::malloc(capacity));
    if (!buffer)
        return false;

    z_stream stream;
    std::memset(&stream, 0, sizeof stream);
    stream.next_in = static_cast<Bytef*>(const_cast<void*>(data));
    stream.avail_in = uInt(length);
    if (inflateInit2(&stream, 47) != Z_OK) {
        std::free(buffer);
        return false;
    }

    bool ended = false;
    size_t produced = 0;
    while (true) {
        if (produced == capacity) {
            // Grow by at least half the compressed size, and geometrically so
            // that highly compressed replies are not copied over and over.
            if (capacity > kMaxInflatedLength)
                break;
            size_t grow = capacity > step ? capacity : step;
            grow = std::min(grow, kMaxInflatedLength + 1 - capacity);
            if (grow == 0 || capacity + grow > size_t(INT_MAX))
                break;
            char* bigger = static_cast<char*>(std::realloc(buffer, capacity + grow));
            if (!bigger)
                break;
            buffer = bigger;
            capacity += grow;
        }
        stream.next_out = reinterpret_cast<Bytef*>(buffer + produced);
        stream.avail_out = uInt(capacity - produced);
        int result = inflate(&stream, Z_SYNC_FLUSH);
        produced = capacity - stream.avail_out;
        if (result == Z_STREAM_END) {
            ended = true;
            break;
        }
        if (result != Z_OK)
            break;
    }
    bool closed = inflateEnd(&stream) == Z_OK;
    if (!ended || !closed || produced > kMaxInflatedLength) {
        std::free(buffer);
        return false;
    }
    *out = buffer;
    *outLength = int(produced);
    return true;
}

}  // namespace RequestCodec
