// Director and main loop: scene switches with their exact step order, the
// frame's delta time, pausing, the end of the director and what it releases.
// Frames are stepped by hand through the display-link driver with a fixed
// delta on the settable clock.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/CCArray.h"
#include "engine/base/CCClock.h"
#include "engine/base/CCNotificationCenter.h"
#include "engine/base/CCPurgeList.h"
#include "engine/input/CCKeypadDispatcher.h"
#include "engine/input/CCTouchDispatcher.h"
#include "engine/platform/desktop/CCDesktopWindow.h"
#include "engine/platform/desktop/CCEGLView.h"
#include "engine/render/CCRenderContext.h"
#include "engine/render/CCShaderCache.h"
#include "engine/render/CCTexture2D.h"
#include "engine/render/CCTextureCache.h"
#include "engine/render/kmGL.h"
#include "engine/scene/CCAction.h"
#include "engine/scene/CCActionManager.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCLayer.h"
#include "engine/scene/CCScene.h"
#include "engine/scene/CCScheduler.h"
#include "engine/scene/CCStatsDisplayNode.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "support/gl_context.h"
#include "support/heap_in_use.h"
#include "support/scene_fixture.h"

using namespace engine;

namespace {

std::vector<std::string> g_log;
std::set<std::string> g_destroyed;

class RecordingScene : public CCScene {
public:
    static RecordingScene* make(const std::string& name)
    {
        RecordingScene* scene = new RecordingScene(name);
        scene->init();
        scene->autorelease();
        return scene;
    }
    ~RecordingScene() override { g_destroyed.insert(m_name); }
    void onSceneEnter() override
    {
        g_log.push_back(m_name + ":enter");
        CCScene::onSceneEnter();
    }
    void onSceneEnterTransitionDone() override
    {
        g_log.push_back(m_name + ":enterDone");
        CCScene::onSceneEnterTransitionDone();
    }
    void onSceneExit() override
    {
        g_log.push_back(m_name + ":exit");
        CCScene::onSceneExit();
    }
    void cleanup() override
    {
        g_log.push_back(m_name + ":cleanup");
        CCScene::cleanup();
    }
    void update(float delta) override { deltas.push_back(delta); }

