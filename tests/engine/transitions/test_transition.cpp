// Scene transitions, frames stepped by hand: the life-cycle calls each scene
// receives and when, touch delivery while a transition runs, the colours
// drawn during a fade, and transitions pushed, left unfinished or replaced.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/CCTouchDispatcher.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCLayer.h"
#include "engine/scene/CCScene.h"
#include "engine/transitions/CCTransition.h"
#include "support/gl_context.h"
#include "support/scene_fixture.h"

using namespace engine;

namespace {

using Log = std::vector<std::string>;
Log g_log;

// Logs "<name>:<step>" for every life-cycle call; filled with one colour.
class RecordingScene : public CCScene {
public:
    static RecordingScene* make(const std::string& name, const ccColor4B& colour = {0, 0, 0, 0})
    {
        RecordingScene* scene = new RecordingScene(name);
        scene->init();
        if (colour.a)
            scene->addChild(CCLayerColor::create(colour));
        scene->autorelease();
        return scene;
    }
    ~RecordingScene() override { g_log.push_back("~" + m_name); }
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
    void onSceneExitTransitionStart() override
    {
        g_log.push_back(m_name + ":exitStart");
        CCScene::onSceneExitTransitionStart();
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

private:
    explicit RecordingScene(std::string name) : m_name(std::move(name)) { }
    std::string m_name;
};

class TransitionTest : public vmtest::SceneTest {
protected:
    void SetUp() override
    {
        g_log.clear();
        SceneTest::SetUp();
    }
    bool touchesOn() const { return director->getTouchDispatcher()->isDispatchEnabled(); }
    Log take()
    {
        Log out;
        out.swap(g_log);
        return out;
    }
    // Runs the scene and lets its enter steps pass.
    void start(CCScene* scene)
    {
        director->runWithScene(scene);
        frame();
        g_log.clear();
    }
    // The red channel at the window's centre.
    int centre(int channel)
    {
        const CCSize win = director->getWinSize();
        const float scale = static_cast<float>(vmtest::readFramebuffer().width) / win.width;
        vmtest::Pixels p = vmtest::readPixels(
            static_cast<int>(win.width / 2 * scale), static_cast<int>(win.height / 2 * scale), 1, 1);
        return p.at(0, 0)[channel];
    }
};

}  // namespace

TEST_F(TransitionTest, ShortBlackFadeSwitchesScenesWithTheExactLifeCycle)
{
    RecordingScene* a = RecordingScene::make("A");
    start(a);
    RecordingScene* b = RecordingScene::make("B");

    CCTransitionFade* fade = CCTransitionFade::create(0.01f, b, ccc3(255, 255, 255));
    ASSERT_NE(fade, nullptr);
    // Kept past the switch, which releases both.
    fade->retain();
    a->retain();
    EXPECT_FALSE(touchesOn()) << "off from creation";
    EXPECT_EQ(fade->getOutgoingScene(), a);
    EXPECT_EQ(fade->getIncomingScene(), b);
    EXPECT_TRUE(fade->isIncomingOnTop());
    EXPECT_EQ(fade->getFadeColor().r, 255);
    EXPECT_EQ(fade->getFadeColor().a, 0) << "the colour layer starts transparent";
    director->replaceScene(fade);

    // Frame 1: the transition enters and brings the incoming scene in; the
    // outgoing scene is not told anything yet.
    frame();
    EXPECT_EQ(director->getRunningScene(), fade);
    EXPECT_EQ(take(), Log {"B:enter"});
    CCLayerColor* layer = dynamic_cast<CCLayerColor*>(fade->getChildByTag(kSceneFade));
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getZOrder(), 2);
    EXPECT_EQ(layer->getOpacity(), 0);
    EXPECT_TRUE(a->isRunning());
    EXPECT_FALSE(b->isVisible());

    // Frame 2: the sequence starts at progress 0.
    frame();
    EXPECT_TRUE(take().empty());
    EXPECT_FALSE(b->isVisible());
    EXPECT_FALSE(touchesOn());

    // Frame 3: one step covers the whole 0.01 s: both halves and completion.
    frame();
    EXPECT_TRUE(take().empty());
    EXPECT_TRUE(b->isVisible());
    EXPECT_FALSE(a->isVisible());
    EXPECT_EQ(layer->getOpacity(), 0);
    EXPECT_EQ(director->getRunningScene(), fade) << "the switch waits for a later tick";
    EXPECT_FALSE(touchesOn());

    // The switch: requested by a timer, carried out by the director.
    int frames = 0;
    while (director->getRunningScene() != b && frames < 5) {
        frame();
        ++frames;
    }
    ASSERT_EQ(director->getRunningScene(), b);
    EXPECT_EQ(take(), (Log {"A:exit", "B:enterDone", "A:cleanup"}));
    EXPECT_TRUE(touchesOn());
    EXPECT_EQ(fade->getChildByTag(kSceneFade), nullptr);
    EXPECT_TRUE(a->isVisible()) << "the outgoing scene is left visible";
    EXPECT_FALSE(a->isRunning());
    EXPECT_TRUE(b->isRunning());

