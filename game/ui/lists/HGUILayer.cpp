/*
 * Gives a layer an optional clip rectangle and its touch registration. With clipping on, visit()
 * sets the GL scissor box to the layer's world rectangle, draws the layer with its children and
 * puts the earlier scissor state back. HGHPages and HGMenu test touches against the same rectangle
 * from getClippingRect().
 */
#include "game/ui/lists/HGUILayer.h"

#include <GLES2/gl2.h>

#include "engine/base/CCAffineTransform.h"
#include "engine/input/CCTouchDispatcher.h"
#include "engine/platform/CCEGLViewProtocol.h"
#include "engine/scene/CCDirector.h"

using namespace engine;

HGUILayer* HGUILayer::create()
{
    HGUILayer* layer = new HGUILayer();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool HGUILayer::init()
{
    if (!CCLayer::init())
        return false;
    setTouchPriority(kHGUILayerTouchPriority);
    return true;
}

CCRect HGUILayer::getClippingRect()
{
    const CCSize& size = getContentSize();
    // The result is upright in world space, so a rotated layer gets the box that encloses it.
    return CCRectApplyAffineTransform(CCRect(0, 0, size.width, size.height), nodeToWorldTransform());
}

void HGUILayer::onSceneEnter()
{
    CCLayer::onSceneEnter();
}

void HGUILayer::onSceneExit()
{
    CCLayer::onSceneExit();
}

void HGUILayer::visit()
{
    if (!m_clippingEnabled) {
        CCLayer::visit();
        return;
    }
    GLboolean wasEnabled = GL_FALSE;
    glGetBooleanv(GL_SCISSOR_TEST, &wasEnabled);
    GLfloat saved[4] = {0, 0, 0, 0};
    glGetFloatv(GL_SCISSOR_BOX, saved);

    glEnable(GL_SCISSOR_TEST);
    // The layer's own box, not intersected with an enclosing one: a nested
    // clipping layer shows what lies in its rectangle.
    const CCRect clip = getClippingRect();
    if (CCDirector::sharedDirector()->getOpenGLView())
        CCDirector::sharedDirector()->getOpenGLView()->setScissorInPoints(
            clip.origin.x, clip.origin.y, clip.size.width, clip.size.height);

    CCLayer::visit();

    if (!wasEnabled)
        glDisable(GL_SCISSOR_TEST);
    // The saved box is in GL's own units, so it goes back through glScissor and not through
    // setScissorInPoints; a clipping layer further out needs it for the children it has still to
    // draw.
    glScissor(static_cast<GLint>(saved[0]), static_cast<GLint>(saved[1]), static_cast<GLsizei>(saved[2]),
        static_cast<GLsizei>(saved[3]));
}

bool HGUILayer::isShownWithParents() const
{
    // The walk starts at the layer itself, and one hidden ancestor is enough to fail.
    for (const CCNode* node = this; node; node = node->getParent())
        if (!node->isVisible())
            return false;
    return true;
}

void HGUILayer::registerTouchHandler()
{
    if (CCTouchDispatcher* dispatcher = CCDirector::sharedDirector()->getTouchDispatcher())
        dispatcher->addTargetedHandler(this, m_touchPriority, false);
}