    std::string m_name;
    std::vector<float> deltas;

private:
    explicit RecordingScene(const std::string& name) : m_name(name) { }
};

using Log = std::vector<std::string>;

class DirectorTest : public vmtest::SceneTest {
protected:
    void SetUp() override
    {
        g_log.clear();
        g_destroyed.clear();
        SceneTest::SetUp();
    }
    // Takes the log so far and starts a new one.
    Log take()
    {
        Log out;
        out.swap(g_log);
        return out;
    }
};

TEST_F(DirectorTest, SceneSwitchesRunTheirStepsInOrderAtTheNextFrame)
{
    director->runWithScene(RecordingScene::make("A"));
    EXPECT_TRUE(take().empty()) << "nothing switches before the frame";
    frame();
    EXPECT_EQ(take(), (Log {"A:enter", "A:enterDone"}));
    EXPECT_EQ(director->getRunningScene()->getContentSize().width, director->getWinSize().width);

    director->replaceScene(RecordingScene::make("B"));
    frame();
    EXPECT_EQ(take(), (Log {"A:exit", "A:cleanup", "B:enter", "B:enterDone"}));
    EXPECT_EQ(g_destroyed.count("A"), 1u) << "the replaced scene is released";

    director->pushScene(RecordingScene::make("C"));
    frame();
    EXPECT_EQ(take(), (Log {"B:exit", "C:enter", "C:enterDone"})) << "a pushed-over scene is not cleaned up";
    EXPECT_EQ(director->getSceneStackCount(), 2u);
    EXPECT_EQ(g_destroyed.count("B"), 0u);

    director->popScene();
    frame();
    EXPECT_EQ(take(), (Log {"C:exit", "C:cleanup", "B:enter", "B:enterDone"}));
    EXPECT_EQ(g_destroyed.count("C"), 1u);

    director->popScene();
    EXPECT_TRUE(director->isPurgePending());
    frame();
    EXPECT_EQ(take(), (Log {"B:exit", "B:cleanup"})) << "popping the last scene ends the director";
    EXPECT_EQ(g_destroyed.count("B"), 1u);
    EXPECT_FALSE(CCDirector::hasSharedDirector());
}

// A scene whose update and drawing each take a known while.
class SlowScene : public CCScene {
public:
    static SlowScene* make()
    {
        SlowScene* scene = new SlowScene;
        scene->init();
        scene->autorelease();
        return scene;
    }
    void update(float) override { std::this_thread::sleep_for(std::chrono::milliseconds(200)); }
    void draw() override { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }
};

TEST_F(DirectorTest, DrawingSecondsCountTheVisitAndThePresentNotTheUpdate)
{
    SlowScene* scene = SlowScene::make();
    director->runWithScene(scene);
    frame();
    scene->scheduleUpdate();
    const double before = director->getDrawingSeconds();
    frame();
    const double drawing = director->getDrawingSeconds() - before;
    EXPECT_GE(drawing, 0.020) << "the scene's draw is drawing";
    EXPECT_LT(drawing, 0.200) << "its update is not";
}

TEST_F(DirectorTest, FrameDeltaIsTheClockTimeSinceTheLastFrame)
{
    RecordingScene* scene = RecordingScene::make("S");
    director->runWithScene(scene);
    frame();
    scene->scheduleUpdate();
    frame();
    frame();
    // A stall is passed on whole: no upper limit.
    CCClock::advance(2.0 - 1.0 / 60.0);
    frame();
    ASSERT_EQ(scene->deltas.size(), 3u);
    EXPECT_NEAR(scene->deltas[0], 1.0 / 60.0, 1e-5);
    EXPECT_NEAR(scene->deltas[1], 1.0 / 60.0, 1e-5);
    EXPECT_NEAR(scene->deltas[2], 2.0, 1e-5);

    director->getScheduler()->setTimeScale(0.5f);
    frame();
    director->getScheduler()->setTimeScale(1.0f);
    EXPECT_NEAR(scene->deltas.back(), 0.5 / 60.0, 1e-5);
}

// An action that never ends and adds up the frame time it is handed.
class ClockAction : public CCAction {
public:
    void tick(float delta) override { elapsed += delta; }
    bool isDone() override { return false; }
    float elapsed = 0.0f;
};

// A node that counts the firings of its timer.
class Ticker : public CCNode {
public:
    void tick(float) { ++ticks; }
    int ticks = 0;
};

// The time scale is the director's one scheduler's: a battle at double speed
// speeds every node's timers and actions, in every scene, until it is set
// back.
TEST_F(DirectorTest, TimeScaleHoldsForEveryNodesTimersAndActionsAcrossScenes)
{
    director->runWithScene(RecordingScene::make("A"));
    frame();
    director->getScheduler()->setTimeScale(2.0f);
    director->replaceScene(RecordingScene::make("B"));
    frame();

    Ticker* ticker = new Ticker();
    ticker->autorelease();
    director->getRunningScene()->addChild(ticker);
    ClockAction* clock = new ClockAction();
    clock->autorelease();
    ticker->runAction(clock);
    ticker->scheduleTimer(CC_TIMER_HANDLER(Ticker::tick), 0.45f);
    frames(15);  // a quarter of a second: half a second at double speed
    EXPECT_NEAR(clock->elapsed, 0.5, 1e-4);
    EXPECT_EQ(ticker->ticks, 1);

    director->getScheduler()->setTimeScale(1.0f);
    frames(15);
    EXPECT_NEAR(clock->elapsed, 0.75, 1e-4);
    EXPECT_EQ(ticker->ticks, 1);
}

TEST_F(DirectorTest, PauseSlowsTheLoopStopsUpdatesAndResumeMeasuresFromTheResume)
{
    RecordingScene* scene = RecordingScene::make("S");
    director->runWithScene(scene);
    frame();
    scene->scheduleUpdate();
    frame();
    ASSERT_EQ(scene->deltas.size(), 1u);

    director->pause();
    EXPECT_TRUE(director->isPaused());
    EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 0.25);
    EXPECT_EQ(driver->getFrameInterval(), 15);
    const unsigned int drawn = director->getTotalFrames();
    director->runFrame();
    director->runFrame();
    EXPECT_EQ(scene->deltas.size(), 1u) << "no updates while paused";
    EXPECT_EQ(director->getTotalFrames(), drawn + 2) << "the scene is still drawn";

    CCClock::advance(5.0);
    director->resume();
    EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 1.0 / 60.0);
    EXPECT_EQ(driver->getFrameInterval(), 1);
    CCClock::advance(0.25);
    director->runFrame();
    ASSERT_EQ(scene->deltas.size(), 2u);
    EXPECT_NEAR(scene->deltas.back(), 0.25, 1e-5);
}

