// Image decoding (PNG, JPEG; TIFF in CCImageTiff.cpp) and encoding (PNG,
// JPEG). Text rendering lives in CCImageText.cpp.
#include "engine/platform/CCImage.h"
#include "engine/platform/ImageDecoding.h"

#include "engine/base/CCCommon.h"
#include "engine/platform/CCFileUtils.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

// jpeglib.h needs FILE and size_t declared first.
#include <jerror.h>
#include <jpeglib.h>

namespace engine {

namespace {

// Largest side and pixel buffer a decoded image may have. The engine's
// textures stay far below; the limit stops a forged header from asking for
// gigabytes.
constexpr unsigned long kMaxSide = 16384;
constexpr unsigned long kMaxPixelBytes = 256ul * 1024 * 1024;

}  // namespace

namespace image_detail {

bool sizeAllowed(unsigned long width, unsigned long height)
{
    return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide && width <= 65535 &&
        height <= 65535 && width * height * 4 <= kMaxPixelBytes;
}

}  // namespace image_detail

using image_detail::decodeTiff;
using image_detail::isTiff;
using image_detail::sizeAllowed;

namespace {

void premultiply(unsigned char* pixels, unsigned long count)
{
    for (unsigned long i = 0; i < count; ++i, pixels += 4) {
        unsigned int a = pixels[3];
        if (a == 255)
            continue;
        pixels[0] = (unsigned char)((pixels[0] * a + 127) / 255);
        pixels[1] = (unsigned char)((pixels[1] * a + 127) / 255);
        pixels[2] = (unsigned char)((pixels[2] * a + 127) / 255);
    }
}

// PNG -----------------------------------------------------------------------

bool isPng(const unsigned char* data, unsigned long length)
{
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    return length >= 8 && std::memcmp(data, signature, 8) == 0;
}

// libpng's simplified reader takes 16-bit samples for linear light and
// turns them into sRGB, and garbles the rows of interlaced 16-bit images on
// the way. Images of 16 bits per sample go through the full reader instead,
// which scales every sample to 8 bits as it is stored, told to treat gamma
// as the simplified reader does for 8-bit images (sRGB output, a file
// without gAMA taken for sRGB, alpha not premultiplied): a 16-bit image
// gives the pixels of the 8-bit image it was made from.
bool isSixteenBitPng(const unsigned char* data, unsigned long length)
{
    // The IHDR chunk comes first: its bit depth is byte 24 of the file.
    return length > 28 && std::memcmp(data + 12, "IHDR", 4) == 0 && data[24] == 16;
}

struct PngSource {
    const unsigned char* data;
    unsigned long length;
    unsigned long offset;
};

void readPngSource(png_structp png, png_bytep out, png_size_t count)
{
    PngSource* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (count > source->length - source->offset)
        png_error(png, "the data ends early");
    std::memcpy(out, source->data + source->offset, count);
    source->offset += count;
}

void pngError(png_structp png, png_const_charp message)
{
    CCConsoleLog("PNG image damaged: %s", message);
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp)
{ }

// No C++ object with a destructor may live in this frame: libpng's errors
// jump out of it.
unsigned char* decodeSixteenBitPng(
    const unsigned char* data, unsigned long length, unsigned long& width, unsigned long& height, bool& alpha)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return nullptr;
    }
    unsigned char* volatile pixels = nullptr;
    png_bytep* volatile rows = nullptr;
    if (setjmp(png_jmpbuf(png))) {
        delete[] pixels;
        delete[] rows;
        png_destroy_read_struct(&png, &info, nullptr);
        return nullptr;
    }
    PngSource source = {data, length, 0};
    png_set_read_fn(png, &source, readPngSource);
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info);
    const png_uint_32 h = png_get_image_height(png, info);
    if (!sizeAllowed(w, h)) {
        CCConsoleLog("PNG image of %ux%u pixels refused", (unsigned)w, (unsigned)h);
        png_destroy_read_struct(&png, &info, nullptr);
        return nullptr;
    }
    const png_byte colourType = png_get_color_type(png, info);
    alpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    png_set_alpha_mode(png, PNG_ALPHA_PNG, PNG_DEFAULT_sRGB);
    png_set_scale_16(png);
    png_set_expand(png);
    png_set_gray_to_rgb(png);
    png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != (png_size_t)w * 4)
        png_error(png, "unexpected row layout");
    pixels = new (std::nothrow) unsigned char[(size_t)w * h * 4];
    rows = new (std::nothrow) png_bytep[h];
    if (!pixels || !rows)
        png_error(png, "out of memory");
    for (png_uint_32 y = 0; y < h; ++y)
        rows[y] = pixels + (size_t)y * w * 4;
    png_read_image(png, rows);
    delete[] rows;
    png_destroy_read_struct(&png, &info, nullptr);
    width = w;
    height = h;
    return pixels;
}

