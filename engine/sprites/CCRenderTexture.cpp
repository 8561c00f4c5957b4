/*
 * Redirects drawing into a texture through a framebuffer of its own and reads the result back as
 * an image. initWithDimensions builds the texture, the framebuffer, an optional depth buffer and
 * the child sprite; until it succeeds, begin and endToLua do nothing. begin saves the viewport,
 * both matrices and the bound framebuffer, and endToLua puts them back, so the two must be paired.
 * The clearing and image methods are built on that pair, except clearStencil, and saveToFile goes
 * through newCCImage.
 */
#include "engine/sprites/CCRenderTexture.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/base/CCNotificationCenter.h"
#include "engine/base/CCPointExtension.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/platform/CCImage.h"
#include "engine/render/CCConfiguration.h"
#include "engine/render/ccGLStateCache.h"
#include "engine/render/kmGL.h"
#include "engine/render/mat4.h"
#include "engine/scene/CCDirector.h"
#include "engine/sprites/CCSprite.h"

namespace engine {

namespace {

const char* const kBackgroundEvent = "event_come_to_background";
constexpr GLenum kDepth24Stencil8 = 0x88F0;

}  // namespace

CCRenderTexture::CCRenderTexture()
    : m_pSprite(nullptr),
      m_uFBO(0),
      m_uDepthRenderBuffer(0),
      m_nOldFBO(0),
      m_aOldViewport {0, 0, 0, 0},
      m_pTexture(nullptr),
      m_pUITextureImage(nullptr),
      m_ePixelFormat(kCCTexture2DPixelFormat_RGBA8888)
{
    // The destructor has to unregister under the same event name, or later events would reach a
    // destroyed object.
    CCNotificationCenter::sharedNotificationCenter()->registerObserver(
        this, CC_NOTIFICATION_HANDLER(CCRenderTexture::listenToBackground), kBackgroundEvent, nullptr);
}

// m_pTexture is not released here: initWithDimensions gave up its own reference after the sprite
// took one. The GL names are 0 until generated, so a half-built object can be destroyed too.
CCRenderTexture::~CCRenderTexture()
{
    if (m_uFBO != 0) {
        glDeleteFramebuffers(1, &m_uFBO);
    }
    if (m_uDepthRenderBuffer != 0) {
        glDeleteRenderbuffers(1, &m_uDepthRenderBuffer);
    }
    CC_SAFE_RELEASE(m_pUITextureImage);
    CCNotificationCenter::sharedNotificationCenter()->unregisterObserver(this, kBackgroundEvent);
}

void CCRenderTexture::listenToBackground(CCObject* sender)
{
    CC_UNUSED_PARAM(sender);
}

CCRenderTexture* CCRenderTexture::create(int width, int height)
{
    return create(width, height, kCCTexture2DPixelFormat_RGBA8888, 0);
}

CCRenderTexture* CCRenderTexture::create(int width, int height, CCTexture2DPixelFormat format)
{
    return create(width, height, format, 0);
}

CCRenderTexture* CCRenderTexture::create(
    int width, int height, CCTexture2DPixelFormat format, GLuint depthStencilFormat)
{
    CCRenderTexture* texture = new CCRenderTexture();
    if (!texture->initWithDimensions(width, height, format, depthStencilFormat)) {
        texture->release();
        return nullptr;
    }
    texture->autorelease();
    return texture;
}

// Checks sizes before any GL object exists, then creates the objects and binds the earlier
// framebuffer and renderbuffer again on the way out. A second call on an initialised object is
// refused, since it would overwrite GL names still in use.
bool CCRenderTexture::initWithDimensions(
    int width, int height, CCTexture2DPixelFormat format, GLuint depthStencilFormat)
{
    // A framebuffer needs a texture with image data it can draw into.
    if (width <= 0 || height <= 0 || format < kCCTexture2DPixelFormat_RGBA8888 ||
        format > kCCTexture2DPixelFormat_RGB5A1 || m_pTexture != nullptr) {
        return false;
    }
    // The factor is cut to a whole number: 100 points at factor 2 give 200 pixels, and a factor
    // below 1 gives 0, which is refused below.
    const int factor = static_cast<int>(CCDirector::sharedDirector()->getContentScaleFactor());
    const unsigned int w = static_cast<unsigned int>(width * factor);
    const unsigned int h = static_cast<unsigned int>(height * factor);
    const int maxSize = CCConfiguration::sharedGLConfiguration()->maxTextureSize();
    if (w == 0 || h == 0) {
        return false;
    }

    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &m_nOldFBO);

    unsigned int textureWidth = w;
    unsigned int textureHeight = h;
    // Without support for other sizes the texture is padded: 300 by 200 becomes 512 by 256. The
    // content size stays 300 by 200, and begin and newCCImage work with that.
    if (!CCConfiguration::sharedGLConfiguration()->hasNPOT()) {
        textureWidth = ccNextPowerOfTwo(w);
        textureHeight = ccNextPowerOfTwo(h);
    }
    if (maxSize > 0 && (textureWidth > unsigned(maxSize) || textureHeight > unsigned(maxSize))) {
        return false;
    }
    // Four bytes a pixel is what the widest format needs, so the buffer is large enough for the
    // narrower ones too.
    void* zeros = std::calloc(size_t(textureWidth) * textureHeight, 4);
    if (zeros == nullptr) {
        return false;
    }
    m_ePixelFormat = format;

