/*
 * Shows overlays over the running scene and gives them the first claim on touches. The host enters
 * the drawing tree and the touch dispatcher when an overlay is attached, and leaves both once the
 * last one is detached. In between, touchBegan remembers the overlay under the finger in
 * m_pTouched, and touchEnded turns the touch into a tap on it.
 */
#include "game/ui/text/desktop/HGTextOverlayHost.h"

#include "engine/base/CCArray.h"
#include "engine/input/CCTouchDispatcher.h"
#include "engine/platform/CCTouch.h"
#include "engine/scene/CCDirector.h"

using namespace engine;

HGTextOverlayHost* HGTextOverlayHost::sharedHost()
{
    static HGTextOverlayHost* host = new HGTextOverlayHost();
    return host;
}

void HGTextOverlayHost::attach(HGHostedOverlay* overlay)
{
    if (!overlay || overlay->getParent() == this)
        return;
    addChild(overlay);
    CCDirector* director = CCDirector::sharedDirector();
    CCNode* notification = director->getNotificationNode();
    // The notification place is taken only when it is free; otherwise the host goes under the node
    // already there. A host that has a parent is not added a second time.
    if (notification != this && getParent() == nullptr) {
        if (notification)
            notification->addChild(this);
        else
            director->setNotificationNode(this);
    }
    if (CCTouchDispatcher* touches = director->getTouchDispatcher())
        touches->addTargetedHandler(this, kTouchPriority, true);
}

void HGTextOverlayHost::detach(HGHostedOverlay* overlay)
{
    if (!overlay || overlay->getParent() != this)
        return;
    // Cleared before removeChild, which may free the overlay; m_pTouched keeps no reference of its
    // own.
    if (m_pTouched == overlay)
        m_pTouched = nullptr;
    removeChild(overlay, true);
    if (getChildrenCount() > 0)
        return;
    // Nothing left above the view: the scene draws and hears touches alone again.
    CCDirector* director = CCDirector::sharedDirector();
    if (CCTouchDispatcher* touches = director->getTouchDispatcher())
        touches->removeHandler(this);
    if (director->getNotificationNode() == this)
        director->setNotificationNode(nullptr);
    else if (getParent())
        removeFromParentAndCleanup(true);
}

HGHostedOverlay* HGTextOverlayHost::overlayAt(const CCPoint& location)
{
    CCArray* children = getChildren();
    if (!children)
        return nullptr;
    // Later children are drawn on top, so the search runs backwards. Counting i down to 1 and
    // reading i - 1 keeps the unsigned index from wrapping.
    for (unsigned int i = children->count(); i > 0; --i) {
        HGHostedOverlay* overlay = dynamic_cast<HGHostedOverlay*>(children->objectAtIndex(i - 1));
        if (overlay && overlay->takesTapAt(location))
            return overlay;
    }
    return nullptr;
}

bool HGTextOverlayHost::touchBegan(CCTouch* touch, CCEvent* event)
{
    (void)event;
    m_pTouched = overlayAt(touch->getLocation());
    return m_pTouched != nullptr;
}

void HGTextOverlayHost::touchMoved(CCTouch* touch, CCEvent* event)
{
    (void)touch;
    (void)event;
}

void HGTextOverlayHost::touchEnded(CCTouch* touch, CCEvent* event)
{
    (void)event;
    HGHostedOverlay* touched = m_pTouched;
    // Cleared before tapped() runs, so whatever the tap attaches or detaches meets no touch in
    // progress.
    m_pTouched = nullptr;
    // A tap that ends on the overlay it began on is the overlay's.
    if (touched && overlayAt(touch->getLocation()) == touched)
        touched->tapped();
}

void HGTextOverlayHost::touchCancelled(CCTouch* touch, CCEvent* event)
{
    (void)touch;
    (void)event;
    m_pTouched = nullptr;
}
