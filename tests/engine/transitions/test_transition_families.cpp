// Every transition family driven frame by frame: the life-cycle calls each
// scene receives, touch delivery, the state both scenes are left in; the
// pictures midway through a slide, a tile fade and a progress wipe; the
// families that cannot run hand over at once.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/effects/CCGrid.h"
#include "engine/input/CCTouchDispatcher.h"
#include "engine/platform/CCEGLViewProtocol.h"
#include "engine/scene/CCCamera.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCLayer.h"
#include "engine/scene/CCScene.h"
#include "engine/transitions/CCTransition.h"
#include "engine/transitions/CCTransitionPageTurn.h"
#include "engine/transitions/CCTransitionProgress.h"
#include "support/gl_context.h"
#include "support/scene_fixture.h"

using namespace engine;

namespace {

using Log = std::vector<std::string>;
// Shared by all recording scenes of a test, so the entries of two scenes interleave in the order
// the calls really happened. Destruction is not logged here, so the expected lists hold no entry
// for it.
Log g_familyLog;

// Logs "<name>:<step>" for every life-cycle call; filled with one colour.
class FamilyRecordingScene : public CCScene {
public:
    // The returned scene is autoreleased and not owned by the caller: it has to reach the
    // director, a transition or a retain before a frame drains the pool.
    static FamilyRecordingScene* make(const std::string& name, const ccColor4B& colour)
    {
        FamilyRecordingScene* scene = new FamilyRecordingScene(name);
        scene->init();
        // The solid fill is what the pixel checks read: the tests give the outgoing scene red and
        // the incoming one green, so one pixel tells which scene is drawn there.
        scene->addChild(CCLayerColor::create(colour));
        scene->autorelease();
        return scene;
    }
    void onSceneEnter() override
    {
        // Logged before the base call, here and in the other overrides, so a scene's own entry
        // precedes anything the base step sets off.
        g_familyLog.push_back(m_name + ":enter");
        CCScene::onSceneEnter();
    }
    void onSceneEnterTransitionDone() override
    {
        g_familyLog.push_back(m_name + ":enterDone");
        CCScene::onSceneEnterTransitionDone();
    }
    void onSceneExitTransitionStart() override
    {
        // No expected list contains this step. It is recorded so that a transition that did send
        // it would break the exact comparisons.
        g_familyLog.push_back(m_name + ":exitStart");
        CCScene::onSceneExitTransitionStart();
    }
    void onSceneExit() override
    {
        g_familyLog.push_back(m_name + ":exit");
        CCScene::onSceneExit();
    }
    void cleanup() override
    {
        g_familyLog.push_back(m_name + ":cleanup");
        CCScene::cleanup();
    }

private:
    explicit FamilyRecordingScene(std::string name) : m_name(std::move(name)) { }
    std::string m_name;
};

using Factory = std::function<CCTransitionScene*(float, CCScene*)>;

// One row of the table below. The name goes into the failure trace; the factory takes the duration
// in seconds and the incoming scene.
struct Family {
    const char* name;
    Factory make;
};

// The lambdas hide the differences between the create functions: some also need an orientation, a
// colour or a direction flag, which is fixed here. A row added to this table has to meet the same
// frame count, call order and reset checks as the others.
const Family kFamilies[] = {
    {"rotate-zoom", [](float d, CCScene* s) { return CCTransitionRotoZoom::create(d, s); }},
    {"jump-zoom", [](float d, CCScene* s) { return CCTransitionJumpZoom::create(d, s); }},
    {"move in left", [](float d, CCScene* s) { return CCTransitionMoveInL::create(d, s); }},
    {"move in right", [](float d, CCScene* s) { return CCTransitionMoveInR::create(d, s); }},
    {"move in top", [](float d, CCScene* s) { return CCTransitionMoveInT::create(d, s); }},
    {"move in bottom", [](float d, CCScene* s) { return CCTransitionMoveInB::create(d, s); }},
    {"slide in left", [](float d, CCScene* s) { return CCTransitionSlideInL::create(d, s); }},
    {"slide in right", [](float d, CCScene* s) { return CCTransitionSlideInR::create(d, s); }},
    {"slide in top", [](float d, CCScene* s) { return CCTransitionSlideInT::create(d, s); }},
    {"slide in bottom", [](float d, CCScene* s) { return CCTransitionSlideInB::create(d, s); }},
    {"shrink-grow", [](float d, CCScene* s) { return CCTransitionShrinkGrow::create(d, s); }},
    {"flip x", [](float d, CCScene* s) { return CCTransitionFlipX::create(d, s, kOrientationRightOver); }},
    {"flip y", [](float d, CCScene* s) { return CCTransitionFlipY::create(d, s, kOrientationUpOver); }},
    {"flip angular",
        [](float d, CCScene* s) { return CCTransitionFlipAngular::create(d, s, kOrientationLeftOver); }},
    {"zoom-flip x",
        [](float d, CCScene* s) { return CCTransitionZoomFlipX::create(d, s, kOrientationLeftOver); }},
    {"zoom-flip y",
        [](float d, CCScene* s) { return CCTransitionZoomFlipY::create(d, s, kOrientationDownOver); }},
    {"zoom-flip angular",
        [](float d, CCScene* s) { return CCTransitionZoomFlipAngular::create(d, s, kOrientationRightOver); }},
    {"fade through white",
        [](float d, CCScene* s) { return CCTransitionFade::create(d, s, ccc3(255, 255, 255)); }},
    {"cross-fade", [](float d, CCScene* s) { return CCTransitionCrossFade::create(d, s); }},
    {"turn off tiles", [](float d, CCScene* s) { return CCTransitionTurnOffTiles::create(d, s); }},
    {"split columns", [](float d, CCScene* s) { return CCTransitionSplitCols::create(d, s); }},
    {"split rows", [](float d, CCScene* s) { return CCTransitionSplitRows::create(d, s); }},
    {"fade top right", [](float d, CCScene* s) { return CCTransitionFadeTR::create(d, s); }},
    {"fade bottom left", [](float d, CCScene* s) { return CCTransitionFadeBL::create(d, s); }},
    {"fade up", [](float d, CCScene* s) { return CCTransitionFadeUp::create(d, s); }},
    {"fade down", [](float d, CCScene* s) { return CCTransitionFadeDown::create(d, s); }},
    {"page turn", [](float d, CCScene* s) { return CCTransitionPageTurn::create(d, s, false); }},
    {"page turn backwards", [](float d, CCScene* s) { return CCTransitionPageTurn::create(d, s, true); }},
    {"progress radial ccw", [](float d, CCScene* s) { return CCTransitionProgressRadialCCW::create(d, s); }},
    {"progress radial cw", [](float d, CCScene* s) { return CCTransitionProgressRadialCW::create(d, s); }},
    {"progress horizontal", [](float d, CCScene* s) { return CCTransitionProgressHorizontal::create(d, s); }},
    {"progress vertical", [](float d, CCScene* s) { return CCTransitionProgressVertical::create(d, s); }},
    {"progress in-out", [](float d, CCScene* s) { return CCTransitionProgressInOut::create(d, s); }},
    {"progress out-in", [](float d, CCScene* s) { return CCTransitionProgressOutIn::create(d, s); }},
};

// Call start() before creating a transition, because a transition takes the scene running at its
// creation as the outgoing one.
class TransitionFamilyTest : public vmtest::SceneTest {
protected:
    void SetUp() override
    {
        // Drops whatever the scenes of an earlier test logged after its last take(), for example
        // while they were being shut down.
        g_familyLog.clear();
        SceneTest::SetUp();
    }
    bool touchesOn() const { return director->getTouchDispatcher()->isDispatchEnabled(); }
    // Swapping leaves the shared log empty, so each expectation covers just the calls made since
    // the previous take() or start().
    Log take()
    {
        Log out;
        out.swap(g_familyLog);
        return out;
    }
    // Makes the scene the running one with an empty log. Tests that loop call this again while the
    // last round's scene still runs, so it replaces that scene then and uses runWithScene only
    // when nothing is running.
    void start(CCScene* scene)
    {
        if (director->getRunningScene())
            director->replaceScene(scene);
        else
            director->runWithScene(scene);
        frame();
        frame();
        // Discards the enter steps of this scene and the exit steps of the one it replaced, so the
        // lists in the tests begin with the transition itself.
        g_familyLog.clear();
    }
    // The pixel at a point of the window (in points).
    std::vector<int> pixelAt(float x, float y)
    {
        // Converts window points to framebuffer pixels. With a 960-point window on a 1920-pixel
        // framebuffer the scale is 2, and point (100, 320) reads pixel (200, 640). The ratio comes
        // from the widths alone and serves y too, so it relies on equal scaling on both axes.
        const float scale =
            static_cast<float>(vmtest::readFramebuffer().width) / director->getWinSize().width;
        return vmtest::readPixel(static_cast<int>(x * scale), static_cast<int>(y * scale));
    }
    bool isRed(float x, float y)
    {
        const std::vector<int> p = pixelAt(x, y);
        // The margins absorb small rounding in the drawn colour but reject a blend: a half-mixed
        // pixel near 128 is neither red nor green. A false result here therefore does not mean the
        // other scene is showing.
        return p[0] > 200 && p[1] < 50;
    }
    bool isGreen(float x, float y)
    {
        const std::vector<int> p = pixelAt(x, y);
        return p[1] > 200 && p[0] < 50;
    }
    // Checks that a scene carries nothing over from the transition. It is applied to the outgoing
    // scene as well, since that scene may be shown again later and must not come back shifted,
    // scaled, rotated, hidden or seen through a turned camera.
    void expectReset(CCScene* scene)
    {
        EXPECT_TRUE(scene->getPosition().equals(CCPoint(0, 0)));
        EXPECT_FLOAT_EQ(scene->getScaleX(), 1);
        EXPECT_FLOAT_EQ(scene->getScaleY(), 1);
        EXPECT_FLOAT_EQ(scene->getRotation(), 0);
        EXPECT_TRUE(scene->isVisible());
        EXPECT_FALSE(scene->getCamera()->isDirty());
        CCGridBase* grid = dynamic_cast<CCGridBase*>(scene->getGrid());
        // Both outcomes are accepted: a scene that never had a grid, and one that still holds its
        // grid but with the effect switched off.
        EXPECT_TRUE(!grid || !grid->isActive()) << "no grid left on";
    }
};

}  // namespace

