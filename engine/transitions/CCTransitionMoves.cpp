// The transitions that move the scenes: oriented ones, the roto-zoom and
// the jump-zoom, the moves, slides, and the shrink and grow.
#include "engine/transitions/CCTransition.h"
#include "engine/transitions/TransitionKit.h"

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

// --- CCTransitionSceneOriented ------------------------------------------------------

CCTransitionSceneOriented* CCTransitionSceneOriented::create(
    float duration, CCScene* scene, tOrientation orientation)
{
    return makeOriented<CCTransitionSceneOriented>(duration, scene, orientation);
}

// The base initialiser runs first and can refuse; the orientation is then left unset and
// makeOriented deletes the object. Whatever the base does while initialising, such as ordering the
// scenes, happens before m_eOrientation holds the requested value.
bool CCTransitionSceneOriented::initWithTime(float duration, CCScene* scene, tOrientation orientation)
{
    if (!CCTransitionScene::initWithTime(duration, scene))
        return false;
    m_eOrientation = orientation;
    return true;
}

// --- CCTransitionRotoZoom ------------------------------------------------------

CCTransitionRotoZoom* CCTransitionRotoZoom::create(float duration, CCScene* scene)
{
    return makeTransition<CCTransitionRotoZoom>(duration, scene);
}

// The outgoing scene spins away in the first half and the incoming one spins up in the second.
// With a duration of 1, the outgoing scene shrinks through two full turns in 0.5 and then waits
// 0.5. Reversing that sequence puts the wait first, so the incoming scene starts growing just as
// the other has shrunk away.
void CCTransitionRotoZoom::onSceneEnter()
{
    CCTransitionScene::onSceneEnter();
    // CCScaleBy multiplies the scale it finds when it starts, so both scales have to be set before
    // the actions run. The reversed action multiplies by 1000, which brings 0.001 back to full
    // size.
    m_pInScene->setScale(0.001f);
    m_pOutScene->setScale(1.0f);
    m_pInScene->setAnchorPoint(CCPoint(0.5f, 0.5f));
    m_pOutScene->setAnchorPoint(CCPoint(0.5f, 0.5f));
    CCActionInterval* rotozoom = sequence(
        spawn(CCScaleBy::create(m_fDuration / 2, 0.001f), CCRotateBy::create(m_fDuration / 2, 360 * 2)),
        CCDelayTime::create(m_fDuration / 2));
    m_pOutScene->runAction(rotozoom);
    m_pInScene->runAction(sequence(rotozoom->reverse(), CC_COMPLETE(this)));
}

// --- CCTransitionJumpZoom ------------------------------------------------------

CCTransitionJumpZoom* CCTransitionJumpZoom::create(float duration, CCScene* scene)
{
    return makeTransition<CCTransitionJumpZoom>(duration, scene);
}

// The duration is split into quarters. With a duration of 4, the outgoing scene shrinks to half
// size until 1 and jumps out until 2 while the incoming one waits; the incoming scene then jumps
// in until 3 and grows to full size until 4, when the transition completes.
void CCTransitionJumpZoom::onSceneEnter()
{
    CCTransitionScene::onSceneEnter();
    const CCSize size = winSize();
    m_pInScene->setScale(0.5f);
    m_pInScene->setPosition(CCPoint(size.width, 0));
    m_pInScene->setAnchorPoint(CCPoint(0.5f, 0.5f));
    m_pOutScene->setAnchorPoint(CCPoint(0.5f, 0.5f));
    // In a window 480 wide this moves a scene 480 to the left in two hops, each 120 high. The
    // incoming scene starts at x = 480, so the same jump lands it at 0.
    CCActionInterval* jump = CCJumpBy::create(m_fDuration / 4, CCPoint(-size.width, 0), size.width / 4, 2);
    CCActionInterval* scaleIn = CCScaleTo::create(m_fDuration / 4, 1.0f);
    CCActionInterval* scaleOut = CCScaleTo::create(m_fDuration / 4, 0.5f);
    // The two scenes jump in different quarters; each gets a jump of its own
    // so the one finishing never moves the one starting.
    CCActionInterval* jumpIn = static_cast<CCActionInterval*>(jump->copy());
    // The copy comes back as a reference owned here, so it is handed to the autorelease pool like
    // the actions made by create.
    jumpIn->autorelease();
    m_pOutScene->runAction(sequence(scaleOut, jump));
    m_pInScene->runAction(
        sequence(CCDelayTime::create(m_fDuration / 2), sequence(jumpIn, scaleIn), CC_COMPLETE(this)));
}

