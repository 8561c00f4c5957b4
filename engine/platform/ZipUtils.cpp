/*
 * Turns compressed input into heap buffers the caller owns: zlib or gzip streams in memory, gzip
 * files and .ccz containers. The plain in-memory calls funnel into inflateBufferCore, which grows
 * its buffer while zlib runs because the final size is unknown. The gzip reader grows its buffer
 * too, but leaves the decoding to zlib's gz functions. A .ccz header announces its size, so
 * inflateCczBuffer allocates once, after checking that the announcement is plausible. No state is
 * kept between calls, and a buffer is handed over only once its data has passed the checks.
 */
#include "engine/platform/ZipUtils.h"

#include "engine/base/CCCommon.h"
#include "engine/platform/CCFileUtils.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace engine {

namespace {

// Nothing the engine loads comes near this; a file that inflates beyond it
// is refused instead of exhausting the machine.
constexpr unsigned long kMaxInflatedSize = kInflateMaxLength;

// deflate cannot compress better than about 1032:1, so a .ccz header that
// announces more than that for its payload is lying.
constexpr unsigned long kMaxDeflateRatio = 1032;

unsigned int readBigEndian32(const unsigned char* p)
{
    // Each byte is widened to unsigned before shifting; as a promoted int, a first byte of 0x80 or
    // more would overflow when shifted by 24. The bytes 00 01 00 02 give 65538.
    return (unsigned int)p[0] << 24 | (unsigned int)p[1] << 16 | (unsigned int)p[2] << 8 | p[3];
}

unsigned int readBigEndian16(const unsigned char* p)
{
    return (unsigned int)p[0] << 8 | p[1];
}

}  // namespace

int inflateBufferCore(const unsigned char* data, unsigned int length, unsigned char** out,
    unsigned int* outLength, unsigned int sizeHint, unsigned int maxLength)
{
    *out = nullptr;
    *outLength = 0;
    if (!data)
        return Z_DATA_ERROR;

    const unsigned long ceiling = (unsigned long)maxLength + 1;
    // A zero hint becomes one byte, because doubling a capacity of 0 would never grow it.
    unsigned long capacity = sizeHint ? sizeHint : 1;
    if (capacity > ceiling)
        capacity = ceiling;
    unsigned char* buffer = new (std::nothrow) unsigned char[capacity];
    if (!buffer)
        return Z_MEM_ERROR;

    z_stream stream;
    // The zeroed allocator fields make zlib use its own default allocation, and inflateInit2 reads
    // them, so this must come first.
    std::memset(&stream, 0, sizeof(stream));
    stream.next_in = const_cast<unsigned char*>(data);
    stream.avail_in = length;
    stream.next_out = buffer;
    stream.avail_out = (uInt)capacity;

    // 15 + 32: a 32 KB window, zlib or gzip header detected automatically.
    int status = inflateInit2(&stream, 15 + 32);
    if (status != Z_OK) {
        delete[] buffer;
        return status;
    }

    // A pass ends the stream, fails, or fills the output; only the last grows the buffer and goes
    // round again, with zlib resuming where it stopped in the input.
    for (;;) {
        status = inflate(&stream, Z_NO_FLUSH);
        if (status == Z_STREAM_END) {
            status = Z_OK;
            break;
        }
        if (status == Z_NEED_DICT)
            status = Z_DATA_ERROR;
        if (status == Z_DATA_ERROR || status == Z_MEM_ERROR)
            break;
        // Z_BUF_ERROR only says that no progress was possible, so it is let through and the space
        // left in the output decides below what it means.
        if (status != Z_OK && status != Z_BUF_ERROR) {
            status = Z_DATA_ERROR;
            break;
        }
        if (stream.avail_out == 0) {
            if (capacity >= ceiling) {
                status = Z_BUF_ERROR;
                break;
            }
            // Doubles up to the ceiling: a hint of 40 with maxLength 100 gives capacities of 40,
            // 80 and 101.
            unsigned long grown = capacity * 2 < ceiling ? capacity * 2 : ceiling;
            unsigned char* bigger = new (std::nothrow) unsigned char[grown];
            if (!bigger) {
                status = Z_MEM_ERROR;
                break;
            }
            std::memcpy(bigger, buffer, capacity);
            delete[] buffer;
            buffer = bigger;
            // The old block is gone and was completely full, so output continues right after its
            // last byte, in the added part only.
            stream.next_out = buffer + capacity;
            stream.avail_out = (uInt)(grown - capacity);
            capacity = grown;
            continue;
        }
        // Output space is left, so inflate stopped for want of input: the
        // stream was cut off before its end.
        status = Z_DATA_ERROR;
        break;
    }

    unsigned long produced = stream.total_out;
    inflateEnd(&stream);
    // Catches a stream that ends exactly on the extra byte: it leaves the loop as finished without
    // meeting the ceiling test.
    if (status == Z_OK && produced > maxLength)
        status = Z_BUF_ERROR;
    if (status != Z_OK) {
        delete[] buffer;
        return status;
    }
    *out = buffer;
    *outLength = (unsigned int)produced;
    return Z_OK;
}

