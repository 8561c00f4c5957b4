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

const char* const kForegroundEvent = "event_come_to_foreground";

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

// Truncates c × 255 to a byte; anything outside the range (or NaN from a
// bad file) lands on its nearest end instead of an undefined conversion.
inline GLubyte colourByte(float c)
{
    float v = c * 255.0f;
    v = v > 0.0f ? v : 0.0f;
    v = v < 255.0f ? v : 255.0f;
    return static_cast<GLubyte>(static_cast<int>(v));
}

}  // namespace

CCParticleSystemQuad::CCParticleSystemQuad() = default;

CCParticleSystemQuad::~CCParticleSystemQuad()
{
    if (m_pBatchNode == nullptr) {
        freeQuadMemory();
        deleteGLBuffers();
    }
    if (m_bObserving)
        CCNotificationCenter::sharedNotificationCenter()->unregisterObserver(this, kForegroundEvent);
}

// --- creation -----------------------------------------------------------------------------------

CCParticleSystemQuad* CCParticleSystemQuad::create()
{
    CCParticleSystemQuad* system = new CCParticleSystemQuad();
    if (!system->init()) {
        system->release();
        return nullptr;
    }
    system->autorelease();
    return system;
}

CCParticleSystemQuad* CCParticleSystemQuad::create(const char* plistFile)
{
    CCParticleSystemQuad* system = new CCParticleSystemQuad();
    if (!system->initWithFile(plistFile)) {
        system->release();
        return nullptr;
    }
    system->autorelease();
    return system;
}

CCParticleSystemQuad* CCParticleSystemQuad::createWithTotalParticles(unsigned int count)
{
    CCParticleSystemQuad* system = new CCParticleSystemQuad();
    if (!system->initWithTotalParticles(count)) {
        system->release();
        return nullptr;
    }
    system->autorelease();
    return system;
}

bool CCParticleSystemQuad::initWithTotalParticles(unsigned int count)
{
    if (count > kCCParticleQuadMaxParticles) {
        CCConsoleLog("CCParticleSystemQuad: %u particles are more than 16-bit indices address", count);
        return false;
    }
    if (!CCParticleSystem::initWithTotalParticles(count))
        return false;
    if (m_pBatchNode == nullptr) {
        if (!allocateQuadMemory())
            return false;
        initIndices();
        createGLBuffers();
    }
    setShaderProgram(CCShaderCache::sharedShaderCache()->findProgram(kCCShader_PositionTextureColor));
    if (!m_bObserving) {
        CCNotificationCenter::sharedNotificationCenter()->registerObserver(
            this, CC_NOTIFICATION_HANDLER(CCParticleSystemQuad::reloadGLBuffers), kForegroundEvent, nullptr);
        m_bObserving = true;
    }
    return true;
}

// --- memory and GL objects ----------------------------------------------------------------------

bool CCParticleSystemQuad::allocateQuadMemory()
{
    freeQuadMemory();
    // One quad per record, also those beyond a lowered capacity that still
    // live.
    if (m_uAllocatedParticles == 0)
        return true;
    m_pQuads = static_cast<ccV3F_C4B_T2F_Quad*>(std::calloc(m_uAllocatedParticles, kQuadBytes));
    m_pIndices = static_cast<GLushort*>(std::calloc(m_uAllocatedParticles, kIndexBytes));
    if (m_pQuads == nullptr || m_pIndices == nullptr) {
        CCConsoleLog("CCParticleSystemQuad: no memory for %u quads", m_uAllocatedParticles);
        freeQuadMemory();
        return false;
    }
    return true;
}

void CCParticleSystemQuad::freeQuadMemory()
{
    std::free(m_pQuads);
    std::free(m_pIndices);
    m_pQuads = nullptr;
    m_pIndices = nullptr;
}

void CCParticleSystemQuad::initIndices()
{
    if (m_pIndices == nullptr)
        return;
    for (unsigned int i = 0; i < m_uAllocatedParticles; ++i) {
        const GLushort base = static_cast<GLushort>(i * 4);
        GLushort* six = m_pIndices + i * 6;
        six[0] = base;
        six[1] = static_cast<GLushort>(base + 1);
        six[2] = static_cast<GLushort>(base + 2);
        six[3] = static_cast<GLushort>(base + 3);
        six[4] = static_cast<GLushort>(base + 2);
        six[5] = static_cast<GLushort>(base + 1);
    }
}

void CCParticleSystemQuad::createGLBuffers()
{
    // The names of a smaller capacity are no longer used.
    deleteGLBuffers();
    ccCreateQuadBuffers(&m_uVAOname, m_pBuffersVBO, m_uAllocatedParticles, m_pQuads, m_pIndices, 2);
}

