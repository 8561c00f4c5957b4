/*
 * Turns the particle records simulated by the base class into textured quads, one per particle,
 * and draws them in a single indexed call. Initialisation allocates quads and indices, then the GL
 * buffers. Each update lets the base step write corners and colours through
 * updateQuadWithParticle, then postStep uploads the live quads for draw. With a batch node set,
 * the system owns no quads or buffers and writes straight into a run of the node's atlas. Growing
 * the capacity or leaving a batch node rebuilds the blocks, after which indices, buffers and
 * texture coordinates must be restored in that order.
 */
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

// Registration and unregistration both use this name; they have to match for the destructor to
// remove what the initialiser added.
const char* const kForegroundEvent = "event_come_to_foreground";

// Truncates c × 255 to a byte; anything outside the range (or NaN from a
// bad file) lands on its nearest end instead of an undefined conversion.
inline GLubyte colourByte(float c)
{
    float v = c * 255.0f;
    // A comparison with NaN is false, so NaN becomes 0 here; with the two clamps swapped it would
    // become 255. In range, 0.5 gives 127.5 and truncates to 127.
    v = v > 0.0f ? v : 0.0f;
    v = v < 255.0f ? v : 255.0f;
    return static_cast<GLubyte>(static_cast<int>(v));
}

}  // namespace

CCParticleSystemQuad::CCParticleSystemQuad() = default;

CCParticleSystemQuad::~CCParticleSystemQuad()
{
    // Joining a batch node has already freed the quads and buffers, so there is something to free
    // only without one.
    if (m_pBatchNode == nullptr) {
        freeQuadMemory();
        deleteGLBuffers();
    }
    // The notification centre must not be left calling a destroyed object. The flag stays false
    // when initialisation fails before registering.
    if (m_bObserving)
        CCNotificationCenter::sharedNotificationCenter()->unregisterObserver(this, kForegroundEvent);
}

// --- creation -----------------------------------------------------------------------------------

CCParticleSystemQuad* CCParticleSystemQuad::create()
{
    CCParticleSystemQuad* system = new CCParticleSystemQuad();
    if (!system->init()) {
        // Drops the reference that new created, which destroys the half-built system; the caller
        // sees only null.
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
    // Each particle takes four vertices and a 16-bit index reaches vertex 65535, so at most 16384
    // quads can be addressed. Checked before the base initialiser, so a refused count allocates
    // nothing.
    if (count > kCCParticleQuadMaxParticles) {
        CCConsoleLog("CCParticleSystemQuad: %u particles are more than 16-bit indices address", count);
        return false;
    }
    // Has to run before the quad memory is allocated, which is sized from the base's
    // m_uAllocatedParticles.
    if (!CCParticleSystem::initWithTotalParticles(count))
        return false;
    if (m_pBatchNode == nullptr) {
        if (!allocateQuadMemory())
            return false;
        // The indices are filled in first because createGLBuffers passes both blocks on to the new
        // buffers.
        initIndices();
        createGLBuffers();
    }
    setShaderProgram(CCShaderCache::sharedShaderCache()->findProgram(kCCShader_PositionTextureColor));
    // Initialising the same object again must not register it a second time.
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
    // Freeing first lets this be called again without leaking the previous blocks. A capacity of 0
    // then succeeds with both pointers null, which the methods using them check for.
    freeQuadMemory();
    // One quad per record, also those beyond a lowered capacity that still
    // live.
    if (m_uAllocatedParticles == 0)
        return true;
    m_pQuads = static_cast<ccV3F_C4B_T2F_Quad*>(std::calloc(m_uAllocatedParticles, kQuadBytes));
    m_pIndices = static_cast<GLushort*>(std::calloc(m_uAllocatedParticles, kIndexBytes));
    // If only one allocation succeeded, it is freed too, so the two blocks exist together or not
    // at all.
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
        // Two triangles per quad, sharing vertices base + 1 and base + 2. Quad 2 has base 8 and
        // gets 8, 9, 10, 11, 10, 9. The cast does not wrap as long as the record count respects
        // the 16-bit limit.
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

// Needed again whenever the quad or index block is reallocated with a new size, since the buffers
// are made for m_uAllocatedParticles quads.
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
    // A batched system has no buffers of its own to restore.
    if (m_pBatchNode != nullptr)
        return;
    // The old names died with the lost context.
    m_uVAOname = 0;
    // Zeroed before createGLBuffers, which starts by deleting whatever names these fields hold; in
    // the new context the old numbers could belong to other objects.
    m_pBuffersVBO[0] = m_pBuffersVBO[1] = 0;
    createGLBuffers();
}

// --- the step -----------------------------------------------------------------------------------

void CCParticleSystemQuad::refreshContentScale()
{
    // Scales are powers of two in practice, so multiplying by the inverse
    // gives the same corners as dividing.
    const float scale = CCDirector::sharedDirector()->getContentScaleFactor();
    // A scale of 2 gives 0.5. A zero or negative scale falls back to 1 rather than dividing by it.
    m_fInverseContentScale = scale > 0.0f ? 1.0f / scale : 1.0f;
}

void CCParticleSystemQuad::update(float dt)
{
    // Done before the base step, because updateQuadWithParticle reads the inverse scale for every
    // particle.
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
    // The atlas may be reallocated between steps, so the pointer must not outlive this one. With
    // it null, updateQuadWithParticle looks the atlas up itself.
    m_pAtlasQuads = nullptr;
    m_uAtlasCapacity = 0;
    // Must stay the last statement: it may destroy this object.
    release();
}

// Writes colours and corner positions only. Texture coordinates stay as they were last set, which
// is why code that clears or reallocates the quads has to apply the texture rectangle again.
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
        // The batch index is where this system's run starts and the slot is the particle's place
        // in it: index 100 and slot 7 give quad 107. A quad beyond the atlas is skipped, not
        // written out of bounds.
        const unsigned int index = m_uAtlasIndex + particle->atlasSlot;
        if (index >= capacity)
            return;
        quad = quads + index;
    } else {
        if (m_pQuads == nullptr || m_uParticleIdx >= m_uAllocatedParticles)
            return;
        // Without a batch the base's running index picks the quad, not the atlas slot, so live
        // quads stay packed at the front, where postStep and draw expect them.
        quad = m_pQuads + m_uParticleIdx;
    }

    const ccColor4F& c = particle->color;
    ccColor4B colour;
    // Colour is multiplied by alpha before truncation: red 1 at alpha 0.5 is stored as 127, while
    // alpha itself is stored unmultiplied.
    if (m_bOpacityModifyRGB)
        colour = {colourByte(c.r * c.a), colourByte(c.g * c.a), colourByte(c.b * c.a), colourByte(c.a)};
    else
        colour = {colourByte(c.r), colourByte(c.g), colourByte(c.b), colourByte(c.a)};
    quad->bl.colors = colour;
    quad->br.colors = colour;
    quad->tl.colors = colour;
    quad->tr.colors = colour;

    const float inverseScale = m_fInverseContentScale;
    // Half the side length: size 32 at a content scale of 2 gives 8.
    const float half = particle->size * 0.5f * inverseScale;
    if (particle->spin != 0.0f) {
        const float x = newPosition.x * inverseScale;
        const float y = newPosition.y * inverseScale;
        // Degrees to radians, negated because positive spin turns clockwise while the rotation
        // below is counter-clockwise with y up. At spin 90, cr is about 0 and sr about -1, so the
        // bottom-left corner moves to the upper left.
        const float angle = -particle->spin * 0.017453292f;
        const float cr = std::cos(angle);
        const float sr = std::sin(angle);
        const float hc = half * cr;
        const float hs = half * sr;
        // Each corner is its offset of plus or minus half on both axes, rotated about the centre;
        // hc and hs hold the only two products needed.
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
    // Only the live quads at the front are uploaded, and never more than the buffer was created
    // for.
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
    // Counts the particles the last update simulated, so nothing is drawn before the first update.
    const unsigned int count = std::min(m_uParticleIdx, m_uAllocatedParticles);
    if (count == 0)
        return;

    ccGLStateEnable(m_eGLServerState);
    // The program has to be bound before its matrix uniform is set, as GL writes uniforms to the
    // current program.
    m_pShaderProgram->bindProgram();
    m_pShaderProgram->setMVPMatrixUniform();
    ccGLStateBindTexture2D(m_pTexture->getName());
    ccGLStateBlendFunc(m_tBlendFunc.src, m_tBlendFunc.dst);

    ccBindQuadBuffers(m_uVAOname, m_pBuffersVBO, 2);
    // Six indices per quad; the null pointer is an offset of 0 into the bound index buffer.
    glDrawElements(GL_TRIANGLES, GLsizei(count * 6), GL_UNSIGNED_SHORT, nullptr);
    ccUnbindQuadBuffers();
    ++ccDrawCallCount;
}

