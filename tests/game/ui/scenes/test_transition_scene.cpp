// The scene switcher on the running director: which screen's factory each
// type and parameter reaches, the way to the title when there is no target,
// the scene object it holds, and that the next screen is built only once the
// one before has left. Frames are stepped by hand at 1/60 s.
#include "game/ui/scenes/TransitionScene.h"

#include "engine/base/CCAutoreleasePool.h"
#include "engine/scene/CCDirector.h"
#include "engine/transitions/CCTransition.h"
#include "game/foundation/navigation/SceneFactories.h"
#include "support/scene_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;

namespace {

// What the recording factories were asked, in order ("level 7").
std::vector<std::string> s_calls;
// Whether the outgoing scene had run its exit step when a factory ran.
bool s_outgoingExited = false;
std::vector<bool> s_exitedWhenBuilt;

// The screens the recording factories make.
class Screen : public CCScene {
public:
    static Screen* create(const std::string& kind, int param)
    {
        Screen* screen = new Screen();
        screen->init();
        screen->autorelease();
        s_calls.push_back(kind + " " + std::to_string(param));
        s_exitedWhenBuilt.push_back(s_outgoingExited);
        return screen;
    }
};

// The screen the switch is called from.
class Outgoing : public CCScene {
public:
    static Outgoing* create()
    {
        Outgoing* scene = new Outgoing();
        scene->init();
        scene->autorelease();
        return scene;
    }
    void onSceneExit() override
    {
        s_outgoingExited = true;
        CCScene::onSceneExit();
    }
};

void installRecordingFactories()
{
    installSceneFactory(SceneKind::Title, [](int p) -> CCScene* { return Screen::create("title", p); });
    installSceneFactory(SceneKind::Battle, [](int p) -> CCScene* { return Screen::create("battle", p); });
    installSceneFactory(SceneKind::Level, [](int p) -> CCScene* { return Screen::create("level", p); });
    installSceneFactory(SceneKind::City, [](int p) -> CCScene* { return Screen::create("city", p); });
    installSceneFactory(SceneKind::Arena, [](int p) -> CCScene* { return Screen::create("arena", p); });
    installSceneFactory(SceneKind::Info, [](int p) -> CCScene* { return Screen::create("info", p); });
}

class TransitionSceneTest : public vmtest::SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        if (HasFatalFailure())
            return;
        installRecordingFactories();
        s_calls.clear();
        s_exitedWhenBuilt.clear();
    }
    void TearDown() override
    {
        clearSceneFactories();
        SceneTest::TearDown();
    }

    // From a fresh outgoing screen, the caller's way: a 0.01 s fade to the
    // switch, then frames until the switch has faded on (bounded).
    CCScene* switchTo(TransitionScene* next)
    {
        // Kept through the frame that drops the autoreleased objects.
        next->retain();
        s_outgoingExited = false;
        if (director->getRunningScene())
            director->replaceScene(Outgoing::create());
        else
            director->runWithScene(Outgoing::create());
        frame();
        director->replaceScene(CCTransitionFade::create(0.01f, next, ccBLACK));
        for (int i = 0; i < 20 && !HasFatalFailure(); ++i) {
            frame();
            CCScene* running = director->getRunningScene();
            if (running && running != next && !running->isTransitionScene() &&
                !dynamic_cast<Outgoing*>(running))
                break;
        }
        next->release();
        return director->getRunningScene();
    }
};

