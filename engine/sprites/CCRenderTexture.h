#ifndef ENGINE_SCENE_CCRENDERTEXTURE_H
#define ENGINE_SCENE_CCRENDERTEXTURE_H

// A node that owns an off-screen framebuffer whose colour attachment is a
// texture. Between begin and endToLua all drawing goes into that texture;
// the node shows it through a child sprite flipped upside down. The content
// can be read back into an image and saved as PNG or JPEG.

#include <GLES2/gl2.h>

#include "engine/render/CCTexture2D.h"
#include "engine/scene/CCNode.h"

namespace engine {

class CCImage;
class CCSprite;

typedef int tCCImageFormat;
enum {
    kCCImageFormatJPEG = 0,
    kCCImageFormatPNG = 1,
};

class CCRenderTexture : public CCNode {
public:
    CCRenderTexture();
    ~CCRenderTexture() override;

    // Width and height in points. Autoreleased, or null when it cannot be made.
    static CCRenderTexture* create(int width, int height);
    static CCRenderTexture* create(int width, int height, CCTexture2DPixelFormat format);
    // depthStencilFormat: 0 for none, a depth format, or GL_DEPTH24_STENCIL8_OES
    // for a packed depth and stencil buffer.
    static CCRenderTexture* create(
        int width, int height, CCTexture2DPixelFormat format, GLuint depthStencilFormat);

    bool initWithDimensions(int width, int height, CCTexture2DPixelFormat format, GLuint depthStencilFormat);

    virtual CCSprite* getSprite() { return m_pSprite; }
    virtual void setSprite(CCSprite* sprite) { m_pSprite = sprite; }

    // Between begin and endToLua drawing goes into the texture, which shows
    // the window's bottom-left part of its size. endToLua restores the
    // framebuffer, matrices and viewport found by begin. Pairs must not nest.
    void begin();
    void beginWithClear(float r, float g, float b, float a);
    void beginWithClear(float r, float g, float b, float a, float depth);
    void beginWithClear(float r, float g, float b, float a, float depth, int stencil);
    void endToLua();

    void clear(float r, float g, float b, float a);
    void clearDepth(float depth);
    // Acts on whatever framebuffer is bound: call it between begin and endToLua.
    void clearStencil(int stencil);

    // The content as a new image (top row first) owned by the caller, or null.
    CCImage* newCCImage();
    // PNG (keeping alpha) when the path contains ".png", JPEG otherwise.
    bool saveToFile(const char* fullPath);
    // Into the writable folder, converted to RGB; the file type follows the
    // name, not the format argument.
    bool saveToFile(const char* fileName, tCCImageFormat format);

    CCTexture2D* getTexture() const { return m_pTexture; }

    void listenToBackground(CCObject* sender);

private:
    CCSprite* m_pSprite;
    GLuint m_uFBO;
    GLuint m_uDepthRenderBuffer;
    GLint m_nOldFBO;
    GLint m_aOldViewport[4];
    CCTexture2D* m_pTexture;
    CCImage* m_pUITextureImage;
    CCTexture2DPixelFormat m_ePixelFormat;
};

}  // namespace engine

#endif