// --- capacity and batch -------------------------------------------------------------------------

void CCParticleSystemQuad::setTotalParticles(unsigned int count)
{
    // Lowering the capacity keeps every block at its size, so particles beyond the new limit can
    // live on and raising it again up to the allocated count costs nothing.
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
    // A failed realloc leaves the old block valid, so m_pParticles is replaced only after this
    // check.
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
    // Clears the live records as well as the added ones; a lifeLeft of 0 counts as dead.
    std::memset(m_pParticles, 0, count * sizeof(ccParticle));
    // Raised only once every block has grown. If growing from 100 to 200 fails at the indices, the
    // larger blocks are kept but the capacity still reads 100.
    m_uAllocatedParticles = count;
    m_uTotalParticles = count;
    if (m_pBatchNode != nullptr) {
        // The clearing above set every slot to 0, which would send all particles to the same atlas
        // quad.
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
    // Replaces m_pBatchNode, so the previous node is remembered in old beforehand.
    CCParticleSystem::setBatchNode(batchNode);

    if (batchNode != nullptr && old == nullptr) {
        // Joining: the quads move into the batch node's run.
        CCTextureAtlas* atlas = batchNode->getTextureAtlas();
        if (atlas != nullptr && m_pQuads != nullptr && m_uAtlasIndex < atlas->getCapacity()) {
            const unsigned int count = std::min(
                std::min(m_uTotalParticles, m_uAllocatedParticles), atlas->getCapacity() - m_uAtlasIndex);
            // Carries the texture coordinates over along with the corners, so it must precede
            // freeing the quads. The run begins at m_uAtlasIndex, which therefore has to be set
            // before joining. The count is cut to the space left: 100 quads at index 450 of a
            // 500-quad atlas copy 50.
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
        // The node is not retained by this system, so the caller must keep it alive until this
        // call returns. The fresh quads are zero-filled and need their texture coordinates set,
        // from its texture or else from the remembered rectangle.
        CCTexture2D* texture = old->getTexture();
        if (texture != nullptr)
            setTexture(texture);
        else if (m_bHasTextureRect)
            applyTextureRect(m_tTextureRect);
    }
}

}  // namespace engine
