/*
 * Holds a list's rows and visits only the band of them last set as visible. Each change through
 * the overrides raises m_generation, and the band counts only while its own generation equals that
 * number, so after a row is added the full visit runs until a new band is set. HGRowGeometry
 * copies the container's world transform when built, so it must be built anew once the container
 * has moved.
 */
#include "game/ui/lists/HGListContainer.h"

#include "engine/base/CCArray.h"
#include "engine/render/kmGL.h"

using namespace engine;

HGListContainer* HGListContainer::create()
{
    HGListContainer* node = new HGListContainer();
    node->autorelease();
    return node;
}

void HGListContainer::setVisibleBand(unsigned int begin, unsigned int end, unsigned int generation)
{
    m_bandBegin = begin;
    m_bandEnd = end;
    m_bandGeneration = generation;
    m_bandValid = true;
}

void HGListContainer::addChild(CCNode* child, int zOrder, int tag)
{
    ++m_generation;
    CCNode::addChild(child, zOrder, tag);
}

void HGListContainer::removeChild(CCNode* child, bool cleanup)
{
    ++m_generation;
    CCNode::removeChild(child, cleanup);
}

void HGListContainer::removeAllChildrenWithCleanup(bool cleanup)
{
    ++m_generation;
    CCNode::removeAllChildrenWithCleanup(cleanup);
}

void HGListContainer::reorderChild(CCNode* child, int zOrder)
{
    ++m_generation;
    CCNode::reorderChild(child, zOrder);
}

void HGListContainer::visit()
{
    // Rows outside the band are hidden, so visiting them would draw nothing.
    if (!hasVisibleBand() || getGrid() || m_bReorderChildDirty || !m_pChildren) {
        // A pending reorder needs the full visit: the band holds indices, and sorting would shift
        // the rows under them.
        CCNode::visit();
        return;
    }
    if (!m_bVisible)
        return;
    kmGLPushMatrix();
    transform();
    draw();
    // The array and its count are read again each round, and the child is retained, in case a
    // visit changes the rows.
    for (unsigned int i = m_bandBegin; m_pChildren && i < m_bandEnd && i < m_pChildren->count(); ++i) {
        CCNode* child = static_cast<CCNode*>(m_pChildren->objectAtIndex(i));
        child->retain();
        child->visit();
        child->release();
    }
    m_nOrderOfArrival = 0;
    kmGLPopMatrix();
}

HGRowGeometry::HGRowGeometry(CCNode* container) : containerToWorld(container->nodeToWorldTransform())
{ }

CCRect HGRowGeometry::rowRect(CCNode* row) const
{
    const CCSize& size = row->getContentSize();
    return CCRectApplyAffineTransform(CCRect(0, 0, size.width, size.height),
        CCAffineTransformConcat(row->nodeToParentTransform(), containerToWorld));
}

bool HGRowGeometry::keepsOrder() const
{
    // Zero b and c rule out rotation and skew, positive a and d rule out mirroring; scaling
    // passes.
    return containerToWorld.b == 0.0f && containerToWorld.c == 0.0f && containerToWorld.a > 0.0f &&
        containerToWorld.d > 0.0f;
}