void CCParticleSystemQuad::deleteGLBuffers()
{
    ccDeleteQuadBuffers(&m_uVAOname, m_pBuffersVBO);
}

void CCParticleSystemQuad::reloadGLBuffers(CCObject* sender)
{
    CC_UNUSED_PARAM(sender);
    if (m_pBatchNode != nullptr)
        return;
    // The old names died with the lost context.
    m_uVAOname = 0;
    m_pBuffersVBO[0] = m_pBuffersVBO[1] = 0;
    createGLBuffers();
}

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

// --- the step -----------------------------------------------------------------------------------

void CCParticleSystemQuad::refreshContentScale()
{
    // Scales are powers of two in practice, so multiplying by the inverse
    // gives the same corners as dividing.
    const float scale = CCDirector::sharedDirector()->getContentScaleFactor();
    m_fInverseContentScale = scale > 0.0f ? 1.0f / scale : 1.0f;
}

void CCParticleSystemQuad::update(float dt)
{
    refreshContentScale();
    chooseProgram();
    // The atlas is looked up once per step rather than once per particle; it
    // cannot grow or move while this system steps.
    if (m_pBatchNode != nullptr && m_pBatchNode->getTextureAtlas() != nullptr) {
        CCTextureAtlas* atlas = m_pBatchNode->getTextureAtlas();
        m_pAtlasQuads = atlas->getQuads();
        m_uAtlasCapacity = atlas->getCapacity();
    }
    // Removing itself when finished may drop the last reference: the extra
    // one keeps this object alive until the cache is cleared.
    retain();
    CCParticleSystem::update(dt);
    m_pAtlasQuads = nullptr;
    m_uAtlasCapacity = 0;
    release();
}

void CCParticleSystemQuad::updateQuadWithParticle(ccParticle* particle, const CCPoint& newPosition)
{
    ccV3F_C4B_T2F_Quad* quad = nullptr;
    if (m_pBatchNode != nullptr) {
        ccV3F_C4B_T2F_Quad* quads = m_pAtlasQuads;
        unsigned int capacity = m_uAtlasCapacity;
        if (quads == nullptr) {
            CCTextureAtlas* atlas = m_pBatchNode->getTextureAtlas();
            quads = atlas->getQuads();
            capacity = atlas->getCapacity();
        }
        const unsigned int index = m_uAtlasIndex + particle->atlasSlot;
        if (index >= capacity)
            return;
        quad = quads + index;
    } else {
        if (m_pQuads == nullptr || m_uParticleIdx >= m_uAllocatedParticles)
            return;
        quad = m_pQuads + m_uParticleIdx;
    }

    const ccColor4F& c = particle->color;
    ccColor4B colour;
    if (m_bOpacityModifyRGB)
        colour = {colourByte(c.r * c.a), colourByte(c.g * c.a), colourByte(c.b * c.a), colourByte(c.a)};
    else
        colour = {colourByte(c.r), colourByte(c.g), colourByte(c.b), colourByte(c.a)};
    quad->bl.colors = colour;
    quad->br.colors = colour;
    quad->tl.colors = colour;
    quad->tr.colors = colour;

    const float inverseScale = m_fInverseContentScale;
    const float half = particle->size * 0.5f * inverseScale;
    if (particle->spin != 0.0f) {
        const float x = newPosition.x * inverseScale;
        const float y = newPosition.y * inverseScale;
        const float angle = -particle->spin * 0.017453292f;
        const float cr = std::cos(angle);
        const float sr = std::sin(angle);
        const float hc = half * cr;
        const float hs = half * sr;
        quad->bl.vertices.x = x - hc + hs;
        quad->bl.vertices.y = y - hs - hc;
        quad->br.vertices.x = x + hc + hs;
        quad->br.vertices.y = y + hs - hc;
        quad->tl.vertices.x = x - hc - hs;
        quad->tl.vertices.y = y - hs + hc;
        quad->tr.vertices.x = x + hc - hs;
        quad->tr.vertices.y = y + hs + hc;
    } else {
        const float x = newPosition.x;
        const float y = newPosition.y;
        quad->bl.vertices.x = x - half;
        quad->bl.vertices.y = y - half;
        quad->br.vertices.x = x + half;
        quad->br.vertices.y = y - half;
        quad->tl.vertices.x = x - half;
        quad->tl.vertices.y = y + half;
        quad->tr.vertices.x = x + half;
        quad->tr.vertices.y = y + half;
    }
}