TEST_F(TransitionFamilyTest, EveryFamilyHandsOverWithTheExactLifeCycle)
{
    for (const Family& family : kFamilies) {
        SCOPED_TRACE(family.name);
        FamilyRecordingScene* a = FamilyRecordingScene::make("A", ccc4(255, 0, 0, 255));
        start(a);
        FamilyRecordingScene* b = FamilyRecordingScene::make("B", ccc4(0, 255, 0, 255));
        // The switch lets go of the outgoing scene, yet both scenes are inspected after it, so the
        // test holds its own references until the end of the round.
        a->retain();
        b->retain();

        CCTransitionScene* transition = family.make(0.5f, b);
        ASSERT_NE(transition, nullptr);
        EXPECT_FALSE(touchesOn()) << "off from creation";
        director->replaceScene(transition);

        int frames = 0;
        bool touchesStayedOff = true;
        // The limit of 120 frames is four times the 30 that half a second takes, so a transition
        // that never ends fails the assertion below instead of hanging the test.
        while (director->getRunningScene() != b && frames < 120) {
            frame();
            ++frames;
            // The frame that performs the switch is left out, because touches are rightly back on
            // by the end of it.
            if (director->getRunningScene() != b)
                touchesStayedOff = touchesStayedOff && !touchesOn();
        }
        ASSERT_EQ(director->getRunningScene(), b) << "finished within " << frames << " frames";
        // Half a second at 60 frames a second, plus the frames of the switch.
        EXPECT_GE(frames, 30);
        // Beyond the 30 frames of progress there is one to enter and one at progress 0, which
        // leaves two for the switch: 30 + 1 + 1 + 2 = 34.
        EXPECT_LE(frames, 34);
        EXPECT_TRUE(touchesStayedOff);
        EXPECT_TRUE(touchesOn());
        // The order matters as much as the content: the old scene exits before the new one hears
        // that the transition is done, and is cleaned up last. The incoming scene enters once, at
        // the start, and not again at the switch.
        EXPECT_EQ(take(), (Log {"B:enter", "A:exit", "B:enterDone", "A:cleanup"}));
        // One more frame gives a late or repeated life-cycle call the chance to appear in the log.
        frame();
        EXPECT_TRUE(take().empty()) << "no second enter";
        expectReset(a);
        expectReset(b);
        EXPECT_FALSE(a->isRunning());
        EXPECT_TRUE(b->isRunning());
        a->release();
        b->release();
    }
}

