/*
 * Draws a set of particle systems from one texture atlas with a single draw. Each child system
 * owns a consecutive run of quads, as long as its total particle count, and the runs lie in the
 * same order as the child array, which is sorted by z. Adding, removing and reordering therefore
 * change the array and the quads together, then renumberChildren recomputes where each run starts.
 * The base drawing walk is replaced: visit sets up the transform and draws the whole atlas without
 * visiting the children.
 */
#include "engine/particles/CCParticleBatchNode.h"

#include <algorithm>

#include "engine/base/CCArray.h"
#include "engine/base/CCCommon.h"
#include "engine/base/CCPlatformMacros.h"
#include "engine/particles/CCParticleSystem.h"
#include "engine/render/CCGLProgram.h"
#include "engine/render/CCShaderCache.h"
#include "engine/render/CCTexture2D.h"
#include "engine/render/CCTextureAtlas.h"
#include "engine/render/CCTextureCache.h"
#include "engine/render/ccGLStateCache.h"
#include "engine/render/kmGL.h"
#include "engine/scene/CCGridProtocol.h"

namespace engine {

namespace {

// Neither the type nor the index is checked here. The cast holds because addChild admits only
// objects that pass a dynamic_cast to CCParticleSystem.
CCParticleSystem* systemAt(CCArray* children, unsigned int index)
{
    return static_cast<CCParticleSystem*>(children->objectAtIndex(index));
}

}  // namespace

CCParticleBatchNode::CCParticleBatchNode() = default;

CCParticleBatchNode::~CCParticleBatchNode()
{
    // Systems kept alive elsewhere must not write into the atlas that goes now.
    CCObject* object = nullptr;
    CCARRAY_FOREACH(m_pChildren, object)
    {
        static_cast<CCParticleSystem*>(object)->setBatchNode(nullptr);
    }
    CC_SAFE_RELEASE(m_pTextureAtlas);
}

// --- creation -----------------------------------------------------------------------------------

CCParticleBatchNode* CCParticleBatchNode::createWithTexture(CCTexture2D* texture, unsigned int capacity)
{
    // On failure release drops the sole reference and the caller gets null. On success the
    // autorelease pool holds that reference, so a caller that wants to keep the node must retain
    // it.
    CCParticleBatchNode* batch = new CCParticleBatchNode();
    if (!batch->initWithTexture(texture, capacity)) {
        batch->release();
        return nullptr;
    }
    batch->autorelease();
    return batch;
}

CCParticleBatchNode* CCParticleBatchNode::create(const char* imageFile, unsigned int capacity)
{
    CCParticleBatchNode* batch = new CCParticleBatchNode();
    if (!batch->initWithFile(imageFile, capacity)) {
        batch->release();
        return nullptr;
    }
    batch->autorelease();
    return batch;
}

bool CCParticleBatchNode::initWithFile(const char* imageFile, unsigned int capacity)
{
    // A null name goes on as a null texture, and the atlas's own initialisation decides whether
    // that is a failure.
    CCTexture2D* texture = imageFile ? CCTextureCache::sharedTextureCache()->addImage(imageFile) : nullptr;
    return initWithTexture(texture, capacity);
}

bool CCParticleBatchNode::initWithTexture(CCTexture2D* texture, unsigned int capacity)
{
    capacity = std::min(capacity, CCTextureAtlas::kCCTextureAtlasMaxCapacity);
    // The new atlas is fully made before the old one is released, so a failed call leaves the node
    // as it was. The reference from new passes to the member, hence no retain.
    CCTextureAtlas* atlas = new CCTextureAtlas();
    if (!atlas->initWithTexture(texture, capacity)) {
        atlas->release();
        return false;
    }
    CC_SAFE_RELEASE(m_pTextureAtlas);
    m_pTextureAtlas = atlas;
    // A repeated initialisation keeps the existing child array.
    if (m_pChildren == nullptr)
        m_pChildren = new CCArray(capacity);
    m_tBlendFunc = kCCBlendFuncDefault;
    setShaderProgram(CCShaderCache::sharedShaderCache()->findProgram(kCCShader_PositionTextureColor));
    return true;
}

// --- texture ------------------------------------------------------------------------------------

CCTexture2D* CCParticleBatchNode::getTexture()
{
    return m_pTextureAtlas ? m_pTextureAtlas->getTexture() : nullptr;
}

void CCParticleBatchNode::setTexture(CCTexture2D* texture)
{
    if (m_pTextureAtlas == nullptr)
        return;
    m_pTextureAtlas->setTexture(texture);
    // Only the default blend function is swapped for the non-premultiplied one; a function chosen
    // by the caller or taken from a first child stays as long as it differs from the default.
    if (texture != nullptr && !texture->hasPremultipliedAlpha() &&
        m_tBlendFunc.src == kCCBlendFuncDefault.src && m_tBlendFunc.dst == kCCBlendFuncDefault.dst)
        m_tBlendFunc = kCCBlendFuncNonPremultiplied;
}

void CCParticleBatchNode::setTextureAtlas(CCTextureAtlas* atlas)
{
    if (atlas == m_pTextureAtlas)
        return;
    // The node takes its own reference here and the caller keeps theirs, unlike in
    // initWithTexture, where the new atlas is taken over.
    CC_SAFE_RETAIN(atlas);
    CC_SAFE_RELEASE(m_pTextureAtlas);
    m_pTextureAtlas = atlas;
}

// --- children -----------------------------------------------------------------------------------

void CCParticleBatchNode::addChild(CCNode* child)
{
    if (child)
        addChild(child, child->getZOrder(), child->getTag());
}

void CCParticleBatchNode::addChild(CCNode* child, int zOrder)
{
    if (child)
        addChild(child, zOrder, child->getTag());
}

void CCParticleBatchNode::addChild(CCNode* child, int zOrder, int tag)
{
    if (child == nullptr || m_pTextureAtlas == nullptr)
        return;
    CCParticleSystem* system = dynamic_cast<CCParticleSystem*>(child);
    if (system == nullptr || child->getParent() != nullptr) {
        CCConsoleLog("CCParticleBatchNode::addChild: only particle systems without a parent can join");
        return;
    }
    CCTexture2D* own = getTexture();
    CCTexture2D* theirs = system->getTexture();
    // Texture names are compared, not pointers, so two objects for the same GL texture match. A
    // null texture on either side passes.
    if (own != nullptr && theirs != nullptr && own->getName() != theirs->getName()) {
        CCConsoleLog("CCParticleBatchNode::addChild: the system uses another texture");
        return;
    }
    // The whole run is reserved by the total, not by the particles alive now, so the total must
    // fit both what the system has allocated and what one atlas can still hold.
    const unsigned int total = system->getTotalParticles();
    if (total > system->getAllocatedParticles() ||
        m_pTextureAtlas->getTotalQuads() + total > CCTextureAtlas::kCCTextureAtlasMaxCapacity) {
        CCConsoleLog("CCParticleBatchNode::addChild: %u more quads do not fit one draw call", total);
        return;
    }

    // One draw has one blend function, and the first child supplies it. The test must come before
    // placeChild, after which the array is no longer empty.
    if (m_pChildren == nullptr || m_pChildren->count() == 0)
        m_tBlendFunc = system->getBlendFunc();

    const unsigned int pos = placeChild(system, zOrder, tag);
    unsigned int atlasIndex = 0;
    // The run starts where the previous sibling's ends: after a sibling at index 10 with 20
    // particles, the new one starts at 30. The first child starts at 0.
    if (pos != 0) {
        CCParticleSystem* previous = systemAt(m_pChildren, pos - 1);
        atlasIndex = previous->batchIndex() + previous->getTotalParticles();
    }
    insertChild(system, atlasIndex);
    system->setBatchNode(this);
}

// Does the joining itself instead of calling CCNode::addChild, so tag, z order and parent are set
// here and a child that joins a running batch is told it has entered the scene. Returns the
// child's place in the array.
unsigned int CCParticleBatchNode::placeChild(CCParticleSystem* child, int zOrder, int tag)
{
    if (m_pChildren == nullptr)
        m_pChildren = new CCArray(4);
    const unsigned int pos = positionForZ(zOrder);
    m_pChildren->insertObject(child, pos);
    child->setTag(tag);
    child->storeZOrder(zOrder);
    child->setParent(this);
    if (m_bRunning) {
        child->onSceneEnter();
        child->onSceneEnterTransitionDone();
    }
    return pos;
}

unsigned int CCParticleBatchNode::positionForZ(int zOrder) const
{
    const unsigned int count = m_pChildren ? m_pChildren->count() : 0;
    // Stops at the first larger z, so a child goes behind those of equal z and they keep the order
    // in which they were added. With z values 0, 1, 1, 3, a new 1 gets position 3.
    for (unsigned int i = 0; i < count; ++i) {
        if (systemAt(m_pChildren, i)->getZOrder() > zOrder)
            return i;
    }
    return count;
}

// Makes room in the atlas for a system already placed in the child array. The index is the first
// quad of its run.
void CCParticleBatchNode::insertChild(CCParticleSystem* system, unsigned int index)
{
    if (system == nullptr || m_pTextureAtlas == nullptr)
        return;
    system->setBatchIndex(index);
    const unsigned int total = system->getTotalParticles();
    CCTextureAtlas* atlas = m_pTextureAtlas;
    if (atlas->getTotalQuads() + total > atlas->getCapacity()) {
        if (!atlas->resizeCapacity(atlas->getTotalQuads() + total)) {
            CCConsoleLog(
                "CCParticleBatchNode: the atlas cannot grow to %u quads", atlas->getTotalQuads() + total);
            return;
        }
        // The capacity is now exactly the used quads plus the new ones, so this clears just the
        // added tail: with 30 used and 20 added it starts at 50 - 20 = 30.
        atlas->fillWithEmptyQuadsFromIndex(atlas->getCapacity() - total, total);
    }
    if (index + total != atlas->getTotalQuads())
        atlas->moveQuadsFromIndex(index, index + total);
    atlas->increaseTotalQuadsWith(total);
    renumberChildren();
}

// Each start is the sum of the totals before it: systems of 10, 5 and 20 particles get 0, 10 and
// 15. Only the indices change here; the callers move the quads.
void CCParticleBatchNode::renumberChildren()
{
    unsigned int index = 0;
    CCObject* object = nullptr;
    CCARRAY_FOREACH(m_pChildren, object)
    {
        CCParticleSystem* system = static_cast<CCParticleSystem*>(object);
        system->setBatchIndex(index);
        index += system->getTotalParticles();
    }
}

void CCParticleBatchNode::removeChild(CCNode* child, bool cleanup)
{
    if (child == nullptr || child->getParent() != this || m_pChildren == nullptr ||
        !m_pChildren->containsObject(child))
        return;
    CCParticleSystem* system = static_cast<CCParticleSystem*>(child);
    // The run is noted before the child leaves, since renumbering covers only the children still
    // in the array.
    const unsigned int first = system->batchIndex();
    unsigned int count = system->getTotalParticles();
    // The parent's reference may be the last one, and the system is still used after the removal.
    system->retain();
    CCNode::removeChild(child, cleanup);

    CCTextureAtlas* atlas = m_pTextureAtlas;
    const unsigned int total = atlas->getTotalQuads();
    // Cuts the run to the quads in use: first 30, count 20 and total 40 give 10. A start at or
    // past the total gives 0, which also keeps the unsigned subtraction from wrapping.
    count = first < total ? std::min(count, total - first) : 0;
    atlas->removeQuadsFrom(first, count);
    // Clears the slots freed at the end: removing 10 of 50 quads leaves 40, and slots 40 to 49 are
    // emptied.
    atlas->fillWithEmptyQuadsFromIndex(atlas->getTotalQuads(), count);

    system->setBatchNode(nullptr);
    renumberChildren();
    system->release();
}

void CCParticleBatchNode::removeChildAtIndex(unsigned int index, bool cleanup)
{
    if (m_pChildren != nullptr && index < m_pChildren->count())
        removeChild(systemAt(m_pChildren, index), cleanup);
}

void CCParticleBatchNode::removeAllChildrenWithCleanup(bool cleanup)
{
    CCObject* object = nullptr;
    CCARRAY_FOREACH(m_pChildren, object)
    {
        // Detached first, while the array still lists them.
        static_cast<CCParticleSystem*>(object)->setBatchNode(nullptr);
    }
    CCNode::removeAllChildrenWithCleanup(cleanup);
    if (m_pTextureAtlas != nullptr)
        m_pTextureAtlas->removeAllQuads();
}

// Finds the child's present position and the one to insert at once it has been taken out. For z
// values 0, 1, 2, 3, moving the first child to z 2 finds the larger z at 3, less one for its own
// removal: 2. The child array must not be null.
void CCParticleBatchNode::positionsForReorder(
    CCNode* child, int zOrder, unsigned int* oldPos, unsigned int* newPos) const
{
    const unsigned int count = m_pChildren->count();
    bool foundNew = false;
    bool childBeforeNew = false;
    *oldPos = 0;
    *newPos = count;
    for (unsigned int i = 0; i < count; ++i) {
        CCNode* node = systemAt(m_pChildren, i);
        if (!foundNew && node->getZOrder() > zOrder) {
            *newPos = i;
            foundNew = true;
        }
        if (node == child) {
            *oldPos = i;
            childBeforeNew = !foundNew;
        }
    }
    // The child's own removal shifts the later positions down by one.
    if (childBeforeNew)
        *newPos -= 1;
}

void CCParticleBatchNode::reorderChild(CCNode* child, int zOrder)
{
    if (child == nullptr || child->getParent() != this || m_pChildren == nullptr)
        return;
    if (zOrder == child->getZOrder())
        return;
    if (m_pChildren->count() > 1) {
        unsigned int oldPos = 0;
        unsigned int newPos = 0;
        positionsForReorder(child, zOrder, &oldPos, &newPos);
        if (oldPos != newPos) {
            CCParticleSystem* system = static_cast<CCParticleSystem*>(child);
            // Keeps the system alive between leaving the array and re-entering it.
            system->retain();
            m_pChildren->removeObjectAtIndex(oldPos);
            m_pChildren->insertObject(system, newPos);
            system->release();

            // Must be read before renumbering overwrites it. With runs of 10, 20 and 5 quads,
            // moving the first to the end changes its index from 0 to 25, and its 10 quads follow.
            const unsigned int oldIndex = system->batchIndex();
            renumberChildren();
            const unsigned int newIndex = system->batchIndex();
            m_pTextureAtlas->moveQuadsFromIndex(oldIndex, system->getTotalParticles(), newIndex);
            system->refreshWithoutTime();
        }
    }
    // Stored even when the position stays the same, because later insertions compare against it.
    child->storeZOrder(zOrder);
}

// Puts all four corners on one point, so the quad covers no area and shows nothing, while its slot
// stays in the run. The index counts from the start of the atlas, not of a system, and may lie
// past the quads in use but not past the capacity.
void CCParticleBatchNode::disableParticle(unsigned int index)
{
    if (m_pTextureAtlas == nullptr || index >= m_pTextureAtlas->getCapacity())
        return;
    ccV3F_C4B_T2F_Quad& quad = m_pTextureAtlas->getQuads()[index];
    quad.tl.vertices.x = quad.tl.vertices.y = 0.0f;
    quad.bl.vertices.x = quad.bl.vertices.y = 0.0f;
    quad.tr.vertices.x = quad.tr.vertices.y = 0.0f;
    quad.br.vertices.x = quad.br.vertices.y = 0.0f;
}

// --- drawing ------------------------------------------------------------------------------------

void CCParticleBatchNode::visit()
{
    // The children are not visited: their own updates write their quads.
    if (!m_bVisible)
        return;
    kmGLPushMatrix();
    CCGridProtocol* grid = getGrid();
    // Read once, so that beforeDraw and afterDraw are decided by the same answer.
    const bool gridActive = grid && grid->isActive();
    if (gridActive) {
        grid->beforeDraw();
        transformAncestors();
    }
    transform();
    draw();
    if (gridActive)
        getGrid()->afterDraw(this);
    kmGLPopMatrix();
}

void CCParticleBatchNode::draw()
{
    if (m_pTextureAtlas == nullptr || m_pTextureAtlas->getTotalQuads() == 0 || m_pShaderProgram == nullptr)
        return;
    ccGLStateEnable(m_eGLServerState);
    // The program is bound before its matrix is set, since GL uniforms go to the program in use.
    m_pShaderProgram->bindProgram();
    m_pShaderProgram->setMVPMatrixUniform();
    ccGLStateBlendFunc(m_tBlendFunc.src, m_tBlendFunc.dst);
    m_pTextureAtlas->drawQuads();
}

}  // namespace engine
