// libjpeg, opened at the first call of one of its functions (see
// CCForwardedLibrary.h): few pictures are JPEG, none the first frame shows.
// Every function of its the program, its tools and its tests call is
// forwarded here.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include "engine/base/CCForwardedLibrary.h"

// return type, name, parameters, arguments
#define VM_JPEG_FUNCTIONS(X)                                                                                 \
    X(struct jpeg_error_mgr*, jpeg_std_error, (struct jpeg_error_mgr * err), (err))                          \
    X(void, jpeg_CreateCompress, (j_compress_ptr cinfo, int version, size_t size), (cinfo, version, size))   \
    X(void, jpeg_CreateDecompress, (j_decompress_ptr cinfo, int version, size_t size),                       \
        (cinfo, version, size))                                                                              \
    X(void, jpeg_destroy_compress, (j_compress_ptr cinfo), (cinfo))                                          \
    X(void, jpeg_destroy_decompress, (j_decompress_ptr cinfo), (cinfo))                                      \
    X(void, jpeg_mem_dest, (j_compress_ptr cinfo, unsigned char** buffer, unsigned long* size),              \
        (cinfo, buffer, size))                                                                               \
    X(void, jpeg_mem_src, (j_decompress_ptr cinfo, const unsigned char* buffer, unsigned long size),         \
        (cinfo, buffer, size))                                                                               \
    X(void, jpeg_set_defaults, (j_compress_ptr cinfo), (cinfo))                                              \
    X(void, jpeg_set_quality, (j_compress_ptr cinfo, int quality, boolean baseline),                         \
        (cinfo, quality, baseline))                                                                          \
    X(void, jpeg_start_compress, (j_compress_ptr cinfo, boolean all), (cinfo, all))                          \
    X(JDIMENSION, jpeg_write_scanlines, (j_compress_ptr cinfo, JSAMPARRAY lines, JDIMENSION count),          \
        (cinfo, lines, count))                                                                               \
    X(void, jpeg_finish_compress, (j_compress_ptr cinfo), (cinfo))                                           \
    X(int, jpeg_read_header, (j_decompress_ptr cinfo, boolean required), (cinfo, required))                  \
    X(boolean, jpeg_start_decompress, (j_decompress_ptr cinfo), (cinfo))                                     \
    X(JDIMENSION, jpeg_read_scanlines, (j_decompress_ptr cinfo, JSAMPARRAY lines, JDIMENSION count),         \
        (cinfo, lines, count))                                                                               \
    X(boolean, jpeg_finish_decompress, (j_decompress_ptr cinfo), (cinfo))

// The file name fixes binary interface 62, and the jpeglib.h used for compiling must be of that
// version. The usual jpeg_create_compress and jpeg_create_decompress are macros in that header:
// they call jpeg_CreateCompress and jpeg_CreateDecompress with the header's version and structure
// size, which the library compares with its own. That is why the list holds the capitalised names
// with their two extra parameters.
CC_FORWARDED_LIBRARY(VM_JPEG_FUNCTIONS, jpeg, "libjpeg.so.62", "JPEG pictures")

extern "C" {
// Has to be the accessor name given to CC_FORWARDED_LIBRARY above, since the calls are made
// through it.
#define CC_FORWARDED_ACCESSOR jpeg
// Defines the listed functions under libjpeg's own names, so callers use the normal header. Error
// handlers are set by the caller in the structure jpeg_std_error fills. A handler that leaves by
// longjmp skips the forwarder's frame as well, so a forwarder must not hold an object with a
// destructor while the library runs.
VM_JPEG_FUNCTIONS(CC_FORWARDED_CALL)
#undef CC_FORWARDED_ACCESSOR
}