unsigned char* decodePng(
    const unsigned char* data, unsigned long length, unsigned long& width, unsigned long& height, bool& alpha)
{
    if (isSixteenBitPng(data, length))
        return decodeSixteenBitPng(data, length, width, height, alpha);
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, length)) {
        CCConsoleLog("PNG image not readable: %s", image.message);
        return nullptr;
    }
    alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    if (!sizeAllowed(image.width, image.height)) {
        CCConsoleLog("PNG image of %ux%u pixels refused", image.width, image.height);
        png_image_free(&image);
        return nullptr;
    }
    image.format = PNG_FORMAT_RGBA;
    width = image.width;
    height = image.height;
    unsigned char* pixels = new (std::nothrow) unsigned char[width * height * 4];
    if (!pixels) {
        png_image_free(&image);
        return nullptr;
    }
    if (!png_image_finish_read(&image, nullptr, pixels, (png_int_32)(width * 4), nullptr)) {
        CCConsoleLog("PNG image damaged: %s", image.message);
        delete[] pixels;
        png_image_free(&image);
        return nullptr;
    }
    return pixels;
}

// JPEG ----------------------------------------------------------------------

bool isJpeg(const unsigned char* data, unsigned long length)
{
    return length >= 3 && data[0] == 0xff && data[1] == 0xd8 && data[2] == 0xff;
}

struct JpegError {
    jpeg_error_mgr base;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    bool damaged;
    unsigned char* encoded;  // jpeg_mem_dest's buffer (malloc)
    unsigned long encodedSize;
};

void jpegFail(j_common_ptr info)
{
    JpegError* error = reinterpret_cast<JpegError*>(info->err);
    error->base.format_message(info, error->message);
    std::longjmp(error->jump, 1);
}

// libjpeg papers over damaged data (a cut-off file, a missing middle, bad
// codes) with grey blocks and a warning; such an image counts as damaged
// here. Other warnings (an unknown JFIF revision, say) are ignored.
void jpegQuiet(j_common_ptr info, int level)
{
    if (level >= 0)
        return;
    JpegError* error = reinterpret_cast<JpegError*>(info->err);
    char text[JMSG_LENGTH_MAX];
    error->base.format_message(info, text);
    bool damage = std::strncmp(text, "Corrupt JPEG data", 17) == 0;
    switch (info->err->msg_code) {
    case JWRN_BOGUS_PROGRESSION:
    case JWRN_JPEG_EOF:
    case JWRN_NOT_SEQUENTIAL:
        damage = true;
        break;
    default:
        break;
    }
    if (damage && !error->damaged) {
        std::memcpy(error->message, text, sizeof text);
        error->damaged = true;
    }
}

// Every Huffman-coded 8 x 8 block costs at least one bit (its DC code), so
// an image needs at least width * height / 512 bytes of data. A file with
// less than half that cannot hold what it announces; decoding it would only
// produce grey. Arithmetic coding has no such floor; its damage shows as
// warnings while decoding.
bool jpegDataCanHold(const jpeg_decompress_struct& info, unsigned long length)
{
    if (info.arith_code)
        return true;
    return length >= (unsigned long)info.image_width * info.image_height / 1024;
}

