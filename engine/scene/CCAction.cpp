/*
 * Supplies the default behaviour of actions and two actions that work through another object.
 * CCSpeed forwards start, tick and halt to a retained inner action, scaling the delta on the way;
 * CCFollow recomputes its target's position from a retained node on each tick. Starting records
 * the target twice, and halting clears only the working pointer. For copying, the most derived
 * copyWithZone allocates the object and passes it up in a zone, so the base class fills in that
 * same object.
 */
#include "engine/scene/CCAction.h"

#include <algorithm>

#include "engine/scene/CCDirector.h"
#include "engine/scene/CCNode.h"

namespace engine {

// ---------------------------------------------------------------------------
// CCAction

CCAction::CCAction() = default;

CCAction::~CCAction() = default;

CCObject* CCAction::copyWithZone(CCZone* zone)
{
    CCAction* copy = nullptr;
    // A zone that already carries an object means a subclass allocated it; creating another here
    // would lose the subclass part. Of the base fields only the tag is copied, so the copy has no
    // target until started.
    if (zone && zone->m_pCopyObject)
        copy = static_cast<CCAction*>(zone->m_pCopyObject);
    else
        copy = new CCAction();
    copy->m_tag = m_tag;
    return copy;
}

void CCAction::update(float progress)
{
    (void)progress;
}

bool CCAction::isDone()
{
    // An action that does not override this counts as finished after its first tick.
    return true;
}

void CCAction::startWithTarget(CCNode* target)
{
    m_originalTarget = m_target = target;
}

void CCAction::halt()
{
    // m_originalTarget is kept on purpose: CCActionManager halts a finished action first and then
    // looks up its entry by the original target.
    m_target = nullptr;
}

void CCAction::tick(float delta)
{
    (void)delta;
}

// ---------------------------------------------------------------------------
// CCFiniteTimeAction

CCFiniteTimeAction* CCFiniteTimeAction::reverse()
{
    return nullptr;
}

// ---------------------------------------------------------------------------
// CCSpeed

CCSpeed::~CCSpeed()
{
    if (m_innerAction)
        m_innerAction->release();
}

CCSpeed* CCSpeed::create(CCFiniteTimeAction* action, float speed)
{
    CCSpeed* result = new CCSpeed();
    // autorelease comes after a successful init, so a failed object can be deleted directly.
    if (!result->initWithAction(action, speed)) {
        delete result;
        return nullptr;
    }
    result->autorelease();
    return result;
}

bool CCSpeed::initWithAction(CCFiniteTimeAction* action, float speed)
{
    if (!action)
        return false;
    // Retained before the old one is released, so passing the action already held cannot destroy
    // it.
    action->retain();
    if (m_innerAction)
        m_innerAction->release();
    m_innerAction = action;
    m_speed = speed;
    return true;
}

// Null is accepted and leaves the wrapper empty, which isDone reports as finished. The new action
// is not started here, even if the wrapper is already running.
void CCSpeed::setInnerAction(CCFiniteTimeAction* action)
{
    if (action == m_innerAction)
        return;
    if (action)
        action->retain();
    if (m_innerAction)
        m_innerAction->release();
    m_innerAction = action;
}

CCObject* CCSpeed::copyWithZone(CCZone* zone)
{
    CCZone* ownZone = nullptr;
    CCSpeed* copy = nullptr;
    if (zone && zone->m_pCopyObject) {
        copy = static_cast<CCSpeed*>(zone->m_pCopyObject);
    } else {
        copy = new CCSpeed();
        // Wraps the new object so that the base call below writes into it. ownZone stays null when
        // the caller supplied the object, and only a zone made here is deleted.
        zone = ownZone = new CCZone(copy);
    }
    CCAction::copyWithZone(zone);

    CCFiniteTimeAction* inner = nullptr;
    if (m_innerAction) {
        // The inner action is copied too, so the two wrappers do not share progress. The
        // autorelease gives up this method's reference, while setInnerAction takes the one the
        // copy keeps.
        inner = static_cast<CCFiniteTimeAction*>(m_innerAction->copy());
        if (inner)
            inner->autorelease();
    }
    copy->setInnerAction(inner);
    copy->m_speed = m_speed;

    delete ownZone;
    return copy;
}

void CCSpeed::startWithTarget(CCNode* target)
{
    CCAction::startWithTarget(target);
    if (m_innerAction)
        m_innerAction->startWithTarget(target);
}

void CCSpeed::halt()
{
    if (m_innerAction)
        m_innerAction->halt();
    CCAction::halt();
}

void CCSpeed::tick(float delta)
{
    // At speed 2 a delta of 0.016 reaches the inner action as 0.032; at speed 0 it receives no
    // time.
    if (m_innerAction)
        m_innerAction->tick(delta * m_speed);
}

bool CCSpeed::isDone()
{
    return !m_innerAction || m_innerAction->isDone();
}

CCAction* CCSpeed::reverse()
{
    if (!m_innerAction)
        return nullptr;
    CCFiniteTimeAction* reversed = m_innerAction->reverse();
    // The new wrapper keeps the same speed, and create retains the reversed action. An inner
    // action that has no reverse yields null.
    return reversed ? create(reversed, m_speed) : nullptr;
}

// ---------------------------------------------------------------------------
// CCFollow

CCFollow::~CCFollow()
{
    if (m_followedNode)
        m_followedNode->release();
}

CCFollow* CCFollow::create(CCNode* followedNode, const CCRect& rect)
{
    CCFollow* follow = new CCFollow();
    if (!follow->initWithFollowedNode(followedNode, rect)) {
        delete follow;
        return nullptr;
    }
    follow->autorelease();
    return follow;
}

bool CCFollow::initWithFollowedNode(CCNode* followedNode, const CCRect& rect)
{
    if (!followedNode)
        return false;

    followedNode->retain();
    if (m_followedNode)
        m_followedNode->release();
    m_followedNode = followedNode;

    m_boundarySet = !rect.equals(ccZeroRect);
    m_boundaryFullyCovered = false;

    // The screen size is read once here, so a later change of window size does not affect a follow
    // already set up.
    const CCSize& winSize = CCDirector::sharedDirector()->getWinSize();
    m_fullScreenSize = CCPoint(winSize.width, winSize.height);
    m_halfScreenSize = CCPoint(winSize.width * 0.5f, winSize.height * 0.5f);

    if (m_boundarySet) {
        // The limits bound the target's position, not the followed node's. On a 480-wide screen, a
        // boundary from 0 to 1000 lets x run from -520 to 0. A width of 400 gives left 80 and
        // right 0, which collapse to 40 and centre the area.
        m_leftBoundary = -((rect.origin.x + rect.size.width) - m_fullScreenSize.x);
        m_rightBoundary = -rect.origin.x;
        m_topBoundary = -rect.origin.y;
        m_bottomBoundary = -((rect.origin.y + rect.size.height) - m_fullScreenSize.y);

        // A boundary smaller than the screen on an axis pins that axis.
        if (m_rightBoundary < m_leftBoundary)
            m_rightBoundary = m_leftBoundary = (m_leftBoundary + m_rightBoundary) / 2;
        if (m_topBoundary < m_bottomBoundary)
            m_topBoundary = m_bottomBoundary = (m_topBoundary + m_bottomBoundary) / 2;

        if (m_topBoundary == m_bottomBoundary && m_leftBoundary == m_rightBoundary)
            m_boundaryFullyCovered = true;
    }
    return true;
}

CCObject* CCFollow::copyWithZone(CCZone* zone)
{
    CCZone* ownZone = nullptr;
    CCFollow* copy = nullptr;
    if (zone && zone->m_pCopyObject) {
        copy = static_cast<CCFollow*>(zone->m_pCopyObject);
    } else {
        copy = new CCFollow();
        zone = ownZone = new CCZone(copy);
    }
    CCAction::copyWithZone(zone);
    delete ownZone;
    return copy;
}

void CCFollow::tick(float delta)
{
    (void)delta;
    if (!m_target || !m_followedNode)
        return;

    const CCPoint& followed = m_followedNode->getPosition();
    // On a 480 by 320 screen, a node at (300, 100) puts the target at (-60, 60), which brings the
    // node to the centre.
    float x = m_halfScreenSize.x - followed.x;
    float y = m_halfScreenSize.y - followed.y;

    if (m_boundarySet) {
        if (m_boundaryFullyCovered)
            return;
        // The clamp relies on left <= right and bottom <= top, which the collapsing in
        // initWithFollowedNode ensures.
        x = std::min(std::max(x, m_leftBoundary), m_rightBoundary);
        y = std::min(std::max(y, m_bottomBoundary), m_topBoundary);
    }
    m_target->setPosition(CCPoint(x, y));
}

// Finishes once the followed node stops running, or at once without one.
bool CCFollow::isDone()
{
    return !m_followedNode || !m_followedNode->isRunning();
}

void CCFollow::halt()
{
    // The followed node stays retained after a halt; the destructor releases it.
    m_target = nullptr;
    CCAction::halt();
}

}  // namespace engine
