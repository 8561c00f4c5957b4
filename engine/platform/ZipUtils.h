#ifndef ENGINE_BASE_ZIPUTILS_H
#define ENGINE_BASE_ZIPUTILS_H

// Inflating of zlib/gzip data in memory, gzip files and .ccz-wrapped files.
//
// Buffers: the memory inflaters hand out new[] buffers (free with delete[]);
// the file readers hand out C-allocated buffers (free with free()).

namespace engine {

// Size of the first output buffer of inflateBuffer.
constexpr unsigned int kInflateDefaultHint = 256 * 1024;

// The most any stream inflates to when the caller knows no tighter bound.
constexpr unsigned int kInflateMaxLength = 512u * 1024 * 1024;

// Inflates a zlib or gzip stream (the header decides). *out receives a new[]
// buffer of the hint's size, doubled as needed; *outLength the bytes inflated.
// Returns zlib's status: 0 (Z_OK) on success, Z_DATA_ERROR for a truncated or
// damaged stream, Z_MEM_ERROR when memory runs out, Z_BUF_ERROR when the
// stream inflates beyond maxLength (the buffer never grows past
// maxLength + 1 bytes: the one byte more tells such a stream from one that
// ends at the bound). On failure *out is null.
int inflateBufferCore(const unsigned char* data, unsigned int length, unsigned char** out,
    unsigned int* outLength, unsigned int sizeHint, unsigned int maxLength = kInflateMaxLength);

// The inflated length, or 0 with *out null on any failure.
int inflateBufferWithHint(
    const unsigned char* data, unsigned int length, unsigned char** out, unsigned int sizeHint);

// inflateBufferWithHint with a 256 KB first buffer.
int inflateBuffer(const unsigned char* data, unsigned int length, unsigned char** out);

// Reads a gzip file (a plain file is read as it is). Returns its length and a
// malloc'ed buffer, or -1 with *out null.
int inflateGzipFile(const char* path, unsigned char** out);

// Unwraps a .ccz file: "CCZ!" signature, zlib compression, version below 3,
// big-endian uncompressed length at byte 12, zlib stream from byte 16.
// Returns the length and a malloc'ed buffer, or -1 with *out null.
int inflateCczFile(const char* path, unsigned char** out);

// The same for .ccz bytes already in memory.
int inflateCczBuffer(const unsigned char* data, unsigned int length, unsigned char** out);

}  // namespace engine

#endif
