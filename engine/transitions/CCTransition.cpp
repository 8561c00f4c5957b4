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
    m_pOutScene = CCDirector::sharedDirector()->getRunningScene();
    if (!m_pOutScene)
        m_pOutScene = CCScene::create();
    m_pOutScene->retain();
    setTouchDelivery(false);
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

void CCTransitionScene::onSceneExit()
{
    CCScene::onSceneExit();
    m_pOutScene->onSceneExit();
    m_pInScene->onSceneEnterTransitionDone();
    // Replaced before it asked for the switch: touches would otherwise stay
    // off for good, unless another transition takes over.
    if (!m_bSwitchRequested) {
        CCScene* next = CCDirector::sharedDirector()->getNextScene();
        if (!next || !next->isTransitionScene())
            setTouchDelivery(true);
    }
}

void CCTransitionScene::cleanup()
{
    CCScene::cleanup();
    if (m_bIsSendCleanup)
        m_pOutScene->cleanup();
}

void CCTransitionScene::draw()
{
    CCScene::draw();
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
    scheduleTimer(CC_TIMER_HANDLER(CCTransitionScene::switchToIncomingScene), 0.0f);
}

void CCTransitionScene::switchToIncomingScene(float dt)
{
    (void)dt;
    unscheduleTimer(CC_TIMER_HANDLER(CCTransitionScene::switchToIncomingScene));
    CCDirector* director = CCDirector::sharedDirector();
    m_bIsSendCleanup = director->getSendCleanupToScene();
    m_bSwitchRequested = true;
    director->replaceScene(m_pInScene);
    setTouchDelivery(true);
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
    addChild(layer, kTransitionFadeLayerZ, kSceneFade);
    CCNode* fade = getChildByTag(kSceneFade);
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

// --- shared by the families -------------------------------------------------------

namespace {

// Constructs, initialises through the virtual initialiser, and autoreleases;
// null (the object destroyed) when initialisation fails.
template <class T> T* makeTransition(float duration, CCScene* scene)
{
    T* transition = new T();
    if (!transition->initWithTime(duration, scene)) {
        delete transition;
        return nullptr;
    }
    transition->autorelease();
    return transition;
}

template <class T> T* makeOriented(float duration, CCScene* scene, tOrientation orientation)
{
    T* transition = new T();
    if (!transition->initWithTime(duration, scene, orientation)) {
        delete transition;
        return nullptr;
    }
    transition->autorelease();
    return transition;
}

CCActionInterval* sequence(CCFiniteTimeAction* first, CCFiniteTimeAction* second)
{
    return CCSequence::createWithTwoActions(first, second);
}

CCActionInterval* sequence(CCFiniteTimeAction* a, CCFiniteTimeAction* b, CCFiniteTimeAction* c)
{
    return sequence(sequence(a, b), c);
}

CCActionInterval* sequence(
    CCFiniteTimeAction* a, CCFiniteTimeAction* b, CCFiniteTimeAction* c, CCFiniteTimeAction* d)
{
    return sequence(sequence(a, b, c), d);
}

CCActionInterval* spawn(CCFiniteTimeAction* a, CCFiniteTimeAction* b)
{
    return CCSpawn::createWithTwoActions(a, b);
}

CCActionInterval* spawn(CCFiniteTimeAction* a, CCFiniteTimeAction* b, CCFiniteTimeAction* c)
{
    return spawn(spawn(a, b), c);
}

CCSize winSize()
{
    return CCDirector::sharedDirector()->getWinSize();
}

// The tile grid of the tile transitions: 12 rows, square cells.
ccGridSize tileGrid()
{
    const CCSize size = winSize();
    const float aspect = size.height > 0 ? size.width / size.height : 1.0f;
    return ccg(static_cast<int>(12.0f * aspect), 12);
}

}  // namespace

#define CC_COMPLETE(transition)                                                                              \
    CCCallFunc::create(transition, CC_CALLFUNC_HANDLER(CCTransitionScene::completeTransition))
#define CC_SHOW_IN_HIDE_OUT(transition)                                                                      \
    CCCallFunc::create(transition, CC_CALLFUNC_HANDLER(CCTransitionScene::showIncomingHideOutgoing))

// --- CCTransitionSceneOriented ------------------------------------------------------

CCTransitionSceneOriented* CCTransitionSceneOriented::create(
    float duration, CCScene* scene, tOrientation orientation)
{
    return makeOriented<CCTransitionSceneOriented>(duration, scene, orientation);
}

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

void CCTransitionRotoZoom::onSceneEnter()
{
    CCTransitionScene::onSceneEnter();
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

void CCTransitionJumpZoom::onSceneEnter()
{
    CCTransitionScene::onSceneEnter();
    const CCSize size = winSize();
    m_pInScene->setScale(0.5f);
    m_pInScene->setPosition(CCPoint(size.width, 0));
    m_pInScene->setAnchorPoint(CCPoint(0.5f, 0.5f));
    m_pOutScene->setAnchorPoint(CCPoint(0.5f, 0.5f));
    CCActionInterval* jump = CCJumpBy::create(m_fDuration / 4, CCPoint(-size.width, 0), size.width / 4, 2);
    CCActionInterval* scaleIn = CCScaleTo::create(m_fDuration / 4, 1.0f);
    CCActionInterval* scaleOut = CCScaleTo::create(m_fDuration / 4, 0.5f);
    // The two scenes jump in different quarters; each gets a jump of its own
    // so the one finishing never moves the one starting.
    CCActionInterval* jumpIn = static_cast<CCActionInterval*>(jump->copy());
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

void CCTransitionMoveInL::onSceneEnter()
{
    CCTransitionScene::onSceneEnter();
    placeScenes();
    m_pInScene->runAction(sequence(easeAction(makeAction()), CC_COMPLETE(this)));
}

CCActionInterval* CCTransitionMoveInL::makeAction()
{
    return CCMoveTo::create(m_fDuration, CCPoint(0, 0));
}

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

void CCTransitionSlideInL::orderScenes()
{
    m_bIsInSceneOnTop = false;
}

void CCTransitionSlideInL::onSceneEnter()
{
    CCTransitionScene::onSceneEnter();
    placeScenes();
    CCActionInterval* in = makeAction();
    CCActionInterval* out = makeAction();
    m_pInScene->runAction(easeAction(in));
    m_pOutScene->runAction(sequence(easeAction(out), CC_COMPLETE(this)));
}

void CCTransitionSlideInL::placeScenes()
{
    m_pInScene->setPosition(CCPoint(-(winSize().width - kSlideOverlap), 0));
}

CCActionInterval* CCTransitionSlideInL::makeAction()
{
    return CCMoveBy::create(m_fDuration, CCPoint(winSize().width - kSlideOverlap, 0));
}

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

void CCTransitionShrinkGrow::onSceneEnter()
{
    CCTransitionScene::onSceneEnter();
    m_pInScene->setScale(0.001f);
    m_pOutScene->setScale(1.0f);
    m_pInScene->setAnchorPoint(CCPoint(2 / 3.0f, 0.5f));
    m_pOutScene->setAnchorPoint(CCPoint(1 / 3.0f, 0.5f));
    m_pInScene->runAction(easeAction(CCScaleTo::create(m_fDuration, 1.0f)));
    m_pOutScene->runAction(sequence(easeAction(CCScaleTo::create(m_fDuration, 0.01f)), CC_COMPLETE(this)));
}

CCActionInterval* CCTransitionShrinkGrow::easeAction(CCActionInterval* action)
{
    return CCEaseOut::create(action, 2.0f);
}

// --- flips ------------------------------------------------------

namespace {

struct FlipAngles {
    float inAngleZ;
    float deltaZ;
};

FlipAngles flipAngles(bool firstPair)
{
    return firstPair ? FlipAngles {270, 90} : FlipAngles {90, -90};
}

// The plain flips: the outgoing scene turns away in the first half, the
// incoming one turns in during the second.
void runFlip(CCTransitionScene* transition, CCScene* in, CCScene* out, float duration, FlipAngles angles,
    float inAngleX, float outAngleX)
{
    in->setVisible(false);
    in->runAction(sequence(CCDelayTime::create(duration / 2), CCShow::create(),
        CCOrbitCamera::create(duration / 2, 1, 0, angles.inAngleZ, angles.deltaZ, inAngleX, 0),
        CC_COMPLETE(transition)));
    out->runAction(sequence(CCOrbitCamera::create(duration / 2, 1, 0, 0, angles.deltaZ, outAngleX, 0),
        CCHide::create(), CCDelayTime::create(duration / 2)));
}

// The zooming flips shrink the outgoing scene as it turns and grow the
// incoming one back.
void runZoomFlip(CCTransitionScene* transition, CCScene* in, CCScene* out, float duration, FlipAngles angles,
    float inAngleX, float outAngleX, bool extraShow)
{
    in->setVisible(false);
    in->setScale(0.5f);
    CCActionInterval* grow =
        spawn(CCOrbitCamera::create(duration / 2, 1, 0, angles.inAngleZ, angles.deltaZ, inAngleX, 0),
            CCScaleTo::create(duration / 2, 1), CCShow::create());
    if (extraShow)
        in->runAction(
            sequence(CCDelayTime::create(duration / 2), grow, CCShow::create(), CC_COMPLETE(transition)));
    else
        in->runAction(sequence(CCDelayTime::create(duration / 2), grow, CC_COMPLETE(transition)));
    out->runAction(sequence(spawn(CCOrbitCamera::create(duration / 2, 1, 0, 0, angles.deltaZ, outAngleX, 0),
                                CCScaleTo::create(duration / 2, 0.5f)),
        CCHide::create(), CCDelayTime::create(duration / 2)));
}

}  // namespace

CCTransitionFlipX* CCTransitionFlipX::create(float duration, CCScene* scene, tOrientation orientation)
{
    return makeOriented<CCTransitionFlipX>(duration, scene, orientation);
}

void CCTransitionFlipX::onSceneEnter()
{
    CCTransitionScene::onSceneEnter();
    runFlip(this, m_pInScene, m_pOutScene, m_fDuration, flipAngles(m_eOrientation == kOrientationRightOver),
        0, 0);
}

CCTransitionFlipY* CCTransitionFlipY::create(float duration, CCScene* scene, tOrientation orientation)
{
    return makeOriented<CCTransitionFlipY>(duration, scene, orientation);
}

void CCTransitionFlipY::onSceneEnter()
{
    CCTransitionScene::onSceneEnter();
    runFlip(
        this, m_pInScene, m_pOutScene, m_fDuration, flipAngles(m_eOrientation == kOrientationUpOver), 90, 90);
}

CCTransitionFlipAngular* CCTransitionFlipAngular::create(
    float duration, CCScene* scene, tOrientation orientation)
{
    return makeOriented<CCTransitionFlipAngular>(duration, scene, orientation);
}

void CCTransitionFlipAngular::onSceneEnter()
{
    CCTransitionScene::onSceneEnter();
    runFlip(this, m_pInScene, m_pOutScene, m_fDuration, flipAngles(m_eOrientation == kOrientationRightOver),
        -45, 45);
}

CCTransitionZoomFlipX* CCTransitionZoomFlipX::create(float duration, CCScene* scene, tOrientation orientation)
{
    return makeOriented<CCTransitionZoomFlipX>(duration, scene, orientation);
}

void CCTransitionZoomFlipX::onSceneEnter()
{
    CCTransitionScene::onSceneEnter();
    runZoomFlip(this, m_pInScene, m_pOutScene, m_fDuration,
        flipAngles(m_eOrientation == kOrientationRightOver), 0, 0, false);
}

CCTransitionZoomFlipY* CCTransitionZoomFlipY::create(float duration, CCScene* scene, tOrientation orientation)
{
    return makeOriented<CCTransitionZoomFlipY>(duration, scene, orientation);
}

void CCTransitionZoomFlipY::onSceneEnter()
{
    CCTransitionScene::onSceneEnter();
    runZoomFlip(this, m_pInScene, m_pOutScene, m_fDuration, flipAngles(m_eOrientation == kOrientationUpOver),
        90, 90, false);
}

CCTransitionZoomFlipAngular* CCTransitionZoomFlipAngular::create(
    float duration, CCScene* scene, tOrientation orientation)
{
    return makeOriented<CCTransitionZoomFlipAngular>(duration, scene, orientation);
}

void CCTransitionZoomFlipAngular::onSceneEnter()
{
    CCTransitionScene::onSceneEnter();
    runZoomFlip(this, m_pInScene, m_pOutScene, m_fDuration,
        flipAngles(m_eOrientation == kOrientationRightOver), -45, 45, true);
}

// --- cross-fade ------------------------------------------------------

namespace {

// A window-sized snapshot of the scene, centred; null when no render
// texture can be made.
CCRenderTexture* snapshot(CCScene* scene)
{
    const CCSize size = winSize();
    CCRenderTexture* texture =
        CCRenderTexture::create(static_cast<int>(size.width), static_cast<int>(size.height));
    if (!texture)
        return nullptr;
    texture->getSprite()->setAnchorPoint(CCPoint(0.5f, 0.5f));
    texture->setPosition(CCPoint(size.width / 2, size.height / 2));
    texture->setAnchorPoint(CCPoint(0.5f, 0.5f));
    texture->begin();
    scene->visit();
    texture->endToLua();
    return texture;
}

}  // namespace

CCTransitionCrossFade* CCTransitionCrossFade::create(float duration, CCScene* scene)
{
    return makeTransition<CCTransitionCrossFade>(duration, scene);
}

void CCTransitionCrossFade::draw()
{ }

void CCTransitionCrossFade::onSceneEnter()
{
    CCTransitionScene::onSceneEnter();
    CCLayerColor* layer = CCLayerColor::create(ccColor4B {0, 0, 0, 0});
    CCRenderTexture* inTexture = snapshot(m_pInScene);
    CCRenderTexture* outTexture = inTexture ? snapshot(m_pOutScene) : nullptr;
    if (!layer || !outTexture) {
        // Nothing to blend: the incoming scene takes over straight away
        // rather than the transition waiting for ever.
        completeTransition();
        return;
    }
    inTexture->getSprite()->setBlendFunc(ccBlendFunc {GL_ONE, GL_ONE});
    outTexture->getSprite()->setBlendFunc(ccBlendFunc {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA});
    layer->addChild(inTexture);
    layer->addChild(outTexture);
    inTexture->getSprite()->setOpacity(255);
    outTexture->getSprite()->setOpacity(255);
    outTexture->getSprite()->runAction(
        sequence(CCFadeTo::create(m_fDuration, 0), CC_SHOW_IN_HIDE_OUT(this), CC_COMPLETE(this)));
    addChild(layer, kTransitionFadeLayerZ, kSceneFade);
}

void CCTransitionCrossFade::onSceneExit()
{
    // With cleanup: a cross-fade cut short still has its sequence, whose
    // call-backs keep this transition alive.
    removeChildByTag(kSceneFade, true);
    CCTransitionScene::onSceneExit();
}

// --- turn off tiles ------------------------------------------------------

CCTransitionTurnOffTiles* CCTransitionTurnOffTiles::create(float duration, CCScene* scene)
{
    return makeTransition<CCTransitionTurnOffTiles>(duration, scene);
}

void CCTransitionTurnOffTiles::orderScenes()
{
    m_bIsInSceneOnTop = false;
}

void CCTransitionTurnOffTiles::onSceneEnter()
{
    CCTransitionScene::onSceneEnter();
    CCActionInterval* off = easeAction(CCTurnOffTiles::create(tileGrid(), m_fDuration));
    if (!off) {
        completeTransition();
        return;
    }
    m_pOutScene->runAction(sequence(off, CC_COMPLETE(this), CCStopGrid::create()));
}

CCActionInterval* CCTransitionTurnOffTiles::easeAction(CCActionInterval* action)
{
    return action;
}

// --- split ------------------------------------------------------

CCTransitionSplitCols* CCTransitionSplitCols::create(float duration, CCScene* scene)
{
    return makeTransition<CCTransitionSplitCols>(duration, scene);
}

void CCTransitionSplitCols::onSceneEnter()
{
    CCTransitionScene::onSceneEnter();
    m_pInScene->setVisible(false);
    CCActionInterval* split = makeAction();
    CCActionInterval* both = sequence(split, CC_SHOW_IN_HIDE_OUT(this), split->reverse());
    runAction(sequence(easeAction(both), CC_COMPLETE(this), CCStopGrid::create()));
}

CCActionInterval* CCTransitionSplitCols::makeAction()
{
    return CCSplitCols::create(3, m_fDuration / 2.0f);
}

CCActionInterval* CCTransitionSplitCols::easeAction(CCActionInterval* action)
{
    return CCEaseInOut::create(action, 3.0f);
}

CCTransitionSplitRows* CCTransitionSplitRows::create(float duration, CCScene* scene)
{
    return makeTransition<CCTransitionSplitRows>(duration, scene);
}

CCActionInterval* CCTransitionSplitRows::makeAction()
{
    return CCSplitRows::create(3, m_fDuration / 2.0f);
}

// --- tile fades ------------------------------------------------------

CCTransitionFadeTR* CCTransitionFadeTR::create(float duration, CCScene* scene)
{
    return makeTransition<CCTransitionFadeTR>(duration, scene);
}

void CCTransitionFadeTR::orderScenes()
{
    m_bIsInSceneOnTop = false;
}

void CCTransitionFadeTR::onSceneEnter()
{
    CCTransitionScene::onSceneEnter();
    CCActionInterval* fade = actionWithSize(tileGrid());
    if (!fade) {
        completeTransition();
        return;
    }
    m_pOutScene->runAction(sequence(easeAction(fade), CC_COMPLETE(this), CCStopGrid::create()));
}

CCActionInterval* CCTransitionFadeTR::actionWithSize(const ccGridSize& size)
{
    return CCFadeOutTRTiles::create(size, m_fDuration);
}

CCActionInterval* CCTransitionFadeTR::easeAction(CCActionInterval* action)
{
    return action;
}

CCTransitionFadeBL* CCTransitionFadeBL::create(float duration, CCScene* scene)
{
    return makeTransition<CCTransitionFadeBL>(duration, scene);
}

CCActionInterval* CCTransitionFadeBL::actionWithSize(const ccGridSize& size)
{
    return CCFadeOutBLTiles::create(size, m_fDuration);
}

CCTransitionFadeUp* CCTransitionFadeUp::create(float duration, CCScene* scene)
{
    return makeTransition<CCTransitionFadeUp>(duration, scene);
}

CCActionInterval* CCTransitionFadeUp::actionWithSize(const ccGridSize& size)
{
    return CCFadeOutUpTiles::create(size, m_fDuration);
}

CCTransitionFadeDown* CCTransitionFadeDown::create(float duration, CCScene* scene)
{
    return makeTransition<CCTransitionFadeDown>(duration, scene);
}

CCActionInterval* CCTransitionFadeDown::actionWithSize(const ccGridSize& size)
{
    return CCFadeOutDownTiles::create(size, m_fDuration);
}

}  // namespace engine