void CCParticleSystemQuad::postStep()
{
    if (m_pBuffersVBO[0] == 0 || m_pQuads == nullptr || m_uParticleCount == 0)
        return;
    const unsigned int count = std::min(m_uParticleCount, m_uAllocatedParticles);
    glBindBuffer(GL_ARRAY_BUFFER, m_pBuffersVBO[0]);
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(kQuadBytes * count), m_pQuads);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void CCParticleSystemQuad::draw()
{
    // A batched system is drawn by its batch node; one without a texture
    // image draws nothing rather than binding whatever was bound before.
    if (m_pBatchNode != nullptr || m_pTexture == nullptr || m_pTexture->getName() == 0 ||
        m_pShaderProgram == nullptr || m_pBuffersVBO[0] == 0)
        return;
    const unsigned int count = std::min(m_uParticleIdx, m_uAllocatedParticles);
    if (count == 0)
        return;

    ccGLStateEnable(m_eGLServerState);
    m_pShaderProgram->bindProgram();
    m_pShaderProgram->setMVPMatrixUniform();
    ccGLStateBindTexture2D(m_pTexture->getName());
    ccGLStateBlendFunc(m_tBlendFunc.src, m_tBlendFunc.dst);

    ccBindQuadBuffers(m_uVAOname, m_pBuffersVBO, 2);
    glDrawElements(GL_TRIANGLES, GLsizei(count * 6), GL_UNSIGNED_SHORT, nullptr);
    ccUnbindQuadBuffers();
    ++ccDrawCallCount;
}

// --- capacity and batch -------------------------------------------------------------------------

void CCParticleSystemQuad::setTotalParticles(unsigned int count)
{
    if (count <= m_uAllocatedParticles) {
        m_uTotalParticles = count;
        return;
    }
    if (count > kCCParticleQuadMaxParticles) {
        CCConsoleLog("CCParticleSystemQuad: %u particles are more than 16-bit indices address", count);
        return;
    }

    // Each block that grows replaces its old one at once, so a later failure
    // leaves every block at least as large as the old capacity.
    ccParticle* particles = static_cast<ccParticle*>(std::realloc(m_pParticles, count * sizeof(ccParticle)));
    if (particles == nullptr) {
        CCConsoleLog("CCParticleSystemQuad: no memory for %u particles", count);
        return;
    }
    m_pParticles = particles;
    const bool ownQuads = m_pBatchNode == nullptr;
    if (ownQuads) {
        ccV3F_C4B_T2F_Quad* quads =
            static_cast<ccV3F_C4B_T2F_Quad*>(std::realloc(m_pQuads, count * kQuadBytes));
        if (quads == nullptr) {
            CCConsoleLog("CCParticleSystemQuad: no memory for %u quads", count);
            return;
        }
        m_pQuads = quads;
        GLushort* indices = static_cast<GLushort*>(std::realloc(m_pIndices, count * kIndexBytes));
        if (indices == nullptr) {
            CCConsoleLog("CCParticleSystemQuad: no memory for %u quads", count);
            return;
        }
        m_pIndices = indices;
        std::memset(m_pQuads, 0, count * kQuadBytes);
        std::memset(m_pIndices, 0, count * kIndexBytes);
    }
    std::memset(m_pParticles, 0, count * sizeof(ccParticle));
    m_uAllocatedParticles = count;
    m_uTotalParticles = count;
    if (m_pBatchNode != nullptr) {
        for (unsigned int i = 0; i < count; ++i)
            m_pParticles[i].atlasSlot = i;
    }
    if (ownQuads) {
        initIndices();
        createGLBuffers();
        // The new quads would otherwise sample one texel until the next
        // texture change.
        if (m_bHasTextureRect)
            applyTextureRect(m_tTextureRect);
    }
}

void CCParticleSystemQuad::setBatchNode(CCParticleBatchNode* batchNode)
{
    CCParticleBatchNode* old = m_pBatchNode;
    if (batchNode == old)
        return;
    CCParticleSystem::setBatchNode(batchNode);

    if (batchNode != nullptr && old == nullptr) {
        // Joining: the quads move into the batch node's run.
        CCTextureAtlas* atlas = batchNode->getTextureAtlas();
        if (atlas != nullptr && m_pQuads != nullptr && m_uAtlasIndex < atlas->getCapacity()) {
            const unsigned int count = std::min(
                std::min(m_uTotalParticles, m_uAllocatedParticles), atlas->getCapacity() - m_uAtlasIndex);
            std::memcpy(atlas->getQuads() + m_uAtlasIndex, m_pQuads, count * kQuadBytes);
        }
        freeQuadMemory();
        deleteGLBuffers();
    } else if (batchNode == nullptr) {
        // Leaving: own quads again, textured as the batch node was.
        if (!allocateQuadMemory())
            return;
        initIndices();
        createGLBuffers();
        CCTexture2D* texture = old->getTexture();
        if (texture != nullptr)
            setTexture(texture);
        else if (m_bHasTextureRect)
            applyTextureRect(m_tTextureRect);
    }
}

}  // namespace engine