// Plain C-style body: nothing with a destructor lives across the setjmp.
unsigned char* decodeJpeg(
    const unsigned char* data, unsigned long length, unsigned long& width, unsigned long& height)
{
    jpeg_decompress_struct info;
    JpegError error;
    unsigned char* volatile pixels = nullptr;
    unsigned char* volatile row = nullptr;

    info.err = jpeg_std_error(&error.base);
    error.base.error_exit = jpegFail;
    error.base.emit_message = jpegQuiet;
    error.message[0] = '\0';
    error.damaged = false;
    if (setjmp(error.jump)) {
        CCConsoleLog("JPEG image not readable: %s", error.message);
        jpeg_destroy_decompress(&info);
        delete[] pixels;
        delete[] row;
        return nullptr;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, length);
    jpeg_read_header(&info, TRUE);
    // Check the announced size before the decoder sizes its buffers: a
    // progressive image keeps every coefficient of the frame in memory.
    if (!sizeAllowed(info.image_width, info.image_height)) {
        CCConsoleLog("JPEG image of %ux%u pixels refused", info.image_width, info.image_height);
        jpeg_destroy_decompress(&info);
        return nullptr;
    }
    if (!jpegDataCanHold(info, length)) {
        CCConsoleLog("JPEG image of %ux%u pixels in %lu bytes refused: the data cannot hold it",
            info.image_width, info.image_height, length);
        jpeg_destroy_decompress(&info);
        return nullptr;
    }
    bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
#if defined(JCS_ALPHA_EXTENSIONS)
    // The library writes colour rows straight into the picture, alpha set.
    const bool direct = !cmyk;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
#else
    const bool direct = false;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
#endif
    jpeg_start_decompress(&info);
    if (!sizeAllowed(info.output_width, info.output_height) ||
        info.output_components != (cmyk || direct ? 4 : 3)) {
        CCConsoleLog("JPEG image of %ux%u pixels refused", info.output_width, info.output_height);
        jpeg_destroy_decompress(&info);
        return nullptr;
    }
    width = info.output_width;
    height = info.output_height;
    pixels = new unsigned char[width * height * 4];
    if (!direct)
        row = new unsigned char[width * (unsigned long)info.output_components];
    while (info.output_scanline < info.output_height) {
        unsigned char* out = pixels + info.output_scanline * width * 4;
        JSAMPROW rows[1] = {direct ? out : row};
        if (jpeg_read_scanlines(&info, rows, 1) != 1)
            break;
        if (direct)
            continue;
        for (unsigned long x = 0; x < width; ++x, out += 4) {
            if (cmyk) {
                // Adobe writes CMYK inverted: each byte is already 255 - ink.
                const unsigned char* p = row + x * 4;
                out[0] = (unsigned char)(p[0] * p[3] / 255);
                out[1] = (unsigned char)(p[1] * p[3] / 255);
                out[2] = (unsigned char)(p[2] * p[3] / 255);
            } else {
                const unsigned char* p = row + x * 3;
                out[0] = p[0];
                out[1] = p[1];
                out[2] = p[2];
            }
            out[3] = 255;
        }
    }
    bool complete = info.output_scanline == info.output_height && !error.damaged;
    if (complete) {
        // Damage after the last row (a cut-off end marker) shows only here.
        jpeg_finish_decompress(&info);
        complete = !error.damaged;
    }
    if (error.damaged)
        CCConsoleLog("JPEG image damaged: %s", error.message);
    jpeg_destroy_decompress(&info);
    delete[] row;
    if (!complete) {
        delete[] pixels;
        return nullptr;
    }
    return pixels;
}

// Encoding -------------------------------------------------------------------

bool encodePng(const unsigned char* pixels, unsigned int width, unsigned int height, bool alpha,
    std::vector<unsigned char>& out)
{
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    // Written on the frame's thread: speed before size (a 960 x 640 screen
    // read back and written took 170 ms with the default compression, 50 ms
    // so, for a file 14 % larger).
    image.flags = PNG_IMAGE_FLAG_FAST;
    png_alloc_size_t size = 0;
    if (!png_image_write_get_memory_size(image, size, 0, pixels, 0, nullptr)) {
        CCConsoleLog("PNG encoding failed: %s", image.message);
        return false;
    }
    out.resize(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels, 0, nullptr)) {
        CCConsoleLog("PNG encoding failed: %s", image.message);
        return false;
    }
    out.resize(size);
    return true;
}

bool encodeJpeg(
    const unsigned char* rgb, unsigned int width, unsigned int height, std::vector<unsigned char>& out)
{
    jpeg_compress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.base);
    error.base.error_exit = jpegFail;
    error.base.emit_message = jpegQuiet;
    error.message[0] = '\0';
    error.encoded = nullptr;
    error.encodedSize = 0;
    if (setjmp(error.jump)) {
        CCConsoleLog("JPEG encoding failed: %s", error.message);
        jpeg_destroy_compress(&info);
        std::free(error.encoded);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &error.encoded, &error.encodedSize);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[1] = {const_cast<unsigned char*>(rgb) + (unsigned long)info.next_scanline * width * 3};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    out.assign(error.encoded, error.encoded + error.encodedSize);
    jpeg_destroy_compress(&info);
    std::free(error.encoded);
    return true;
}

}  // namespace

