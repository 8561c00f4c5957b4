/*
 * Animates a still picture of one scene over the other by driving a progress timer. On entry
 * prepareTransition picks the scene to capture and the percentages, the scene is drawn into a
 * texture, and makeProgressNode wraps that texture in a timer whose shape gives each variant its
 * look. A sequence on the timer runs the percentages and then completes the transition. The timer
 * is added under a fixed tag, by which the exit finds and removes it.
 */
#include "engine/transitions/CCTransitionProgress.h"

#include "engine/actions/CCActionInstant.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/actions/CCActionProgressTimer.h"
#include "engine/scene/CCDirector.h"
#include "engine/sprites/CCProgressTimer.h"
#include "engine/sprites/CCRenderTexture.h"
#include "engine/sprites/CCSprite.h"

namespace engine {

namespace {

// The initialiser runs after construction has finished, so virtual calls made from it, such as
// orderScenes, reach the overrides in T. On failure the object has not been autoreleased yet, so a
// plain delete is right.
template <class T> T* makeProgress(float duration, CCScene* scene)
{
    T* transition = new T();
    if (!transition->initWithTime(duration, scene)) {
        delete transition;
        return nullptr;
    }
    transition->autorelease();
    return transition;
}

// A timer around the snapshot's sprite, centred on the window, turned the
// right way up.
CCProgressTimer* timerAround(CCRenderTexture* texture, int type, float percentage)
{
    CCProgressTimer* timer = CCProgressTimer::create(texture->getSprite());
    if (!timer)
        return nullptr;
    // A render texture stores its picture bottom row first, so without the flip the snapshot would
    // appear upside down.
    timer->getSprite()->setFlipY(true);
    timer->setType(type);
    // Should equal the variant's m_fFrom, so that the timer already shows the right amount before
    // its action first updates it.
    timer->setPercentage(percentage);
    const CCSize size = CCDirector::sharedDirector()->getWinSize();
    timer->setPosition(CCPoint(size.width / 2, size.height / 2));
    timer->setAnchorPoint(CCPoint(0.5f, 0.5f));
    return timer;
}

}  // namespace

CCTransitionProgress* CCTransitionProgress::create(float duration, CCScene* scene)
{
    return makeProgress<CCTransitionProgress>(duration, scene);
}

void CCTransitionProgress::orderScenes()
{
    m_bIsInSceneOnTop = false;
}

// Has to set all three fields, since onSceneEnter reads them straight afterwards. Running from 100
// down to 0 eats the outgoing snapshot away and uncovers the incoming scene.
void CCTransitionProgress::prepareTransition()
{
    m_pSceneToBeModified = m_pOutScene;
    m_fFrom = 100;
    m_fTo = 0;
}

CCNode* CCTransitionProgress::makeProgressNode(CCRenderTexture* texture)
{
    (void)texture;
    return nullptr;
}

void CCTransitionProgress::onSceneEnter()
{
    CCTransitionScene::onSceneEnter();
    prepareTransition();
    const CCSize size = CCDirector::sharedDirector()->getWinSize();
    CCRenderTexture* texture =
        CCRenderTexture::create(static_cast<int>(size.width), static_cast<int>(size.height));
    CCNode* node = nullptr;
    if (texture) {
        texture->getSprite()->setAnchorPoint(CCPoint(0.5f, 0.5f));
        texture->setPosition(CCPoint(size.width / 2, size.height / 2));
        texture->setAnchorPoint(CCPoint(0.5f, 0.5f));
        // Opaque black, so that parts the captured scene leaves unpainted still cover the live
        // scene behind the snapshot.
        texture->clear(0, 0, 0, 1);
        texture->begin();
        m_pSceneToBeModified->visit();
        texture->endToLua();
        // Swapped only after the capture, because a hidden scene would draw nothing into the
        // texture. When the incoming scene is the one captured, the outgoing one has to stay
        // visible as the background.
        if (m_pSceneToBeModified == m_pOutScene)
            showIncomingHideOutgoing();
        node = makeProgressNode(texture);
    }
    if (!node) {
        // Nothing to animate: hand over at once instead of never.
        completeTransition();
        return;
    }
    // CCProgressFromTo drives a progress timer, so although makeProgressNode is declared to return
    // a CCNode, the node must be a CCProgressTimer.
    node->runAction(CCSequence::createWithTwoActions(CCProgressFromTo::create(m_fDuration, m_fFrom, m_fTo),
        CCCallFunc::create(this, CC_CALLFUNC_HANDLER(CCTransitionScene::completeTransition))));
    addChild(node, kTransitionFadeLayerZ, kTransitionProgressTag);
}

void CCTransitionProgress::onSceneExit()
{
    // With cleanup: a transition cut short still has its sequence, whose
    // call-back keeps this transition alive.
    removeChildByTag(kTransitionProgressTag, true);
    CCTransitionScene::onSceneExit();
}

CCTransitionProgressRadialCCW* CCTransitionProgressRadialCCW::create(float duration, CCScene* scene)
{
    return makeProgress<CCTransitionProgressRadialCCW>(duration, scene);
}

CCNode* CCTransitionProgressRadialCCW::makeProgressNode(CCRenderTexture* texture)
{
    CCProgressTimer* timer = timerAround(texture, kCCProgressTimerTypeRadial, 100);
    // Unreversed, a radial timer fills clockwise; as the percentage falls from 100 its edge
    // travels back anticlockwise.
    if (timer)
        timer->setReverseDirection(false);
    return timer;
}

CCTransitionProgressRadialCW* CCTransitionProgressRadialCW::create(float duration, CCScene* scene)
{
    return makeProgress<CCTransitionProgressRadialCW>(duration, scene);
}

CCNode* CCTransitionProgressRadialCW::makeProgressNode(CCRenderTexture* texture)
{
    CCProgressTimer* timer = timerAround(texture, kCCProgressTimerTypeRadial, 100);
    if (timer)
        timer->setReverseDirection(true);
    return timer;
}

CCTransitionProgressHorizontal* CCTransitionProgressHorizontal::create(float duration, CCScene* scene)
{
    return makeProgress<CCTransitionProgressHorizontal>(duration, scene);
}

CCNode* CCTransitionProgressHorizontal::makeProgressNode(CCRenderTexture* texture)
{
    CCProgressTimer* timer = timerAround(texture, kCCProgressTimerTypeBar, 100);
    if (timer) {
        // The midpoint pins the bar to the right edge and the change rate lets only its width
        // vary. At 25 percent the right-hand quarter of the snapshot is left.
        timer->setMidpoint(CCPoint(1, 0));
        timer->setBarChangeRate(CCPoint(1, 0));
    }
    return timer;
}

CCTransitionProgressVertical* CCTransitionProgressVertical::create(float duration, CCScene* scene)
{
    return makeProgress<CCTransitionProgressVertical>(duration, scene);
}

CCNode* CCTransitionProgressVertical::makeProgressNode(CCRenderTexture* texture)
{
    CCProgressTimer* timer = timerAround(texture, kCCProgressTimerTypeBar, 100);
    if (timer) {
        timer->setMidpoint(CCPoint(0, 0));
        // Only the height follows the percentage; the width stays full.
        timer->setBarChangeRate(CCPoint(0, 1));
    }
    return timer;
}

CCTransitionProgressInOut* CCTransitionProgressInOut::create(float duration, CCScene* scene)
{
    return makeProgress<CCTransitionProgressInOut>(duration, scene);
}

// The live incoming scene stays underneath the outgoing one, so until the end it is seen only
// through its growing snapshot.
void CCTransitionProgressInOut::orderScenes()
{
    m_bIsInSceneOnTop = false;
}

// Reversed against the base: the incoming scene is captured and revealed from nothing to whole.
void CCTransitionProgressInOut::prepareTransition()
{
    m_pSceneToBeModified = m_pInScene;
    m_fFrom = 0;
    m_fTo = 100;
}

CCNode* CCTransitionProgressInOut::makeProgressNode(CCRenderTexture* texture)
{
    CCProgressTimer* timer = timerAround(texture, kCCProgressTimerTypeBar, 0);
    if (timer) {
        // Both sides scale with the percentage about the centre. In a 480 by 320 window, 50
        // percent shows a 240 by 160 piece in the middle, a quarter of the area.
        timer->setMidpoint(CCPoint(0.5f, 0.5f));
        timer->setBarChangeRate(CCPoint(1, 1));
    }
    return timer;
}

CCTransitionProgressOutIn* CCTransitionProgressOutIn::create(float duration, CCScene* scene)
{
    return makeProgress<CCTransitionProgressOutIn>(duration, scene);
}

// The same centred shape as CCTransitionProgressInOut, but with the base's percentages and
// capture, so the outgoing snapshot closes in on the middle.
CCNode* CCTransitionProgressOutIn::makeProgressNode(CCRenderTexture* texture)
{
    CCProgressTimer* timer = timerAround(texture, kCCProgressTimerTypeBar, 100);
    if (timer) {
        timer->setMidpoint(CCPoint(0.5f, 0.5f));
        timer->setBarChangeRate(CCPoint(1, 1));
    }
    return timer;
}

}  // namespace engine