    frame();
    EXPECT_TRUE(take().empty()) << "no second enter for the incoming scene";
    fade->release();
    a->release();
}

TEST_F(TransitionTest, FadeDarkensTheOldSceneThenClearsOverTheNew)
{
    start(RecordingScene::make("A", ccc4(255, 0, 0, 255)));
    RecordingScene* b = RecordingScene::make("B", ccc4(0, 255, 0, 255));
    director->replaceScene(CCTransitionFade::create(1.0f, b));
    frame();  // enters
    frame();  // progress 0
    EXPECT_NEAR(centre(0), 255, 2);

    // A quarter in (15 frames of 1/60 s): red under the half-opaque black.
    for (int i = 0; i < 15; ++i)
        frame();
    EXPECT_NEAR(centre(0), 128, 4);
    EXPECT_EQ(centre(1), 0);

    // Three quarters in: green showing through the clearing layer.
    for (int i = 0; i < 30; ++i)
        frame();
    EXPECT_EQ(centre(0), 0);
    EXPECT_NEAR(centre(1), 128, 4);

    for (int i = 0; i < 20 && director->getRunningScene() != b; ++i)
        frame();
    EXPECT_EQ(director->getRunningScene(), b);
    frame();
    EXPECT_EQ(centre(1), 255);
    if (HasFailure())
        ADD_FAILURE() << "frame saved at "
                      << vmtest::saveFailureImage(vmtest::readFramebuffer(), "transition_fade");
}

TEST_F(TransitionTest, PushedTransitionLeavesTheOutgoingSceneUncleaned)
{
    RecordingScene* a = RecordingScene::make("A");
    start(a);
    RecordingScene* b = RecordingScene::make("B");
    director->pushScene(CCTransitionFade::create(0.01f, b));
    for (int i = 0; i < 8 && director->getRunningScene() != b; ++i)
        frame();
    ASSERT_EQ(director->getRunningScene(), b);
    EXPECT_EQ(take(), (Log {"B:enter", "A:exit", "B:enterDone"}));
    EXPECT_EQ(director->getSceneStackCount(), 2u);

    director->popScene();
    frame();
    EXPECT_EQ(take(), (Log {"B:exit", "B:cleanup", "~B", "A:enter", "A:enterDone"}));
}

TEST_F(TransitionTest, PlainTransitionNeverFinishesByItself)
{
    // Scenes made in a test live until the frame drains the pool.
    // Made while no scene runs: an empty scene stands in as the outgoing one.
    RecordingScene* b = RecordingScene::make("B");
    CCTransitionScene* transition = CCTransitionScene::create(0.1f, b);
    ASSERT_NE(transition, nullptr);
    ASSERT_NE(transition->getOutgoingScene(), nullptr);
    EXPECT_NE(transition->getOutgoingScene(), b);
    EXPECT_EQ(CCTransitionScene::create(0.1f, nullptr), nullptr);

    director->runWithScene(transition);
    for (int i = 0; i < 30; ++i)
        frame();
    EXPECT_EQ(director->getRunningScene(), transition);
    EXPECT_FALSE(touchesOn());
    EXPECT_EQ(take(), Log {"B:enter"});

    // Something else completes it.
    transition->setScale(1);
    b->setPosition(CCPoint(30, 40));
    b->setScale(3);
    transition->completeTransition();
    for (int i = 0; i < 3 && director->getRunningScene() != b; ++i)
        frame();
    EXPECT_EQ(director->getRunningScene(), b);
    EXPECT_TRUE(b->getPosition().equals(CCPoint(0, 0)));
    EXPECT_FLOAT_EQ(b->getScale(), 1);
    EXPECT_TRUE(touchesOn());
    EXPECT_EQ(take(), Log {"B:enterDone"});
}

TEST_F(TransitionTest, TransitionReplacedBeforeItFinishesGivesTouchesBack)
{
    RecordingScene* a = RecordingScene::make("A");
    start(a);
    RecordingScene* b = RecordingScene::make("B");
    director->replaceScene(CCTransitionFade::create(10.0f, b));
    frame();
    frame();
    EXPECT_FALSE(touchesOn());

    // Cut short by a plain scene: the transition's exit steps run, and the
    // fade's sequence is dropped with its layer (it would keep the
    // transition and both scenes alive).
    director->replaceScene(RecordingScene::make("E"));
    frame();
    EXPECT_TRUE(touchesOn());
    EXPECT_EQ(take(), (Log {"B:enter", "A:exit", "B:enterDone", "A:cleanup", "~B", "~A"}));
}
