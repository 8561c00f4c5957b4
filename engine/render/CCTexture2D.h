#ifndef ENGINE_SCENE_CCTEXTURE2D_H
#define ENGINE_SCENE_CCTEXTURE2D_H

// One GL 2D texture plus what the drawing code needs to know about it: its
// pixel and content sizes, pixel format, the covered part (maxS, maxT),
// premultiplied alpha, mipmaps and a program for drawing it by itself.

#include <GLES2/gl2.h>

#include "engine/base/CCGeometry.h"
#include "engine/base/CCObject.h"
#include "engine/render/ccTypes.h"

namespace engine {

class CCImage;
class CCGLProgram;

// Pixel formats; the values are also the script constants.
typedef int CCTexture2DPixelFormat;
enum {
    kCCTexture2DPixelFormat_RGBA8888 = 0,
    kCCTexture2DPixelFormat_RGB888 = 1,
    kCCTexture2DPixelFormat_RGB565 = 2,
    kCCTexture2DPixelFormat_A8 = 3,
    kCCTexture2DPixelFormat_I8 = 4,
    kCCTexture2DPixelFormat_AI88 = 5,
    kCCTexture2DPixelFormat_RGBA4444 = 6,
    kCCTexture2DPixelFormat_RGB5A1 = 7,
    kCCTexture2DPixelFormat_PVRTC4 = 8,
    kCCTexture2DPixelFormat_PVRTC2 = 9,
    kCCTexture2DPixelFormat_Default = kCCTexture2DPixelFormat_RGBA8888,

    // Older names still used by scripts.
    kTexture2DPixelFormat_RGBA8888 = 0,
    kTexture2DPixelFormat_RGB888 = 1,
    kTexture2DPixelFormat_RGB565 = 2,
    kTexture2DPixelFormat_A8 = 3,
    kTexture2DPixelFormat_RGBA4444 = 6,
    kTexture2DPixelFormat_RGB5A1 = 7,
    kTexture2DPixelFormat_Default = 0,
};

// Text alignment of rendered text.
typedef int CCTextHAlignment;
enum {
    kCCTextAlignmentLeft = 0,
    kCCTextAlignmentCenter = 1,
    kCCTextAlignmentRight = 2,
};
typedef int CCTextVAlignment;
enum {
    kCCVerticalTextAlignmentTop = 0,
    kCCVerticalTextAlignmentCenter = 1,
    kCCVerticalTextAlignmentBottom = 2,
};

class CCTexture2D : public CCObject {
public:
    CCTexture2D();
    ~CCTexture2D() override;

    // Uploads `data` as it is (no rounding to powers of two); formats 8 and 9
    // upload nothing. Always true.
    bool initWithPixelData(const void* data, CCTexture2DPixelFormat format, unsigned int pixelsWide,
        unsigned int pixelsHigh, const CCSize& contentSize);
    // False for a null image or one larger than the GL's maximum texture size;
    // the texture has then released itself (the caller's reference is gone).
    bool initWithDecodedImage(CCImage* image);
    // Converts the image to the format chosen for it and uploads it. True.
    bool initWithImagePixels(CCImage* image, unsigned int width, unsigned int height);
    // Text rendered by the image renderer; false when it cannot be rendered
    // (the texture is then left as constructed, or released as above when the
    // image is too large).
    bool initWithText(const char* text, const CCSize& dimensions, CCTextHAlignment hAlignment,
        CCTextVAlignment vAlignment, const char* fontName, float fontSize);
    // A PVR version 2 file, plain or wrapped as .ccz or gzip.
    bool initWithPVRPath(const char* path);

    virtual CCTexture2DPixelFormat getPixelFormat() { return m_ePixelFormat; }
    virtual unsigned int getPixelsWide() { return m_uPixelsWide; }
    virtual unsigned int getPixelsHigh() { return m_uPixelsHigh; }
    virtual GLuint getName() { return m_uName; }
    virtual float getMaxS() { return m_fMaxS; }
    virtual void setMaxS(float maxS) { m_fMaxS = maxS; }
    virtual float getMaxT() { return m_fMaxT; }
    virtual void setMaxT(float maxT) { m_fMaxT = maxT; }
    // In points (pixels divided by the director's content scale factor).
    virtual CCSize getContentSize();
    // The program drawAtPoint and drawInRect use: the position-and-texture
    // one unless another was set since the texture was last initialised.
    virtual CCGLProgram* getShaderProgram();
    virtual void setShaderProgram(CCGLProgram* program);

    const CCSize& getContentSizeInPixels() const { return m_tContentSize; }
    // Changes whenever the pixels may have been replaced: each upload, and
    // drawing into the texture through a frame buffer. No two textures of a
    // run share a stamp, so what was learnt from a texture's pixels can be
    // kept under its stamp.
    unsigned int getContentStamp() const { return m_uContentStamp; }
    void markContentChanged();
    bool hasPremultipliedAlpha() const { return m_bHasPremultipliedAlpha; }
    bool hasMipmaps() const { return m_bHasMipmaps; }

    // Name of this texture's format; null above 9.
    const char* stringForFormat() const;
    // Bits per pixel of this texture's format, or of the given one; -1 above 9.
    int bitsPerPixelForFormat() const;
    static int bitsPerPixelForFormat(CCTexture2DPixelFormat format);

    // Frees a C-allocated buffer.
    void releaseData(void* data);
    void* keepData(void* data, unsigned int length);

    // The format given to images with alpha (starts as RGBA8888).
    static void setDefaultAlphaPixelFormat(CCTexture2DPixelFormat format);
    static CCTexture2DPixelFormat defaultAlphaPixelFormat();

    // Each binds the texture first.
    void setTexParameters(const ccTexParams& params);
    void setAntiAliasTexParameters();
    void setAliasTexParameters();
    void generateMipmap();

    // Draw the texture alone with its program; nothing without a GL texture.
    void drawAtPoint(const CCPoint& point);
    void drawInRect(const CCRect& rect);

private:
    void drawQuad(float x, float y, float width, float height);

    CCTexture2DPixelFormat m_ePixelFormat;
    unsigned int m_uPixelsWide;
    unsigned int m_uPixelsHigh;
    GLuint m_uName;
    unsigned int m_uContentStamp = 0;
    float m_fMaxS;
    float m_fMaxT;
    CCSize m_tContentSize;
    bool m_bHasPremultipliedAlpha;
    bool m_bHasMipmaps;
    CCGLProgram* m_pShaderProgram;
};

}  // namespace engine

#endif