CCImage::CCImage()
    : m_nWidth(0),
      m_nHeight(0),
      m_nBitsPerComponent(0),
      m_pData(nullptr),
      m_bHasAlpha(false),
      m_bPremultiplied(false)
{ }

CCImage::~CCImage()
{
    delete[] m_pData;
}

void CCImage::adoptPixels(
    unsigned char* pixels, unsigned short width, unsigned short height, bool premultiplied)
{
    delete[] m_pData;
    m_pData = pixels;
    m_nWidth = width;
    m_nHeight = height;
    m_nBitsPerComponent = 8;
    m_bHasAlpha = true;
    m_bPremultiplied = premultiplied;
}

bool CCImage::initWithEncodedData(
    const void* data, int length, EImageFormat format, int width, int height, int bitsPerComponent)
{
    if (!data || length <= 0)
        return false;
    if (format == kFormatRawData)
        return initWithPixels(data, length, width, height, bitsPerComponent);

    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    unsigned long size = (unsigned long)length;
    unsigned long w = 0, h = 0;
    bool alpha = false;
    unsigned char* pixels = nullptr;
    if (isPng(bytes, size)) {
        pixels = decodePng(bytes, size, w, h, alpha);
        if (pixels && alpha)
            premultiply(pixels, w * h);
    } else if (isJpeg(bytes, size)) {
        pixels = decodeJpeg(bytes, size, w, h);
    } else if (isTiff(bytes, size)) {
        pixels = decodeTiff(bytes, size, w, h, alpha);
    } else {
        CCConsoleLog("Image data of %lu bytes is neither PNG, JPEG nor TIFF", size);
        return false;
    }
    if (!pixels)
        return false;
    adoptPixels(pixels, (unsigned short)w, (unsigned short)h, alpha);
    return true;
}

bool CCImage::initWithPixels(const void* data, int length, int width, int height, int bitsPerComponent)
{
    if (!data || width <= 0 || height <= 0 || width > 65535 || height > 65535)
        return false;
    unsigned long size = (unsigned long)width * (unsigned long)height * 4;
    if (length < 0 || (unsigned long)length < size) {
        CCConsoleLog("initWithPixels: %d bytes given for %dx%d pixels", length, width, height);
        return false;
    }
    unsigned char* pixels = new (std::nothrow) unsigned char[size];
    if (!pixels)
        return false;
    std::memcpy(pixels, data, size);
    bool premultiplied = m_bPremultiplied;
    adoptPixels(pixels, (unsigned short)width, (unsigned short)height, premultiplied);
    m_nBitsPerComponent = bitsPerComponent;
    return true;
}

bool CCImage::writeToFile(const char* path, bool toRGB)
{
    if (!path || !m_pData || m_nWidth == 0 || m_nHeight == 0)
        return false;
    bool png = std::strstr(path, ".png") != nullptr;
    unsigned long count = (unsigned long)m_nWidth * m_nHeight;
    std::vector<unsigned char> encoded;
    bool ok;
    if (png && !toRGB) {
        // The pixels count as premultiplied; PNG stores straight colour.
        std::vector<unsigned char> straight(m_pData, m_pData + count * 4);
        for (unsigned long i = 0; i < count; ++i) {
            unsigned char* p = &straight[i * 4];
            unsigned int a = p[3];
            if (a == 255)
                continue;
            for (int c = 0; c < 3; ++c)
                p[c] = a == 0 ? 0 : (unsigned char)std::min(255u, (p[c] * 255u + a / 2) / a);
        }
        ok = encodePng(straight.data(), m_nWidth, m_nHeight, true, encoded);
    } else {
        std::vector<unsigned char> rgb(count * 3);
        for (unsigned long i = 0; i < count; ++i)
            std::memcpy(&rgb[i * 3], m_pData + i * 4, 3);
        ok = png ? encodePng(rgb.data(), m_nWidth, m_nHeight, false, encoded)
                 : encodeJpeg(rgb.data(), m_nWidth, m_nHeight, encoded);
    }
    if (!ok)
        return false;
    return CCFileUtils::writeFileAtomically(path, encoded.data(), encoded.size());
}

}  // namespace engine
