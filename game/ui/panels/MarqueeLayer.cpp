/*
 * Cuts drawing to the layer's rectangle with the GL scissor test: visit maps the content size to
 * world points, hands that box to the view, draws the node with its children, then switches the
 * test off.
 */
#include "game/ui/panels/MarqueeLayer.h"

#include <GLES2/gl2.h>

#include "engine/base/CCAffineTransform.h"
#include "engine/platform/CCEGLViewProtocol.h"
#include "engine/render/kmGL.h"
#include "engine/scene/CCDirector.h"

using namespace engine;

MarqueeLayer* MarqueeLayer::create(const CCSize& size)
{
    MarqueeLayer* layer = new MarqueeLayer();
    if (!layer->init()) {
        // The layer is not yet autoreleased here, so a failed one is deleted directly.
        delete layer;
        return nullptr;
    }
    layer->setContentSize(size);
    layer->autorelease();
    return layer;
}

void MarqueeLayer::visit()
{
    kmGLPushMatrix();
    glEnable(GL_SCISSOR_TEST);
    const CCSize size = getContentSize();
    const CCRect clip =
        CCRectApplyAffineTransform(CCRect(0, 0, size.width, size.height), nodeToWorldTransform());
    if (CCEGLViewProtocol* view = CCDirector::sharedDirector()->getOpenGLView())
        view->setScissorInPoints(clip.origin.x, clip.origin.y, clip.size.width, clip.size.height);
    CCNode::visit();
    glDisable(GL_SCISSOR_TEST);
    kmGLPopMatrix();
}