    m_pTexture = new CCTexture2D();
    m_pTexture->initWithPixelData(
        zeros, format, textureWidth, textureHeight, CCSize(static_cast<float>(w), static_cast<float>(h)));
    std::free(zeros);

    GLint oldRenderBuffer = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &oldRenderBuffer);
    glGenFramebuffers(1, &m_uFBO);
    glBindFramebuffer(GL_FRAMEBUFFER, m_uFBO);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_pTexture->getName(), 0);
    if (depthStencilFormat != 0) {
        glGenRenderbuffers(1, &m_uDepthRenderBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, m_uDepthRenderBuffer);
        glRenderbufferStorage(
            GL_RENDERBUFFER, depthStencilFormat, GLsizei(textureWidth), GLsizei(textureHeight));
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_uDepthRenderBuffer);
        // A packed buffer is attached at both points, one renderbuffer serving depth and stencil.
        if (depthStencilFormat == kDepth24Stencil8) {
            glFramebufferRenderbuffer(
                GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_uDepthRenderBuffer);
        }
    }
    m_pTexture->setAliasTexParameters();

    m_pSprite = CCSprite::createWithTexture(m_pTexture);
    // The sprite holds the texture from now on.
    m_pTexture->release();
    if (m_pSprite == nullptr) {
        // With no sprite holding it, the release above freed the texture; a null pointer keeps
        // begin from using it.
        m_pTexture = nullptr;
        glBindRenderbuffer(GL_RENDERBUFFER, GLuint(oldRenderBuffer));
        glBindFramebuffer(GL_FRAMEBUFFER, GLuint(m_nOldFBO));
        return false;
    }
    // Rendering puts the bottom row at texture coordinate 0, where loaded images have their top
    // row, so the mirrored sprite shows the drawing upright.
    m_pSprite->setScaleY(-1.0f);
    addChild(m_pSprite);
    // Colours blended into the texture are already scaled by alpha, hence GL_ONE for the source.
    // This comes after the sprite's creation because setTexture picks a blend function of its own
    // in refreshBlendFunc.
    ccBlendFunc blend = {GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    m_pSprite->setBlendFunc(blend);

    glBindRenderbuffer(GL_RENDERBUFFER, GLuint(oldRenderBuffer));
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(m_nOldFBO));
    return true;
}

void CCRenderTexture::begin()
{
    if (m_pTexture == nullptr) {
        return;
    }
    const CCSize& texSize = m_pTexture->getContentSizeInPixels();
    const CCSize& winSize = CCDirector::sharedDirector()->getWinSizeInPixels();
    glGetIntegerv(GL_VIEWPORT, m_aOldViewport);
    glViewport(0, 0, GLsizei(texSize.width), GLsizei(texSize.height));

    // The window's bottom-left texture-sized part fills the texture: the
    // adjustment goes after the projection, in device coordinates, so that it
    // holds for a perspective projection as well as for an orthographic one.
    const float widthRatio = texSize.width != 0 ? winSize.width / texSize.width : 1.0f;
    const float heightRatio = texSize.height != 0 ? winSize.height / texSize.height : 1.0f;
    kmMat4 adjust;
    kmMat4 scale;
    // Builds x' = (x + 1) * ratio - 1, which pins the left and bottom edges at -1. With a 960
    // pixel window and a 480 pixel texture the ratio is 2: x = -1 stays -1, and the window's
    // middle, x = 0, lands on 1, the texture's right edge.
    kmMat4Translation(&adjust, -1.0f, -1.0f, 0.0f);
    kmMat4Scaling(&scale, widthRatio, heightRatio, 1.0f);
    kmMat4Product(&adjust, &adjust, &scale);
    kmMat4 shift;
    kmMat4Translation(&shift, 1.0f, 1.0f, 0.0f);
    kmMat4Product(&adjust, &adjust, &shift);

    kmMat4 projection;
    kmGLGetMatrix(KM_GL_PROJECTION, &projection);
    kmMat4 adjusted;
    kmMat4Product(&adjusted, &adjust, &projection);
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLPushMatrix();
    kmGLLoadMatrix(&adjusted);
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLPushMatrix();
    ccGLStateProjectionChanged();

    // The field holds one framebuffer. A second begin on the same object would store m_uFBO here,
    // and the outer endToLua would then bind that instead of the one found first.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &m_nOldFBO);
    glBindFramebuffer(GL_FRAMEBUFFER, m_uFBO);
    m_pTexture->markContentChanged();
}

// Puts GL's clear colour back right after clearing, so other code keeps its own value. Depth is
// cleared too, with whatever depth value GL holds at that moment. The caller still has to call
// endToLua.
void CCRenderTexture::beginWithClear(float r, float g, float b, float a)
{
    begin();
    GLfloat clearColor[4] = {0, 0, 0, 0};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor);
    glClearColor(r, g, b, a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glClearColor(clearColor[0], clearColor[1], clearColor[2], clearColor[3]);
}