TEST_F(TransitionSceneTest, TypesAndParametersReachTheirScreens)
{
    const struct {
        int type;
        const char* screen;
        bool takesParam;  // level and arena: a level id or a mode
    } types[] = {
        {-1, "title", false},  // no scene object given: the title
        {0, "title", false}, {1, "battle", false}, {2, "level", true}, {3, "city", false}, {4, "arena", true},
        {5, "info", false}, {9, "arena", true},  // any other value
    };
    for (const auto& t : types) {
        for (int param : {-1, -5, 2, 7}) {
            SCOPED_TRACE("type " + std::to_string(t.type) + ", parameter " + std::to_string(param));
            s_calls.clear();
            TransitionScene* next = TransitionScene::create();
            ASSERT_NE(next, nullptr);
            EXPECT_EQ(next->setNextScene(t.type, param), next);
            CCScene* reached = switchTo(next);

            // Every negative parameter is the target's default, -1.
            const int expected = t.takesParam && param >= 0 ? param : -1;
            ASSERT_EQ(
                s_calls, std::vector<std::string> {t.screen + std::string(" ") + std::to_string(expected)});
            EXPECT_NE(dynamic_cast<Screen*>(reached), nullptr);
            // The switch runs once.
            frames(5);
            EXPECT_EQ(s_calls.size(), 1u);
        }
    }
}

TEST_F(TransitionSceneTest, WithoutATargetTheTitleFollows)
{
    enum Change { None, Remove, Fail };
    const struct {
        const char* name;
        int type;
        SceneKind kind;
        Change change;  // to the factory of `kind`
    } cases[] = {
        {"no scene object", TransitionScene::kSceneObject, SceneKind::Title, None},
        {"no city factory", TransitionScene::kSceneCity, SceneKind::City, Remove},
        {"no arena factory (type 9)", 9, SceneKind::Arena, Remove},
        {"the battle fails", TransitionScene::kSceneBattle, SceneKind::Battle, Fail},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        installRecordingFactories();
        if (c.change == Fail)
            installSceneFactory(c.kind, [](int) -> CCScene* { return nullptr; });
        else if (c.change == Remove)
            installSceneFactory(c.kind, nullptr);
        s_calls.clear();
        TransitionScene* next = TransitionScene::create();
        next->setNextScene(c.type, 3);
        EXPECT_NE(dynamic_cast<Screen*>(switchTo(next)), nullptr);
        EXPECT_EQ(s_calls, std::vector<std::string> {"title -1"});
    }

    // Not even a title: the switch stays rather than fade to nothing.
    clearSceneFactories();
    TransitionScene* next = TransitionScene::create();
    next->setNextScene(TransitionScene::kSceneCity, -1);
    EXPECT_EQ(switchTo(next), next);
    frames(5);
    EXPECT_EQ(director->getRunningScene(), next);
    EXPECT_EQ(director->getNextScene(), nullptr);
}

TEST_F(TransitionSceneTest, TheHeldSceneObjectIsShownAndLetGo)
{
    CCScene* first = CCScene::create();
    CCScene* second = CCScene::create();
    first->retain();
    second->retain();
    TransitionScene* next = TransitionScene::create();
    next->retain();
    CCAutoreleasePoolStack::sharedPoolStack()->popPool();

    next->setNextSceneObject(first);
    EXPECT_EQ(first->retainCount(), 2u);
    next->setNextSceneObject(second);
    EXPECT_EQ(first->retainCount(), 1u);  // a second object lets the first go
    EXPECT_EQ(second->retainCount(), 2u);
    EXPECT_EQ(next->getNextSceneType(), TransitionScene::kSceneObject);

    // It is what the switch shows; no factory is asked.
    EXPECT_EQ(switchTo(next), second);
    EXPECT_TRUE(s_calls.empty());

    // Gone from the stage, the switch lets go of the object with itself.
    director->replaceScene(CCScene::create());
    frames(2);
    const unsigned held = second->retainCount();
    next->release();
    EXPECT_EQ(second->retainCount(), held - 1);
    first->release();
    second->release();
}

TEST_F(TransitionSceneTest, TheTargetIsBuiltAfterTheOutgoingSceneLeft)
{
    for (int type : {TransitionScene::kSceneCity, TransitionScene::kSceneLevel}) {
        SCOPED_TRACE(type);
        s_exitedWhenBuilt.clear();
        TransitionScene* next = TransitionScene::create();
        next->setNextScene(type, -1);
        switchTo(next);
        EXPECT_EQ(s_exitedWhenBuilt, std::vector<bool> {true});
    }
}

}  // namespace
