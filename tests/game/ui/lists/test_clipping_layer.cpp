// The clipping layer: what it draws is cut to its rectangle (read back from
// the frame buffer), the scissor state after it is the one before, a nested
// layer is cut to its own rectangle only, the rectangle follows a moved and
// scaled parent, and its touch registration.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <vector>

#include "engine/input/CCTouchDispatcher.h"
#include "engine/input/CCTouchHandler.h"
#include "engine/platform/CCEGLViewProtocol.h"
#include "engine/scene/CCLayer.h"
#include "game/ui/lists/HGUILayer.h"
#include "list_test.h"
#include "support/gl_context.h"

using namespace engine;
using listtest::ClippingTest;

namespace {

class ClipTest : public ClippingTest {
protected:
    static HGUILayer* clipLayer(const CCRect& rect)
    {
        HGUILayer* layer = HGUILayer::create();
        layer->ignoreAnchorPointForPosition(false);
        layer->setAnchorPoint(CCPoint(0, 0));
        layer->setPosition(rect.origin);
        layer->setContentSize(rect.size);
        layer->setClippingEnabled(true);
        return layer;
    }
};

TEST_F(ClipTest, DrawsOnlyInsideItsRectangleAndRestoresTheScissor)
{
    for (bool clipping : {true, false}) {
        SCOPED_TRACE(clipping ? "clipping" : "not clipping");
        CCNode* root = CCNode::create();
        HGUILayer* layer = clipLayer(CCRect(100, 60, 200, 100));
        layer->setClippingEnabled(clipping);
        layer->addChild(fill(255, 0, 0, CCRect(-150, -150, 600, 400)));
        root->addChild(layer);
        // Drawn after the layer, on both sides of its rectangle.
        root->addChild(fill(0, 0, 255, CCRect(0, 250, 480, 50)));
        show(root);
        frame();
        EXPECT_EQ(colourAt(105, 65), 'r');
        EXPECT_EQ(colourAt(295, 155), 'r');
        for (const CCPoint& p : {CCPoint(95, 100), CCPoint(305, 100), CCPoint(200, 55), CCPoint(200, 165)})
            EXPECT_EQ(colourAt(p.x, p.y), clipping ? '-' : 'r') << p.x << ", " << p.y;
        EXPECT_EQ(colourAt(20, 280), 'b');
        EXPECT_EQ(colourAt(460, 260), 'b');
        saveOnFailure("clipping_layer");
    }
}

TEST_F(ClipTest, NestedLayerIsCutToItsOwnRectangleAndFollowsItsParent)
{
    CCNode* root = CCNode::create();
    HGUILayer* outer = clipLayer(CCRect(100, 100, 100, 100));
    outer->addChild(fill(255, 0, 0, CCRect(-100, -100, 400, 400)));
    // The inner one reaches past the outer's right edge.
    HGUILayer* inner = clipLayer(CCRect(50, 20, 150, 40));
    inner->addChild(fill(0, 255, 0, CCRect(-100, -100, 400, 400)));
    outer->addChild(inner);
    root->addChild(outer);
    show(root);
    frame();
    EXPECT_EQ(colourAt(120, 180), 'r');
    EXPECT_EQ(colourAt(160, 140), 'g');
    EXPECT_EQ(colourAt(280, 140), 'g');  // outside the outer, inside its own
    EXPECT_EQ(colourAt(320, 140), '-');
    EXPECT_EQ(colourAt(220, 180), '-');  // the outer's box is back after the inner
    saveOnFailure("clipping_layer_nested");

    // Scaled and moved parent: the rectangle is taken in world points.
    root->setScale(0.5f);
    root->setPosition(CCPoint(200, 50));
    frame();
    const CCRect clip = outer->getClippingRect();
    EXPECT_FLOAT_EQ(clip.origin.x, 250);
    EXPECT_FLOAT_EQ(clip.origin.y, 100);
    EXPECT_FLOAT_EQ(clip.size.width, 50);
    EXPECT_EQ(colourAt(260, 140), 'r');
    EXPECT_EQ(colourAt(240, 140), '-');
    EXPECT_EQ(colourAt(310, 140), '-');
    saveOnFailure("clipping_layer_scaled");
}

TEST_F(ClipTest, RegistersWithoutSwallowingAtItsOwnPriority)
{
    HGUILayer* layer = clipLayer(CCRect(0, 0, 100, 100));
    EXPECT_EQ(layer->getTouchPriority(), -128);
    layer->setTouchEnabled(true);
    run(layer);
    CCTouchDispatcher* dispatcher = director->getTouchDispatcher();
    auto* handler = dynamic_cast<CCTargetedTouchHandler*>(dispatcher->handlerForDelegate(layer));
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->getPriority(), -128);
    EXPECT_FALSE(handler->isSwallowsTouches());

    // A new priority waits for the next registration.
    layer->setTouchPriority(5);
    EXPECT_EQ(dispatcher->handlerForDelegate(layer)->getPriority(), -128);
    layer->setTouchEnabled(false);
    layer->setTouchEnabled(true);
    frame();
    ASSERT_NE(dispatcher->handlerForDelegate(layer), nullptr);
    EXPECT_EQ(dispatcher->handlerForDelegate(layer)->getPriority(), 5);

    // Touches reach the layers below it as well.
    touch(kCCTouchBegan, 50, 50);
    EXPECT_EQ(back->began, 1);
}

}  // namespace
