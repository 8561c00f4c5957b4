// Scroll views and pan-and-zoom layers driven from Lua: made and set up by a
// script on a running scene, moved by the script, read back from Lua.
#include <gtest/gtest.h>

#include <string>

#include "engine/platform/desktop/CCEGLView.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScene.h"
#include "engine/script/CCLuaEngine.h"
#include "engine/script/tolua_fix.h"
#include "support/lua_fixture.h"

using namespace engine;

namespace {

// A running 480 × 320 scene known to Lua as "scene".
class ScrollBindingsTest : public vmtest::LuaSceneTest {
protected:
    void SetUp() override
    {
        LuaSceneTest::SetUp();
        if (HasFatalFailure())
            return;
        // Set before the scene runs; the pan area in the zoom test below has this same size.
        director->getOpenGLView()->setDesignResolutionSize(480, 320, kResolutionShowAll);
        runScene();
    }
};

}  // namespace

TEST_F(ScrollBindingsTest, ScrollViewSetUpAndMovedFromLua)
{
    // With bouncing off the offset is clamped at once. The lowest x is 300 - 600 = -300, so -1000
    // stops there; -50 lies between 200 - 400 = -200 and 0, so y keeps it even though the
    // direction is horizontal.
    run("view = CCScrollView:create()\n"
        "view:setViewportSize(CCSize(300, 200))\n"
        "view:setContentSize(CCSize(600, 400))\n"
        "view:setScrollDirection(kCCScrollViewDirectionHorizontal)\n"
        "view:setBounces(false)\n"
        "scene:addChild(view)\n"
        "view:setScrollOffset(CCPoint(-1000, -50), false)\n");
    EXPECT_EQ(number("view:scrollDirection()"), 0);
    EXPECT_EQ(number("view:scrollOffset().x"), -300);
    EXPECT_EQ(number("view:scrollOffset().y"), -50);
    EXPECT_EQ(number("view:lowestScrollOffset().y"), -200);
    EXPECT_EQ(number("view:containerNode():getContentSize().width"), 600);
    // The maximum is raised first so that a zoom of 2 is within range. The zoom appears as the
    // scale of the container node.
    run("view:setMaxZoomScale(2)\n"
        "view:setZoom(2)\n");
    EXPECT_EQ(number("view:containerNode():getScaleX()"), 2);
}

TEST_F(ScrollBindingsTest, PanZoomLayerSetUpAndZoomedFromLua)
{
    run("layer = CCLayerPanZoom:create()\n"
        "layer:setContentSize(CCSize(2000, 1000))\n"
        "layer:setAnchorPoint(CCPoint(0, 0))\n"
        "layer:setPosition(CCPoint(0, 0))\n"
        "layer:setPanArea(CCRect(0, 0, 480, 320))\n"
        "layer:setLowerScaleLimit(0.25)\n"
        "layer:setUpperScaleLimit(1.5)\n"
        "layer:setScaleClamped(1)\n"
        "scene:addChild(layer)\n"
        "layer:runAction(CCScaleToPanZoom:create(0.2, 2.0))\n");
    // The larger of 480 / 2000 = 0.24 and 320 / 1000 = 0.32, since both sides must be covered.
    EXPECT_NEAR(number("layer:minScaleToCoverPanArea()"), 0.32, 1e-6);
    // Twenty frames of 1/60 s last 0.33 s, longer than the action's 0.2 s. Its target of 2.0 is
    // cut to the upper limit, 1.5.
    for (int i = 0; i < 20; ++i)
        frame();
    EXPECT_EQ(number("layer:getScaleX()"), 1.5);
    run("layer:setPositionInPanArea(CCPoint(100, 100))");
    // At scale 1.5 the layer is 3000 wide; a left edge at 100 would uncover part of the pan area,
    // so x is held at 0.
    EXPECT_EQ(number("layer:getPositionX()"), 0);
}
