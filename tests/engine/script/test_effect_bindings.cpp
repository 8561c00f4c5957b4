// Grid effects made and run from Lua scripts, frames stepped by hand.
#include <gtest/gtest.h>

#include <string>

#include "engine/effects/CCGrid.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScene.h"
#include "engine/script/CCLuaEngine.h"
#include "engine/script/tolua_fix.h"
#include "engine/sprites/CCProgressTimer.h"
#include "support/lua_fixture.h"

using namespace engine;

namespace {

// An installed Lua engine and a running scene known to Lua as "scene".
class EffectBindingsTest : public vmtest::LuaSceneTest {
protected:
    void SetUp() override
    {
        LuaSceneTest::SetUp();
        // The base SetUp can fail with a fatal assertion and still return here. Running a scene
        // would then rely on a half-made fixture.
        if (HasFatalFailure())
            return;
        scene = runScene();
    }

    // Set once SetUp succeeds. The tests use it to find, by tag, nodes that a script kept only in
    // Lua locals.
    CCScene* scene = nullptr;
};

}  // namespace

TEST_F(EffectBindingsTest, EffectsMadeInLuaDeformTheirNodeUntilTheGridStops)
{
    // Names needed after this chunk are globals (waves, cols_), because a Lua local ends with its
    // chunk. The node is local and is reached through tag 5 instead.
    run(R"(
        local node = CCNode:create()
        node:setTag(5)
        scene:addChild(node)
        waves = CCWaves3D:create(2, 10, ccg(4, 3), 0.1)
        waves:setAmplitude(12)
        local size = waves:getGridSize()
        cols_ = size.x
        node:runAction(CCSequence:createWithTwoActions(CCAccelAmplitude:create(waves, 0.1), CCStopGrid:create()))
    )");
    EXPECT_EQ(number("cols_"), 4);
    // Created with 10 and then set to 12, so the setter's value is what must come back.
    EXPECT_EQ(number("waves:getAmplitude()"), 12);
    CCNode* node = scene->getChildByTag(5);
    ASSERT_NE(node, nullptr);
    // One frame lets the sequence begin its first action, which is what gives the node its grid.
    frame();
    CCGridBase* grid = dynamic_cast<CCGridBase*>(node->getGrid());
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(grid->isActive());
    // The script checked the 4 columns and this checks the 3 rows, so swapped coordinates would be
    // noticed.
    EXPECT_EQ(grid->getGridSize().y, 3);
    // These frames have to cover the rest of the 0.1 s effect and the CCStopGrid that follows it
    // in the sequence.
    for (int i = 0; i < 12; ++i)
        frame();
    // The same grid pointer is read again: stopping switches the grid off but leaves it attached
    // to the node.
    EXPECT_FALSE(grid->isActive());

    // Sizes no grid can have give nil; every tile effect can be made.
    EXPECT_EQ(number("CCWaves3D:create(1, 1, ccg(0, 0), 1) == nil and 1 or 0"), 1);
    // The "and 1 or 0" form turns a Lua condition into a number, which is what the helper reads.
    EXPECT_EQ(number("CCFlipX3D:create(1) ~= nil and 1 or 0"), 1);
    // Calling create on a class that Lua does not know raises an error, so made_ would never be
    // set. CCTurnOffTiles appears twice to cover both of its argument forms, and the last two
    // entries wrap another effect.
    run(R"(
        local made = { CCShakyTiles3D:create(2, false, ccg(3, 3), 1), CCShatteredTiles3D:create(2, true, ccg(3, 3), 1),
            CCShuffleTiles:create(1, ccg(3, 3), 1), CCFadeOutTRTiles:create(ccg(3, 3), 1),
            CCFadeOutBLTiles:create(ccg(3, 3), 1), CCFadeOutUpTiles:create(ccg(3, 3), 1),
            CCFadeOutDownTiles:create(ccg(3, 3), 1), CCTurnOffTiles:create(ccg(3, 3), 1),
            CCTurnOffTiles:create(4, ccg(3, 3), 1), CCWavesTiles3D:create(1, 2, ccg(3, 3), 1),
            CCJumpTiles3D:create(1, 2, ccg(3, 3), 1), CCSplitRows:create(3, 1), CCSplitCols:create(3, 1),
            CCLens3D:create(CCPoint(1, 2), 5, ccg(3, 3), 1), CCRipple3D:create(CCPoint(1, 2), 5, 1, 2, ccg(3, 3), 1),
            CCLiquid:create(1, 2, ccg(3, 3), 1), CCWaves:create(1, 2, true, false, ccg(3, 3), 1),
            CCTwirl:create(CCPoint(1, 2), 1, 2, ccg(3, 3), 1), CCPageTurn3D:create(ccg(3, 3), 1),
            CCShaky3D:create(1, false, ccg(3, 3), 1), CCReuseGrid:create(1),
            CCDeccelAmplitude:create(CCLiquid:create(1, 2, ccg(3, 3), 1), 1),
            CCAccelDeccelAmplitude:create(CCLiquid:create(1, 2, ccg(3, 3), 1), 1) }
        made_ = #made
    )");
    EXPECT_EQ(number("made_"), 23);
}

