// The transitions that turn or cover the scenes: the flips, the
// cross-fade, the tiles turned off, the splits and the tile fades.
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

// --- flips ------------------------------------------------------

namespace {

// Angles in degrees: where the incoming scene's turn starts, and how far each of the two scenes
// turns.
struct FlipAngles {
    float inAngleZ;
    float deltaZ;
};

// Both pairs bring the incoming scene round to face the viewer: 270 + 90 = 360, and 90 - 90 = 0.
// The sign of deltaZ sets the direction of the turn.
FlipAngles flipAngles(bool firstPair)
{
    return firstPair ? FlipAngles {270, 90} : FlipAngles {90, -90};
}

// The plain flips: the outgoing scene turns away in the first half, the
// incoming one turns in during the second.
void runFlip(CCTransitionScene* transition, CCScene* in, CCScene* out, float duration, FlipAngles angles,
    float inAngleX, float outAngleX)
{
    // Hidden through the first half, so that the outgoing scene is seen alone. With a duration of
    // 2 it waits 1 second, is shown edge-on, and turns to the front during the next second.
    in->setVisible(false);
    in->runAction(sequence(CCDelayTime::create(duration / 2), CCShow::create(),
        CCOrbitCamera::create(duration / 2, 1, 0, angles.inAngleZ, angles.deltaZ, inAngleX, 0),
        CC_COMPLETE(transition)));
    // The turn from 0 by 90 degrees either way leaves the scene edge-on, where hiding it goes
    // unnoticed. The closing delay makes this sequence as long as the incoming scene's.
    out->runAction(sequence(CCOrbitCamera::create(duration / 2, 1, 0, 0, angles.deltaZ, outAngleX, 0),
        CCHide::create(), CCDelayTime::create(duration / 2)));
}

// The zooming flips shrink the outgoing scene as it turns and grow the
// incoming one back.
void runZoomFlip(CCTransitionScene* transition, CCScene* in, CCScene* out, float duration, FlipAngles angles,
    float inAngleX, float outAngleX, bool extraShow)
{
    in->setVisible(false);
    // Starts at the size to which the outgoing scene shrinks, so the two halves meet at the same
    // scale.
    in->setScale(0.5f);
    // The turn, the growth and the show start together, so the scene appears as its half begins.
    CCActionInterval* grow =
        spawn(CCOrbitCamera::create(duration / 2, 1, 0, angles.inAngleZ, angles.deltaZ, inAngleX, 0),
            CCScaleTo::create(duration / 2, 1), CCShow::create());
    if (extraShow)
        in->runAction(
            sequence(CCDelayTime::create(duration / 2), grow, CCShow::create(), CC_COMPLETE(transition)));
    else
        in->runAction(sequence(CCDelayTime::create(duration / 2), grow, CC_COMPLETE(transition)));
    // The scene is left at half size and turned away; completeTransition puts its scale and camera
    // back.
    out->runAction(sequence(spawn(CCOrbitCamera::create(duration / 2, 1, 0, 0, angles.deltaZ, outAngleX, 0),
                                CCScaleTo::create(duration / 2, 0.5f)),
        CCHide::create(), CCDelayTime::create(duration / 2)));
}

}  // namespace

CCTransitionFlipX* CCTransitionFlipX::create(float duration, CCScene* scene, tOrientation orientation)
{
    return makeOriented<CCTransitionFlipX>(duration, scene, orientation);
}

// With both X angles at 0 the axis stays upright.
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

// An X angle of 90 lays the axis flat. The test is for kOrientationUpOver, which is 0, so a plain
// 0 picks the first angle pair here but the second pair in the horizontal and angular flips.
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

// The two scenes tilt by opposite angles, -45 for the incoming one and 45 for the outgoing one.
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

// Same orientation test and flat axis as CCTransitionFlipY.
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

// The true asks for one more CCShow after the growth, just before completion; the other zooming
// flips pass false.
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
    // Centre anchors together with a centre position make the snapshot cover the window: at 480 by
    // 320 it sits at (240, 160).
    texture->getSprite()->setAnchorPoint(CCPoint(0.5f, 0.5f));
    texture->setPosition(CCPoint(size.width / 2, size.height / 2));
    texture->setAnchorPoint(CCPoint(0.5f, 0.5f));
    // What is drawn between begin and endToLua goes into the texture instead of the screen, so the
    // visit has to stay between them.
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

// Left empty so that the base class does not paint the live scenes; the snapshots are drawn as
// children of the layer added in onSceneEnter.
void CCTransitionCrossFade::draw()
{ }