TEST_F(TransitionFamilyTest, OutgoingSceneExitsOnlyAtTheFinalReplace)
{
    FamilyRecordingScene* a = FamilyRecordingScene::make("A", ccc4(255, 0, 0, 255));
    start(a);
    FamilyRecordingScene* b = FamilyRecordingScene::make("B", ccc4(0, 255, 0, 255));
    director->replaceScene(CCTransitionSlideInR::create(0.5f, b));
    frame();
    EXPECT_EQ(take(), Log {"B:enter"});
    for (int i = 0; i < 28; ++i)
        frame();
    // This is frame 29 in all, counting the one that entered. Half a second needs at least 30, so
    // the transition must still be under way and the log must have stayed empty.
    EXPECT_TRUE(take().empty()) << "nothing until the switch";
    EXPECT_TRUE(a->isRunning()) << "the outgoing scene runs on during the transition";
}

TEST_F(TransitionFamilyTest, SlideShowsBothScenesSideBySideMidway)
{
    FamilyRecordingScene* a = FamilyRecordingScene::make("A", ccc4(255, 0, 0, 255));
    start(a);
    FamilyRecordingScene* b = FamilyRecordingScene::make("B", ccc4(0, 255, 0, 255));
    CCTransitionSlideInR* slide = CCTransitionSlideInR::create(1.0f, b);
    EXPECT_TRUE(slide->isIncomingOnTop()) << "from the right, over the outgoing scene";
    // The stacking order is already settled at creation, so these three are made only to be asked
    // and are never run. Incoming scenes from the right and the bottom lie on top; those from the
    // left and the top lie beneath.
    EXPECT_FALSE(CCTransitionSlideInL::create(1.0f, b)->isIncomingOnTop());
    EXPECT_FALSE(CCTransitionSlideInT::create(1.0f, b)->isIncomingOnTop());
    EXPECT_TRUE(CCTransitionSlideInB::create(1.0f, b)->isIncomingOnTop());
    director->replaceScene(slide);
    frame();
    frame();
    // A third in: the edge between the scenes is somewhere in the middle,
    // the old scene on its left and the new one on its right.
    for (int i = 0; i < 20; ++i)
        frame();
    // The incoming scene spans the window's width, so its x position is also the visible border
    // between the two pictures. It is read from the scene rather than computed, which keeps the
    // test independent of the easing of the movement.
    const CCPoint edge = b->getPosition();
    const float w = director->getWinSize().width;
    // The margin of 100 points on either side keeps the samples taken 50 points from the edge
    // inside the window. Without it a failed read would say nothing about the slide.
    ASSERT_GT(edge.x, 100);
    ASSERT_LT(edge.x, w - 100);
    // The scenes overlap by half a point, so no gap opens between them. With a width of 960 and
    // the edge at 600, the outgoing scene sits at -359.5 and ends at 600.5.
    EXPECT_FLOAT_EQ(a->getPosition().x - edge.x, -(w - 0.5f)) << "the scenes move together";
    EXPECT_TRUE(isRed(edge.x - 50, 320));
    EXPECT_TRUE(isGreen(edge.x + 50, 320));
    // Opposite corners, bottom left and top right, show that each picture reaches the window's
    // border and not just the middle row.
    EXPECT_TRUE(isRed(10, 10));
    EXPECT_TRUE(isGreen(w - 10, 630));
    if (HasFailure())
        ADD_FAILURE() << "frame saved at "
                      << vmtest::saveFailureImage(vmtest::readFramebuffer(), "slide_midway");
}

