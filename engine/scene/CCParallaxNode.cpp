/*
 * Keeps a list of entries, one per child added with a ratio and an offset, beside the ordinary
 * child list of the node. Before drawing, visit() adds up the positions of the node and its
 * ancestors and, when the sum has changed, sets each listed child's position from it. Entries
 * point at their children without retaining them, so both removal methods drop the entry before
 * the base class lets go of the child.
 */
#include "engine/scene/CCParallaxNode.h"

namespace engine {

CCPointObject* CCPointObject::createWithRatio(const CCPoint& ratio, const CCPoint& offset)
{
    CCPointObject* object = new CCPointObject();
    object->initWithRatio(ratio, offset);
    object->autorelease();
    return object;
}

bool CCPointObject::initWithRatio(const CCPoint& ratio, const CCPoint& offset)
{
    m_tRatio = ratio;
    m_tOffset = offset;
    m_pChild = nullptr;
    return true;
}

CCParallaxNode::CCParallaxNode() : m_pParallaxArray(ccObjArrayCreate(5))
{ }

CCParallaxNode::~CCParallaxNode()
{
    ccObjArrayDestroy(&m_pParallaxArray);
}

CCParallaxNode* CCParallaxNode::create()
{
    CCParallaxNode* node = new CCParallaxNode();
    node->autorelease();
    return node;
}

void CCParallaxNode::addChild(CCNode* child, unsigned int z, const CCPoint& ratio, const CCPoint& offset)
{
    if (!child || !m_pParallaxArray)
        return;
    CCPointObject* entry = CCPointObject::createWithRatio(ratio, offset);
    entry->setTargetChild(child);
    ccObjArrayPushGrowing(m_pParallaxArray, entry);

    const CCPoint& own = getPosition();
    child->setPosition(CCPoint(own.x * ratio.x + offset.x, own.y * ratio.y + offset.y));
    CCNode::addChild(child, static_cast<int>(z), child->getTag());
}

void CCParallaxNode::addChild(CCNode*, unsigned int, int)
{ }

// Entries are matched by pointer, and the search stops at the first match. The base call runs even
// when no entry was found.
void CCParallaxNode::removeChild(CCNode* child, bool cleanup)
{
    if (m_pParallaxArray) {
        for (unsigned int i = 0; i < m_pParallaxArray->count; ++i) {
            CCPointObject* entry = static_cast<CCPointObject*>(m_pParallaxArray->items[i]);
            if (entry->getTargetChild() == child) {
                ccObjArrayRemoveAt(m_pParallaxArray, i, true);
                break;
            }
        }
    }
    CCNode::removeChild(child, cleanup);
}

// The entries go first, since their child pointers must not outlive the children.
void CCParallaxNode::removeAllChildrenWithCleanup(bool cleanup)
{
    if (m_pParallaxArray)
        ccObjArrayReleaseAll(m_pParallaxArray);
    CCNode::removeAllChildrenWithCleanup(cleanup);
}

// Sums positions only: scale and rotation of the ancestors play no part in the result.
CCPoint CCParallaxNode::parallaxAbsolutePosition()
{
    CCPoint position = getPosition();
    for (CCNode* node = getParent(); node; node = node->getParent()) {
        const CCPoint& own = node->getPosition();
        position = CCPoint(position.x + own.x, position.y + own.y);
    }
    return position;
}

void CCParallaxNode::visit()
{
    const CCPoint position = parallaxAbsolutePosition();
    // The first visit always places the children, even at the position
    // that happens to equal the initial "last position".
    if ((!m_bPlaced || !position.equals(m_tLastPosition)) && m_pParallaxArray) {
        for (unsigned int i = 0; i < m_pParallaxArray->count; ++i) {
            CCPointObject* entry = static_cast<CCPointObject*>(m_pParallaxArray->items[i]);
            CCNode* child = entry->getTargetChild();
            if (!child)
                continue;
            const CCPoint& ratio = entry->getParallaxRatio();
            const CCPoint& offset = entry->getChildOffset();
            // Subtracting the position cancels the node's own movement, then the ratio puts part
            // of it back. With position 100, ratio 0.5 and offset 10 the child is set to -100 + 50
            // + 10 = -40, which lands at 60 on screen, that is 100 * 0.5 + 10.
            child->setPosition(CCPoint(-position.x + position.x * ratio.x + offset.x,
                -position.y + position.y * ratio.y + offset.y));
        }
        m_tLastPosition = position;
        m_bPlaced = true;
    }
    // Drawing comes last so that the children are drawn at the positions just set.
    CCNode::visit();
}

}  // namespace engine
