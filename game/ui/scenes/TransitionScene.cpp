#include "game/ui/scenes/TransitionScene.h"

#include "engine/base/CCCommon.h"
#include "engine/scene/CCDirector.h"
#include "engine/transitions/CCTransition.h"
#include "game/foundation/navigation/SceneFactories.h"

using namespace engine;

namespace {

// Negative parameters all mean the target's default, which the factories
// take as -1.
int selection(int param)
{
    return param < 0 ? -1 : param;
}

}  // namespace

TransitionScene* TransitionScene::create()
{
    TransitionScene* scene = new TransitionScene();
    if (!scene->init()) {
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    return scene;
}

TransitionScene::~TransitionScene()
{
    if (nextSceneObject)
        nextSceneObject->release();
}

bool TransitionScene::init()
{
    return CCScene::init();
}

TransitionScene* TransitionScene::setNextScene(int type, int param)
{
    nextSceneType = type;
    nextSceneParam = param;
    return this;
}

void TransitionScene::setNextSceneObject(CCScene* scene)
{
    if (scene)
        scene->retain();
    if (nextSceneObject)
        nextSceneObject->release();
    nextSceneObject = scene;
}

void TransitionScene::onSceneEnterTransitionDone()
{
    // The base step is left out on purpose: this scene has no children that
    // would want it, and the switch must wait for the next tick, when the
    // director has let go of the outgoing scene.
    scheduleTimerOnce(CC_TIMER_HANDLER(TransitionScene::update), 0.0f);
}

void TransitionScene::update(float)
{
    CCScene* target = buildTarget();
    if (!target) {
        // A fade needs a scene to fade to; the title is the screen every
        // road of the game starts again from.
        CCConsoleLog(
            "TransitionScene: no scene for type %d (%d), going to the title", nextSceneType, nextSceneParam);
        target = createSceneOfKind(SceneKind::Title);
    }
    if (!target) {
        CCConsoleLog("TransitionScene: no title scene either, staying");
        return;
    }
    if (CCTransitionFade* fade = CCTransitionFade::create(0.01f, target, ccBLACK))
        CCDirector::sharedDirector()->replaceScene(fade);
}

CCScene* TransitionScene::buildTarget()
{
    switch (nextSceneType) {
    case kSceneObject:
        return nextSceneObject;
    case kSceneTitle:
        return createSceneOfKind(SceneKind::Title);
    case kSceneBattle:
        return createSceneOfKind(SceneKind::Battle);
    case kSceneLevel:
        return createSceneOfKind(SceneKind::Level, selection(nextSceneParam));
    case kSceneCity:
        return createSceneOfKind(SceneKind::City);
    case kSceneInfo:
        return createSceneOfKind(SceneKind::Info);
    case kSceneArena:
    default:
        return createSceneOfKind(SceneKind::Arena, selection(nextSceneParam));
    }
}