TEST_F(TransitionFamilyTest, TileFadesUncoverTheIncomingSceneFromOneCorner)
{
    start(FamilyRecordingScene::make("A", ccc4(255, 0, 0, 255)));
    FamilyRecordingScene* b = FamilyRecordingScene::make("B", ccc4(0, 255, 0, 255));
    CCTransitionFadeTR* fade = CCTransitionFadeTR::create(1.0f, b);
    // The outgoing scene has to be on top here, since it is the vanishing of its tiles that
    // uncovers the incoming one.
    EXPECT_FALSE(fade->isIncomingOnTop());
    // Of the 32 frames that follow, one enters and one stands at progress 0; the other 30 make
    // half of the one-second duration.
    director->replaceScene(fade);
    for (int i = 0; i < 32; ++i)
        frame();
    // Halfway: the tiles near the bottom left have gone, the far ones stay.
    EXPECT_TRUE(isGreen(20, 20));
    EXPECT_TRUE(isRed(940, 620));
    CCGridBase* grid = dynamic_cast<CCGridBase*>(
        director->getRunningScene() == fade ? fade->getOutgoingScene()->getGrid() : nullptr);
    // The transition is not retained, so its pointer is followed only while it is still the
    // running scene. Had the switch already happened, the grid would be null and the test would
    // stop here.
    ASSERT_NE(grid, nullptr);
    // The column count follows the window's shape: 12 * 960 / 640 = 18.
    EXPECT_EQ(grid->getGridSize().x, 18) << "12 rows of square cells on a 3:2 window";
    EXPECT_EQ(grid->getGridSize().y, 12);
    if (HasFailure())
        ADD_FAILURE() << "frame saved at "
                      << vmtest::saveFailureImage(vmtest::readFramebuffer(), "fade_tiles");
}