TEST_F(DirectorTest, FrameDrainsTheAutoreleasePool)
{
    director->runWithScene(RecordingScene::make("S"));
    frame();
    CCObject* kept = new CCObject();
    kept->autorelease();
    kept->retain();
    frame();
    EXPECT_EQ(kept->retainCount(), 1u);
    EXPECT_FALSE(kept->isManaged());
    kept->release();
}

TEST_F(DirectorTest, EndReleasesEverythingTheDirectorHeldAndStartsAfresh)
{
    RecordingScene* pushedOver = RecordingScene::make("under");
    director->runWithScene(pushedOver);
    frame();
    RecordingScene* top = RecordingScene::make("top");
    CCLayer* layer = CCLayer::create();
    layer->setTouchEnabled(true);
    layer->setKeypadEnabled(true);
    top->addChild(layer);
    director->pushScene(top);
    frame();

    CCNode* notification = CCNode::create();
    notification->retain();
    director->setNotificationNode(notification);
    CCScheduler* oldScheduler = director->getScheduler();
    CCTouchDispatcher* oldTouch = director->getTouchDispatcher();
    CCKeypadDispatcher* oldKeypad = director->getKeypadDispatcher();
    CCActionManager* oldActions = director->getActionManager();
    oldScheduler->retain();
    oldTouch->retain();
    oldKeypad->retain();
    oldActions->retain();
    ASSERT_NE(oldTouch->handlerForDelegate(layer), nullptr);
    // The shared caches joined the purge list when they were made.
    CCTextureCache::sharedTextureCache();
    CCSpriteFrameCache::sharedSpriteFrameCache();
    ASSERT_TRUE(CCPurgeList::contains(&CCTextureCache::purgeSharedTextureCache));
    ASSERT_TRUE(CCPurgeList::contains(&CCSpriteFrameCache::purgeSharedSpriteFrameCache));
    director->changeContentScale(2.0f);
    EXPECT_FLOAT_EQ(2.0f, CCRenderContext::getContentScaleFactor());
    // A node off the stage with an action still running (a transition's
    // scene, a timeline's file): it and the action manager hold each other.
    CCNode* offStage = CCNode::create();
    offStage->retain();
    ClockAction* clock = new ClockAction();
    clock->autorelease();
    offStage->runAction(clock);
    take();

    director->end();
    frame();
    EXPECT_EQ(take(), (Log {"top:exit", "top:cleanup"}));
    EXPECT_EQ(g_destroyed, (std::set<std::string> {"top", "under"}));
    EXPECT_EQ(notification->retainCount(), 1u);
    EXPECT_EQ(oldTouch->retainCount(), 1u);
    EXPECT_EQ(oldKeypad->retainCount(), 1u);
    EXPECT_EQ(offStage->retainCount(), 1u) << "the action manager let go of it";
    EXPECT_EQ(oldTouch->getTargetedHandlers()->count() + oldTouch->getStandardHandlers()->count(), 0u);
    EXPECT_EQ(director->getRunningScene(), nullptr);
    EXPECT_EQ(director->getNotificationNode(), nullptr);
    EXPECT_EQ(director->getOpenGLView(), nullptr);
    EXPECT_FALSE(CCPurgeList::contains(&CCTextureCache::purgeSharedTextureCache)) << "the caches were purged";
    EXPECT_FALSE(CCPurgeList::contains(&CCSpriteFrameCache::purgeSharedSpriteFrameCache));
    EXPECT_FLOAT_EQ(1.0f, CCRenderContext::getContentScaleFactor()) << "drawing code is back to scale 1";
    // The view must not keep handing touches to the released dispatcher.
    EXPECT_EQ(CCEGLView::sharedGLView()->getTouchDelegate(), nullptr);

    // The window laying out again does not bring the director back by itself.
    CCDesktopWindow::sharedWindow()->layout();
    EXPECT_FALSE(CCDirector::hasSharedDirector());

    // The next use builds fresh services; the caches come back on demand.
    CCDirector* again = CCDirector::sharedDirector();
    // Its frames run before it has a scene, as the first director's did.
    EXPECT_FALSE(static_cast<CCDisplayLinkDirector*>(again)->isStopped());
    EXPECT_NE(again->getScheduler(), oldScheduler);
    EXPECT_NE(again->getTouchDispatcher(), oldTouch);
    EXPECT_NE(again->getActionManager(), oldActions);
    EXPECT_NE(CCShaderCache::sharedShaderCache()->findProgram("ShaderPositionColor"), nullptr);
    EXPECT_NE(CCNotificationCenter::sharedNotificationCenter(), nullptr);

    notification->release();
    offStage->release();
    oldScheduler->release();
    oldTouch->release();
    oldKeypad->release();
    oldActions->release();
}

