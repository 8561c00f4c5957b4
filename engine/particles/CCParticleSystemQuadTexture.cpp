// A quad particle system's texture: its rectangle or frame, the check that
// tells a white texture (drawn with a cheaper program), and the program
// chosen for it.
#include "engine/particles/CCParticleSystemQuad.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/base/CCCommon.h"
#include "engine/base/CCNotificationCenter.h"
#include "engine/base/CCPlatformMacros.h"
#include "engine/particles/CCParticleBatchNode.h"
#include "engine/render/CCGLProgram.h"
#include "engine/render/CCRenderContext.h"
#include "engine/render/CCShaderCache.h"
#include "engine/render/CCTexture2D.h"
#include "engine/render/CCTextureAtlas.h"
#include "engine/render/ccGLStateCache.h"
#include "engine/render/ccQuadBuffers.h"
#include "engine/scene/CCDirector.h"
#include "engine/sprites/CCSpriteFrame.h"

namespace engine {

namespace {

// What the white check found for a region of a texture's pixels, kept under
// the texture's content stamp: reading the pixels back waits for everything
// drawn so far, and emitters of one texture are often made by the dozen.
struct WhiteCheck {
    unsigned int stamp;
    int left, top, wide, high;
    bool white;
};

std::vector<WhiteCheck>& whiteChecks()
{
    static std::vector<WhiteCheck> checks;
    return checks;
}

// The most recent checks are kept; a stamp that changed is never asked for
// again, so old entries only wait to be pushed out.
constexpr size_t kWhiteChecksKept = 32;

const WhiteCheck* findWhiteCheck(unsigned int stamp, int left, int top, int wide, int high)
{
    for (const WhiteCheck& check : whiteChecks()) {
        if (check.stamp == stamp && check.left == left && check.top == top && check.wide == wide &&
            check.high == high)
            return &check;
    }
    return nullptr;
}

void keepWhiteCheck(const WhiteCheck& check)
{
    std::vector<WhiteCheck>& checks = whiteChecks();
    if (checks.size() >= kWhiteChecksKept)
        checks.erase(checks.begin());
    checks.push_back(check);
}

}  // namespace

// --- texture ------------------------------------------------------------------------------------

void CCParticleSystemQuad::setTextureWithRect(CCTexture2D* texture, const CCRect& rect)
{
    if (m_pTexture == nullptr || texture == nullptr || texture->getName() != m_pTexture->getName())
        CCParticleSystem::setTexture(texture);
    applyTextureRect(rect);
}

void CCParticleSystemQuad::setTexture(CCTexture2D* texture)
{
    if (texture == nullptr) {
        CCParticleSystem::setTexture(nullptr);
        m_bWhiteTexture = false;
        return;
    }
    const CCSize size = texture->getContentSize();
    setTextureWithRect(texture, CCRect(0, 0, size.width, size.height));
}

void CCParticleSystemQuad::setDisplayFrame(CCSpriteFrame* frame)
{
    CCTexture2D* texture = frame ? frame->getTexture() : nullptr;
    if (texture == nullptr)
        return;
    if (m_pTexture == nullptr || texture->getName() != m_pTexture->getName())
        setTexture(texture);
}

void CCParticleSystemQuad::applyTextureRect(const CCRect& rect)
{
    m_tTextureRect = rect;
    m_bHasTextureRect = true;
    checkTextureWhite();

    const float scale = CCDirector::sharedDirector()->getContentScaleFactor();
    const float x = rect.origin.x * scale;
    const float y = rect.origin.y * scale;
    const float w = rect.size.width * scale;
    const float h = rect.size.height * scale;
    float wide = rect.size.width;
    float high = rect.size.height;
    if (m_pTexture != nullptr) {
        wide = static_cast<float>(m_pTexture->getPixelsWide());
        high = static_cast<float>(m_pTexture->getPixelsHigh());
    }
    const float left = x / wide;
    const float right = left + w / wide;
    // Image rows run downward: the quad's top edge samples the first rows.
    const float top = y / high;
    const float bottom = y / high + h / high;

    ccV3F_C4B_T2F_Quad* quads = nullptr;
    unsigned int start = 0;
    unsigned int count = m_uTotalParticles;
    if (m_pBatchNode != nullptr) {
        CCTextureAtlas* atlas = m_pBatchNode->getTextureAtlas();
        quads = atlas ? atlas->getQuads() : nullptr;
        start = m_uAtlasIndex;
        const unsigned int capacity = atlas ? atlas->getCapacity() : 0;
        count = start < capacity ? std::min(count, capacity - start) : 0;
    } else {
        quads = m_pQuads;
        count = m_pQuads ? m_uAllocatedParticles : 0;
    }
    for (unsigned int i = start; i < start + count; ++i) {
        ccV3F_C4B_T2F_Quad& quad = quads[i];
        quad.tl.texCoords = {left, top};
        quad.bl.texCoords = {left, bottom};
        quad.tr.texCoords = {right, top};
        quad.br.texCoords = {right, bottom};
    }
}

void CCParticleSystemQuad::checkTextureWhite()
{
    m_bWhiteTexture = false;
    m_uCheckedStamp = m_pTexture != nullptr ? m_pTexture->getContentStamp() : 0;
    if (m_pTexture == nullptr || m_pTexture->getName() == 0 || !m_bHasTextureRect)
        return;
    // Alpha-only and luminance textures sample another colour than white,
    // and cannot be read through a frame buffer.
    switch (m_pTexture->getPixelFormat()) {
    case kCCTexture2DPixelFormat_RGBA8888:
    case kCCTexture2DPixelFormat_RGB888:
    case kCCTexture2DPixelFormat_RGB565:
    case kCCTexture2DPixelFormat_RGBA4444:
    case kCCTexture2DPixelFormat_RGB5A1:
        break;
    default:
        return;
    }
    const int wide = static_cast<int>(m_pTexture->getPixelsWide());
    const int high = static_cast<int>(m_pTexture->getPixelsHigh());
    const float scale = CCDirector::sharedDirector()->getContentScaleFactor();
    const CCRect& rect = m_tTextureRect;
    // Linear filtering blends in the texels next to the rectangle; a
    // repeating texture reaches the opposite edge too, so a rectangle at an
    // edge reads the whole texture, and so does one with mipmaps, whose
    // smaller levels blend in more.
    int left = static_cast<int>(std::floor(rect.origin.x * scale)) - 1;
    int top = static_cast<int>(std::floor(rect.origin.y * scale)) - 1;
    int right = static_cast<int>(std::ceil((rect.origin.x + rect.size.width) * scale)) + 1;
    int bottom = static_cast<int>(std::ceil((rect.origin.y + rect.size.height) * scale)) + 1;
    if (m_pTexture->hasMipmaps() || left < 0 || right > wide) {
        left = 0;
        right = wide;
    }
    if (m_pTexture->hasMipmaps() || top < 0 || bottom > high) {
        top = 0;
        bottom = high;
    }
    const int w = right - left;
    const int h = bottom - top;
    // Large atlases are not read: a texture that size is rarely one spark.
    if (w <= 0 || h <= 0 || static_cast<long>(w) * h > 512L * 512L)
        return;
    const unsigned int stamp = m_pTexture->getContentStamp();
    if (const WhiteCheck* known = findWhiteCheck(stamp, left, top, w, h)) {
        m_bWhiteTexture = known->white;
        return;
    }

    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    GLuint frameBuffer = 0;
    glGenFramebuffers(1, &frameBuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_pTexture->getName(), 0);
    bool white = false;
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        std::vector<GLubyte> pixels(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        // Frame buffer row y is the texture's row y.
        glReadPixels(left, top, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        white = glGetError() == GL_NO_ERROR;
        for (size_t i = 0; white && i < pixels.size(); i += 4)
            white = pixels[i] == 255 && pixels[i + 1] == 255 && pixels[i + 2] == 255;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    glDeleteFramebuffers(1, &frameBuffer);
    m_bWhiteTexture = white;
    keepWhiteCheck({stamp, left, top, w, h, white});
}

void CCParticleSystemQuad::chooseProgram()
{
    // Pixels replaced since they were found white are looked at again: the
    // alpha-only program would draw any colour as white.
    if (m_bWhiteTexture && m_pTexture != nullptr && m_pTexture->getContentStamp() != m_uCheckedStamp)
        checkTextureWhite();
    // A program set from outside meanwhile ends this system's own choice.
    if (m_pAlphaOnlyProgram != nullptr && m_pShaderProgram != m_pAlphaOnlyProgram)
        m_pAlphaOnlyProgram = nullptr;
    const bool alphaOnly = m_bWhiteTexture && m_pBatchNode == nullptr;
    if (alphaOnly == (m_pAlphaOnlyProgram != nullptr))
        return;
    // A program set from outside stays; the alpha-only one is compiled only
    // once a system needs it.
    CCShaderCache* cache = CCShaderCache::sharedShaderCache();
    if (alphaOnly) {
        if (m_pShaderProgram != cache->findProgram(kCCShader_PositionTextureColor))
            return;
        CCGLProgram* program = cache->findProgram(kCCShader_PositionTextureA8Color);
        if (program == nullptr)
            return;
        setShaderProgram(program);
        m_pAlphaOnlyProgram = program;
    } else {
        setShaderProgram(cache->findProgram(kCCShader_PositionTextureColor));
        m_pAlphaOnlyProgram = nullptr;
    }
}

}  // namespace engine