TEST_F(TransitionFamilyTest, ProgressWipesTheSnapshotOfTheOutgoingScene)
{
    start(FamilyRecordingScene::make("A", ccc4(255, 0, 0, 255)));
    FamilyRecordingScene* b = FamilyRecordingScene::make("B", ccc4(0, 255, 0, 255));
    CCTransitionProgressHorizontal* wipe = CCTransitionProgressHorizontal::create(1.0f, b);
    director->replaceScene(wipe);
    frame();
    // The animated node is looked up after the first frame, because it is added when the
    // transition enters and not when it is created.
    CCNode* node = wipe->getChildByTag(kTransitionProgressTag);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getZOrder(), 2);
    // The snapshot shows the outgoing scene, so it runs from full to nothing. The in-out case
    // further down has the opposite range because its snapshot shows the incoming scene.
    EXPECT_FLOAT_EQ(wipe->getFromPercentage(), 100);
    EXPECT_FLOAT_EQ(wipe->getToPercentage(), 0);
    EXPECT_FALSE(wipe->getOutgoingScene()->isVisible()) << "seen only through the snapshot";
    for (int i = 0; i < 31; ++i)
        frame();
    // Halfway the snapshot covers one half, the live incoming scene the other.
    const bool leftRed = isRed(100, 320);
    // The direction of the wipe is deliberately left open: exactly one side must be red, and the
    // opposite side must then be green. Comparing the two flags alone would also pass if the other
    // side were blank, hence the green check.
    const bool rightRed = isRed(860, 320);
    EXPECT_NE(leftRed, rightRed);
    EXPECT_TRUE(isGreen(leftRed ? 860 : 100, 320));
    if (HasFailure())
        ADD_FAILURE() << "frame saved at "
                      << vmtest::saveFailureImage(vmtest::readFramebuffer(), "progress_wipe");

    // In-out captures the incoming scene and grows it from nothing.
    for (int i = 0; i < 40 && director->getRunningScene() != b; ++i)
        frame();
    // The next transition takes the running scene as its outgoing one, so the wipe has to be
    // completely over before it is created.
    ASSERT_EQ(director->getRunningScene(), b);
    CCTransitionProgressInOut* grow =
        CCTransitionProgressInOut::create(1.0f, FamilyRecordingScene::make("C", ccc4(0, 0, 255, 255)));
    EXPECT_FALSE(grow->isIncomingOnTop());
    director->replaceScene(grow);
    frame();
    EXPECT_FLOAT_EQ(grow->getFromPercentage(), 0);
    EXPECT_FLOAT_EQ(grow->getToPercentage(), 100);
    // Here the live outgoing scene is the background over which the snapshot grows; hiding it
    // would leave nothing behind the growing part.
    EXPECT_TRUE(grow->getOutgoingScene()->isVisible()) << "in-out hides nothing at the start";
}