TEST_F(DirectorTest, ProjectionAndCoordinateHelpers)
{
    CCEGLViewProtocol* view = director->getOpenGLView();
    ASSERT_NE(view, nullptr);
    const CCSize design = view->getSize();
    view->setDesignResolutionSize(480, 320, kResolutionShowAll);
    EXPECT_FLOAT_EQ(director->getWinSize().width, 480);
    EXPECT_NEAR(director->getZEye(), 320 / 1.1566, 1e-3);

    // 3D: the eye looks down at the window's centre from zeye.
    kmMat4 modelView;
    kmGLGetMatrix(KM_GL_MODELVIEW, &modelView);
    EXPECT_NEAR(modelView.mat[12], -240, 1e-3);
    EXPECT_NEAR(modelView.mat[13], -160, 1e-3);
    EXPECT_NEAR(modelView.mat[14], -320 / 1.1566, 1e-2);

    director->setProjection(kCCDirectorProjection2D);
    kmMat4 projection;
    kmGLGetMatrix(KM_GL_PROJECTION, &projection);
    EXPECT_NEAR(projection.mat[0], 2.0 / 480, 1e-6);
    EXPECT_NEAR(projection.mat[5], 2.0 / 320, 1e-6);
    EXPECT_EQ(director->getProjection(), kCCDirectorProjection2D);

    CCPoint gl = director->convertToGL(CCPoint(10, 20));
    EXPECT_FLOAT_EQ(gl.x, 10);
    EXPECT_FLOAT_EQ(gl.y, 300);
    CCPoint ui = director->convertToUI(gl);
    EXPECT_FLOAT_EQ(ui.y, 20);

    director->setProjection(kCCDirectorProjection3D);
    view->setDesignResolutionSize(design.width, design.height, kResolutionShowAll);
}

// Counts how often the director builds its labels.
class CountingStatsDisplay : public CCStatsDisplayNode {
public:
    void showFigures(float, float, unsigned long) override { ++figures; }
    void rebuild(const CCPoint&) override { ++builds; }
    CCNode* getFPSLabel() const override { return nullptr; }
    CCNode* getSPFLabel() const override { return nullptr; }
    CCNode* getDrawsLabel() const override { return nullptr; }
    int builds = 0;
    int figures = 0;
};

TEST_F(DirectorTest, HiddenStatisticsAreBuiltOnlyWhenShownOrAskedFor)
{
    CountingStatsDisplay* stats = new CountingStatsDisplay;
    director->setDisplayStats(false);
    director->setStatsDisplay(stats);
    CCEGLView* view = CCEGLView::sharedGLView();
    const CCSize design = view->getSize();
    view->setDesignResolutionSize(480, 320, kResolutionShowAll);
    frame();
    EXPECT_EQ(0, stats->builds);

    // Shown: built once, and again when the view changes while shown.
    director->setDisplayStats(true);
    EXPECT_EQ(1, stats->builds);
    director->setDisplayStats(true);
    EXPECT_EQ(1, stats->builds);
    view->setDesignResolutionSize(design.width, design.height, kResolutionShowAll);
    EXPECT_EQ(2, stats->builds);

    // Hidden again: a change waits until a label is asked for.
    director->setDisplayStats(false);
    view->setDesignResolutionSize(480, 320, kResolutionShowAll);
    EXPECT_EQ(2, stats->builds);
    director->getFPSLabel();
    EXPECT_EQ(3, stats->builds);
    director->getDrawsLabel();
    EXPECT_EQ(3, stats->builds);

    view->setDesignResolutionSize(design.width, design.height, kResolutionShowAll);
    director->setStatsDisplay(nullptr);
    stats->release();
}

class CountingDraws : public CCNode {
public:
    static CountingDraws* make()
    {
        CountingDraws* node = new CountingDraws;
        node->autorelease();
        return node;
    }
    void draw() override { ++draws; }
    int draws = 0;
};

