/*
 * Keeps one draggable child in a menu item and reports changes to an optional handler.
 * setDraggable calls that handler once per change: with the new node if there is one, otherwise
 * with the node taken out, and not at all when an empty slot is emptied.
 */
#include "game/ui/lists/HGDroppableMenuItemImage.h"

using namespace engine;

HGDroppableMenuItemImage::~HGDroppableMenuItemImage() = default;

HGDroppableMenuItemImage* HGDroppableMenuItemImage::create()
{
    HGDroppableMenuItemImage* item = new HGDroppableMenuItemImage();
    if (!item->initWithImageFiles(nullptr, nullptr, nullptr, nullptr, nullptr)) {
        delete item;
        return nullptr;
    }
    item->autorelease();
    return item;
}

void HGDroppableMenuItemImage::setDraggable(CCNode* node)
{
    CCNode* removed = m_draggable;
    // Cleared first, so getDraggable already answers null when the handler hears of an emptied
    // slot.
    m_draggable = nullptr;
    if (removed) {
        // Leaving the parent may drop the last reference; this one keeps the node alive for the
        // handler.
        removed->retain();
        removeChild(removed, true);
    }
    if (!node) {
        if (removed && m_changeTarget)
            (m_changeTarget->*m_changeHandler)(this, removed);
        if (removed)
            removed->release();
        return;
    }
    if (removed)
        removed->release();
    m_draggable = node;
    addChild(node);
    if (m_changeTarget)
        (m_changeTarget->*m_changeHandler)(this, node);
}

bool HGDroppableMenuItemImage::canAccept(HGDroppable* source, CCNode* node)
{
    if (!m_acceptTarget)
        return true;
    // A source that is another kind of HGDroppable reaches the handler as null.
    return (m_acceptTarget->*m_acceptHandler)(dynamic_cast<HGDroppableMenuItemImage*>(source), node, this);
}

void HGDroppableMenuItemImage::setAcceptCallback(CCObject* target, HGDropAcceptHandler handler)
{
    // Half a pair counts as none, so testing the target alone is enough before a call.
    const bool set = target && handler;
    m_acceptTarget = set ? target : nullptr;
    m_acceptHandler = set ? handler : nullptr;
}

void HGDroppableMenuItemImage::setChangeCallback(CCObject* target, HGDropChangeHandler handler)
{
    const bool set = target && handler;
    m_changeTarget = set ? target : nullptr;
    m_changeHandler = set ? handler : nullptr;
}