TEST_F(TransitionFamilyTest, PageTurnsBendTheScenesInTheirOrder)
{
    for (bool backwards : {false, true}) {
        SCOPED_TRACE(backwards);
        FamilyRecordingScene* a = FamilyRecordingScene::make("A", ccc4(255, 0, 0, 255));
        start(a);
        FamilyRecordingScene* b = FamilyRecordingScene::make("B", ccc4(0, 255, 0, 255));
        CCTransitionPageTurn* turn = CCTransitionPageTurn::create(1.0f, b, backwards);
        ASSERT_NE(turn, nullptr);
        // The scene on top is the one that bends: the outgoing page is turned away going forwards,
        // and the incoming page is laid back over the old one going backwards.
        EXPECT_EQ(turn->isIncomingOnTop(), backwards);
        director->replaceScene(turn);
        frame();
        frame();
        // Selects the scene whose grid is examined, the incoming one only for the backwards turn.
        // Both grids exist only once the turn has started, hence the two frames before this.
        CCScene* bent = backwards ? static_cast<CCScene*>(b) : static_cast<CCScene*>(a);
        CCGridBase* grid = dynamic_cast<CCGridBase*>(bent->getGrid());
        ASSERT_NE(grid, nullptr);
        // Kept past the switch, which lets go of the outgoing scene.
        grid->retain();
        EXPECT_TRUE(grid->isActive());
        // Unlike the tile fades, the cells are not square: 960 / 16 is 60 points wide, 640 / 12
        // about 53 points high.
        EXPECT_EQ(grid->getGridSize().x, 16) << "landscape window";
        EXPECT_EQ(grid->getGridSize().y, 12);
        // One second takes 60 frames, so 80 leaves room for the switch and still ends the loop if
        // the turn gets stuck.
        for (int i = 0; i < 80 && director->getRunningScene() != b; ++i)
            frame();
        EXPECT_EQ(director->getRunningScene(), b);
        EXPECT_FALSE(grid->isActive()) << "stopped at the end";
        grid->release();
    }
}

TEST_F(TransitionFamilyTest, FamiliesThatCannotRunHandOverAtOnce)
{
    // A plain progress transition has no node to animate.
    FamilyRecordingScene* a = FamilyRecordingScene::make("A", ccc4(255, 0, 0, 255));
    start(a);
    FamilyRecordingScene* b = FamilyRecordingScene::make("B", ccc4(0, 255, 0, 255));
    // Ten seconds would be 600 frames. Reaching the new scene within 4 shows that the transition
    // gave up waiting and did not simply run out.
    director->replaceScene(CCTransitionProgress::create(10.0f, b));
    for (int i = 0; i < 4 && director->getRunningScene() != b; ++i)
        frame();
    EXPECT_EQ(director->getRunningScene(), b);
    EXPECT_TRUE(touchesOn());
    // The list is the same as for a transition that plays in full: handing over early skips the
    // animation but none of the life-cycle steps.
    EXPECT_EQ(take(), (Log {"B:enter", "A:exit", "B:enterDone", "A:cleanup"}));

    // A window too wide for any texture: the cross-fade has no snapshots.
    CCEGLViewProtocol* view = director->getOpenGLView();
    view->setDesignResolutionSize(100000, 640, kResolutionExactFit);
    // Confirms that the oversized window took effect. Otherwise the cross-fade could make its
    // snapshots and play normally, and the check would fail for a misleading reason.
    if (director->getWinSize().width == 100000) {
        FamilyRecordingScene* c = FamilyRecordingScene::make("C", ccc4(0, 0, 255, 255));
        director->replaceScene(CCTransitionCrossFade::create(10.0f, c));
        for (int i = 0; i < 4 && director->getRunningScene() != c; ++i)
            frame();
        EXPECT_EQ(director->getRunningScene(), c);
        EXPECT_TRUE(touchesOn());
    } else {
        ADD_FAILURE() << "the window size did not follow the design resolution";
    }
    // Puts back the 960 by 640 points that the fixed sample positions and grid sizes in these
    // tests are based on.
    view->setDesignResolutionSize(960, 640, kResolutionShowAll);

    // Factories given no scene give null, like every other factory.
    EXPECT_EQ(CCTransitionFlipX::create(1, nullptr, kOrientationLeftOver), nullptr);
    EXPECT_EQ(CCTransitionZoomFlipAngular::create(1, nullptr, kOrientationLeftOver), nullptr);
    EXPECT_EQ(CCTransitionSceneOriented::create(1, nullptr, kOrientationLeftOver), nullptr);
    EXPECT_EQ(CCTransitionFade::create(1, nullptr, ccc3(1, 2, 3)), nullptr);
    EXPECT_EQ(CCTransitionPageTurn::create(1, nullptr, true), nullptr);
    EXPECT_EQ(CCTransitionSlideInB::create(1, nullptr), nullptr);
    EXPECT_EQ(CCTransitionProgressOutIn::create(1, nullptr), nullptr);
    // Creating a transition normally turns touches off at once. A factory that did so before
    // refusing its null scene would leave them off with no transition to turn them on again, so
    // this is checked after all the refusals.
    EXPECT_TRUE(touchesOn()) << "a refused transition leaves touches alone";
}