// The window's pixel at (x, y), read as it stands (vmtest::readPixels would
// draw the director's picture first).
std::vector<int> pixelAsItStands(int x, int y)
{
    unsigned char rgba[4] = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return {rgba[0], rgba[1], rgba[2], rgba[3]};
}

TEST_F(DirectorTest, FramesWithoutRasterizingVisitEveryNodeButLeaveThePixelsToTheReader)
{
    CCScene* scene = CCScene::create();
    scene->addChild(CCLayerColor::create(ccc4(200, 40, 30, 255)));
    CountingDraws* counter = CountingDraws::make();
    scene->addChild(counter);
    director->runWithScene(scene);
    ASSERT_FALSE(director->isRasterizingFrames()) << "the test fixture's frames leave the pixels out";

    GLfloat clearColour[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    GLint before[4] = {};
    glGetIntegerv(GL_VIEWPORT, before);
    frames(2);
    EXPECT_EQ(2, counter->draws) << "every node is still visited and drawn";
    EXPECT_EQ((std::vector<int> {0, 0, 255, 255}), pixelAsItStands(10, 10)) << "no pixel was touched";
    GLint after[4] = {};
    glGetIntegerv(GL_VIEWPORT, after);
    EXPECT_TRUE(std::equal(before, before + 4, after)) << "the frame gives the viewport back";

    // The reader's picture is what the frame would have drawn, drawn once
    // for however many reads.
    EXPECT_TRUE(director->isPictureStale());
    director->drawCurrentPicture();
    EXPECT_FALSE(director->isPictureStale());
    EXPECT_EQ(3, counter->draws);
    EXPECT_EQ((std::vector<int> {200, 40, 30, 255}), pixelAsItStands(10, 10));
    EXPECT_EQ((std::vector<int> {200, 40, 30, 255}), vmtest::readPixel(20, 20));
    EXPECT_EQ(3, counter->draws) << "nothing stepped since the picture was drawn";

    // Rasterizing again, a frame draws its pixels itself; a director started
    // afresh rasterizes.
    director->setRasterizesFrames(true);
    glClear(GL_COLOR_BUFFER_BIT);
    frame();
    EXPECT_EQ((std::vector<int> {200, 40, 30, 255}), pixelAsItStands(10, 10));
    glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
    director->setRasterizesFrames(false);
    vmtest::endDirector();
    EXPECT_TRUE(CCDirector::sharedDirector()->isRasterizingFrames());
    driver = vmtest::startHeadlessDirector();
    director = CCDirector::sharedDirector();
}

TEST_F(DirectorTest, FramesWithoutRasterizingGiveTheDriverBackWhatTheyDrewWith)
{
    // A software driver keeps what a frame's draws use (their textures,
    // their vertices) until it has carried the frame out. Presenting made it
    // do so; a frame that leaves the pixels out presents nothing, and a
    // texture let go after it stayed with the driver, with every draw's
    // copies, until the driver's own limits made it catch up: a road's
    // frames held 60 MB more.
    CCScene* scene = CCScene::create();
    director->runWithScene(scene);
    constexpr unsigned kSide = 1024;
    constexpr std::size_t kTextureBytes = std::size_t(kSide) * kSide * 4;
    const std::vector<unsigned char> pixels(kTextureBytes, 0x80);
    // A texture of its own drawn in one frame and let go: the sprite and
    // the texture are gone once the next frame drains the autorelease pool.
    auto drawOnceAndLetGo = [&] {
        CCTexture2D* texture = new CCTexture2D();
        texture->initWithPixelData(
            pixels.data(), kCCTexture2DPixelFormat_RGBA8888, kSide, kSide, CCSize(kSide, kSide));
        CCSprite* sprite = CCSprite::createWithTexture(texture);
        texture->release();
        scene->addChild(sprite);
        frame();
        sprite->removeFromParentAndCleanup(true);
    };
    // The first draw builds what every later one shares (the driver's
    // program for it among them).
    drawOnceAndLetGo();
    frame();
    const std::size_t before = vmtest::heapInUse();
    constexpr int kTextures = 8;
    for (int i = 0; i < kTextures; ++i)
        drawOnceAndLetGo();
    frame();
    const std::size_t after = vmtest::heapInUse();
    EXPECT_LT(after, before + kTextureBytes)
        << kTextures << " textures of " << kTextureBytes << " bytes, each drawn once and let go, left "
        << (after - before) << " bytes in use";
}

}  // namespace
