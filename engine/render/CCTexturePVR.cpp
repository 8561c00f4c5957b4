/*
 * Turns a PVR version 2 file into a GL texture in three steps that share the level table
 * m_asMipmaps. initWithFilePath loads or inflates the bytes, parsePVRData checks the header and
 * records where each level lies, and uploadMipmaps hands those levels to GL. The table points
 * straight into the file buffer without copying, so the upload has to finish before the buffer is
 * freed. kFormats links the last two steps: parsing stores the index of the matching row, and
 * uploading takes its GL enums from that row.
 */
#include "engine/render/CCTexturePVR.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/base/CCCommon.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/platform/ZipUtils.h"
#include "engine/render/CCConfiguration.h"
#include "engine/render/ccGLStateCache.h"

namespace engine {

namespace {

// The file holds the bytes 50 56 52 21 (hex) in this order; readLE32 takes the lowest byte first,
// which gives 0x21525650.
constexpr uint32_t kPVRTag = 0x21525650;  // "PVR!"
// These three types have names because parsePVRData also tests for them, to choose a block size or
// to ask for BGRA support.
constexpr uint32_t kTypePVRTC2 = 0x18;
constexpr uint32_t kTypePVRTC4 = 0x19;
constexpr uint32_t kTypeBGRA8888 = 0x1A;
constexpr GLenum kGLBGRA = 0x80E1;
constexpr GLenum kGLCompressedPVRTC2 = 0x8C03;
constexpr GLenum kGLCompressedPVRTC4 = 0x8C02;

// Ties a header pixel type to what GL and the engine need. Compressed rows carry -1 as format and
// type, so `compressed` must be tested before either is passed to GL.
struct PVRFormat {
    uint32_t pixelType;
    GLenum internalFormat;
    GLenum format;
    GLenum type;
    unsigned int bitsPerPixel;
    bool compressed;
    CCTexture2DPixelFormat engineFormat;
};

// Searched in order; the first row with the header's pixel type wins.
const PVRFormat kFormats[] = {
    {0x10, GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 16, false, kCCTexture2DPixelFormat_RGBA4444},
    {0x11, GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 16, false, kCCTexture2DPixelFormat_RGB5A1},
    {0x12, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 32, false, kCCTexture2DPixelFormat_RGBA8888},
    {0x13, GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 16, false, kCCTexture2DPixelFormat_RGB565},
    {0x15, GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, 24, false, kCCTexture2DPixelFormat_RGB888},
    {0x1B, GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 8, false, kCCTexture2DPixelFormat_A8},
    {0x16, GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE, 8, false, kCCTexture2DPixelFormat_I8},
    {0x17, GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 16, false, kCCTexture2DPixelFormat_AI88},
    {kTypePVRTC2, kGLCompressedPVRTC2, GLenum(-1), GLenum(-1), 2, true, kCCTexture2DPixelFormat_PVRTC2},
    {kTypePVRTC4, kGLCompressedPVRTC4, GLenum(-1), GLenum(-1), 4, true, kCCTexture2DPixelFormat_PVRTC4},
    // The BGRA extension takes its own enum as the internal format too.
    {kTypeBGRA8888, kGLBGRA, kGLBGRA, GL_UNSIGNED_BYTE, 32, false, kCCTexture2DPixelFormat_RGBA8888},
};

// Assembles the value byte by byte, so neither the host's byte order nor the alignment of p
// matters. Four bytes must be readable at p.
uint32_t readLE32(const unsigned char* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Subtracting one flips the lowest set bit and all below it, so only a single-bit value leaves
// nothing in common: 64 & 63 is 0, while 48 & 47 is 32. Zero would pass that test and is excluded
// first.
bool isPowerOfTwo(uint32_t value)
{
    return value != 0 && (value & (value - 1)) == 0;
}

}  // namespace

CCTexturePVR::CCTexturePVR()
    : m_asMipmaps(),
      m_uNumberOfMipmaps(0),
      m_uTableFormatIndex(0),
      m_uWidth(0),
      m_uHeight(0),
      m_uName(0),
      m_bHasAlpha(false),
      m_bRetainName(false),
      m_eFormat(kCCTexture2DPixelFormat_RGBA8888)
{ }

CCTexturePVR::~CCTexturePVR()
{
    // After a failed upload the name is still in m_uName, so the unfinished texture is deleted
    // here too.
    if (m_uName != 0 && !m_bRetainName) {
        ccGLStateDeleteTexture(m_uName);
    }
}

bool CCTexturePVR::initWithFilePath(const char* path)
{
    if (path == nullptr) {
        release();
        return false;
    }
    // The lower-case copy only chooses the reader; the file is opened under the path as given.
    std::string lower(path);
    std::transform(lower.begin(), lower.end(), lower.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });

