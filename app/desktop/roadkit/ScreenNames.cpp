#include "app/desktop/roadkit/ScreenNames.h"

#include "engine/base/CCArray.h"
#include "engine/scene/CCScene.h"
#include "engine/transitions/CCTransition.h"
#include "game/flow/boot/SplashScene.h"
#include "game/flow/boot/StoryScene.h"
#include "game/ui/scenes/TransitionScene.h"

namespace {

constexpr SceneKind kNamedScreenKinds[] = {SceneKind::Title, SceneKind::Battle, SceneKind::Level,
    SceneKind::City, SceneKind::Arena, SceneKind::Info, SceneKind::Reload};

constexpr char kWayToScreen[] = "the way to ";

// The kind of screen a scene switcher builds for its type; any type it
// does not list opens the arena, as the switcher does.
SceneKind switcherTargetKind(int type)
{
    switch (type) {
    case TransitionScene::kSceneTitle:
        return SceneKind::Title;
    case TransitionScene::kSceneBattle:
        return SceneKind::Battle;
    case TransitionScene::kSceneLevel:
        return SceneKind::Level;
    case TransitionScene::kSceneCity:
        return SceneKind::City;
    case TransitionScene::kSceneInfo:
        return SceneKind::Info;
    default:
        return SceneKind::Arena;
    }
}

// "the way to <target>", once: a fade into the switcher on its way to the
// city is the way to the city, not the way to the way.
std::string wayToScreen(const std::string& target)
{
    return target.rfind(kWayToScreen, 0) == 0 ? target : kWayToScreen + target;
}

// The start-up's screens are plain scenes holding their layer.
template <class Layer> bool holdsLayer(engine::CCScene* scene)
{
    engine::CCArray* children = scene->getChildren();
    for (unsigned int i = 0; children && i < children->count(); ++i)
        if (dynamic_cast<Layer*>(children->objectAtIndex(i)))
            return true;
    return false;
}

}  // namespace

namespace roadkit {

const char* screenName(SceneKind kind)
{
    switch (kind) {
    case SceneKind::Title:
        return "the title";
    case SceneKind::Battle:
        return "the battle";
    case SceneKind::Level:
        return "the level map";
    case SceneKind::City:
        return "the city";
    case SceneKind::Arena:
        return "the arena";
    case SceneKind::Info:
        return "the info screen";
    case SceneKind::Reload:
        return "the restart";
    }
    return "a screen the road does not know";
}

std::string screenName(engine::CCScene* scene)
{
    if (!scene)
        return "no screen";
    for (SceneKind kind : kNamedScreenKinds)
        if (isSceneOfKind(scene, kind))
            return screenName(kind);
    if (auto* fade = dynamic_cast<engine::CCTransitionScene*>(scene))
        return wayToScreen(screenName(fade->getIncomingScene()));
    if (auto* switcher = dynamic_cast<TransitionScene*>(scene)) {
        if (switcher->getNextSceneType() == TransitionScene::kSceneObject)
            return switcher->getNextSceneObject() ? wayToScreen(screenName(switcher->getNextSceneObject()))
                                                  : wayToScreen(screenName(SceneKind::Title));
        return wayToScreen(screenName(switcherTargetKind(switcher->getNextSceneType())));
    }
    if (holdsLayer<SplashScene>(scene))
        return "the splash";
    if (holdsLayer<StoryScene>(scene))
        return "the story";
    return "a screen the road does not know";
}

}  // namespace roadkit
