#ifndef ENGINE_BASE_TGALIB_H
#define ENGINE_BASE_TGALIB_H

namespace engine {

// Status codes of a TGA load.
enum {
    kTgaOk = 0,
    kTgaErrorRead = 2,  // pixel data missing or short
    kTgaErrorIndexed = 3,  // colour-indexed image
    kTgaErrorMemory = 4,  // header too short, out of memory, rows not flippable
    kTgaErrorUnsupported = 5,  // any other image type or pixel depth
};

// A loaded TGA image. Allocated with the C allocator; free with freeTgaImage.
struct ccTgaImage {
    int status;
    unsigned char type;
    unsigned char pixelDepth;  // bits per pixel: 8, 16, 24 or 32
    unsigned short width;
    unsigned short height;
    // height * width * pixelDepth / 8 bytes, bottom row first; R, G, B (, A)
    // for 24 and 32 bits. C allocator.
    unsigned char* imageData;
    int flipped;  // 1 while the rows are still top row first
};

// Reads the 18-byte header. False (status set) when the image cannot be read.
bool readTgaHeader(const unsigned char* buffer, unsigned long length, ccTgaImage* image);

// Copies uncompressed pixel data (image types 2 and 3) into image->imageData,
// swapping blue and red for 24 and 32 bits.
bool readTgaPixels(const unsigned char* buffer, unsigned long length, ccTgaImage* image);

// Expands run-length encoded pixel data (image type 10) into image->imageData.
// A stream that ends early leaves the remaining pixels cleared.
bool readTgaRunLength(const unsigned char* buffer, unsigned long length, ccTgaImage* image);

// Reverses the row order of a top-down image and clears its flipped flag.
void flipTgaRows(ccTgaImage* image);

// Loads a TGA file. Null when the file cannot be read; otherwise a record whose
// status tells whether the pixels were loaded.
ccTgaImage* readTgaFile(const char* path);

// The same for TGA bytes already in memory (never null).
ccTgaImage* readTgaBuffer(const unsigned char* buffer, unsigned long length);

// Null-safe.
void freeTgaImage(ccTgaImage* image);

}  // namespace engine

#endif