void CCRenderTexture::beginWithClear(float r, float g, float b, float a, float depth)
{
    begin();
    GLfloat clearColor[4] = {0, 0, 0, 0};
    GLfloat depthClearValue = 0;
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor);
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &depthClearValue);
    glClearColor(r, g, b, a);
    glClearDepthf(depth);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glClearColor(clearColor[0], clearColor[1], clearColor[2], clearColor[3]);
    glClearDepthf(depthClearValue);
}

// The stencil value has an effect only if the texture was made with the packed depth and stencil
// format.
void CCRenderTexture::beginWithClear(float r, float g, float b, float a, float depth, int stencil)
{
    begin();
    GLfloat clearColor[4] = {0, 0, 0, 0};
    GLfloat depthClearValue = 0;
    GLint stencilClearValue = 0;
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor);
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &depthClearValue);
    glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &stencilClearValue);
    glClearColor(r, g, b, a);
    glClearDepthf(depth);
    glClearStencil(stencil);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glClearColor(clearColor[0], clearColor[1], clearColor[2], clearColor[3]);
    glClearDepthf(depthClearValue);
    glClearStencil(stencilClearValue);
}

void CCRenderTexture::endToLua()
{
    if (m_pTexture == nullptr) {
        return;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(m_nOldFBO));
    m_pTexture->markContentChanged();
    // Matrices and viewport go back to what they were, so a capture made in
    // the middle of drawing a scene leaves the rest of the scene unchanged.
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLPopMatrix();
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLPopMatrix();
    ccGLStateProjectionChanged();
    glViewport(m_aOldViewport[0], m_aOldViewport[1], m_aOldViewport[2], m_aOldViewport[3]);
}

// Runs a whole begin and endToLua pair, as clearDepth does, so neither may be called while one is
// open on this object; beginWithClear is the way to clear and go on drawing.
void CCRenderTexture::clear(float r, float g, float b, float a)
{
    beginWithClear(r, g, b, a);
    endToLua();
}

void CCRenderTexture::clearDepth(float depth)
{
    begin();
    GLfloat depthClearValue = 0;
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &depthClearValue);
    glClearDepthf(depth);
    glClear(GL_DEPTH_BUFFER_BIT);
    glClearDepthf(depthClearValue);
    endToLua();
}

void CCRenderTexture::clearStencil(int stencil)
{
    GLint stencilClearValue = 0;
    glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &stencilClearValue);
    glClearStencil(stencil);
    glClear(GL_STENCIL_BUFFER_BIT);
    glClearStencil(stencilClearValue);
}

// Reads the content size as RGBA whatever the texture's format. As it opens its own pair, it must
// not be called between begin and endToLua, and neither must saveToFile.
CCImage* CCRenderTexture::newCCImage()
{
    if (m_pTexture == nullptr) {
        return nullptr;
    }
    const CCSize& size = m_pTexture->getContentSizeInPixels();
    const int w = static_cast<int>(size.width);
    const int h = static_cast<int>(size.height);
    if (w <= 0 || h <= 0) {
        return nullptr;
    }
    const size_t rowBytes = size_t(w) * 4;
    std::vector<unsigned char> buffer(rowBytes * h);
    std::vector<unsigned char> pixels(rowBytes * h);

    begin();
    // Packs rows without padding, to match rowBytes: at an alignment of 8 a row 3 pixels wide
    // would take 16 bytes instead of 12 and overrun the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, buffer.data());
    endToLua();

    // GL reads the bottom row first; images keep the top row first.
    for (int row = 0; row < h; ++row) {
        std::memcpy(&pixels[size_t(row) * rowBytes], &buffer[size_t(h - 1 - row) * rowBytes], rowBytes);
    }
    CCImage* image = new CCImage();
    if (!image->initWithEncodedData(pixels.data(), int(pixels.size()), CCImage::kFormatRawData, w, h, 8)) {
        image->release();
        return nullptr;
    }
    return image;
}

bool CCRenderTexture::saveToFile(const char* fullPath)
{
    if (fullPath == nullptr) {
        return false;
    }
    CCImage* image = newCCImage();
    if (image == nullptr) {
        return false;
    }
    const bool saved = image->writeToFile(fullPath, false);
    image->release();
    return saved;
}

bool CCRenderTexture::saveToFile(const char* fileName, tCCImageFormat format)
{
    CC_UNUSED_PARAM(format);
    if (fileName == nullptr) {
        return false;
    }
    CCImage* image = newCCImage();
    if (image == nullptr) {
        return false;
    }
    // The null test has to come first, because appending a null pointer to a string is undefined.
    // No separator is added between folder and name.
    const std::string path = CCFileUtils::sharedFileUtils()->getWriteablePath() + fileName;
    const bool saved = image->writeToFile(path.c_str(), true);
    image->release();
    return saved;
}

}  // namespace engine