TEST_F(TransitionFamilyTest, OrientationChoosesTheSideTheIncomingSceneTurnsInFrom)
{
    // Durations are fixed at one second inside each factory, because the number of frames stepped
    // below depends on it.
    struct Case {
        const char* name;
        std::function<CCTransitionScene*(CCScene*)> make;
        bool fromNegativeX;  // the incoming eye starts on the negative side
    };
    const Case cases[] = {
        {"flip x right over",
            [](CCScene* s) { return CCTransitionFlipX::create(1, s, kOrientationRightOver); }, true},
        {"flip x left over", [](CCScene* s) { return CCTransitionFlipX::create(1, s, kOrientationLeftOver); },
            false},
        {"flip x, any other value",
            [](CCScene* s) { return CCTransitionFlipX::create(1, s, static_cast<tOrientation>(5)); }, false},
        {"flip y up over", [](CCScene* s) { return CCTransitionFlipY::create(1, s, kOrientationUpOver); },
            true},
        {"flip y down over", [](CCScene* s) { return CCTransitionFlipY::create(1, s, kOrientationDownOver); },
            false},
        {"zoom-flip angular right over",
            [](CCScene* s) { return CCTransitionZoomFlipAngular::create(1, s, kOrientationRightOver); },
            true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(FamilyRecordingScene::make("A", ccc4(255, 0, 0, 255)));
        FamilyRecordingScene* b = FamilyRecordingScene::make("B", ccc4(0, 255, 0, 255));
        director->replaceScene(c.make(b));
        // Just past the middle, when the incoming scene starts turning in.
        for (int i = 0; i < 33; ++i)
            frame();
        // After 33 frames, 31 steps of 1/60 s have passed since progress 0, about 0.52 of the
        // second. The camera has to be read before the switch, which puts it back to its initial
        // state.
        ASSERT_NE(director->getRunningScene(), b);
        float x, y, z;
        b->getCamera()->getEyeXYZ(&x, &y, &z);
        // The eye lies in the plane of angle x (0 for x, 90 for y, -45 for
        // angular): its sign there tells the side.
        const float side = std::fabs(x) > 0.5f * std::fabs(y) ? x : y;
        // The larger component decides. For an eye at x = -5, y = 0 the x is used and the side is
        // negative; at x = 0, y = -5 the test fails and y is used. In the angular case x and y are
        // equally large with opposite signs, so x is taken and its sign gives the answer.
        EXPECT_EQ(side < 0, c.fromNegativeX) << x << ", " << y;
        // Lets the transition end before the next case, so that start() replaces an ordinary scene
        // and not a running transition. About 29 frames remain, so 40 is enough.
        for (int i = 0; i < 40 && director->getRunningScene() != b; ++i)
            frame();
        EXPECT_EQ(director->getRunningScene(), b);
    }
}