void CCTransitionCrossFade::onSceneEnter()
{
    CCTransitionScene::onSceneEnter();
    CCLayerColor* layer = CCLayerColor::create(ccColor4B {0, 0, 0, 0});
    CCRenderTexture* inTexture = snapshot(m_pInScene);
    // The second snapshot is tried only when the first worked, so testing outTexture below covers
    // both.
    CCRenderTexture* outTexture = inTexture ? snapshot(m_pOutScene) : nullptr;
    if (!layer || !outTexture) {
        // Nothing to blend: the incoming scene takes over straight away
        // rather than the transition waiting for ever.
        completeTransition();
        return;
    }
    // The incoming snapshot is added onto what lies beneath it, and the outgoing one is mixed over
    // it by its alpha. At half opacity the picture is about half of each.
    inTexture->getSprite()->setBlendFunc(ccBlendFunc {GL_ONE, GL_ONE});
    outTexture->getSprite()->setBlendFunc(ccBlendFunc {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA});
    // Added first, so it lies under the outgoing snapshot.
    layer->addChild(inTexture);
    layer->addChild(outTexture);
    inTexture->getSprite()->setOpacity(255);
    outTexture->getSprite()->setOpacity(255);
    // Only the upper snapshot fades; as it goes from 255 to 0 the incoming one shows through, and
    // no second fade is needed.
    outTexture->getSprite()->runAction(
        sequence(CCFadeTo::create(m_fDuration, 0), CC_SHOW_IN_HIDE_OUT(this), CC_COMPLETE(this)));
    // The tag is what onSceneExit uses to find the layer and remove it.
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

// The outgoing scene has to be on top, as the incoming one appears through the gaps its tiles
// leave.
void CCTransitionTurnOffTiles::orderScenes()
{
    m_bIsInSceneOnTop = false;
}

void CCTransitionTurnOffTiles::onSceneEnter()
{
    CCTransitionScene::onSceneEnter();
    // easeAction hands its argument straight back, null included, so the one check below also
    // covers a failed create.
    CCActionInterval* off = easeAction(CCTurnOffTiles::create(tileGrid(), m_fDuration));
    if (!off) {
        completeTransition();
        return;
    }
    // Run on the outgoing scene so that the grid breaks up that scene alone. Completion leaves the
    // switch to a later tick, so CCStopGrid still gets its turn to take the grid off.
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

// The split runs on the transition itself, so it acts on whichever scene is visible: the columns
// leave with the outgoing scene, the scenes are swapped, and the reversed action brings the
// columns back with the incoming one.
void CCTransitionSplitCols::onSceneEnter()
{
    CCTransitionScene::onSceneEnter();
    m_pInScene->setVisible(false);
    CCActionInterval* split = makeAction();
    CCActionInterval* both = sequence(split, CC_SHOW_IN_HIDE_OUT(this), split->reverse());
    runAction(sequence(easeAction(both), CC_COMPLETE(this), CCStopGrid::create()));
}

// Half the duration, because onSceneEnter plays the action forwards and then in reverse: a
// 2-second transition takes 1 second each way.
CCActionInterval* CCTransitionSplitCols::makeAction()
{
    return CCSplitCols::create(3, m_fDuration / 2.0f);
}

// Eases the whole out-and-back run, not each half: slow at both ends and fastest at the swap. A
// quarter of the way through, progress is 0.5 * 0.5^3 = 0.0625, and at the midpoint it is 0.5, so
// the swap still falls at half time.
CCActionInterval* CCTransitionSplitCols::easeAction(CCActionInterval* action)
{
    return CCEaseInOut::create(action, 3.0f);
}

CCTransitionSplitRows* CCTransitionSplitRows::create(float duration, CCScene* scene)
{
    return makeTransition<CCTransitionSplitRows>(duration, scene);
}

// Also half the duration, as the inherited onSceneEnter plays it both ways.
CCActionInterval* CCTransitionSplitRows::makeAction()
{
    return CCSplitRows::create(3, m_fDuration / 2.0f);
}

// --- tile fades ------------------------------------------------------

CCTransitionFadeTR* CCTransitionFadeTR::create(float duration, CCScene* scene)
{
    return makeTransition<CCTransitionFadeTR>(duration, scene);
}

// Keeps the outgoing scene above, so that its shrinking tiles uncover the incoming one.
void CCTransitionFadeTR::orderScenes()
{
    m_bIsInSceneOnTop = false;
}

// The subclasses below share this method and differ only in the action that actionWithSize
// returns.
void CCTransitionFadeTR::onSceneEnter()
{
    CCTransitionScene::onSceneEnter();
    CCActionInterval* fade = actionWithSize(tileGrid());
    // Checked before easing, so an easeAction that wraps its argument is not given null.
    if (!fade) {
        completeTransition();
        return;
    }
    m_pOutScene->runAction(sequence(easeAction(fade), CC_COMPLETE(this), CCStopGrid::create()));
}

// Takes the full duration, since the tiles go once and do not come back.
CCActionInterval* CCTransitionFadeTR::actionWithSize(const ccGridSize& size)
{
    return CCFadeOutTRTiles::create(size, m_fDuration);
}

// No easing by default; a subclass can override this to wrap the tile action.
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

// Like the other directions, returns the bare tile action; onSceneEnter adds the easing, the
// completion and the grid removal.
CCActionInterval* CCTransitionFadeDown::actionWithSize(const ccGridSize& size)
{
    return CCFadeOutDownTiles::create(size, m_fDuration);
}

}  // namespace engine
