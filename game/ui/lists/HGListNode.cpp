/*
 * Keeps a row hidden until its first showing, when the handler runs once, and resetShown() arms it
 * again.
 */
#include "game/ui/lists/HGListNode.h"

using namespace engine;

HGListNode* HGListNode::create()
{
    HGListNode* node = new HGListNode();
    node->CCNode::setVisible(false);
    node->autorelease();
    return node;
}

void HGListNode::setShowCallback(CCObject* target, CCCallFuncNHandler handler)
{
    m_target = target;
    m_handler = handler;
}

void HGListNode::setVisible(bool visible)
{
    if (visible && !m_shown) {
        // Set before the call, so a handler that shows the row itself does not run twice.
        m_shown = true;
        if (m_target && m_handler)
            (m_target->*m_handler)(this);
    }
    CCNode::setVisible(visible);
}

void HGListNode::resetShown()
{
    m_shown = false;
    if (isVisible())
        setVisible(false);
}