int inflateBufferWithHint(
    const unsigned char* data, unsigned int length, unsigned char** out, unsigned int sizeHint)
{
    unsigned int produced = 0;
    int status = inflateBufferCore(data, length, out, &produced, sizeHint);
    if (status != Z_OK || !*out) {
        CCConsoleLog("Inflating %u bytes failed (zlib status %d)", length, status);
        delete[] * out;
        *out = nullptr;
        // A valid stream of no bytes also returns 0, but with *out set to a buffer the caller must
        // free; null in *out is what marks a failure.
        return 0;
    }
    return (int)produced;
}

int inflateBuffer(const unsigned char* data, unsigned int length, unsigned char** out)
{
    return inflateBufferWithHint(data, length, out, kInflateDefaultHint);
}

int inflateGzipFile(const char* path, unsigned char** out)
{
    *out = nullptr;
    if (!path)
        return -1;
    gzFile file = gzopen(path, "rb");
    if (!file) {
        CCConsoleLog("Cannot open %s", path);
        return -1;
    }

    unsigned long chunk = 512 * 1024;
    unsigned long capacity = chunk;
    unsigned char* buffer = static_cast<unsigned char*>(std::malloc(capacity));
    if (!buffer) {
        gzclose(file);
        return -1;
    }

    // At each read, capacity equals total plus chunk, so a full chunk fits exactly. The capacity
    // runs 512 KB, 1.5 MB, 3.5 MB and so on.
    unsigned long total = 0;
    for (;;) {
        int got = gzread(file, buffer + total, (unsigned)chunk);
        if (got < 0) {
            CCConsoleLog("%s is a damaged gzip file", path);
            std::free(buffer);
            gzclose(file);
            return -1;
        }
        total += (unsigned long)got;
        if (got == 0 || (unsigned long)got < chunk)
            break;
        // A full chunk: there may be more. Each step doubles the chunk.
        chunk *= 2;
        if (capacity + chunk > kMaxInflatedSize) {
            CCConsoleLog("%s inflates beyond %lu bytes", path, kMaxInflatedSize);
            std::free(buffer);
            gzclose(file);
            return -1;
        }
        // Kept in a second pointer because a failed realloc leaves the old block allocated, and it
        // still has to be freed.
        unsigned char* bigger = static_cast<unsigned char*>(std::realloc(buffer, capacity + chunk));
        if (!bigger) {
            std::free(buffer);
            gzclose(file);
            return -1;
        }
        buffer = bigger;
        capacity += chunk;
    }
    // gzread hands out what it could inflate from a cut-off or damaged file
    // and only records the error.
    int error = Z_OK;
    // Has to be asked before gzclose, which destroys the error state along with the file.
    gzerror(file, &error);
    if (error != Z_OK && error != Z_STREAM_END) {
        CCConsoleLog("%s is a damaged gzip file", path);
        std::free(buffer);
        gzclose(file);
        return -1;
    }
    gzclose(file);
    *out = buffer;
    return (int)total;
}

int inflateCczBuffer(const unsigned char* data, unsigned int length, unsigned char** out)
{
    *out = nullptr;
    if (!data || length < 16)
        return -1;
    if (std::memcmp(data, "CCZ!", 4) != 0)
        return -1;
    if (readBigEndian16(data + 4) != 0)  // only zlib compression
        return -1;
    if (readBigEndian16(data + 6) >= 3)
        return -1;

    // The length is checked before anything is allocated for it: 10 payload bytes may announce at
    // most 10 * 1032 + 64 = 10384. The 64 leaves tiny streams some slack.
    unsigned long expected = readBigEndian32(data + 12);
    unsigned long compressed = length - 16;
    if (expected > kMaxInflatedSize || expected > compressed * kMaxDeflateRatio + 64)
        return -1;

    // malloc(0) may return null, which would pass for a lack of memory.
    unsigned char* buffer = static_cast<unsigned char*>(std::malloc(expected ? expected : 1));
    if (!buffer)
        return -1;
    // Goes in as the room in the buffer and comes back as the bytes written.
    uLongf produced = expected;
    int status = uncompress(buffer, &produced, data + 16, compressed);
    // A stream shorter than announced would leave the tail of the buffer
    // undefined: refuse it like any other damage.
    if (status != Z_OK || produced != expected) {
        std::free(buffer);
        return -1;
    }
    *out = buffer;
    return (int)expected;
}

int inflateCczFile(const char* path, unsigned char** out)
{
    *out = nullptr;
    if (!path)
        return -1;
    unsigned long size = 0;
    unsigned char* file = CCFileUtils::sharedFileUtils()->loadFileData(path, "rb", &size);
    if (!file)
        return -1;
    // A larger size would be cut to its low 32 bits by the cast, so it is refused first.
    int result = size > 0xffffffffu ? -1 : inflateCczBuffer(file, (unsigned int)size, out);
    delete[] file;
    if (result < 0)
        CCConsoleLog("%s is not a readable .ccz file", path);
    return result;
}

}  // namespace engine
