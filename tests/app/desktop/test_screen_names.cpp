// The screens as the roads' lines name them: a name a person reads for each
// of the game's screens, for the way from one to the next, and in the line
// of a road that stood still.
#include "app/desktop/roadkit/ScreenNames.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "app/desktop/roads/tour/TourRoad.h"
#include "engine/scene/CCScene.h"
#include "engine/transitions/CCTransition.h"
#include "game/flow/boot/SplashScene.h"
#include "game/flow/boot/StoryScene.h"
#include "game/foundation/navigation/SceneFactories.h"
#include "game/ui/scenes/TransitionScene.h"
#include "support/scene_fixture.h"

using namespace engine;

namespace {

// The kinds the name test walks. A kind added here also needs its recogniser installed in SetUp,
// or its tagged scene would match none of them and its name would differ from the kind's.
constexpr SceneKind kScreenNameKinds[] = {SceneKind::Title, SceneKind::Battle, SceneKind::Level,
    SceneKind::City, SceneKind::Arena, SceneKind::Info, SceneKind::Reload};
// A plain scene stands for a screen of a kind by its tag.
constexpr int kScreenNameTagBase = 700;

// Base plus enum value gives each kind a tag of its own, so just one recogniser answers for a
// tagged scene. The plain scene in the cases below, never given a tag, has to match none of them.
int screenNameTag(SceneKind kind)
{
    return kScreenNameTagBase + static_cast<int>(kind);
}

CCScene* screenNameScene(SceneKind kind)
{
    CCScene* scene = CCScene::create();
    scene->setTag(screenNameTag(kind));
    return scene;
}

// The recognisers compare tags, so a bare CCScene is enough to be taken for any kind. The makers
// return null: a name that comes out right for a switcher's destination was therefore worked out
// from its type or its given scene, not from a scene built through these factories.
class ScreenNamesTest : public vmtest::SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so the failure has
        // to be looked for here before going on.
        if (HasFatalFailure())
            return;
        // Each kind recognises its tag, as the game's recognise their classes.
        installSceneFactory(
            SceneKind::Title, [](int) -> CCScene* { return nullptr; },
            [](CCScene* s) { return s->getTag() == screenNameTag(SceneKind::Title); });
        installSceneFactory(
            SceneKind::Battle, [](int) -> CCScene* { return nullptr; },
            [](CCScene* s) { return s->getTag() == screenNameTag(SceneKind::Battle); });
        installSceneFactory(
            SceneKind::Level, [](int) -> CCScene* { return nullptr; },
            [](CCScene* s) { return s->getTag() == screenNameTag(SceneKind::Level); });
        installSceneFactory(
            SceneKind::City, [](int) -> CCScene* { return nullptr; },
            [](CCScene* s) { return s->getTag() == screenNameTag(SceneKind::City); });
        installSceneFactory(
            SceneKind::Arena, [](int) -> CCScene* { return nullptr; },
            [](CCScene* s) { return s->getTag() == screenNameTag(SceneKind::Arena); });
        installSceneFactory(
            SceneKind::Info, [](int) -> CCScene* { return nullptr; },
            [](CCScene* s) { return s->getTag() == screenNameTag(SceneKind::Info); });
        installSceneFactory(
            SceneKind::Reload, [](int) -> CCScene* { return nullptr; },
            [](CCScene* s) { return s->getTag() == screenNameTag(SceneKind::Reload); });
    }
};

// Both forms of screenName are held together: the one that takes a kind, and the one that takes a
// scene and must first recognise it.
TEST_F(ScreenNamesTest, EachScreenHasANameOfItsOwnThatAPersonReads)
{
    std::set<std::string> names;
    for (SceneKind kind : kScreenNameKinds) {
        const std::string name = roadkit::screenName(kind);
        SCOPED_TRACE(name);
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix check.
        EXPECT_EQ(name.rfind("the ", 0), 0u);
        EXPECT_EQ(name.find("Scene"), std::string::npos);
        for (char c : name)
            EXPECT_TRUE(c == ' ' || (c >= 'a' && c <= 'z')) << "a class's name, not a person's";
        // insert gives false in its second part when the name is already in the set, which is how
        // a duplicate shows.
        EXPECT_TRUE(names.insert(name).second) << "two screens with one name";
        EXPECT_EQ(roadkit::screenName(screenNameScene(kind)), name);
    }
    EXPECT_EQ(roadkit::screenName(SceneKind::City), std::string("the city"));
    EXPECT_EQ(roadkit::screenName(SceneKind::Level), std::string("the level map"));
}

// The name has to be found through the wrappers: a fade holding a switcher bound for the city
// still reads "the way to the city", with "the way to" said once. Type 9, which the switcher does
// not list, is named as the arena.
TEST_F(ScreenNamesTest, TheWayBetweenScreensIsNamedByWhereItGoes)
{
    // A given scene object replaces the type: the battle row passes -1 as its type and is named by
    // the object alone.
    const auto switcher = [](int type, CCScene* object = nullptr) {
        TransitionScene* next = TransitionScene::create();
        if (object)
            next->setNextSceneObject(object);
        else
            next->setNextScene(type, 7);
        return next;
    };
    const struct {
        const char* what;
        // A function and not a scene, so each scene is made when its own row runs and not while
        // the table is filled.
        std::function<CCScene*()> scene;
        const char* name;
    } cases[] = {
        {"none", [] { return nullptr; }, "no screen"},
        {"the city", [] { return screenNameScene(SceneKind::City); }, "the city"},
        {"the switcher to a level", [&] { return switcher(TransitionScene::kSceneLevel); },
            "the way to the level map"},
        {"the switcher to a type it does not list", [&] { return switcher(9); }, "the way to the arena"},
        {"the switcher to a scene given", [&] { return switcher(-1, screenNameScene(SceneKind::Battle)); },
            "the way to the battle"},
        {"the fade into the switcher to the city",
            [&] { return CCTransitionFade::create(0.01f, switcher(TransitionScene::kSceneCity)); },
            "the way to the city"},
        {"the fade to the title",
            [] { return CCTransitionFade::create(0.5f, screenNameScene(SceneKind::Title)); },
            "the way to the title"},
        {"the splash", [] { return SplashScene::createScene(); }, "the splash"},
        {"the story", [] { return StoryScene::createScene(); }, "the story"},
        {"a plain scene", [] { return CCScene::create(); }, "a screen the road does not know"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CCScene* scene = c.scene();
        // Only the first row means to pass null. Elsewhere a scene that could not be made would
        // otherwise show up as a puzzling "no screen".
        if (std::string(c.what) != "none")
            ASSERT_NE(scene, nullptr);
        EXPECT_EQ(roadkit::screenName(scene), c.name);
    }
}

TEST_F(ScreenNamesTest, ATourThatStoodStillNamesTheScreenItStoodOn)
{
    // The road is handed no scene, so it has to find the one the director is running; the frame
    // after runWithScene lets the director take it up first.
    director->runWithScene(screenNameScene(SceneKind::City));
    frame();
    TourRoad road;
    // The limit is 240 s and must be passed, not just met, so second 241 is the first that can
    // stop the road and the last the loop asks.
    for (int second = 0; second <= 241 && !road.done(); ++second)
        road.checkStill(second);
    ASSERT_TRUE(road.failed());
    // The comma before and the semicolon after pin where the screen stands in the sentence: after
    // the place and before the last move.
    EXPECT_NE(road.failure().find(", on the city; it last moved on with"), std::string::npos)
        << road.failure();
    EXPECT_EQ(road.failure().find("Scene"), std::string::npos) << road.failure();
}

}  // namespace
