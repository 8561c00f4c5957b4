/*
 * Keeps an array of quads in client memory and draws it from GL buffers holding four vertices and
 * six indices per quad. The editing methods change the array; the draw methods bind the texture,
 * make the buffers if none exist, upload the requested range while the dirty flag is set and issue
 * one draw call. Beside the quads runs a count of those that are not opaque white, which
 * drawingProgram uses to pick a cheaper program. An edit adjusts that count where it can and
 * otherwise marks it stale, so that the next query recounts. One of the init methods has to
 * succeed before quads are stored.
 */
#include "engine/render/CCTextureAtlas.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/base/CCNotificationCenter.h"
#include "engine/render/CCRenderContext.h"
#include "engine/render/CCShaderCache.h"
#include "engine/render/CCTexture2D.h"
#include "engine/render/CCTextureCache.h"
#include "engine/render/ccGLStateCache.h"
#include "engine/render/ccQuadBuffers.h"

namespace engine {

namespace {

// Registering and unregistering both use this name, so the destructor removes exactly the observer
// that initWithTexture added.
const char* const kForegroundEvent = "event_come_to_foreground";
}  // namespace

bool CCTextureAtlas::isOpaqueWhite(const ccV3F_C4B_T2F_Quad& quad)
{
    // The four colours are compared as words; all ones reads the same in
    // either byte order.
    uint32_t c[4];
    std::memcpy(&c[0], &quad.tl.colors, 4);
    std::memcpy(&c[1], &quad.bl.colors, 4);
    std::memcpy(&c[2], &quad.tr.colors, 4);
    std::memcpy(&c[3], &quad.br.colors, 4);
    // The AND keeps a bit only if all four words have it, so a single corner with alpha 0x80
    // already makes the result differ from all ones.
    return (c[0] & c[1] & c[2] & c[3]) == 0xffffffffu;
}

CCTextureAtlas::CCTextureAtlas()
    : m_uVAOname(0),
      m_pBuffersVBO {0, 0},
      m_bDirty(false),
      m_uTotalQuads(0),
      m_uCapacity(0),
      m_pTexture(nullptr),
      m_pQuads(nullptr),
      m_bObserving(false),
      m_uColouredQuads(0),
      m_bColouredCounted(true)
{ }

CCTextureAtlas::~CCTextureAtlas()
{
    std::free(m_pQuads);
    deleteGLObjects();
    CC_SAFE_RELEASE(m_pTexture);
    // A failed init may leave no observer registered, hence the flag.
    if (m_bObserving) {
        CCNotificationCenter::sharedNotificationCenter()->unregisterObserver(this, kForegroundEvent);
    }
}

CCTextureAtlas* CCTextureAtlas::create(const char* file, unsigned int capacity)
{
    CCTextureAtlas* atlas = new CCTextureAtlas();
    if (!atlas->initWithFile(file, capacity)) {
        // The new atlas holds one reference, so this release destroys it along with whatever the
        // failed init had set.
        atlas->release();
        return nullptr;
    }
    atlas->autorelease();
    return atlas;
}

CCTextureAtlas* CCTextureAtlas::createWithTexture(CCTexture2D* texture, unsigned int capacity)
{
    CCTextureAtlas* atlas = new CCTextureAtlas();
    if (!atlas->initWithTexture(texture, capacity)) {
        atlas->release();
        return nullptr;
    }
    atlas->autorelease();
    return atlas;
}

bool CCTextureAtlas::initWithFile(const char* file, unsigned int capacity)
{
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(file);
    if (texture == nullptr) {
        return false;
    }
    // The cache keeps its own reference on the texture; initWithTexture takes another through
    // setTexture, so the atlas keeps its texture even after the cache lets go.
    return initWithTexture(texture, capacity);
}

bool CCTextureAtlas::initWithTexture(CCTexture2D* texture, unsigned int capacity)
{
    // Tested before any member changes, so a refused capacity leaves the atlas as it was. A null
    // texture is accepted: the draw methods skip drawing until one is set.
    if (capacity > kCCTextureAtlasMaxCapacity) {
        return false;
    }
    m_uTotalQuads = 0;
    m_uCapacity = capacity;
    m_uColouredQuads = 0;
    // With no quads in use a count of zero is exact, so no recount is needed.
    m_bColouredCounted = true;
    setTexture(texture);

    // calloc(0) may give null: an empty atlas still counts as made.
    m_pQuads = static_cast<ccV3F_C4B_T2F_Quad*>(std::calloc(capacity, kQuadBytes));
    if (capacity != 0 && m_pQuads == nullptr) {
        m_uCapacity = 0;
        CC_SAFE_RELEASE_NULL(m_pTexture);
        return false;
    }

    // Guards against a second registration when the atlas is initialised again.
    if (!m_bObserving) {
        CCNotificationCenter::sharedNotificationCenter()->registerObserver(
            this, CC_NOTIFICATION_HANDLER(CCTextureAtlas::listenBackToForeground), kForegroundEvent, nullptr);
        m_bObserving = true;
    }
    // The GL buffers are made by the first draw: an atlas filled at load
    // time (a tile layer, a batch) pays for their storage once, when it is
    // first shown, and not as part of its loading.
    m_bDirty = true;
    return true;
}

void CCTextureAtlas::setTexture(CCTexture2D* texture)
{
    // Retaining first matters when the same texture is set again: releasing first could destroy it
    // before it is retained.
    CC_SAFE_RETAIN(texture);
    CC_SAFE_RELEASE(m_pTexture);
    m_pTexture = texture;
}

ccV3F_C4B_T2F_Quad* CCTextureAtlas::getQuads()
{
    // The caller may write through the pointer at any time after this, but both flags are set only
    // here. After a draw has cleared the dirty flag, further writes need a new getQuads or
    // setDirty(true) to reach the buffer.
    m_bDirty = true;
    m_bColouredCounted = false;
    return m_pQuads;
}

// Reads the array directly, so an edit must call it while the quads in question are still, or
// already, in place.
unsigned int CCTextureAtlas::countColoured(unsigned int from, unsigned int amount) const
{
    unsigned int coloured = 0;
    for (unsigned int i = from; i < from + amount; ++i)
        coloured += isOpaqueWhite(m_pQuads[i]) ? 0u : 1u;
    return coloured;
}

bool CCTextureAtlas::areAllQuadsOpaqueWhite()
{
    // The recount walks all quads in use, once per invalidation. An empty atlas gives true.
    if (!m_bColouredCounted) {
        m_uColouredQuads = countColoured(0, m_uTotalQuads);
        m_bColouredCounted = true;
    }
    return m_uColouredQuads == 0;
}

CCGLProgram* CCTextureAtlas::drawingProgram(CCGLProgram* program)
{
    CCGLProgram* white = CCShaderCache::sharedShaderCache()->programForOpaqueWhite(program);
    // The program is compared first, so a program without a white variant costs no recount.
    return white != program && areAllQuadsOpaqueWhite() ? white : program;
}

void CCTextureAtlas::listenBackToForeground(CCObject* sender)
{
    CC_UNUSED_PARAM(sender);
    // The old names died with the lost context; they are not deleted.
    m_uVAOname = 0;
    // A zero buffer name makes the next draw call setupGLObjects, and the dirty flag makes that
    // draw upload the quads again from client memory.
    m_pBuffersVBO[0] = m_pBuffersVBO[1] = 0;
    m_bDirty = true;
}

std::vector<unsigned short> CCTextureAtlas::makeIndices() const
{
    std::vector<unsigned short> indices(static_cast<size_t>(m_uCapacity) * 6);
    for (unsigned int i = 0; i < m_uCapacity; ++i) {
        // At the maximum capacity the last quad has i = 16383 and base 65532, so its highest index
        // is 65535 and still fits 16 bits.
        const unsigned short base = static_cast<unsigned short>(i * 4);
        unsigned short* six = indices.data() + static_cast<size_t>(i) * 6;
        // Two triangles sharing the edge between the second and third vertex; quad 1 gets 4, 5, 6
        // and 7, 6, 5.
        six[0] = base;
        six[1] = base + 1;
        six[2] = base + 2;
        six[3] = base + 3;
        six[4] = base + 2;
        six[5] = base + 1;
    }
    return indices;
}

void CCTextureAtlas::setupGLObjects()
{
    // Storage only: the atlas is dirty until a draw uploads its quads, so
    // copying them here would be wasted.
    const std::vector<unsigned short> indices = makeIndices();
    ccCreateQuadBuffers(&m_uVAOname, m_pBuffersVBO, m_uCapacity, nullptr, indices.data(), 3);
}

void CCTextureAtlas::deleteGLObjects()
{
    ccDeleteQuadBuffers(&m_uVAOname, m_pBuffersVBO);
}

void CCTextureAtlas::updateQuad(const ccV3F_C4B_T2F_Quad* quad, unsigned int index)
{
    if (index >= m_uCapacity) {
        return;
    }
    // Writing past the end extends the quads in use. With 3 in use and index 5, quads 3 and 4 are
    // counted as they stand and the total becomes 6; quad 5 is counted below from its new value.
    if (index >= m_uTotalQuads) {
        // The quads skipped over come into use as they are.
        if (m_bColouredCounted)
            m_uColouredQuads += countColoured(m_uTotalQuads, index - m_uTotalQuads);
        m_uTotalQuads = index + 1;
    } else if (m_bColouredCounted && !isOpaqueWhite(m_pQuads[index])) {
        // The old quad leaves the count before it is overwritten; the new one is added just after.
        --m_uColouredQuads;
    }
    if (m_bColouredCounted && !isOpaqueWhite(*quad))
        ++m_uColouredQuads;
    m_pQuads[index] = *quad;
    m_bDirty = true;
}

void CCTextureAtlas::insertQuad(const ccV3F_C4B_T2F_Quad* quad, unsigned int index)
{
    insertQuadsAt(quad, index, 1);
}

void CCTextureAtlas::insertQuadsAt(const ccV3F_C4B_T2F_Quad* quads, unsigned int index, unsigned int amount)
{
    const unsigned int oldTotal = m_uTotalQuads;
    m_uTotalQuads += amount;
    if (index < oldTotal) {
        // Opens the gap, with memmove because the ranges can overlap. Inserting 2 at index 1 of 4
        // shifts quads 1 to 3 up to 3 to 5. The caller must have made room for the new total.
        std::memmove(m_pQuads + index + amount, m_pQuads + index, (oldTotal - index) * kQuadBytes);
    }
    std::memcpy(m_pQuads + index, quads, amount * kQuadBytes);
    if (index > oldTotal)
        m_bColouredCounted = false;  // the quads skipped over come into use
    else if (m_bColouredCounted)
        m_uColouredQuads += countColoured(index, amount);
    m_bDirty = true;
}

void CCTextureAtlas::insertQuadFromIndex(unsigned int oldIndex, unsigned int newIndex)
{
    if (oldIndex == newIndex) {
        return;
    }
    // A move among the quads in use keeps their colours; one reaching
    // beyond them changes which quads are counted.
    if (std::max(oldIndex, newIndex) >= m_uTotalQuads)
        m_bColouredCounted = false;
    // Saved first, since the shift overwrites its place. Moving 4 to 1 shifts quads 1 to 3 up by
    // one; moving 1 to 4 shifts quads 2 to 4 down by one.
    const ccV3F_C4B_T2F_Quad saved = m_pQuads[oldIndex];
    if (newIndex < oldIndex) {
        std::memmove(m_pQuads + newIndex + 1, m_pQuads + newIndex, (oldIndex - newIndex) * kQuadBytes);
    } else {
        std::memmove(m_pQuads + oldIndex, m_pQuads + oldIndex + 1, (newIndex - oldIndex) * kQuadBytes);
    }
    m_pQuads[newIndex] = saved;
    m_bDirty = true;
}

void CCTextureAtlas::removeQuadAtIndex(unsigned int index)
{
    removeQuadsFrom(index, 1);
}

void CCTextureAtlas::removeQuadsFrom(unsigned int index, unsigned int amount)
{
    const unsigned int end = index + amount;
    // Must run before the memmove, which overwrites the quads being removed.
    if (m_bColouredCounted) {
        if (end <= m_uTotalQuads)
            m_uColouredQuads -= countColoured(index, amount);
        else
            m_bColouredCounted = false;
    }
    if (end < m_uTotalQuads) {
        // Closes the gap: removing 2 at index 1 of 6 moves quads 3 to 5 down to 1. Removing at the
        // very end moves nothing.
        std::memmove(m_pQuads + index, m_pQuads + end, (m_uTotalQuads - end) * kQuadBytes);
    }
    m_uTotalQuads -= amount;
    m_bDirty = true;
}

void CCTextureAtlas::removeAllQuads()
{
    // Storage and capacity stay, so the atlas can be refilled without allocating.
    m_uTotalQuads = 0;
    m_uColouredQuads = 0;
    m_bColouredCounted = true;
}

void CCTextureAtlas::moveQuadsFromIndex(unsigned int oldIndex, unsigned int amount, unsigned int newIndex)
{
    if (oldIndex == newIndex || amount == 0) {
        return;
    }
    if (std::max(oldIndex, newIndex) + amount > m_uTotalQuads)
        m_bColouredCounted = false;
    // Without memory for the temporary copy the quads stay in their old order.
    ccV3F_C4B_T2F_Quad* saved = static_cast<ccV3F_C4B_T2F_Quad*>(std::malloc(amount * kQuadBytes));
    if (saved == nullptr) {
        return;
    }
    std::memcpy(saved, m_pQuads + oldIndex, amount * kQuadBytes);
    // The block trades places with the quads it passes. Moving 2 from 5 to 1 shifts quads 1 to 4
    // up to 3 to 6; moving 2 from 1 to 4 shifts quads 3 to 5 down to 1 to 3. newIndex is where the
    // block starts afterwards.
    if (newIndex < oldIndex) {
        std::memmove(m_pQuads + newIndex + amount, m_pQuads + newIndex, (oldIndex - newIndex) * kQuadBytes);
    } else {
        std::memmove(m_pQuads + oldIndex, m_pQuads + oldIndex + amount, (newIndex - oldIndex) * kQuadBytes);
    }
    std::memcpy(m_pQuads + newIndex, saved, amount * kQuadBytes);
    std::free(saved);
    m_bDirty = true;
}

void CCTextureAtlas::moveQuadsFromIndex(unsigned int index, unsigned int newIndex)
{
    if (index >= m_uTotalQuads) {
        return;
    }
    // The total stays as it is: with 7 in use, moving from 4 to 2 copies quads 4 to 6 onto 2 to 4
    // and leaves 5 and 6 with their old contents. When moving up, the caller needs capacity for
    // the shifted tail.
    std::memmove(m_pQuads + newIndex, m_pQuads + index, (m_uTotalQuads - index) * kQuadBytes);
    m_bColouredCounted = false;
}

void CCTextureAtlas::fillWithEmptyQuadsFromIndex(unsigned int index, unsigned int amount)
{
    std::memset(m_pQuads + index, 0, amount * kQuadBytes);
    m_bColouredCounted = false;
}

void CCTextureAtlas::increaseTotalQuadsWith(unsigned int amount)
{
    m_uTotalQuads += amount;
    m_bColouredCounted = false;
}

bool CCTextureAtlas::resizeCapacity(unsigned int newCapacity)
{
    if (newCapacity == m_uCapacity) {
        return true;
    }
    ccV3F_C4B_T2F_Quad* quads = nullptr;
    if (newCapacity <= kCCTextureAtlasMaxCapacity) {
        // At least one quad is requested from realloc, because a size of zero may free the block
        // and return null. If realloc fails, the old block is still held by m_pQuads and is freed
        // below.
        quads = static_cast<ccV3F_C4B_T2F_Quad*>(m_pQuads == nullptr
                ? std::calloc(newCapacity, kQuadBytes)
                : std::realloc(m_pQuads, std::max<size_t>(newCapacity, 1) * kQuadBytes));
        if (quads != nullptr) {
            m_pQuads = quads;
        }
    }
    const bool failed = newCapacity != 0 && quads == nullptr;
    if (failed || newCapacity > kCCTextureAtlasMaxCapacity) {
        std::free(m_pQuads);
        m_pQuads = nullptr;
        m_uTotalQuads = 0;
        m_uCapacity = 0;
        m_uColouredQuads = 0;
        m_bColouredCounted = true;
        return false;
    }
    if (newCapacity > m_uCapacity) {
        // realloc leaves the added part uninitialised; zeroing it gives the new places the same
        // start as calloc does.
        std::memset(m_pQuads + m_uCapacity, 0, (newCapacity - m_uCapacity) * kQuadBytes);
    }
    // Quads in use are cut off here, and the count may have included some of them.
    if (newCapacity < m_uTotalQuads)
        m_bColouredCounted = false;
    m_uTotalQuads = std::min(m_uTotalQuads, newCapacity);
    m_uCapacity = newCapacity;

    // Buffers not made yet need nothing: the first draw creates them at the capacity of that
    // moment. Existing ones get new storage with undefined contents, which is why the atlas is
    // marked dirty below.
    if (m_pBuffersVBO[0] != 0) {
        glBindBuffer(GL_ARRAY_BUFFER, m_pBuffersVBO[0]);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(kQuadBytes * m_uCapacity), nullptr, GL_DYNAMIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_pBuffersVBO[1]);
        const std::vector<unsigned short> indices = makeIndices();
        glBufferData(
            GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(kIndexBytes * m_uCapacity), indices.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    m_bDirty = true;
    return true;
}

void CCTextureAtlas::drawQuads()
{
    drawNumberOfQuads(m_uTotalQuads, 0);
}

void CCTextureAtlas::drawNumberOfQuads(unsigned int n)
{
    drawNumberOfQuads(n, 0);
}

void CCTextureAtlas::drawNumberOfQuads(unsigned int n, unsigned int start)
{
    if (n == 0) {
        return;
    }
    // Nothing is bound or drawn without a texture image, nor beyond the
    // quads the buffers hold.
    if (m_pTexture == nullptr || m_pTexture->getName() == 0 || start >= m_uCapacity) {
        return;
    }
    // Compared by subtraction, which cannot wrap because start is below the capacity. With
    // capacity 10 and start 8, a request for 5 is cut to 2.
    if (n > m_uCapacity - start) {
        n = m_uCapacity - start;
    }
    ccGLStateBindTexture2D(m_pTexture->getName());
    if (m_pBuffersVBO[0] == 0)
        setupGLObjects();

    // glBufferSubData writes to whichever buffer is bound here, so this must precede the upload.
    glBindBuffer(GL_ARRAY_BUFFER, m_pBuffersVBO[0]);
    if (m_bDirty) {
        glBufferSubData(
            GL_ARRAY_BUFFER, GLintptr(start * kQuadBytes), GLsizeiptr(n * kQuadBytes), m_pQuads + start);
        // Quads outside the drawn range may still differ from the buffer.
        if (start == 0 && n >= m_uTotalQuads) {
            m_bDirty = false;
        }
    }
    ccBindQuadBuffers(m_uVAOname, m_pBuffersVBO, 3);
    // The last argument is a byte offset into the bound index buffer: start quads' worth of
    // indices.
    glDrawElements(
        GL_TRIANGLES, GLsizei(n * 6), GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(start * kIndexBytes));
    ccUnbindQuadBuffers();
    ++ccDrawCallCount;
}

}  // namespace engine