    // The zip readers hand out C-allocated buffers, the file reader new[] ones.
    unsigned char* mallocData = nullptr;
    unsigned char* newData = nullptr;
    long length = 0;
    if (lower.find(".ccz") != std::string::npos) {
        length = inflateCczFile(path, &mallocData);
    } else if (lower.find(".gz") != std::string::npos) {
        length = inflateGzipFile(path, &mallocData);
    } else {
        unsigned long size = 0;
        newData = CCFileUtils::sharedFileUtils()->loadFileData(path, "rb", &size);
        length = static_cast<long>(size);
    }
    const unsigned char* data = mallocData != nullptr ? mallocData : newData;
    // At most one of the two buffers is set, and both free and delete[] accept null, so both can
    // be called without asking which reader ran.
    if (length < 0 || data == nullptr) {
        std::free(mallocData);
        delete[] newData;
        release();
        return false;
    }

    // Cleared up front because parsePVRData writes these fields only once the header has passed
    // its checks.
    m_uNumberOfMipmaps = 0;
    m_uWidth = m_uHeight = 0;
    m_bHasAlpha = false;
    m_bRetainName = false;
    const bool ok = parsePVRData(data, static_cast<unsigned int>(length)) && uploadMipmaps();
    // The levels pointed into the file data, which goes now.
    std::free(mallocData);
    delete[] newData;
    // The lengths stay valid for getMipmap, but the addresses would dangle.
    for (CCPVRMipmap& level : m_asMipmaps) {
        level.address = nullptr;
    }
    if (!ok) {
        release();
        return false;
    }
    return true;
}

bool CCTexturePVR::parsePVRData(const unsigned char* data, unsigned int length)
{
    // This check also keeps length - kHeaderLength below from wrapping around.
    if (data == nullptr || length < kHeaderLength) {
        return false;
    }
    if (readLE32(data + 44) != kPVRTag) {
        return false;
    }
    const uint32_t height = readLE32(data + 4);
    const uint32_t width = readLE32(data + 8);
    // Only the low byte is the pixel type; 0x8019 would be read as 0x19, for instance.
    const uint32_t pixelType = readLE32(data + 16) & 0xFF;
    const uint32_t dataLength = readLE32(data + 20);
    const uint32_t alphaMask = readLE32(data + 40);
    // GL takes an empty level without complaint, which would leave a texture
    // of no pixels that every later size computation divides by.
    if (width == 0 || height == 0) {
        CCConsoleLog("PVR texture of %ux%u pixels refused", width, height);
        return false;
    }

    CCConfiguration* configuration = CCConfiguration::sharedGLConfiguration();
    if (!configuration->hasNPOT() && (!isPowerOfTwo(width) || !isPowerOfTwo(height))) {
        return false;
    }
    const unsigned int formatCount = sizeof(kFormats) / sizeof(kFormats[0]);
    unsigned int row = 0;
    while (row < formatCount && kFormats[row].pixelType != pixelType) {
        ++row;
    }
    if (row == formatCount) {
        return false;
    }
    const PVRFormat& format = kFormats[row];
    // uploadMipmaps finds its GL enums again through this index.
    m_uTableFormatIndex = row;
    m_uWidth = width;
    m_uHeight = height;
    m_bHasAlpha = alphaMask != 0;
    m_eFormat = format.engineFormat;
    m_uNumberOfMipmaps = 0;

    // Never read past what the file holds, whatever the header announces.
    const uint64_t available = std::min<uint64_t>(dataLength, length - kHeaderLength);
    uint64_t consumed = 0;
    uint64_t w = width;
    uint64_t h = height;
    // The number of levels follows from the bytes, not from a header field. Each pass consumes at
    // least one byte, so the loop ends.
    while (consumed < available) {
        if (pixelType == kTypeBGRA8888 && !configuration->hasBGRA8888()) {
            return false;
        }
        if (m_uNumberOfMipmaps == kMaxMipmapLevels) {
            // Only a damaged header asks for more levels than any size has.
            return false;
        }
        // PVRTC is stored in blocks of 8 bytes: 4 x 4 pixels at 4 bits (16 * 4 / 8) or 8 x 4
        // pixels at 2 bits (32 * 2 / 8). For the other formats a block is one pixel.
        uint64_t blockSize = 1;
        uint64_t widthBlocks = w;
        uint64_t heightBlocks = h;
        if (pixelType == kTypePVRTC4) {
            blockSize = 16;
            widthBlocks = w / 4;
            heightBlocks = h / 4;
        } else if (pixelType == kTypePVRTC2) {
            blockSize = 32;
            widthBlocks = w / 8;
            heightBlocks = h / 4;
        }
        // A PVRTC level never has fewer than 2 x 2 blocks, so a 4 x 4 level at 4 bits takes 32
        // bytes and not 8.
        widthBlocks = std::max<uint64_t>(widthBlocks, 2);
        heightBlocks = std::max<uint64_t>(heightBlocks, 2);
        uint64_t levelSize = widthBlocks * heightBlocks * (blockSize * format.bitsPerPixel / 8);
        // The last level gets what is left. With 84 bytes for a 4 x 4 RGBA8888 texture the levels
        // take 64, 16 and 4 bytes. The result also fits an unsigned int, being no larger than the
        // file.
        levelSize = std::min(levelSize, available - consumed);
        m_asMipmaps[m_uNumberOfMipmaps].address = data + kHeaderLength + consumed;
        m_asMipmaps[m_uNumberOfMipmaps].length = static_cast<unsigned int>(levelSize);
        ++m_uNumberOfMipmaps;
        consumed += levelSize;
        w = std::max<uint64_t>(w / 2, 1);
        h = std::max<uint64_t>(h / 2, 1);
    }
    return true;
}

bool CCTexturePVR::uploadMipmaps()
{
    if (m_uNumberOfMipmaps == 0) {
        return true;
    }
    const PVRFormat& format = kFormats[m_uTableFormatIndex];
    if (format.compressed && !CCConfiguration::sharedGLConfiguration()->hasPVRTC()) {
        return false;
    }
    // A texture from an earlier upload would leak once glGenTextures overwrites the name.
    if (m_uName != 0) {
        ccGLStateDeleteTexture(m_uName);
        m_uName = 0;
    }
    // Rows in the file follow each other without padding. Under GL's default alignment of 4, a row
    // of three RGB888 pixels would be read as 12 bytes instead of 9.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glGenTextures(1, &m_uName);
    ccGLStateBindTexture2D(m_uName);
    // A mipmap filter on a texture with a single level would leave it incomplete, and it would not
    // sample properly.
    glTexParameteri(
        GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, m_uNumberOfMipmaps == 1 ? GL_LINEAR : GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Errors left by earlier code must not be taken for ours.
    while (glGetError() != GL_NO_ERROR) { }

    unsigned int w = m_uWidth;
    unsigned int h = m_uHeight;
    for (unsigned int level = 0; level < m_uNumberOfMipmaps; ++level) {
        const CCPVRMipmap& mipmap = m_asMipmaps[level];
        // GL reads w x h pixels whatever length the level has: a level the
        // file cut short must not be handed over.
        if (!format.compressed) {
            // Computed in 64 bits so that large dimensions do not wrap; a 4 x 4 RGB565 level needs
            // 32 bytes.
            const uint64_t needed = uint64_t(w) * h * (format.bitsPerPixel / 8);
            if (mipmap.length < needed) {
                return false;
            }
            glTexImage2D(GL_TEXTURE_2D, GLint(level), GLint(format.internalFormat), GLsizei(w), GLsizei(h), 0,
                format.format, format.type, mipmap.address);
        } else {
            // GL compares the length with the size it expects, so a shortened compressed level
            // shows up as an error in the check below.
            glCompressedTexImage2D(GL_TEXTURE_2D, GLint(level), format.internalFormat, GLsizei(w), GLsizei(h),
                0, GLsizei(mipmap.length), mipmap.address);
        }
        if (glGetError() != GL_NO_ERROR) {
            return false;
        }
        // Must halve exactly as parsePVRData does, or the sizes would no longer match the recorded
        // levels.
        w = std::max(w / 2, 1u);
        h = std::max(h / 2, 1u);
    }
    return true;
}

}  // namespace engine
