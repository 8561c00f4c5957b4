// TIFF decoding, through the TIFF library loaded when the first TIFF is
// read, from bytes in memory.
#include "engine/platform/ImageDecoding.h"

#include "engine/base/CCCommon.h"
#include "engine/platform/CCTiffLibrary.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace engine {
namespace image_detail {

// Recognises TIFF data by its first four bytes, in either byte order, and turns it into rows of
// four-byte pixels running from the top down. decodeTiff wraps the caller's bytes in a TiffSource
// on its own stack and gives libtiff its address as the handle, so the read, seek and size
// callbacks share one cursor and the TIFF must be closed before that function returns. The write
// and map callbacks refuse, which leaves tiffRead as the way to the bytes.
bool isTiff(const unsigned char* data, unsigned long length)
{
    return length >= 4 &&
        ((data[0] == 'I' && data[1] == 'I' && data[2] == 42 && data[3] == 0) ||
            (data[0] == 'M' && data[1] == 'M' && data[2] == 0 && data[3] == 42));
}

namespace {

struct TiffSource {
    const unsigned char* data;
    toff_t length;
    // A seek may leave this beyond length; tiffRead then reports the end of the data.
    toff_t position;
};

tmsize_t tiffRead(thandle_t handle, void* buffer, tmsize_t size)
{
    TiffSource* source = static_cast<TiffSource*>(handle);
    // The position test has to come before the subtraction below, which would wrap around in the
    // unsigned toff_t.
    if (size <= 0 || source->position >= source->length)
        return 0;
    toff_t available = source->length - source->position;
    // With length 100 and position 90, a request for 64 bytes copies 10.
    toff_t count = (toff_t)size < available ? (toff_t)size : available;
    std::memcpy(buffer, source->data + source->position, (size_t)count);
    source->position += count;
    return (tmsize_t)count;
}

tmsize_t tiffWrite(thandle_t, void*, tmsize_t)
{
    return 0;
}

toff_t tiffSeek(thandle_t handle, toff_t offset, int whence)
{
    TiffSource* source = static_cast<TiffSource*>(handle);
    // A backward seek arrives as a huge unsigned offset and works by wraparound: position 100 plus
    // an offset of -20 gives 80.
    toff_t base = whence == SEEK_CUR ? source->position : whence == SEEK_END ? source->length : 0;
    source->position = base + offset;
    return source->position;
}

int tiffClose(thandle_t)
{
    return 0;
}

toff_t tiffSize(thandle_t handle)
{
    return static_cast<TiffSource*>(handle)->length;
}

int tiffMap(thandle_t, void**, toff_t*)
{
    return 0;
}

void tiffUnmap(thandle_t, void*, toff_t)
{ }

}  // namespace

// The result is a new[] array that the caller must release with delete[], or nullptr. The three
// outputs are written once the size is accepted, so they may have changed even when nullptr comes
// back.
unsigned char* decodeTiff(
    const unsigned char* data, unsigned long length, unsigned long& width, unsigned long& height, bool& alpha)
{
    const CCTiffLibrary* tiffLibrary = ccTiffLibrary();
    if (!tiffLibrary) {
        CCConsoleLog("TIFF image not decodable without libtiff");
        return nullptr;
    }
    const CCTiffLibrary& lib = *tiffLibrary;
    TiffSource source = {data, length, 0};
    TIFF* tiff = lib.ClientOpen(
        "memory", "rm", &source, tiffRead, tiffWrite, tiffSeek, tiffClose, tiffSize, tiffMap, tiffUnmap);
    if (!tiff) {
        CCConsoleLog("TIFF image not readable");
        return nullptr;
    }
    unsigned char* pixels = nullptr;
    char message[1024] = "";
    TIFFRGBAImage image;
    if (lib.RGBAImageOK(tiff, message) && lib.RGBAImageBegin(&image, tiff, 1, message)) {
        if (sizeAllowed(image.width, image.height)) {
            width = image.width;
            height = image.height;
            alpha = image.alpha != 0;
            // Must be set between RGBAImageBegin and RGBAImageGet, since libtiff otherwise puts
            // the bottom row first.
            image.req_orientation = ORIENTATION_TOPLEFT;
            // Each raster word holds R in its lowest byte: on this
            // little-endian machine the bytes are R, G, B, A in order, with
            // unassociated alpha already multiplied in.
            pixels = new (std::nothrow) unsigned char[width * height * 4];
            if (pixels &&
                !lib.RGBAImageGet(&image, reinterpret_cast<uint32_t*>(pixels), image.width, image.height)) {
                delete[] pixels;
                pixels = nullptr;
            }
        }
        // Pairs with a successful RGBAImageBegin, so it also runs when the size was refused or the
        // allocation failed.
        lib.RGBAImageEnd(&image);
    }
    lib.Close(tiff);
    if (!pixels)
        CCConsoleLog("TIFF image not decodable %s", message);
    return pixels;
}

}  // namespace image_detail
}  // namespace engine
