/*
 * Carries the change from the running scene to a new one. Creating a transition retains both
 * scenes and turns touches off; entering it enters the incoming scene, and each draw visits both
 * in the chosen order. When the visual part ends, completeTransition tidies the scenes and
 * schedules switchToIncomingScene, which has the director replace the transition and turns touches
 * on again. The fade builds on this by laying a coloured layer over the scenes and letting its
 * action sequence make the calls.
 */
#include "engine/transitions/CCTransition.h"

#include "engine/actions/CCActionCamera.h"
#include "engine/actions/CCActionEase.h"
#include "engine/actions/CCActionInstant.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/effects/CCActionGrid.h"
#include "engine/effects/CCActionTiledGrid.h"
#include "engine/input/CCTouchDispatcher.h"
#include "engine/scene/CCCamera.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCLayer.h"
#include "engine/sprites/CCRenderTexture.h"
#include "engine/sprites/CCSprite.h"

namespace engine {

namespace {

void setTouchDelivery(bool enabled)
{
    if (!CCDirector::hasSharedDirector())
        return;
    if (CCTouchDispatcher* dispatcher = CCDirector::sharedDirector()->getTouchDispatcher())
        dispatcher->setDispatchEnabled(enabled);
}

// Undoes whatever the visual part did to a scene, so that it can be used on its own afterwards.
void resetScene(CCScene* scene, bool visible)
{
    scene->setVisible(visible);
    scene->setPosition(CCPoint(0.0f, 0.0f));
    scene->setScale(1.0f);
    scene->setRotation(0.0f);
    scene->getCamera()->restore();
}

}  // namespace

// --- CCTransitionScene -------------------------------------------------------------

CCTransitionScene::CCTransitionScene() = default;

// Either pointer is still null when initWithTime failed or was never called.
CCTransitionScene::~CCTransitionScene()
{
    if (m_pInScene)
        m_pInScene->release();
    if (m_pOutScene)
        m_pOutScene->release();
}

CCTransitionScene* CCTransitionScene::create(float duration, CCScene* scene)
{
    CCTransitionScene* transition = new CCTransitionScene();
    if (!transition->initWithTime(duration, scene)) {
        delete transition;
        return nullptr;
    }
    transition->autorelease();
    return transition;
}

bool CCTransitionScene::initWithTime(float duration, CCScene* scene)
{
    if (!scene || !CCScene::init())
        return false;
    m_fDuration = duration;
    m_pInScene = scene;
    m_pInScene->retain();
    // With no scene running, an empty one stands in, so the other methods can use m_pOutScene
    // without a null check.
    m_pOutScene = CCDirector::sharedDirector()->getRunningScene();
    if (!m_pOutScene)
        m_pOutScene = CCScene::create();
    m_pOutScene->retain();
    setTouchDelivery(false);
    // A virtual call made here rather than in the constructor, so that a subclass's override is
    // the one that runs.
    orderScenes();
    return true;
}

void CCTransitionScene::orderScenes()
{
    m_bIsInSceneOnTop = true;
}

void CCTransitionScene::onSceneEnter()
{
    // Until the switch is asked for, the call that brought this transition
    // in says whether the outgoing scene leaves the stack for good.
    if (!m_bSwitchRequested)
        m_bIsSendCleanup = CCDirector::sharedDirector()->getSendCleanupToScene();
    CCScene::onSceneEnter();
    m_pInScene->onSceneEnter();
}

// The outgoing scene gets its exit here and not when the transition began, as it was still being
// drawn until now.
void CCTransitionScene::onSceneExit()
{
    CCScene::onSceneExit();
    m_pOutScene->onSceneExit();
    m_pInScene->onSceneEnterTransitionDone();
    // Replaced before it asked for the switch: touches would otherwise stay
    // off for good, unless another transition takes over.
    if (!m_bSwitchRequested) {
        // A transition that comes next has already turned touches off when it was created, and
        // turning them on here would undo that.
        CCScene* next = CCDirector::sharedDirector()->getNextScene();
        if (!next || !next->isTransitionScene())
            setTouchDelivery(true);
    }
}

void CCTransitionScene::cleanup()
{
    CCScene::cleanup();
    // An outgoing scene that stays on the stack must keep its actions and timers for its return,
    // so it is cleaned up only when it leaves for good.
    if (m_bIsSendCleanup)
        m_pOutScene->cleanup();
}

void CCTransitionScene::draw()
{
    CCScene::draw();
    // The scene visited last is drawn over the other.
    if (m_bIsInSceneOnTop) {
        m_pOutScene->visit();
        m_pInScene->visit();
    } else {
        m_pInScene->visit();
        m_pOutScene->visit();
    }
}

void CCTransitionScene::completeTransition()
{
    resetScene(m_pInScene, true);
    resetScene(m_pOutScene, false);
    // The switch waits for the scheduler because this method is usually called from inside a
    // running action, and replacing the scene there would pull down the nodes that action works
    // on.
    scheduleTimer(CC_TIMER_HANDLER(CCTransitionScene::switchToIncomingScene), 0.0f);
}

void CCTransitionScene::switchToIncomingScene(float dt)
{
    (void)dt;
    // Unscheduled first, since a timer with interval 0 would otherwise fire again on the next
    // tick.
    unscheduleTimer(CC_TIMER_HANDLER(CCTransitionScene::switchToIncomingScene));
    CCDirector* director = CCDirector::sharedDirector();
    // Read before replaceScene, so it still tells how this transition was brought in. The flag set
    // next stops onSceneEnter from overwriting it and onSceneExit from handling touches a second
    // time.
    m_bIsSendCleanup = director->getSendCleanupToScene();
    m_bSwitchRequested = true;
    director->replaceScene(m_pInScene);
    setTouchDelivery(true);
    // completeTransition hid the outgoing scene; it is shown again because it may still be on the
    // stack and come back later.
    m_pOutScene->setVisible(true);
}

void CCTransitionScene::showIncomingHideOutgoing()
{
    m_pInScene->setVisible(true);
    m_pOutScene->setVisible(false);
}

// --- CCTransitionFade -------------------------------------------------------------

CCTransitionFade::CCTransitionFade() = default;

CCTransitionFade* CCTransitionFade::create(float duration, CCScene* scene, const ccColor3B& color)
{
    CCTransitionFade* transition = new CCTransitionFade();
    if (!transition->initWithTime(duration, scene, color)) {
        delete transition;
        return nullptr;
    }
    transition->autorelease();
    return transition;
}

CCTransitionFade* CCTransitionFade::create(float duration, CCScene* scene)
{
    return create(duration, scene, ccColor3B {0, 0, 0});
}

bool CCTransitionFade::initWithTime(float duration, CCScene* scene, const ccColor3B& color)
{
    if (!CCTransitionScene::initWithTime(duration, scene))
        return false;
    m_tColor = ccColor4B {color.r, color.g, color.b, 0};
    return true;
}

bool CCTransitionFade::initWithTime(float duration, CCScene* scene)
{
    return initWithTime(duration, scene, ccColor3B {0, 0, 0});
}

void CCTransitionFade::onSceneEnter()
{
    CCTransitionScene::onSceneEnter();
    CCLayerColor* layer = CCLayerColor::create(m_tColor);
    if (!layer)
        return;
    m_pInScene->setVisible(false);
    // The positive z order puts the layer over both scenes, which the transition paints in its own
    // draw.
    addChild(layer, kTransitionFadeLayerZ, kSceneFade);
    CCNode* fade = getChildByTag(kSceneFade);
    // A duration of 1 gives 0.5 seconds to cover the outgoing scene and 0.5 to uncover the
    // incoming one. The swap sits between the two, when the layer is opaque and hides it.
    CCFiniteTimeAction* sequence = CCSequence::create(CCFadeIn::create(m_fDuration / 2),
        CCCallFunc::create(this, CC_CALLFUNC_HANDLER(CCTransitionScene::showIncomingHideOutgoing)),
        CCFadeOut::create(m_fDuration / 2),
        CCCallFunc::create(this, CC_CALLFUNC_HANDLER(CCTransitionScene::completeTransition)), nullptr);
    fade->runAction(sequence);
}

void CCTransitionFade::onSceneExit()
{
    CCTransitionScene::onSceneExit();
    // With cleanup: a fade cut short still has its sequence, whose call-backs
    // keep this transition (and both scenes) alive.
    removeChildByTag(kSceneFade, true);
}

}  // namespace engine
