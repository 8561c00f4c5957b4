#pragma once
// What the image decoders share across their files (CCImage.cpp,
// CCImageTiff.cpp): the bounds of a decoded image, and the TIFF decoder.
namespace engine {
namespace image_detail {

// Whether a decoded image of width x height stays within the bounds a
// forged header must not pass.
bool sizeAllowed(unsigned long width, unsigned long height);

// Whether the bytes begin as a TIFF file does.
bool isTiff(const unsigned char* data, unsigned long length);
// The pixels (RGBA, 8 bits a sample) of a TIFF file; null, with a log line,
// when they cannot be decoded.
unsigned char* decodeTiff(const unsigned char* data, unsigned long length, unsigned long& width,
    unsigned long& height, bool& alpha);

}  // namespace image_detail
}  // namespace engine
