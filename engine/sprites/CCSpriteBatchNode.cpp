/*
 * Batches sprites of one texture by keeping their quads in an atlas beside a flat list of the
 * sprites, with entries of both moved together. Adding a child checks its whole subtree, reserves
 * room, appends the quads at the end and marks the order dirty. On the next visit the sort walks
 * the tree depth first and swaps quads into drawing order; draw then lets the sprites write their
 * quads and submits the atlas. Init must succeed before children are added or removed, because
 * those paths use the atlas without a null check.
 */
#include "engine/sprites/CCSpriteBatchNode.h"

#include <algorithm>
#include <vector>

#include "engine/base/CCArray.h"
#include "engine/base/CCCommon.h"
#include "engine/base/CCPlatformMacros.h"
#include "engine/render/CCGLProgram.h"
#include "engine/render/CCShaderCache.h"
#include "engine/render/CCTexture2D.h"
#include "engine/render/CCTextureAtlas.h"
#include "engine/render/CCTextureCache.h"
#include "engine/render/ccGLStateCache.h"
#include "engine/render/kmGL.h"
#include "engine/sprites/CCSprite.h"

#include "engine/scene/CCGridProtocol.h"

namespace engine {

namespace {

// Neither the index nor the type is checked: the index must be below the array's count and the
// object must be a sprite, which accepts() establishes for subtrees joining through addChild.
CCSprite* spriteAt(CCArray* array, unsigned int index)
{
    return static_cast<CCSprite*>(array->data->items[index]);
}

}  // namespace

CCSpriteBatchNode::CCSpriteBatchNode() = default;

CCSpriteBatchNode::~CCSpriteBatchNode()
{
    // Sprites kept alive elsewhere must not write into the atlas that goes now.
    CCObject* object = nullptr;
    // After a failed init the list and the atlas are both still null when the factory deletes the
    // node, so this loop and the releases below have to cope with null.
    CCARRAY_FOREACH(m_pobDescendants, object)
    {
        static_cast<CCSprite*>(object)->setBatchNode(nullptr);
    }
    CC_SAFE_RELEASE(m_pobTextureAtlas);
    CC_SAFE_RELEASE(m_pobDescendants);
}

// --- creation -----------------------------------------------------------------------------------

CCSpriteBatchNode* CCSpriteBatchNode::createWithTexture(CCTexture2D* texture)
{
    return createWithTexture(texture, kCCSpriteBatchDefaultCapacity);
}

CCSpriteBatchNode* CCSpriteBatchNode::createWithTexture(CCTexture2D* texture, unsigned int capacity)
{
    CCSpriteBatchNode* batch = new CCSpriteBatchNode();
    if (!batch->initWithTexture(texture, capacity)) {
        delete batch;
        return nullptr;
    }
    // The pool takes over the creation reference, so a caller that keeps the node must retain it
    // or add it to a parent.
    batch->autorelease();
    return batch;
}

CCSpriteBatchNode* CCSpriteBatchNode::create(const char* imageFile)
{
    return create(imageFile, kCCSpriteBatchDefaultCapacity);
}

CCSpriteBatchNode* CCSpriteBatchNode::create(const char* imageFile, unsigned int capacity)
{
    CCSpriteBatchNode* batch = new CCSpriteBatchNode();
    if (!batch->initWithFile(imageFile, capacity)) {
        delete batch;
        return nullptr;
    }
    batch->autorelease();
    return batch;
}

bool CCSpriteBatchNode::initWithFile(const char* imageFile, unsigned int capacity)
{
    // A null name becomes a null texture, so initWithTexture is the one place that refuses both a
    // missing name and a failed load.
    CCTexture2D* texture = imageFile ? CCTextureCache::sharedTextureCache()->addImage(imageFile) : nullptr;
    return initWithTexture(texture, capacity);
}

bool CCSpriteBatchNode::initWithTexture(CCTexture2D* texture, unsigned int capacity)
{
    // Drawing binds the atlas's texture: a batch node without one is refused.
    if (!texture) {
        CCConsoleLog("CCSpriteBatchNode: a batch node needs a texture");
        return false;
    }
    if (capacity == 0)
        capacity = kCCSpriteBatchDefaultCapacity;
    capacity = std::min(capacity, CCTextureAtlas::kCCTextureAtlasMaxCapacity);

    // Set before refreshBlendFuncForTexture, which only ever switches to the non-premultiplied
    // function and otherwise leaves the value it finds.
    m_blendFunc = kCCBlendFuncDefault;
    CCTextureAtlas* atlas = new CCTextureAtlas();
    if (!atlas->initWithTexture(texture, capacity)) {
        atlas->release();
        return false;
    }
    // The creation reference becomes the node's own, so there is no retain here; the destructor or
    // setTextureAtlas releases it.
    m_pobTextureAtlas = atlas;
    refreshBlendFuncForTexture();

    m_pChildren = new CCArray(capacity);
    m_pobDescendants = new CCArray(capacity);
    setShaderProgram(CCShaderCache::sharedShaderCache()->findProgram(kCCShader_PositionTextureColor));
    return true;
}

void CCSpriteBatchNode::refreshBlendFuncForTexture()
{
    CCTexture2D* texture = m_pobTextureAtlas->getTexture();
    if (texture && !texture->hasPremultipliedAlpha())
        m_blendFunc = kCCBlendFuncNonPremultiplied;
}

// --- texture ------------------------------------------------------------------------------------

CCTexture2D* CCSpriteBatchNode::getTexture()
{
    return m_pobTextureAtlas ? m_pobTextureAtlas->getTexture() : nullptr;
}

void CCSpriteBatchNode::setTexture(CCTexture2D* texture)
{
    if (!texture || !m_pobTextureAtlas)
        return;
    keepingTexCoords([&] { m_pobTextureAtlas->setTexture(texture); });
    refreshBlendFuncForTexture();
}

// This method copies no quads: the descendants keep their atlas indices, which from here on refer
// to places in the new atlas. The blend function is left alone too, unlike in setTexture.
void CCSpriteBatchNode::setTextureAtlas(CCTextureAtlas* atlas)
{
    if (atlas == m_pobTextureAtlas)
        return;
    CC_SAFE_RETAIN(atlas);
    keepingTexCoords([&] {
        CC_SAFE_RELEASE(m_pobTextureAtlas);
        m_pobTextureAtlas = atlas;
    });
}

// Coordinates are saved and given back by position in the descendants, so the change passed in
// must not add, remove or reorder sprites. Without descendants the change still runs.
template <typename Change> void CCSpriteBatchNode::keepingTexCoords(Change change)
{
    // A sprite's texture coordinates follow from the texture it is measured
    // in: those the sprites show stay as they are.
    std::vector<CCSprite::TexCoords> before;
    const unsigned int count = m_pobDescendants ? m_pobDescendants->count() : 0;
    before.reserve(count);
    for (unsigned int i = 0; i < count; ++i)
        before.push_back(spriteAt(m_pobDescendants, i)->texCoords());
    change();
    for (unsigned int i = 0; i < count; ++i)
        spriteAt(m_pobDescendants, i)->keepTexCoords(before[i]);
}

// --- capacity -----------------------------------------------------------------------------------

bool CCSpriteBatchNode::increaseAtlasCapacity()
{
    const unsigned int limit = CCTextureAtlas::kCCTextureAtlasMaxCapacity;
    const unsigned int capacity = m_pobTextureAtlas->getCapacity();
    if (capacity >= limit)
        return false;
    // Adding 1 first guarantees growth under integer division: 29 gives 30 * 4 / 3 = 40, and 1
    // gives 2. Without it, 1 * 4 / 3 stays 1 and the loop in reserve would never end.
    const unsigned int grown = std::min((capacity + 1) * 4 / 3, limit);
    return m_pobTextureAtlas->resizeCapacity(grown);
}

bool CCSpriteBatchNode::reserve(unsigned int extra)
{
    // One step may not be enough: with 25 quads in a capacity of 29, asking for 20 more needs 45,
    // so the atlas grows to 40 and then to 54. If a later step fails, the growth already made
    // remains.
    while (m_pobTextureAtlas->getTotalQuads() + extra > m_pobTextureAtlas->getCapacity()) {
        if (!increaseAtlasCapacity())
            return false;
    }
    return true;
}

bool CCSpriteBatchNode::accepts(CCSprite* sprite)
{
    if (!sprite)
        return false;
    CCTexture2D* texture = sprite->getTexture();
    // Two texture objects with the same GL name count as the same texture, since drawing binds by
    // name. A sprite without a texture passes.
    if (texture && texture != getTexture() && texture->getName() != getTexture()->getName())
        return false;
    // The whole subtree joins the atlas, so it must be sprites all the way down.
    CCObject* object = nullptr;
    CCARRAY_FOREACH(sprite->getChildren(), object)
    {
        // The cast yields null for a node that is not a sprite, and the null test at the top of
        // the recursive call then refuses the whole subtree.
        if (!accepts(dynamic_cast<CCSprite*>(object)))
            return false;
    }
    return true;
}

// Casts without checking, so accepts() has to come first. A sprite with two children, one of which
// has a child of its own, gives 1 + 1 + 2 = 4.
unsigned int CCSpriteBatchNode::subtreeSize(CCSprite* sprite)
{
    unsigned int size = 1;
    CCObject* object = nullptr;
    CCARRAY_FOREACH(sprite->getChildren(), object)
    {
        size += subtreeSize(static_cast<CCSprite*>(object));
    }
    return size;
}

// --- children -----------------------------------------------------------------------------------

void CCSpriteBatchNode::addChild(CCNode* child)
{
    if (child)
        addChild(child, child->getZOrder(), child->getTag());
}

void CCSpriteBatchNode::addChild(CCNode* child, int zOrder)
{
    if (child)
        addChild(child, zOrder, child->getTag());
}

void CCSpriteBatchNode::addChild(CCNode* child, int zOrder, int tag)
{
    if (!child)
        return;
    CCSprite* sprite = dynamic_cast<CCSprite*>(child);
    if (!sprite || !accepts(sprite) || child->getParent()) {
        CCConsoleLog("CCSpriteBatchNode::addChild: only free sprites of the batch node's texture can join");
        return;
    }
    // Room for the whole subtree is secured before the tree changes. A full atlas thus leaves the
    // child without a parent, and the recursion in appendChild cannot run out halfway.
    if (!reserve(subtreeSize(sprite))) {
        CCConsoleLog("CCSpriteBatchNode::addChild: the atlas is full");
        return;
    }
    CCNode::addChild(child, zOrder, tag);
    // The quads are added only if the base class really took the child, so that no quad is left
    // without a node in the tree.
    if (child->getParent() == this)
        appendChild(sprite);
}

// Places a sprite before its children whatever their z: with three descendants present it gets
// index 3 and its two children 4 and 5. The dirty flag makes the next sort move children with
// negative z ahead of it.
bool CCSpriteBatchNode::appendChild(CCSprite* sprite)
{
    if (!reserve(1))
        return false;
    m_bReorderChildDirty = true;
    sprite->setBatchNode(this);
    sprite->setDirty(true);
    // Taken before the sprite has its place: it goes in with its own corners.
    const ccV3F_C4B_T2F_Quad quad = sprite->getQuad();

    m_pobDescendants->addObject(sprite);
    const unsigned int index = m_pobDescendants->count() - 1;
    sprite->setAtlasIndex(index);
    m_pobTextureAtlas->insertQuad(&quad, index);

    CCObject* object = nullptr;
    CCARRAY_FOREACH(sprite->getChildren(), object)
    {
        appendChild(static_cast<CCSprite*>(object));
    }
    return true;
}

// Opens a gap at the index and shifts what follows: inserting at 2 among five sprites turns the
// old 2, 3 and 4 into 3, 4 and 5. The children come last because atlasIndexForChild reads their
// parent's index, which must be set by then.
void CCSpriteBatchNode::insertChild(CCSprite* sprite, unsigned int index)
{
    if (!reserve(1))
        return;
    sprite->setBatchNode(this);
    const ccV3F_C4B_T2F_Quad quad = sprite->getQuad();
    sprite->setAtlasIndex(index);
    sprite->setDirty(true);
    m_pobTextureAtlas->insertQuad(&quad, index);
    m_pobDescendants->insertObject(sprite, index);
    for (unsigned int i = index + 1; i < m_pobDescendants->count(); ++i) {
        CCSprite* later = spriteAt(m_pobDescendants, i);
        later->setAtlasIndex(later->getAtlasIndex() + 1);
    }

    CCObject* object = nullptr;
    CCARRAY_FOREACH(sprite->getChildren(), object)
    {
        CCSprite* child = static_cast<CCSprite*>(object);
        // Asked afresh for each child, since the previous insertion may have moved the parent.
        // With the parent at 4, a first child of z -1 goes in at 4 and pushes the parent to 5; a
        // next child of z 0 then gets 6.
        insertChild(child, atlasIndexForChild(child, child->getZOrder()));
    }
}

// Takes out the sprite first, then each child by its current index, which earlier removals have
// already lowered. With a parent at 2 and its child at 3, the child has moved to 2 by the time its
// own quad is removed.
void CCSpriteBatchNode::removeSpriteFromAtlas(CCSprite* sprite)
{
    if (sprite->getAtlasIndex() != kCCSpriteIndexNone)
        m_pobTextureAtlas->removeQuadAtIndex(sprite->getAtlasIndex());
    sprite->setBatchNode(nullptr);

    // Looked up by object because the list position need not equal the atlas index. A sprite
    // placed by insertSpriteQuad is not in the list at all, and only its quad goes.
    const unsigned int position = m_pobDescendants->indexOfObject(sprite);
    if (position != CC_INVALID_INDEX) {
        m_pobDescendants->removeObjectAtIndex(position);
        for (unsigned int i = position; i < m_pobDescendants->count(); ++i) {
            CCSprite* later = spriteAt(m_pobDescendants, i);
            later->setAtlasIndex(later->getAtlasIndex() - 1);
        }
    }

    CCObject* object = nullptr;
    CCARRAY_FOREACH(sprite->getChildren(), object)
    {
        if (CCSprite* child = dynamic_cast<CCSprite*>(object))
            removeSpriteFromAtlas(child);
    }
}

void CCSpriteBatchNode::removeChild(CCNode* child, bool cleanup)
{
    if (!child || child->getParent() != this)
        return;
    // Must come before the base call, which can drop the last reference to the child. The parent
    // test above limits this to direct children, so a deeper sprite is ignored.
    removeSpriteFromAtlas(static_cast<CCSprite*>(child));
    CCNode::removeChild(child, cleanup);
}

void CCSpriteBatchNode::removeChildAtIndex(unsigned int index, bool cleanup)
{
    if (!m_pChildren)
        return;
    // The index counts direct children, not atlas places, and its range is not checked here.
    removeChild(static_cast<CCNode*>(m_pChildren->objectAtIndex(index)), cleanup);
}

void CCSpriteBatchNode::removeAllChildrenWithCleanup(bool cleanup)
{
    CCObject* object = nullptr;
    // One sweep over the whole list replaces a removeSpriteFromAtlas per child: everything is
    // emptied below, so no renumbering is needed. Sprites that live on elsewhere are detached
    // first.
    CCARRAY_FOREACH(m_pobDescendants, object)
    {
        static_cast<CCSprite*>(object)->setBatchNode(nullptr);
    }
    CCNode::removeAllChildrenWithCleanup(cleanup);
    m_pobDescendants->removeAllObjects();
    m_pobTextureAtlas->removeAllQuads();
}

void CCSpriteBatchNode::reorderChild(CCNode* child, int zOrder)
{
    if (!child || zOrder == child->getZOrder())
        return;
    CCNode::reorderChild(child, zOrder);
}

// --- order --------------------------------------------------------------------------------------

void CCSpriteBatchNode::sortAllChildren()
{
    if (!m_bReorderChildDirty)
        return;
    // The child arrays at every level must be in z order before numbering starts, because
    // renumberSubtree takes them as they stand.
    CCNode::sortAllChildren();
    if (m_pChildren && m_pChildren->count() > 0) {
        CCObject* object = nullptr;
        CCARRAY_FOREACH(m_pChildren, object)
        {
            static_cast<CCSprite*>(object)->sortAllChildren();
        }
        // One counter runs through all subtrees, so each child's block of indices starts where the
        // previous one ended.
        unsigned int index = 0;
        CCARRAY_FOREACH(m_pChildren, object)
        {
            renumberSubtree(static_cast<CCSprite*>(object), &index);
        }
    }
    m_bReorderChildDirty = false;
}

// Numbers the sprite just before its first child with z of 0 or more. Starting at 5 with children
// of z -1, 0 and 2, the first child gets 5, the sprite 6 and the others 7 and 8.
void CCSpriteBatchNode::renumberSubtree(CCSprite* sprite, unsigned int* index)
{
    CCArray* children = sprite->getChildren();
    if (!children || children->count() == 0) {
        assignAtlasIndex(sprite, index);
        return;
    }
    bool assigned = false;
    if (spriteAt(children, 0)->getZOrder() >= 0) {
        assignAtlasIndex(sprite, index);
        assigned = true;
    }
    CCObject* object = nullptr;
    CCARRAY_FOREACH(children, object)
    {
        CCSprite* child = static_cast<CCSprite*>(object);
        if (!assigned && child->getZOrder() >= 0) {
            assignAtlasIndex(sprite, index);
            assigned = true;
        }
        renumberSubtree(child, index);
    }
    // Reached unassigned when all children have negative z: the sprite then comes after them and
    // is drawn on top.
    if (!assigned)
        assignAtlasIndex(sprite, index);
}

void CCSpriteBatchNode::assignAtlasIndex(CCSprite* sprite, unsigned int* index)
{
    const unsigned int old = sprite->getAtlasIndex();
    sprite->setAtlasIndex(*index);
    sprite->setOrderOfArrival(0);
    // Places below the counter are final, so the old place lies at or after it and a swap disturbs
    // nothing already settled. If B is at 0 and A at 1 but A comes first, A takes 0 and B is told
    // 1.
    if (old != *index)
        swapQuads(old, *index);
    *index += 1;
}

void CCSpriteBatchNode::swapQuads(unsigned int a, unsigned int b)
{
    m_pobDescendants->exchangeObjectAtIndex(a, b);
    ccV3F_C4B_T2F_Quad* quads = m_pobTextureAtlas->getQuads();
    std::swap(quads[a], quads[b]);
    // The sprite that left position a was assigned already; the one arriving
    // there learns its new place.
    spriteAt(m_pobDescendants, a)->setAtlasIndex(a);
}

// Returns the next free index. It only sets numbers and moves neither quads nor list entries,
// unlike renumberSubtree. The parent may be the batch node itself, which has no quad and so uses
// up no index.
unsigned int CCSpriteBatchNode::rebuildIndexInOrder(CCSprite* parent, unsigned int index)
{
    CCArray* children = parent->getChildren();
    CCObject* object = nullptr;
    CCARRAY_FOREACH(children, object)
    {
        CCSprite* child = static_cast<CCSprite*>(object);
        if (child->getZOrder() < 0)
            index = rebuildIndexInOrder(child, index);
    }
    if (static_cast<CCNode*>(parent) != static_cast<CCNode*>(this)) {
        parent->setAtlasIndex(index);
        index += 1;
    }
    CCARRAY_FOREACH(children, object)
    {
        CCSprite* child = static_cast<CCSprite*>(object);
        if (child->getZOrder() >= 0)
            index = rebuildIndexInOrder(child, index);
    }
    return index;
}

// Follows the last child down to a leaf. That leaf is the subtree's last quad when the children
// are in z order and the last one at each level has z of 0 or more.
unsigned int CCSpriteBatchNode::highestAtlasIndexInChild(CCSprite* sprite)
{
    CCArray* children = sprite->getChildren();
    while (children && children->count() > 0) {
        sprite = static_cast<CCSprite*>(children->lastObject());
        children = sprite->getChildren();
    }
    return sprite->getAtlasIndex();
}

// The mirror case: the leaf reached through first children is the subtree's first quad when each
// of those has negative z.
unsigned int CCSpriteBatchNode::lowestAtlasIndexInChild(CCSprite* sprite)
{
    CCArray* children = sprite->getChildren();
    while (children && children->count() > 0) {
        sprite = spriteAt(children, 0);
        children = sprite->getChildren();
    }
    return sprite->getAtlasIndex();
}

// Finds a place from the previous brother, so the sprite must already be among its parent's
// children, in z order, and that brother must have its index.
unsigned int CCSpriteBatchNode::atlasIndexForChild(CCSprite* sprite, int z)
{
    CCNode* parent = sprite->getParent();
    CCArray* brothers = parent ? parent->getChildren() : nullptr;
    const unsigned int position = brothers ? brothers->indexOfObject(sprite) : CC_INVALID_INDEX;
    CCSprite* previous =
        position != CC_INVALID_INDEX && position > 0 ? spriteAt(brothers, position - 1) : nullptr;

    if (parent == static_cast<CCNode*>(this)) {
        return previous ? highestAtlasIndexInChild(previous) + 1 : 0;
    }
    CCSprite* parentSprite = static_cast<CCSprite*>(parent);
    // A first child with negative z takes the parent's own index, and inserting there pushes the
    // parent up by one.
    if (!previous)
        return z < 0 ? parentSprite->getAtlasIndex() : parentSprite->getAtlasIndex() + 1;
    // The signs differ, so the parent is drawn between the two brothers: with the parent at 4,
    // this sprite gets 5.
    if ((previous->getZOrder() < 0) != (z < 0))
        return parentSprite->getAtlasIndex() + 1;
    return highestAtlasIndexInChild(previous) + 1;
}

void CCSpriteBatchNode::insertSpriteQuad(CCSprite* sprite, unsigned int index)
{
    // Grows until the index fits and at least one slot is free, since the insertion adds a quad.
    while (index >= m_pobTextureAtlas->getCapacity() ||
        m_pobTextureAtlas->getCapacity() == m_pobTextureAtlas->getTotalQuads()) {
        if (!increaseAtlasCapacity()) {
            CCConsoleLog("CCSpriteBatchNode::insertSpriteQuad: the atlas is full");
            return;
        }
    }
    sprite->setBatchNode(this);
    const ccV3F_C4B_T2F_Quad quad = sprite->getQuad();
    sprite->setAtlasIndex(index);
    m_pobTextureAtlas->insertQuad(&quad, index);
    sprite->setDirty(true);
    // Written at once, because draw updates only the node's children and this call does not make
    // the sprite one.
    sprite->updateTransform();
}

CCSpriteBatchNode* CCSpriteBatchNode::addChildWithPlacedQuad(CCSprite* child, int z, int tag)
{
    if (!child)
        return this;
    // The z argument serves as both atlas index and z order. Quads without a list entry can leave
    // gaps: at index 5 with two descendants of lower index, the child goes to list position 2.
    child->setAtlasIndex(static_cast<unsigned int>(z));
    // The descendants stay in atlas order: removing one renumbers those
    // after it.
    unsigned int position = 0;
    CCObject* object = nullptr;
    CCARRAY_FOREACH(m_pobDescendants, object)
    {
        if (static_cast<CCSprite*>(object)->getAtlasIndex() < static_cast<unsigned int>(z))
            ++position;
    }
    m_pobDescendants->insertObject(child, position);
    // Calls the base class directly, because this class's own addChild would append a second quad.
    CCNode::addChild(child, z, tag);
    // Cleared last, so the next visit does not renumber the sprites and swap the placed quads
    // elsewhere.
    m_bReorderChildDirty = false;
    return this;
}

// --- drawing ------------------------------------------------------------------------------------

void CCSpriteBatchNode::visit()
{
    if (!m_bVisible)
        return;
    kmGLPushMatrix();
    CCGridProtocol* grid = getGrid();
    const bool gridActive = grid && grid->isActive();
    if (gridActive) {
        grid->beforeDraw();
        transformAncestors();
    }
    // Sorting precedes draw because the atlas indices must be final before the sprites write their
    // quads. The children are not visited one by one; they appear only through the atlas.
    sortAllChildren();
    transform();
    draw();
    if (gridActive)
        getGrid()->afterDraw(this);
    kmGLPopMatrix();
    m_nOrderOfArrival = 0;
}

void CCSpriteBatchNode::draw()
{
    if (!m_pobTextureAtlas || m_pobTextureAtlas->getTotalQuads() == 0 || !m_pShaderProgram)
        return;
    if (m_pChildren) {
        ccObjArray* children = m_pChildren->data;
        // Only direct children are called; deeper sprites depend on their parent's updateTransform
        // to reach them.
        for (unsigned int i = 0; i < children->count; ++i)
            static_cast<CCSprite*>(children->items[i])->updateTransform();
    }
    // Chosen once the children wrote their quads: their colours decide.
    CCGLProgram* program = m_pobTextureAtlas->drawingProgram(m_pShaderProgram);
    ccGLStateEnable(m_eGLServerState);
    // Bound before the matrix is set, since a uniform goes to the program currently in use.
    program->bindProgram();
    program->setMVPMatrixUniform();
    ccGLStateBlendFunc(m_blendFunc.src, m_blendFunc.dst);
    m_pobTextureAtlas->drawQuads();
}

}  // namespace engine
