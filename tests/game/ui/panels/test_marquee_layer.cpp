// The ticker's clipping layer: children are drawn only inside its rectangle
// (read back from the frame buffer), the rectangle follows a moved, scaled or
// rotated layer, it replaces an enclosing scissor box, and the scissor test
// is off once it has drawn, visible or not.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <vector>

#include "engine/platform/CCEGLViewProtocol.h"
#include "engine/scene/CCLayer.h"
#include "game/ui/lists/HGUILayer.h"
#include "game/ui/lists/list_test.h"
#include "game/ui/panels/MarqueeLayer.h"
#include "support/gl_context.h"

using namespace engine;
using listtest::ClippingTest;

namespace {

class MarqueeTest : public ClippingTest {
protected:
    static MarqueeLayer* marquee(const CCRect& rect)
    {
        MarqueeLayer* layer = MarqueeLayer::create(rect.size);
        layer->setPosition(rect.origin);
        return layer;
    }
};

TEST_F(MarqueeTest, ChildrenShowOnlyWhereTheyOverlapItsRectangle)
{
    CCNode* root = CCNode::create();
    MarqueeLayer* layer = marquee(CCRect(100, 60, 200, 40));
    ASSERT_NE(layer, nullptr);
    EXPECT_FLOAT_EQ(layer->getContentSize().width, 200);
    // One child half out on the left, one wholly out on the right.
    layer->addChild(fill(255, 0, 0, CCRect(-50, 0, 150, 40)));
    layer->addChild(fill(0, 255, 0, CCRect(250, 0, 100, 40)));
    root->addChild(layer);
    root->addChild(fill(0, 0, 255, CCRect(0, 200, 480, 40)));
    show(root);
    frame();
    EXPECT_EQ(colourAt(105, 80), 'r');
    EXPECT_EQ(colourAt(195, 80), 'r');
    EXPECT_EQ(colourAt(95, 80), '-') << "the red reaches here but lies outside";
    EXPECT_EQ(colourAt(205, 80), '-');
    EXPECT_EQ(colourAt(370, 80), '-') << "the green child is wholly outside";
    EXPECT_EQ(colourAt(150, 55), '-');
    EXPECT_EQ(colourAt(20, 220), 'b') << "what follows draws unclipped";
    EXPECT_FALSE(scissorOn());
    saveOnFailure("marquee_overlap");
}

TEST_F(MarqueeTest, TheClipFollowsAMovedScaledOrRotatedLayer)
{
    CCNode* root = CCNode::create();
    MarqueeLayer* layer = marquee(CCRect(100, 100, 100, 50));
    layer->addChild(fill(255, 0, 0, CCRect(-200, -200, 600, 600)));
    root->addChild(layer);
    show(root);

    root->setPosition(CCPoint(50, 20));
    root->setScale(0.5f);
    frame();
    // (100, 100)-(200, 150) halved and moved: (100, 70)-(150, 95).
    EXPECT_EQ(colourAt(105, 75), 'r');
    EXPECT_EQ(colourAt(145, 90), 'r');
    EXPECT_EQ(colourAt(95, 80), '-');
    EXPECT_EQ(colourAt(155, 80), '-');
    EXPECT_EQ(colourAt(120, 100), '-');
    saveOnFailure("marquee_scaled");

    // A quarter turn about the layer's centre (150, 125): the box becomes
    // 50 wide and 100 high.
    root->setScale(1.0f);
    root->setPosition(CCPoint(0, 0));
    layer->setRotation(90);
    frame();
    EXPECT_EQ(colourAt(130, 80), 'r');
    EXPECT_EQ(colourAt(170, 170), 'r');
    EXPECT_EQ(colourAt(120, 125), '-');
    EXPECT_EQ(colourAt(180, 125), '-');
    EXPECT_EQ(colourAt(150, 70), '-');
    EXPECT_EQ(colourAt(150, 180), '-');
    saveOnFailure("marquee_rotated");
}

TEST_F(MarqueeTest, InsideAnotherClipItsOwnBoxCountsAndAHiddenLayerStillClearsTheState)
{
    CCNode* root = CCNode::create();
    HGUILayer* outer = HGUILayer::create();
    outer->ignoreAnchorPointForPosition(false);
    outer->setAnchorPoint(CCPoint(0, 0));
    outer->setContentSize(CCSize(100, 100));
    outer->setPosition(CCPoint(100, 100));
    outer->setClippingEnabled(true);
    MarqueeLayer* inner = marquee(CCRect(50, 20, 150, 40));
    inner->addChild(fill(0, 255, 0, CCRect(-100, -100, 400, 400)));
    outer->addChild(inner);
    root->addChild(outer);
    show(root);
    frame();
    EXPECT_EQ(colourAt(280, 140), 'g') << "past the outer box, inside its own";
    EXPECT_EQ(colourAt(320, 140), '-');
    EXPECT_FALSE(scissorOn());
    saveOnFailure("marquee_nested");

    inner->setVisible(false);
    glEnable(GL_SCISSOR_TEST);
    inner->visit();
    EXPECT_FALSE(scissorOn());
    frame();
    EXPECT_EQ(colourAt(160, 140), '-');
}

}  // namespace
