// Controls driven from Lua: a button and a slider made and set up by a
// script, read back from Lua after touches sent through the touch
// dispatcher, and a nine-slice sprite sized from Lua.
#include <gtest/gtest.h>

#include <string>

#include "engine/base/CCSet.h"
#include "engine/input/CCTouchDispatcher.h"
#include "engine/platform/CCTouch.h"
#include "engine/platform/desktop/CCEGLView.h"
#include "engine/render/CCTextureCache.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScene.h"
#include "engine/script/CCLuaEngine.h"
#include "engine/script/tolua_fix.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "support/lua_fixture.h"
#include "tools/fixtures/Files.h"
#include "tools/fixtures/Images.h"

using namespace engine;

namespace {

// A running scene known to Lua as "scene" and the fixture folder as "dir".
class ControlBindingsTest : public vmtest::LuaSceneTest {
protected:
    void SetUp() override
    {
        LuaSceneTest::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so it has to be checked
        // here before the director is used.
        if (HasFatalFailure())
            return;
        director->getOpenGLView()->setDesignResolutionSize(480, 320, kResolutionShowAll);
        // The design size is set before the scene starts, so the positions used in the tests refer
        // to 480 by 320.
        runScene();
        setGlobal("dir", dir.path());
    }
    void TearDown() override
    {
        if (m_touch)
            m_touch->release();
        LuaSceneTest::TearDown();
        // The shared caches outlive a single test. They are purged after the scene is torn down,
        // so the next test starts with none of these textures or frames.
        CCSpriteFrameCache::purgeSharedSpriteFrameCache();
        CCTextureCache::purgeSharedTextureCache();
    }

    void touch(int phase, float x, float y)
    {
        if (!m_touch)
            m_touch = new CCTouch();
        // Callers give y counted upwards from the bottom, while the touch takes it from the top:
        // at a height of 320, y = 100 becomes 220. The same touch object and id serve each phase,
        // so an ended touch matches the one that began.
        m_touch->setTouchInfo(1, x, director->getWinSize().height - y);
        CCSet* set = new CCSet();
        set->addObject(m_touch);
        vmtest::dispatchTouches(director->getTouchDispatcher(), phase, set);
        set->release();
    }
    void png(const char* name, int width, int height)
    {
        EXPECT_TRUE(
            fixtures::writePng(dir.file(name), fixtures::Image::solid(width, height, {90, 90, 200, 255})));
    }

    fixtures::TempDir dir;
    CCTouch* m_touch = nullptr;
};

}  // namespace

TEST_F(ControlBindingsTest, ButtonMadeInLuaIsPressedByATouch)
{
    run("button = CCControlButton:create()\n"
        "button:setStateTitle(CCString:create('OK'), CCControl.Normal)\n"
        "button:setStateTitle(CCString:create('Go'), CCControl.Pressed)\n"
        "button:setDesiredSize(CCSize(100, 40))\n"
        "button:setPosition(CCPoint(240, 160))\n"
        "scene:addChild(button)\n");
    // Checks that the constants reach Lua with the values that the state checks below compare
    // against.
    EXPECT_EQ(number("CCControl.Pressed"), 2);
    EXPECT_EQ(number("CCControl.ValueChanged"), 256);
    EXPECT_EQ(text("button:shownTitle():getCString()"), "OK");
    EXPECT_EQ(number("button:getContentSize().width"), 100);
    // The script set no font for the disabled state, so this reads the default.
    EXPECT_EQ(text("button:stateTitleFont(CCControl.Disabled)"), "Helvetica");

    // The touch lands on the button's own position, well inside its 100 by 40 area.
    touch(kCCTouchBegan, 240, 160);
    EXPECT_EQ(number("button:currentState()"), 2);
    EXPECT_EQ(text("button:shownTitle():getCString()"), "Go");
    touch(kCCTouchEnded, 240, 160);
    // Lifting the finger over the button must bring it back to the normal state, not leave it
    // pressed.
    EXPECT_EQ(number("button:currentState()"), 1);

    run("button:setEnabledState(false)");
    EXPECT_EQ(number("button:currentState()"), 4);
    EXPECT_EQ(text("button:isEnabledState()"), "false");
}

TEST_F(ControlBindingsTest, SliderMadeInLuaFollowsTheFinger)
{
    png("track.png", 200, 20);
    png("thumb.png", 20, 30);
    // The value starts at the upper bound, so the touch has to move it. A slider that ignored the
    // touch would still read 1.
    run("slider = CCControlSlider:create(CCSprite:create(dir .. '/track.png'), CCSprite:create(dir .. "
        "'/track.png'), CCSprite:create(dir .. '/thumb.png'))\n"
        "slider:setLowerBound(0)\n"
        "slider:setUpperBound(1)\n"
        "slider:setSliderValue(1.0)\n"
        "slider:setHandlerPriority(-129)\n"
        "slider:setPosition(CCPoint(240, 160))\n"
        "scene:addChild(slider)\n");
    EXPECT_EQ(number("slider:sliderValue()"), 1);
    EXPECT_EQ(number("slider:getHandlerPriority()"), -129);
    // The track is 200 wide and centred on 240, so its left edge is at 140. A touch 50 further in
    // is 50 / 200 = 0.25 of the range from 0 to 1.
    touch(kCCTouchBegan, 140 + 50, 160);
    touch(kCCTouchEnded, 140 + 50, 160);
    EXPECT_DOUBLE_EQ(number("slider:sliderValue()"), 0.25);
    // The knob's position is relative to the slider, hence 50 and not the 190 of the touch.
    EXPECT_EQ(number("slider:knobSprite():getPositionX()"), 50);
}

TEST_F(ControlBindingsTest, NineSliceSpriteSizedFromLua)
{
    png("panel.png", 30, 30);
    run("panel = CCScale9Sprite:create()\n"
        "ok = panel:initFromFile(dir .. '/panel.png')\n"
        "panel:setDesiredSize(CCSize(120, 44))\n"
        "panel:setLeftSlice(4)\n");
    EXPECT_EQ(text("ok"), "true");
    EXPECT_EQ(number("panel:sourceSize().width"), 30);
    // The desired size changes the content size only; the source size above still reports the 30
    // pixels of the image.
    EXPECT_EQ(number("panel:getContentSize().width"), 120);
    // Insets are measured in the source image, not in the stretched panel. With just the left
    // slice set, the middle runs from 4 to the image's right edge at 30.
    EXPECT_EQ(number("panel:sliceInsets():getMinX()"), 4);
    EXPECT_EQ(number("panel:sliceInsets():getMaxX()"), 30);
    EXPECT_EQ(number("panel:leftSlice()"), 4);
}