// --- move in ------------------------------------------------------

CCTransitionMoveInL* CCTransitionMoveInL::create(float duration, CCScene* scene)
{
    return makeTransition<CCTransitionMoveInL>(duration, scene);
}

// The steps are virtual hooks: the variants for the other edges define only their own placeScenes
// and share the rest. The scene must be placed before the action runs, because the move starts
// from wherever the scene then stands. The outgoing scene gets no action and stays put.
void CCTransitionMoveInL::onSceneEnter()
{
    CCTransitionScene::onSceneEnter();
    placeScenes();
    m_pInScene->runAction(sequence(easeAction(makeAction()), CC_COMPLETE(this)));
}

// The target is absolute, so the same action brings the scene home from whichever edge placeScenes
// chose.
CCActionInterval* CCTransitionMoveInL::makeAction()
{
    return CCMoveTo::create(m_fDuration, CCPoint(0, 0));
}

// With a rate of 2 the progress is the square root of the elapsed fraction: a quarter of the way
// through the time, the scene has covered half the distance, and it slows towards the end.
CCActionInterval* CCTransitionMoveInL::easeAction(CCActionInterval* action)
{
    return CCEaseOut::create(action, 2.0f);
}

void CCTransitionMoveInL::placeScenes()
{
    m_pInScene->setPosition(CCPoint(-winSize().width, 0));
}

CCTransitionMoveInR* CCTransitionMoveInR::create(float duration, CCScene* scene)
{
    return makeTransition<CCTransitionMoveInR>(duration, scene);
}

void CCTransitionMoveInR::placeScenes()
{
    m_pInScene->setPosition(CCPoint(winSize().width, 0));
}

CCTransitionMoveInT* CCTransitionMoveInT::create(float duration, CCScene* scene)
{
    return makeTransition<CCTransitionMoveInT>(duration, scene);
}

void CCTransitionMoveInT::placeScenes()
{
    m_pInScene->setPosition(CCPoint(0, winSize().height));
}

CCTransitionMoveInB* CCTransitionMoveInB::create(float duration, CCScene* scene)
{
    return makeTransition<CCTransitionMoveInB>(duration, scene);
}

void CCTransitionMoveInB::placeScenes()
{
    m_pInScene->setPosition(CCPoint(0, -winSize().height));
}

// --- slide in ------------------------------------------------------

// Half a point short of the window, so no seam of background shows between
// the scenes.
static const float kSlideOverlap = 0.5f;

CCTransitionSlideInL* CCTransitionSlideInL::create(float duration, CCScene* scene)
{
    return makeTransition<CCTransitionSlideInL>(duration, scene);
}

// The scenes overlap by half a point, and this decides which of them is drawn over that strip.
// Here it is the outgoing scene.
void CCTransitionSlideInL::orderScenes()
{
    m_bIsInSceneOnTop = false;
}

// Both scenes travel the same distance in the same time, so they stay side by side throughout.
// Each needs its own action object, since a running action is bound to one target. Only the
// outgoing scene's sequence carries the completion call, so it is made once.
void CCTransitionSlideInL::onSceneEnter()
{
    CCTransitionScene::onSceneEnter();
    placeScenes();
    CCActionInterval* in = makeAction();
    CCActionInterval* out = makeAction();
    m_pInScene->runAction(easeAction(in));
    m_pOutScene->runAction(sequence(easeAction(out), CC_COMPLETE(this)));
}

// This offset and the one in makeAction must cancel out, or the incoming scene would not end at
// the origin. In a window 480 wide it starts at -479.5 and moves by 479.5.
void CCTransitionSlideInL::placeScenes()
{
    m_pInScene->setPosition(CCPoint(-(winSize().width - kSlideOverlap), 0));
}

