/*
 * Decodes TGA images from a file or from memory into a heap-allocated ccTgaImage. readTgaBuffer
 * drives the steps: the header is checked first, then pixels are copied raw or expanded from
 * run-length packets, and rows are reversed if the header's flag asks for it. Each step reports
 * failure through the image's status, so a non-null result does not mean success. The pixel steps
 * rely on the sizes and depth that readTgaHeader has accepted.
 */
#include "engine/platform/TGAlib.h"

#include "engine/base/CCCommon.h"
#include "engine/platform/CCFileUtils.h"

#include <cstdlib>
#include <cstring>

namespace engine {

namespace {

constexpr unsigned long kHeaderSize = 18;

// The largest pixel buffer a TGA may ask for (65535 x 65535 x 4 would be
// 16 GB); the tile-map atlas images are tiny.
constexpr unsigned long kMaxTgaPixelBytes = 64ul * 1024 * 1024;

unsigned long pixelBytes(const ccTgaImage* image)
{
    // The cast widens the product before multiplying; as int, 65535 x 65535 would overflow.
    return (unsigned long)image->width * image->height * (image->pixelDepth / 8);
}

bool allocatePixels(ccTgaImage* image)
{
    unsigned long size = pixelBytes(image);
    if (size > kMaxTgaPixelBytes) {
        image->status = kTgaErrorMemory;
        return false;
    }
    // Zeroed memory is what leaves the unread part of a truncated run-length image clear. An empty
    // image still gets one byte, so null here means only that the allocation failed.
    image->imageData = static_cast<unsigned char*>(std::calloc(size ? size : 1, 1));
    if (!image->imageData) {
        image->status = kTgaErrorMemory;
        return false;
    }
    return true;
}

}  // namespace

bool readTgaHeader(const unsigned char* buffer, unsigned long length, ccTgaImage* image)
{
    // Width, height and depth need bytes up to 16, the descriptor byte 17.
    if (!buffer || length <= 17) {
        image->status = kTgaErrorMemory;
        return false;
    }
    image->type = buffer[2];
    // Sizes are stored low byte first: bytes 0x40, 0x01 give 0x40 + 256 = 320.
    image->width = (unsigned short)(buffer[12] | buffer[13] << 8);
    image->height = (unsigned short)(buffer[14] | buffer[15] << 8);
    image->pixelDepth = buffer[16];
    image->flipped = (buffer[17] & 0x20) ? 1 : 0;

    if (image->type == 1) {
        image->status = kTgaErrorIndexed;
        return false;
    }
    if (image->type != 2 && image->type != 3 && image->type != 10) {
        image->status = kTgaErrorUnsupported;
        return false;
    }
    // These depths keep the bytes per pixel between 1 and 4, which the four-byte pixel buffer in
    // readTgaRunLength depends on.
    switch (image->pixelDepth) {
    case 8:
    case 16:
    case 24:
    case 32:
        break;
    default:
        image->status = kTgaErrorUnsupported;
        return false;
    }
    image->status = kTgaOk;
    return true;
}

bool readTgaPixels(const unsigned char* buffer, unsigned long length, ccTgaImage* image)
{
    unsigned long size = pixelBytes(image);
    // The header size is compared first because the unsigned subtraction would wrap for a shorter
    // buffer.
    if (!image->imageData || length < kHeaderSize || length - kHeaderSize < size) {
        image->status = kTgaErrorRead;
        return false;
    }
    std::memcpy(image->imageData, buffer + kHeaderSize, size);
    unsigned int step = image->pixelDepth / 8;
    // Pixels of three or four bytes are stored blue first; swapping bytes 0 and 2 gives red first
    // and leaves alpha in place. One- and two-byte pixels are kept as stored.
    if (step >= 3) {
        for (unsigned long i = 0; i + step <= size; i += step) {
            unsigned char blue = image->imageData[i];
            image->imageData[i] = image->imageData[i + 2];
            image->imageData[i + 2] = blue;
        }
    }
    return true;
}

bool readTgaRunLength(const unsigned char* buffer, unsigned long length, ccTgaImage* image)
{
    if (!image->imageData) {
        image->status = kTgaErrorRead;
        return false;
    }
    const unsigned int step = image->pixelDepth / 8;
    const unsigned long total = (unsigned long)image->width * image->height;
    unsigned long position = kHeaderSize;
    unsigned long pixel = 0;
    unsigned char value[4] = {0, 0, 0, 0};

    while (pixel < total && position < length) {
        unsigned char packet = buffer[position++];
        // The low seven bits hold the count less one, the top bit marks a run: 0x83 repeats one
        // pixel 4 times, 0x02 is followed by 3 separate pixels.
        unsigned long count = (unsigned long)(packet & 0x7f) + 1;
        bool run = (packet & 0x80) != 0;
        // A packet never writes past the image, whatever its count says.
        if (count > total - pixel)
            count = total - pixel;
        bool ended = false;
        for (unsigned long k = 0; k < count; ++k) {
            // A run reads its pixel once and reuses it; a raw packet reads a new one each time
            // round.
            if (k == 0 || !run) {
                // position never exceeds length, so the subtraction cannot wrap; a partial pixel
                // at the end is dropped.
                if (length - position < step) {
                    ended = true;
                    break;
                }
                std::memcpy(value, buffer + position, step);
                position += step;
                if (step >= 3) {
                    unsigned char blue = value[0];
                    value[0] = value[2];
                    value[2] = blue;
                }
            }
            std::memcpy(image->imageData + pixel * step, value, step);
            ++pixel;
        }
        if (ended)
            break;
    }
    // A stream that ends early still counts as loaded; the rest stays clear.
    return true;
}

void flipTgaRows(ccTgaImage* image)
{
    if (!image || !image->imageData)
        return;
    unsigned long rowSize = (unsigned long)image->width * (image->pixelDepth / 8);
    unsigned char* row = static_cast<unsigned char*>(std::malloc(rowSize ? rowSize : 1));
    if (!row) {
        image->status = kTgaErrorMemory;
        return;
    }
    // Swaps rows from the outside in; with height 5, rows 0 and 4 then 1 and 3 change places, and
    // row 2 stays.
    for (unsigned int y = 0; y < image->height / 2u; ++y) {
        unsigned char* top = image->imageData + (unsigned long)y * rowSize;
        unsigned char* bottom = image->imageData + (unsigned long)(image->height - 1 - y) * rowSize;
        std::memcpy(row, top, rowSize);
        std::memcpy(top, bottom, rowSize);
        std::memcpy(bottom, row, rowSize);
    }
    std::free(row);
    image->flipped = 0;
}

// Returns null only when the image structure itself cannot be allocated. Otherwise the caller owns
// the result, even a failed one, and releases it with freeTgaImage.
ccTgaImage* readTgaBuffer(const unsigned char* buffer, unsigned long length)
{
    ccTgaImage* image = static_cast<ccTgaImage*>(std::calloc(1, sizeof(ccTgaImage)));
    if (!image)
        return nullptr;
    if (!readTgaHeader(buffer, length, image))
        return image;

    if (image->type == 10) {
        if (!allocatePixels(image) || !readTgaRunLength(buffer, length, image))
            return image;
    } else {
        // Check the length before allocating so a short file cannot make us
        // reserve a huge buffer first.
        if (length - kHeaderSize < pixelBytes(image)) {
            image->status = kTgaErrorRead;
            return image;
        }
        if (!allocatePixels(image) || !readTgaPixels(buffer, length, image))
            return image;
    }

    // Set before the flip, so that an allocation failure in flipTgaRows is not overwritten with
    // success.
    image->status = kTgaOk;
    if (image->flipped)
        flipTgaRows(image);
    return image;
}

ccTgaImage* readTgaFile(const char* path)
{
    if (!path)
        return nullptr;
    unsigned long size = 0;
    unsigned char* data = CCFileUtils::sharedFileUtils()->loadFileData(path, "rb", &size);
    if (!data)
        return nullptr;
    ccTgaImage* image = readTgaBuffer(data, size);
    // The decoder copies the pixels into its own buffer, so the file data can go now.
    delete[] data;
    if (image && image->status != kTgaOk)
        CCConsoleLog("TGA file %s not loaded (status %d)", path, image->status);
    return image;
}

void freeTgaImage(ccTgaImage* image)
{
    if (!image)
        return;
    // The pixels may be null after a failed decode, which free accepts.
    std::free(image->imageData);
    std::free(image);
}

}  // namespace engine
