// A node's geometry (its transforms and the conversions between spaces),
// its actions and its scheduled updates.
#include "engine/scene/CCNode.h"

#include <cmath>
#include <unordered_map>

#include "engine/base/CCArray.h"
#include "engine/base/CCCommon.h"
#include "engine/base/CCScriptSupport.h"
#include "engine/base/CCString.h"
#include "engine/platform/CCTouch.h"
#include "engine/render/CCGLProgram.h"
#include "engine/render/kmGL.h"
#include "engine/scene/CCAction.h"
#include "engine/scene/CCActionManager.h"
#include "engine/scene/CCCamera.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScheduler.h"

#include "engine/scene/CCGridProtocol.h"

namespace engine {

// --- geometry -----------------------------------------------------------------

CCAffineTransform CCNode::nodeToParentTransform()
{
    // Worked out on every call rather than cached: it is a few products
    // (and a sine and cosine when rotated), and a cache would cost every
    // node of a scene 24 bytes. The dirty flag still records that the
    // transform changed since it was last asked for.
    const float ax = anchorInPointsX();
    const float ay = anchorInPointsY();
    float x = m_obPosition.x;
    float y = m_obPosition.y;
    // Adding the anchor here cancels the subtraction made further down. For an unscaled, unrotated
    // node the position then places the lower left corner, while scale and rotation still turn
    // about the anchor.
    if (m_bIgnoreAnchorPointForPosition) {
        x += ax;
        y += ay;
    }

    float c = 1.0f;
    float s = 0.0f;
    // Rotation is in degrees and positive means clockwise, hence the minus sign: 90 gives c = 0
    // and s = -1, which turns the x axis towards negative y. An unrotated node keeps c = 1 and s =
    // 0 and skips the trigonometry.
    if (m_fRotation != 0.0f) {
        const float radians = -m_fRotation * 0.017453292f;
        c = std::cos(radians);
        s = std::sin(radians);
    }

    const float skewX = m_pExtras ? m_pExtras->skewX : 0.0f;
    const float skewY = m_pExtras ? m_pExtras->skewY : 0.0f;
    const bool needsSkew = skewX != 0.0f || skewY != 0.0f;
    const bool hasAnchor = ax != 0.0f || ay != 0.0f;

    // Move the anchor point to the position, scaled and rotated.
    if (!needsSkew && hasAnchor) {
        // With position (100, 50), anchor (10, 20) and scale 2, unrotated, this gives x = 100 - 20
        // = 80 and y = 50 - 40 = 10. The anchor then maps to 2 * 10 + 80 = 100 and 2 * 20 + 10 =
        // 50, exactly the position.
        x += -c * ax * m_fScaleX + s * ay * m_fScaleY;
        y += -s * ax * m_fScaleX - c * ay * m_fScaleY;
    }

    CCAffineTransform t =
        CCAffineTransformMake(c * m_fScaleX, s * m_fScaleX, -s * m_fScaleY, c * m_fScaleY, x, y);

    // The skew is multiplied in on the node's side, so points are skewed first, then scaled and
    // rotated. The anchor shift was left out above because it has to go through the skewed matrix;
    // until it is subtracted here, tx and ty are still the plain position.
    if (needsSkew) {
        const float tanX = std::tan(skewX * 0.017453292f);
        const float tanY = std::tan(skewY * 0.017453292f);
        CCAffineTransform skewed = CCAffineTransformMake(
            t.a + tanY * t.c, t.b + tanY * t.d, tanX * t.a + t.c, tanX * t.b + t.d, t.tx, t.ty);
        if (hasAnchor) {
            skewed.tx = skewed.tx - ax * skewed.a - ay * skewed.c;
            skewed.ty = skewed.ty - ax * skewed.b - ay * skewed.d;
        }
        t = skewed;
    }
    m_bTransformDirty = false;
    return t;
}

// The inverse is kept in the extras and recomputed only while m_bInverseDirty is set. Code that
// changes the position, anchor, scale, rotation or skew must set that flag, or this returns the
// inverse of the old geometry.
CCAffineTransform CCNode::parentToNodeTransform()
{
    Extras& more = extras();
    if (m_bInverseDirty) {
        more.inverse = CCAffineTransformInvert(nodeToParentTransform());
        m_bInverseDirty = false;
    }
    return more.inverse;
}

// Climbs from this node to the root, appending each parent's transform on the right so that the
// node's own is applied first. Swapping the arguments of the concatenation would give a different
// result. A node without a parent returns its own transform.
CCAffineTransform CCNode::nodeToWorldTransform()
{
    CCAffineTransform t = nodeToParentTransform();
    for (CCNode* p = m_pParent; p; p = p->getParent())
        t = CCAffineTransformConcat(t, p->nodeToParentTransform());
    return t;
}

CCAffineTransform CCNode::worldToNodeTransform()
{
    return CCAffineTransformInvert(nodeToWorldTransform());
}

// The result is in the parent's space, not the node's. For a rotated or skewed node it is the
// upright rectangle around the transformed corners, so it can be larger than the content.
CCRect CCNode::boundingBox()
{
    const CCRect rect(0.0f, 0.0f, m_obContentSize.width, m_obContentSize.height);
    return CCRectApplyAffineTransform(rect, nodeToParentTransform());
}

CCPoint CCNode::convertToNodeSpace(const CCPoint& worldPoint)
{
    return CCPointApplyAffineTransform(worldPoint, worldToNodeTransform());
}

CCPoint CCNode::convertToWorldSpace(const CCPoint& nodePoint)
{
    return CCPointApplyAffineTransform(nodePoint, nodeToWorldTransform());
}

// Measures from the anchor instead of the node's origin: with the anchor at (10, 20), a world
// point that falls on (15, 25) in node space comes back as (5, 5).
CCPoint CCNode::convertToNodeSpaceAR(const CCPoint& worldPoint)
{
    const CCPoint p = convertToNodeSpace(worldPoint);
    return CCPoint(p.x - anchorInPointsX(), p.y - anchorInPointsY());
}

// The anchor is added before the conversion because it is a node space offset; added afterwards it
// would miss the node's scale and rotation.
CCPoint CCNode::convertToWorldSpaceAR(const CCPoint& nodePoint)
{
    return convertToWorldSpace(CCPoint(nodePoint.x + anchorInPointsX(), nodePoint.y + anchorInPointsY()));
}

// The touch is dereferenced at once, so it must not be null.
CCPoint CCNode::convertTouchToNodeSpace(CCTouch* touch)
{
    return convertToNodeSpace(touch->getLocation());
}

CCPoint CCNode::convertTouchToNodeSpaceAR(CCTouch* touch)
{
    return convertToNodeSpaceAR(touch->getLocation());
}

// --- actions ------------------------------------------------------------------

CCAction* CCNode::runAction(CCAction* action)
{
    CCActionManager* manager = actionManager();
    if (!action || !manager)
        return action;
    // On a node that is not running the action is added paused, and it waits for
    // resumeSchedulerAndActions. The caller gets the action back even when there was no manager to
    // take it.
    manager->addAction(action, this, !m_bRunning);
    return action;
}

void CCNode::stopAllActions()
{
    if (CCActionManager* manager = actionManager())
        manager->removeAllActionsFromTarget(this);
}

void CCNode::stopAction(CCAction* action)
{
    if (CCActionManager* manager = actionManager())
        manager->removeAction(action);
}

void CCNode::stopActionByTag(int tag)
{
    if (CCActionManager* manager = actionManager())
        manager->removeActionByTag(tag, this);
}

CCAction* CCNode::getActionByTag(int tag)
{
    CCActionManager* manager = actionManager();
    return manager ? manager->getActionByTag(tag, this) : nullptr;
}

unsigned int CCNode::numberOfRunningActions()
{
    CCActionManager* manager = actionManager();
    return manager ? manager->numberOfRunningActionsInTarget(this) : 0;
}

// --- scheduling ---------------------------------------------------------------

void CCNode::scheduleUpdate()
{
    scheduleUpdate(0);
}

// The update is registered as paused while the node is not running. If the node is registered
// already, the scheduler keeps the earlier priority and paused state.
void CCNode::scheduleUpdate(int priority)
{
    if (CCScheduler* own = scheduler())
        own->scheduleUpdate(this, priority, !m_bRunning);
}

void CCNode::unscheduleUpdate()
{
    if (CCScheduler* own = scheduler())
        own->unscheduleUpdate(this);
}

void CCNode::scheduleTimer(CCTimerHandler handler)
{
    scheduleTimer(handler, 0.0f, kCCRepeatForever, 0.0f);
}

void CCNode::scheduleTimer(CCTimerHandler handler, float interval)
{
    scheduleTimer(handler, interval, kCCRepeatForever, 0.0f);
}

// The paused argument counts only for the node's first timer: later ones join the same scheduler
// entry and share its state. A handler that is already scheduled just gets the new interval, and
// its repeat and delay stay as they were.
void CCNode::scheduleTimer(CCTimerHandler handler, float interval, unsigned int repeat, float delay)
{
    CCScheduler* own = scheduler();
    if (own && handler)
        own->scheduleTimer(handler, this, interval, !m_bRunning, repeat, delay);
}

// A repeat of 0 asks for a single call, made after the delay.
void CCNode::scheduleTimerOnce(CCTimerHandler handler, float delay)
{
    scheduleTimer(handler, 0.0f, 0, delay);
}

void CCNode::unscheduleTimer(CCTimerHandler handler)
{
    CCScheduler* own = scheduler();
    if (own && handler)
        own->unscheduleTimer(handler, this);
}

void CCNode::unscheduleAllTimers()
{
    if (CCScheduler* own = scheduler())
        own->unscheduleAllForTarget(this);
}

// Timers, the per-frame update and actions are held by two managers, so both must be told;
// resuming only one would leave the node half stopped.
void CCNode::resumeSchedulerAndActions()
{
    if (CCScheduler* own = scheduler())
        own->resumeTarget(this);
    if (CCActionManager* manager = actionManager())
        manager->resumeTarget(this);
}

void CCNode::pauseSchedulerAndActions()
{
    if (CCScheduler* own = scheduler())
        own->pauseTarget(this);
    if (CCActionManager* manager = actionManager())
        manager->pauseTarget(this);
}

}  // namespace engine