// The move is relative because both scenes use it from different starting points: the incoming one
// ends at 0, the outgoing one at the full offset.
CCActionInterval* CCTransitionSlideInL::makeAction()
{
    return CCMoveBy::create(m_fDuration, CCPoint(winSize().width - kSlideOverlap, 0));
}

// Applied to both scenes alike; easing only one would pull them apart midway.
CCActionInterval* CCTransitionSlideInL::easeAction(CCActionInterval* action)
{
    return CCEaseOut::create(action, 2.0f);
}

CCTransitionSlideInR* CCTransitionSlideInR::create(float duration, CCScene* scene)
{
    return makeTransition<CCTransitionSlideInR>(duration, scene);
}

void CCTransitionSlideInR::orderScenes()
{
    m_bIsInSceneOnTop = true;
}

void CCTransitionSlideInR::placeScenes()
{
    m_pInScene->setPosition(CCPoint(winSize().width - kSlideOverlap, 0));
}

// Mirrors placeScenes with the sign turned: from 479.5 back by 479.5 in a window 480 wide.
CCActionInterval* CCTransitionSlideInR::makeAction()
{
    return CCMoveBy::create(m_fDuration, CCPoint(-(winSize().width - kSlideOverlap), 0));
}

CCTransitionSlideInT* CCTransitionSlideInT::create(float duration, CCScene* scene)
{
    return makeTransition<CCTransitionSlideInT>(duration, scene);
}

void CCTransitionSlideInT::orderScenes()
{
    m_bIsInSceneOnTop = false;
}

void CCTransitionSlideInT::placeScenes()
{
    m_pInScene->setPosition(CCPoint(0, winSize().height - kSlideOverlap));
}

// Downwards is negative y, so in a window 320 high the incoming scene drops from 319.5 to 0.
CCActionInterval* CCTransitionSlideInT::makeAction()
{
    return CCMoveBy::create(m_fDuration, CCPoint(0, -(winSize().height - kSlideOverlap)));
}

CCTransitionSlideInB* CCTransitionSlideInB::create(float duration, CCScene* scene)
{
    return makeTransition<CCTransitionSlideInB>(duration, scene);
}

void CCTransitionSlideInB::orderScenes()
{
    m_bIsInSceneOnTop = true;
}

void CCTransitionSlideInB::placeScenes()
{
    m_pInScene->setPosition(CCPoint(0, -(winSize().height - kSlideOverlap)));
}

CCActionInterval* CCTransitionSlideInB::makeAction()
{
    return CCMoveBy::create(m_fDuration, CCPoint(0, winSize().height - kSlideOverlap));
}

// --- shrink and grow ------------------------------------------------------

CCTransitionShrinkGrow* CCTransitionShrinkGrow::create(float duration, CCScene* scene)
{
    return makeTransition<CCTransitionShrinkGrow>(duration, scene);
}

// Both scenes scale at once over the whole duration, each about its own anchor. The scales are set
// first because CCScaleTo works from the current scale to an absolute one. The completion call
// hangs on the outgoing scene alone.
void CCTransitionShrinkGrow::onSceneEnter()
{
    CCTransitionScene::onSceneEnter();
    m_pInScene->setScale(0.001f);
    m_pOutScene->setScale(1.0f);
    // The float divisor matters: 2 / 3 in integers would be 0. In a scene 480 wide the incoming
    // scene grows about x = 320 and the outgoing one shrinks about x = 160.
    m_pInScene->setAnchorPoint(CCPoint(2 / 3.0f, 0.5f));
    m_pOutScene->setAnchorPoint(CCPoint(1 / 3.0f, 0.5f));
    m_pInScene->runAction(easeAction(CCScaleTo::create(m_fDuration, 1.0f)));
    m_pOutScene->runAction(sequence(easeAction(CCScaleTo::create(m_fDuration, 0.01f)), CC_COMPLETE(this)));
}

CCActionInterval* CCTransitionShrinkGrow::easeAction(CCActionInterval* action)
{
    return CCEaseOut::create(action, 2.0f);
}

}  // namespace engine
