/*
 * Creates a GL texture from raw pixels, a decoded image, rendered text or a PVR file, and can draw
 * it as a quad. Text becomes an image, an image is converted to a GL layout, and both end in
 * initWithPixelData; a PVR file brings a GL name from its loader instead. Each successful route
 * replaces the GL name, takes a new content stamp and drops the shader program, which is fetched
 * again only when asked for. The object owns its GL name and deletes it when it is replaced or
 * destroyed.
 */
#include "engine/render/CCTexture2D.h"

#include <atomic>
#include <cstdlib>
#include <limits>
#include <vector>

#include "engine/base/CCPointExtension.h"
#include "engine/platform/CCImage.h"
#include "engine/render/CCConfiguration.h"
#include "engine/render/CCGLProgram.h"
#include "engine/render/CCRenderContext.h"
#include "engine/render/CCShaderCache.h"
#include "engine/render/CCTexturePVR.h"
#include "engine/render/ccGLStateCache.h"

namespace engine {

namespace {

CCTexture2DPixelFormat s_defaultAlphaPixelFormat = kCCTexture2DPixelFormat_Default;

// Rows are found by format value, so their order has to follow the enum. bitsPerPixel is the
// figure reported to callers, not the upload size: RGB888 reports 32 but hands GL 3 bytes a pixel.
// A GL format of 0 marks layouts that initWithPixelData does not upload.
struct FormatInfo {
    const char* name;
    int bitsPerPixel;
    int uploadBytes;  // bytes a pixel in the data handed to GL
    GLenum format;
    GLenum type;
};

const FormatInfo kFormatInfo[] = {
    {"RGBA8888", 32, 4, GL_RGBA, GL_UNSIGNED_BYTE},
    {"RGB888", 32, 3, GL_RGB, GL_UNSIGNED_BYTE},
    {"RGB565", 16, 2, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
    {"A8", 8, 1, GL_ALPHA, GL_UNSIGNED_BYTE},
    {"I8", 8, 1, GL_LUMINANCE, GL_UNSIGNED_BYTE},
    {"AI88", 16, 2, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE},
    {"RGBA4444", 16, 2, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4},
    {"RGB5A1", 16, 2, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1},
    {"PVRTC4", 4, 0, 0, 0},
    {"PVRTC2", 2, 0, 0, 0},
};

const FormatInfo* formatInfo(CCTexture2DPixelFormat format)
{
    if (format < 0 || format > kCCTexture2DPixelFormat_PVRTC2) {
        return nullptr;
    }
    return &kFormatInfo[format];
}

float contentScaleFactor()
{
    return CCRenderContext::getContentScaleFactor();
}

// Label sizes come from layout files and scripts: NaN and sizes beyond the
// int range must reach the text renderer as values it refuses or clamps
// (0 is "no constraint" or the default font size, INT_MAX too large to
// render), not as an undefined conversion.
int textMetric(float value)
{
    // Written as a negated test so that NaN, which is not greater than anything, ends here with
    // zero and the negatives.
    if (!(value > 0))
        return 0;
    // The limit is 2 to the 31st, which a float holds exactly; the next float below it,
    // 2147483520, still fits an int.
    if (value >= 2147483648.0f)
        return std::numeric_limits<int>::max();
    return int(value);
}

}  // namespace

CCTexture2D::CCTexture2D()
    : m_ePixelFormat(kCCTexture2DPixelFormat_Default),
      m_uPixelsWide(0),
      m_uPixelsHigh(0),
      m_uName(0),
      m_fMaxS(0.0f),
      m_fMaxT(0.0f),
      m_tContentSize(0.0f, 0.0f),
      m_bHasPremultipliedAlpha(false),
      m_bHasMipmaps(false),
      m_pShaderProgram(nullptr)
{ }

CCTexture2D::~CCTexture2D()
{
    CC_SAFE_RELEASE(m_pShaderProgram);
    if (m_uName != 0) {
        ccGLStateDeleteTexture(m_uName);
    }
}

void CCTexture2D::markContentChanged()
{
    // One atomic counter serves all textures, so textures filled on different threads still get
    // different stamps. The first stamp is 1; 0 means nothing was loaded yet.
    static std::atomic<unsigned int> s_lastStamp {0};
    m_uContentStamp = ++s_lastStamp;
}

CCSize CCTexture2D::getContentSize()
{
    const float factor = contentScaleFactor();
    return CCSize(m_tContentSize.width / factor, m_tContentSize.height / factor);
}

CCGLProgram* CCTexture2D::getShaderProgram()
{
    // Most textures are only ever drawn by sprites and atlases with programs
    // of their own: the texture's program is fetched (and, the first time in
    // a run, built) only when one is asked for, not while loading.
    if (m_pShaderProgram == nullptr && m_uName != 0)
        setShaderProgram(CCShaderCache::sharedShaderCache()->findProgram(kCCShader_PositionTexture));
    return m_pShaderProgram;
}

void CCTexture2D::setShaderProgram(CCGLProgram* program)
{
    // The new program is retained before the old one is released, so setting the same program
    // again cannot destroy it. Null drops the program, and getShaderProgram then fetches the
    // default.
    CC_SAFE_RETAIN(program);
    CC_SAFE_RELEASE(m_pShaderProgram);
    m_pShaderProgram = program;
}

bool CCTexture2D::initWithPixelData(const void* data, CCTexture2DPixelFormat format, unsigned int pixelsWide,
    unsigned int pixelsHigh, const CCSize& contentSize)
{
    // Rows are packed in the data: a 4-byte alignment only when every row
    // ends on one, or GL would read past the end of a narrow texture's rows.
    const FormatInfo* info = formatInfo(format);
    const size_t rowBytes = info != nullptr ? size_t(pixelsWide) * size_t(info->uploadBytes) : 0;
    // Three RGB888 pixels make 9 bytes, so the alignment is 1; with 4, GL would step 12 bytes to
    // the next row. Four pixels make 12 and keep 4.
    glPixelStorei(GL_UNPACK_ALIGNMENT, rowBytes % 4 == 0 ? 4 : 1);

    if (m_uName != 0) {
        ccGLStateDeleteTexture(m_uName);
        m_uName = 0;
    }
    glGenTextures(1, &m_uName);
    markContentChanged();
    ccGLStateBindTexture2D(m_uName);
    // GL's default minifying filter reads mipmaps, and a texture without them would count as
    // incomplete and sample as black. Clamping is needed too, because core ES 2.0 repeats only
    // textures with power-of-two sides.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    // An unknown format or a PVRTC one gets a name and sizes but no pixels.
    if (info != nullptr && info->format != 0) {
        glTexImage2D(GL_TEXTURE_2D, 0, GLint(info->format), GLsizei(pixelsWide), GLsizei(pixelsHigh), 0,
            info->format, info->type, data);
    }

    m_tContentSize = contentSize;
    m_ePixelFormat = format;
    m_uPixelsWide = pixelsWide;
    m_uPixelsHigh = pixelsHigh;
    // The share of the texture that the content covers: 100 of 128 pixels gives 0.78125. A zero
    // side gives 0 instead of a division by zero.
    m_fMaxS = pixelsWide != 0 ? contentSize.width / float(pixelsWide) : 0.0f;
    m_fMaxT = pixelsHigh != 0 ? contentSize.height / float(pixelsHigh) : 0.0f;
    m_bHasPremultipliedAlpha = false;
    m_bHasMipmaps = false;
    setShaderProgram(nullptr);  // the default one, fetched when first needed
    return true;
}

bool CCTexture2D::initWithDecodedImage(CCImage* image)
{
    if (image == nullptr) {
        // This may destroy the texture, so no member is touched afterwards.
        release();
        return false;
    }
    const unsigned int width = image->getPixelWidth();
    const unsigned int height = image->getPixelHeight();
    const unsigned int maxSize =
        static_cast<unsigned int>(CCConfiguration::sharedGLConfiguration()->maxTextureSize());
    if (width > maxSize || height > maxSize || image->getPixelData() == nullptr) {
        release();
        return false;
    }
    return initWithImagePixels(image, width, height);
}

bool CCTexture2D::initWithImagePixels(CCImage* image, unsigned int width, unsigned int height)
{
    const unsigned char* source = image->getPixelData();
    const bool hasAlpha = image->hasAlphaChannel();
    const CCSize contentSize(static_cast<float>(width), static_cast<float>(height));
    const size_t count = size_t(width) * height;

    CCTexture2DPixelFormat format;
    // Images with alpha take the format set by setDefaultAlphaPixelFormat; the others ignore it
    // and get RGB888, or RGB565 when a component has fewer than 8 bits.
    if (hasAlpha) {
        format = s_defaultAlphaPixelFormat;
    } else {
        format =
            image->getComponentBits() >= 8 ? kCCTexture2DPixelFormat_RGB888 : kCCTexture2DPixelFormat_RGB565;
    }

    // Decoded images always hold four bytes a pixel (R, G, B, A).
    const size_t stride = 4;
    std::vector<uint16_t> words;
    std::vector<uint8_t> bytes;
    // Points at the source or at one of the two buffers above, which must live until glTexImage2D
    // has copied the pixels.
    const void* upload = source;
    switch (format) {
    case kCCTexture2DPixelFormat_RGB565:
        words.resize(count);
        for (size_t i = 0; i < count; ++i) {
            const unsigned char* p = source + i * stride;
            // Low bits are dropped, leaving 5, 6 and 5: (255, 128, 0) becomes 31, 32, 0, packed as
            // 0xFC00.
            words[i] = uint16_t(((p[0] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[2] >> 3));
        }
        upload = words.data();
        break;
    case kCCTexture2DPixelFormat_RGBA4444:
        words.resize(count);
        for (size_t i = 0; i < count; ++i) {
            const unsigned char* p = source + i * stride;
            // The top four bits of each component: 0x12, 0x34, 0x56, 0x78 pack to 0x1357.
            words[i] = uint16_t(((p[0] >> 4) << 12) | ((p[1] >> 4) << 8) | ((p[2] >> 4) << 4) | (p[3] >> 4));
        }
        upload = words.data();
        break;
    case kCCTexture2DPixelFormat_RGB5A1:
        words.resize(count);
        for (size_t i = 0; i < count; ++i) {
            const unsigned char* p = source + i * stride;
            // Alpha keeps one bit, so 128 and above becomes opaque and 127 and below fully
            // transparent.
            words[i] = uint16_t(((p[0] >> 3) << 11) | ((p[1] >> 3) << 6) | ((p[2] >> 3) << 1) | (p[3] >> 7));
        }
        upload = words.data();
        break;
    case kCCTexture2DPixelFormat_A8:
        bytes.resize(count);
        for (size_t i = 0; i < count; ++i) {
            bytes[i] = source[i * stride + 3];
        }
        upload = bytes.data();
        break;
    case kCCTexture2DPixelFormat_RGB888:
        bytes.resize(count * 3);
        for (size_t i = 0; i < count; ++i) {
            bytes[i * 3] = source[i * stride];
            bytes[i * 3 + 1] = source[i * stride + 1];
            bytes[i * 3 + 2] = source[i * stride + 2];
        }
        upload = bytes.data();
        break;
    case kCCTexture2DPixelFormat_I8:
    case kCCTexture2DPixelFormat_AI88:
    case kCCTexture2DPixelFormat_PVRTC4:
    case kCCTexture2DPixelFormat_PVRTC2:
        // Four-byte pixels do not fit these layouts; upload them as they are.
        format = kCCTexture2DPixelFormat_RGBA8888;
        break;
    default:
        break;
    }

    initWithPixelData(upload, format, width, height, contentSize);
    // Set after the upload, because initWithPixelData clears the flag.
    m_bHasPremultipliedAlpha = image->isPremultipliedAlpha();
    return true;
}

bool CCTexture2D::initWithText(const char* text, const CCSize& dimensions, CCTextHAlignment hAlignment,
    CCTextVAlignment vAlignment, const char* fontName, float fontSize)
{
    int code;
    // The image renderer takes both alignments in one number: vertical in the high hex digit,
    // horizontal (1 left, 2 right, 3 centre) in the low one. Vertical centre with right gives
    // 0x32. A value outside the enum is passed on, and gets a horizontal part only if it is 0x10,
    // 0x20 or 0x30.
    switch (vAlignment) {
    case kCCVerticalTextAlignmentTop:
        code = 0x10;
        break;
    case kCCVerticalTextAlignmentCenter:
        code = 0x30;
        break;
    case kCCVerticalTextAlignmentBottom:
        code = 0x20;
        break;
    default:
        code = vAlignment;
        break;
    }
    if (code == 0x10 || code == 0x20 || code == 0x30) {
        code |= hAlignment == kCCTextAlignmentRight ? 2 : hAlignment == kCCTextAlignmentCenter ? 3 : 1;
    }

    CCImage* image = new CCImage();
    const bool rendered =
        image->initWithText(text, textMetric(dimensions.width), textMetric(dimensions.height),
            static_cast<CCImage::ETextAlign>(code), fontName, textMetric(fontSize));
    bool result = false;
    if (rendered) {
        result = initWithDecodedImage(image);
    }
    // When initWithDecodedImage failed, this texture may be gone already, so only locals are used
    // from here.
    image->release();
    return result;
}

bool CCTexture2D::initWithPVRPath(const char* path)
{
    CCTexturePVR* pvr = new CCTexturePVR();
    if (!pvr->initWithFilePath(path)) {
        return false;
    }
    // Passes the GL name from the loader to this texture: the loader is told to retain it before
    // being released below, and from then on this object deletes it.
    pvr->setRetainName(true);
    if (m_uName != 0) {
        ccGLStateDeleteTexture(m_uName);
    }
    m_uName = pvr->getName();
    markContentChanged();
    m_fMaxS = 1.0f;
    m_fMaxT = 1.0f;
    m_uPixelsWide = pvr->getWidth();
    m_uPixelsHigh = pvr->getHeight();
    m_tContentSize = CCSize(float(m_uPixelsWide), float(m_uPixelsHigh));
    m_bHasPremultipliedAlpha = false;
    m_ePixelFormat = pvr->getFormat();
    m_bHasMipmaps = pvr->getNumberOfMipmaps() > 1;
    pvr->release();
    setShaderProgram(nullptr);  // the default one, fetched when first needed
    return true;
}

const char* CCTexture2D::stringForFormat() const
{
    const FormatInfo* info = formatInfo(m_ePixelFormat);
    return info != nullptr ? info->name : nullptr;
}

int CCTexture2D::bitsPerPixelForFormat() const
{
    return bitsPerPixelForFormat(m_ePixelFormat);
}

int CCTexture2D::bitsPerPixelForFormat(CCTexture2DPixelFormat format)
{
    const FormatInfo* info = formatInfo(format);
    return info != nullptr ? info->bitsPerPixel : -1;
}

void CCTexture2D::releaseData(void* data)
{
    std::free(data);
}

void* CCTexture2D::keepData(void* data, unsigned int length)
{
    CC_UNUSED_PARAM(length);
    return data;
}

void CCTexture2D::setDefaultAlphaPixelFormat(CCTexture2DPixelFormat format)
{
    s_defaultAlphaPixelFormat = format;
}

CCTexture2DPixelFormat CCTexture2D::defaultAlphaPixelFormat()
{
    return s_defaultAlphaPixelFormat;
}

void CCTexture2D::setTexParameters(const ccTexParams& params)
{
    // GL keeps these values with the bound texture, so the bind must come first, and a later init
    // that makes a new name loses them.
    ccGLStateBindTexture2D(m_uName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLint(params.minFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GLint(params.magFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GLint(params.wrapS));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GLint(params.wrapT));
}

void CCTexture2D::setAntiAliasTexParameters()
{
    ccGLStateBindTexture2D(m_uName);
    // A mipmap filter is chosen only when mipmaps exist, since without them the texture would be
    // incomplete. Magnifying never reads mipmaps, so that filter has no such variant.
    glTexParameteri(
        GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, m_bHasMipmaps ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

void CCTexture2D::setAliasTexParameters()
{
    ccGLStateBindTexture2D(m_uName);
    glTexParameteri(
        GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, m_bHasMipmaps ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

void CCTexture2D::generateMipmap()
{
    ccGLStateBindTexture2D(m_uName);
    // The filters stay as they were, so the new levels are read only once a mipmap filter is set,
    // for example by calling setAntiAliasTexParameters afterwards.
    glGenerateMipmap(GL_TEXTURE_2D);
    m_bHasMipmaps = true;
}

void CCTexture2D::drawAtPoint(const CCPoint& point)
{
    // Pixels times the covered share gives back the content size in pixels: 128 times 0.78125 is
    // 100.
    drawQuad(point.x, point.y, float(m_uPixelsWide) * m_fMaxS, float(m_uPixelsHigh) * m_fMaxT);
}

void CCTexture2D::drawInRect(const CCRect& rect)
{
    drawQuad(rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
}

void CCTexture2D::drawQuad(float x, float y, float width, float height)
{
    // A texture without image or program has nothing to show.
    if (m_uName == 0 || getShaderProgram() == nullptr) {
        return;
    }
    // Corners run (x, y), right, up, then up and right, as the triangle strip needs. The vertices
    // at y take maxT and those at y + height take 0, so the first uploaded row lands at y +
    // height, which is the top when y points up.
    const GLfloat coordinates[] = {0.0f, m_fMaxT, m_fMaxS, m_fMaxT, 0.0f, 0.0f, m_fMaxS, 0.0f};
    const GLfloat vertices[] = {x, y, x + width, y, x, y + height, x + width, y + height};
    ccGLStateEnableVertexAttribs(ccAttribFlagPosition | ccAttribFlagTexCoords);
    // The getShaderProgram call above has filled m_pShaderProgram if it was empty.
    m_pShaderProgram->bindProgram();
    m_pShaderProgram->setMVPMatrixUniform();
    ccGLStateBindTexture2D(m_uName);
    // With a buffer bound, the pointers below would be read as offsets into it. The arrays are
    // locals, which is enough because glDrawArrays reads them before it returns.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(ccAttribIndexPosition, 2, GL_FLOAT, GL_FALSE, 0, vertices);
    glVertexAttribPointer(ccAttribIndexTexCoords, 2, GL_FLOAT, GL_FALSE, 0, coordinates);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    ++ccDrawCallCount;
}

}  // namespace engine