TEST_F(EffectBindingsTest, PathsProgressAndTransitionsFromLua)
{
    // The path has three points in an array made with room for four. Asking for index 10 must give
    // the last point, (100, 100), instead of failing. The path and the camera orbit run on the
    // same node at once.
    run(R"(
        local points = CCPointArray:create(4)
        points:addControlPoint(CCPoint(0, 0))
        points:addControlPoint(CCPoint(100, 0))
        points:addControlPoint(CCPoint(100, 100))
        local last = points:getControlPointAtIndex(10)
        lastY_ = last.y
        count_ = points:count()
        local node = CCNode:create()
        node:setTag(6)
        scene:addChild(node)
        node:runAction(CCCatmullRomTo:create(0.3, points))
        local timer = CCProgressTimer:create(CCSprite:create())
        timer:setTag(7)
        scene:addChild(timer)
        timer:runAction(CCProgressFromTo:create(0.2, 20, 80))
        node:runAction(CCOrbitCamera:create(0.2, 1, 0, 0, 90, 0, 0))
    )");
    EXPECT_EQ(number("lastY_"), 100);
    // Counts the points added, not the capacity of 4 passed to create.
    EXPECT_EQ(number("count_"), 3);
    // Enough frames to finish the longest action, the 0.3 s path. The progress and the orbit take
    // 0.2 s.
    for (int i = 0; i < 25; ++i)
        frame();
    // The path ends on its last control point, and the orbit running alongside must not have
    // shifted the node.
    EXPECT_TRUE(scene->getChildByTag(6)->getPosition().equals(CCPoint(100, 100)));
    EXPECT_FLOAT_EQ(static_cast<CCProgressTimer*>(scene->getChildByTag(7))->getPercentage(), 80);

    // The helper add writes to made[#made + 1], so a create that returned nil would leave the
    // count unchanged and the total would fall short. These transitions are only built, not run.
    // CCTransitionSlideInR is missing from the list because it is the one that is really played.
    run(R"(
        local made = {}
        local function add(t) made[#made + 1] = t end
        local next = CCScene:create()
        add(CCTransitionRotoZoom:create(1, next)); add(CCTransitionJumpZoom:create(1, next))
        add(CCTransitionMoveInL:create(1, next)); add(CCTransitionMoveInR:create(1, next))
        add(CCTransitionMoveInT:create(1, next)); add(CCTransitionMoveInB:create(1, next))
        add(CCTransitionSlideInL:create(1, next)); add(CCTransitionSlideInT:create(1, next))
        add(CCTransitionSlideInB:create(1, next)); add(CCTransitionShrinkGrow:create(1, next))
        add(CCTransitionFlipX:create(1, next, kOrientationLeftOver))
        add(CCTransitionFlipY:create(1, next, kOrientationUpOver))
        add(CCTransitionFlipAngular:create(1, next, kOrientationRightOver))
        add(CCTransitionZoomFlipX:create(1, next, kOrientationDownOver))
        add(CCTransitionZoomFlipY:create(1, next, kOrientationUpOver))
        add(CCTransitionZoomFlipAngular:create(1, next, kOrientationLeftOver))
        add(CCTransitionCrossFade:create(1, next)); add(CCTransitionTurnOffTiles:create(1, next))
        add(CCTransitionSplitCols:create(1, next)); add(CCTransitionSplitRows:create(1, next))
        add(CCTransitionFadeTR:create(1, next)); add(CCTransitionFadeBL:create(1, next))
        add(CCTransitionFadeUp:create(1, next)); add(CCTransitionFadeDown:create(1, next))
        add(CCTransitionPageTurn:create(1, next, true))
        add(CCTransitionProgressRadialCCW:create(1, next)); add(CCTransitionProgressRadialCW:create(1, next))
        add(CCTransitionProgressHorizontal:create(1, next)); add(CCTransitionProgressVertical:create(1, next))
        add(CCTransitionProgressInOut:create(1, next)); add(CCTransitionProgressOutIn:create(1, next))
        made_ = #made
        incoming = CCScene:create()
        incoming:setTag(8)
        CCDirector:sharedDirector():replaceScene(CCTransitionSlideInR:create(0.1, incoming))
    )");
    EXPECT_EQ(number("made_"), 31);
    // These frames have to outlast the 0.1 s transition, so that it has handed over to the scene
    // it brings in.
    for (int i = 0; i < 12; ++i)
        frame();
    ASSERT_NE(director->getRunningScene(), nullptr);
    // While a transition plays, it is itself the running scene. Tag 8 therefore proves that it has
    // finished and that the incoming scene took its place.
    EXPECT_EQ(director->getRunningScene()->getTag(), 8);
}
