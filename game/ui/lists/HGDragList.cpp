/*
 * Handles the part of a drag list that does not depend on its axis: holding the container,
 * adopting a background and deciding when a touch starts, goes on with or leaves a drag. startDrag
 * records the finger, the container's place and the time, and followDrag checks later moves
 * against that start. The axis class then moves the rows and settles them in its touchEnded.
 */
#include "game/ui/lists/HGDragList.h"

#include <GLES2/gl2.h>

#include "engine/platform/CCTouch.h"
#include "engine/render/CCTexture2D.h"
#include "engine/sprites/CCSprite.h"
#include "game/ui/lists/HGDragMath.h"
#include "game/ui/lists/HGListContainer.h"

using namespace engine;

HGDragList::~HGDragList()
{
    // Null when HGUILayer::init failed and createList deletes the half-made list.
    if (m_container)
        m_container->release();
}

bool HGDragList::init()
{
    if (!HGUILayer::init())
        return false;
    m_container = HGListContainer::create();
    // A reference of the list's own, besides the one addChild takes; the destructor gives it back.
    m_container->retain();
    m_container->setAnchorPoint(CCPoint(0, 0));
    addChild(m_container);
    return true;
}

CCNode* HGDragList::getContainer() const
{
    return m_container;
}

void HGDragList::setBackgroundImage(CCSprite* sprite)
{
    if (sprite == m_background)
        return;
    if (m_background)
        removeChild(m_background, false);
    m_background = sprite;
    if (sprite) {
        addChild(sprite, -100);
        sprite->setRotation(0);
        sprite->setScale(1);
        sprite->setAnchorPoint(CCPoint(0, 0));
        sprite->ignoreAnchorPointForPosition(false);
        // The texture rect is wider or taller than the image, so the texture must wrap to tile;
        // OpenGL ES 2 wraps only images with power-of-two sides.
        if (CCTexture2D* texture = sprite->getTexture()) {
            ccTexParams params = {GL_LINEAR, GL_LINEAR, GL_REPEAT, GL_REPEAT};
            texture->setTexParameters(params);
        }
    }
    fitBackground();
}

void HGDragList::onSceneEnter()
{
    HGUILayer::onSceneEnter();
    setTouchEnabled(true);
}

bool HGDragList::startDrag(CCTouch* touch, bool allowed)
{
    m_touchStart = touch->getLocation();
    if (!allowed || !getClippingRect().containsPoint(m_touchStart)) {
        m_dragging = false;
        return false;
    }
    // Read before the actions stop, since tapKeepsPlace must know that this press caught a moving
    // list.
    m_pressStoppedMove = m_container->numberOfRunningActions() > 0;
    m_container->stopAllActions();
    if (m_background)
        m_background->stopAllActions();
    m_dragging = true;
    m_pastThreshold = false;
    m_containerStart = m_container->getPosition();
    ccGetTimeOfDay(&m_touchTime, nullptr);
    return true;
}

bool HGDragList::followDrag(CCTouch* touch, CCEvent* event)
{
    if (!m_dragging || !scrollEnabled)
        return false;
    // Not cleared again before the next press: a finger that returns to its start is still no tap.
    if (hgPastDragThreshold(m_touchStart, touch->getLocation()))
        m_pastThreshold = true;
    if (!dragOutsideEnabled && !getClippingRect().containsPoint(touch->getLocation())) {
        // Called while m_dragging is still set, because touchEnded ignores a release without a
        // drag and would leave the rows unsettled.
        touchEnded(touch, event);
        m_dragging = false;
        return false;
    }
    return true;
}

bool HGDragList::wheelTurned(const CCPoint& at, float dx, float dy)
{
    if (!scrollEnabled || !isShownWithParents() || !getClippingRect().containsPoint(at))
        return false;
    const float forward = wheelNotchesForward(dx, dy) * kWheelStep;
    if (forward != 0.0f)
        scrollBy(forward);
    return true;
}
