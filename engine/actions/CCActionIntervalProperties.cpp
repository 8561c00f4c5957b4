// Property actions that move a node: moves, rotations, scales and skews;
// the jumps and Bezier curves are CCActionIntervalCurves.cpp's, the blinks,
// fades and tints CCActionIntervalLooks.cpp's.

#include <cmath>
#include <memory>

#include "engine/actions/ActionCopying.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/render/CCProtocols.h"
#include "engine/scene/CCNode.h"

namespace engine {

using actions_detail::copyTarget;
using actions_detail::make;

namespace {

// Brings a change of angle into -180..180 (180 itself stays).
float shortestTurn(float change)
{
    // One correction in each direction is enough for changes between -540 and 540: 270 becomes -90
    // and -200 becomes 160. Larger changes are reduced by a single turn only.
    if (change > 180.0f)
        change -= 360.0f;
    if (change < -180.0f)
        change += 360.0f;
    return change;
}

}  // namespace

// ---------------------------------------------------------------------------
// CCMoveTo, CCMoveBy

CCMoveTo* CCMoveTo::create(float duration, const CCPoint& position)
{
    return make<CCMoveTo>(duration, position);
}

bool CCMoveTo::initWithDuration(float duration, const CCPoint& position)
{
    initWithTime(duration);
    m_endPosition = position;
    return true;
}

CCObject* CCMoveTo::copyWithZone(CCZone* zone)
{
    std::unique_ptr<CCZone> own;
    CCMoveTo* copy = copyTarget<CCMoveTo>(zone, own);
    CCActionInterval::copyWithZone(zone);
    copy->initWithDuration(m_duration, m_endPosition);
    return copy;
}

// The target must not be null, since its position is read here without a test. The distance is
// fixed at this point, so update needs only the start and the delta.
void CCMoveTo::startWithTarget(CCNode* target)
{
    CCActionInterval::startWithTarget(target);
    m_startPosition = target->getPosition();
    m_delta = CCPoint(m_endPosition.x - m_startPosition.x, m_endPosition.y - m_startPosition.y);
}

void CCMoveTo::update(float t)
{
    // The position is computed from the stored start, not from where the node is now, so steps
    // don't accumulate rounding errors and a position set by other code during the move is
    // overwritten. From x = 10 with a delta of 100, t = 0.5 gives 60.
    if (m_target)
        m_target->setPosition(CCPoint(m_startPosition.x + m_delta.x * t, m_startPosition.y + m_delta.y * t));
}

CCMoveBy* CCMoveBy::create(float duration, const CCPoint& delta)
{
    return make<CCMoveBy>(duration, delta);
}

// Stores the delta and leaves m_endPosition alone; the inherited update never reads the end
// position.
bool CCMoveBy::initWithDuration(float duration, const CCPoint& delta)
{
    initWithTime(duration);
    m_delta = delta;
    return true;
}

CCObject* CCMoveBy::copyWithZone(CCZone* zone)
{
    std::unique_ptr<CCZone> own;
    CCMoveBy* copy = copyTarget<CCMoveBy>(zone, own);
    // Goes through CCMoveTo's copy step, which deals with the end position. This class's own
    // initWithDuration has to come after it so that the delta is the last thing written to the
    // copy.
    CCMoveTo::copyWithZone(zone);
    copy->initWithDuration(m_duration, m_delta);
    return copy;
}

void CCMoveBy::startWithTarget(CCNode* target)
{
    // CCMoveTo::startWithTarget overwrites m_delta with the distance to m_endPosition, which has
    // no meaning for a relative move. The requested delta is therefore saved before the call and
    // put back after it; the start position it captured is kept.
    CCPoint delta = m_delta;
    CCMoveTo::startWithTarget(target);
    m_delta = delta;
}

CCActionInterval* CCMoveBy::reverse()
{
    return create(m_duration, CCPoint(-m_delta.x, -m_delta.y));
}

// ---------------------------------------------------------------------------
// CCRotateTo, CCRotateBy

CCRotateTo* CCRotateTo::create(float duration, float angle)
{
    return make<CCRotateTo>(duration, angle);
}

bool CCRotateTo::initWithDuration(float duration, float angle)
{
    initWithTime(duration);
    m_dstAngle = angle;
    return true;
}

CCObject* CCRotateTo::copyWithZone(CCZone* zone)
{
    std::unique_ptr<CCZone> own;
    CCRotateTo* copy = copyTarget<CCRotateTo>(zone, own);
    CCActionInterval::copyWithZone(zone);
    copy->initWithDuration(m_duration, m_dstAngle);
    return copy;
}

// Picks the shorter way round from the node's angle at the start. From 350 to 10 the raw change is
// -340, which becomes 20, so the node turns forward and ends at 370, the same direction as 10. The
// final value can thus differ from m_dstAngle by a full turn.
void CCRotateTo::startWithTarget(CCNode* target)
{
    CCActionInterval::startWithTarget(target);
    // fmod keeps the sign of its argument, so a rotation of 730 becomes 10 and -450 becomes -90.
    // Without this, an angle built up over several turns would make the difference too large for
    // shortestTurn.
    m_startAngle = std::fmod(target->getRotation(), 360.0f);
    m_diffAngle = shortestTurn(m_dstAngle - m_startAngle);
}

void CCRotateTo::update(float t)
{
    if (m_target)
        m_target->setRotation(m_startAngle + m_diffAngle * t);
}

CCRotateBy* CCRotateBy::create(float duration, float angle)
{
    return make<CCRotateBy>(duration, angle);
}

bool CCRotateBy::initWithDuration(float duration, float angle)
{
    initWithTime(duration);
    m_angle = angle;
    return true;
}

CCObject* CCRotateBy::copyWithZone(CCZone* zone)
{
    std::unique_ptr<CCZone> own;
    CCRotateBy* copy = copyTarget<CCRotateBy>(zone, own);
    CCActionInterval::copyWithZone(zone);
    copy->initWithDuration(m_duration, m_angle);
    return copy;
}

// Unlike CCRotateTo, neither the start angle nor the change is reduced, so an angle of 720 really
// turns the node twice.
void CCRotateBy::startWithTarget(CCNode* target)
{
    CCActionInterval::startWithTarget(target);
    m_startAngle = target->getRotation();
}

void CCRotateBy::update(float t)
{
    if (m_target)
        m_target->setRotation(m_startAngle + m_angle * t);
}

CCActionInterval* CCRotateBy::reverse()
{
    return create(m_duration, -m_angle);
}

// ---------------------------------------------------------------------------
// CCScaleTo, CCScaleBy

CCScaleTo* CCScaleTo::create(float duration, float scale)
{
    CCScaleTo* action = new CCScaleTo();
    action->initWithTime(duration, scale);
    action->autorelease();
    return action;
}

CCScaleTo* CCScaleTo::create(float duration, float scaleX, float scaleY)
{
    CCScaleTo* action = new CCScaleTo();
    action->initWithTime(duration, scaleX, scaleY);
    action->autorelease();
    return action;
}

// The uniform form sets both axes to the same value through the two-axis overload, which is the
// one that stores anything.
bool CCScaleTo::initWithTime(float duration, float scale)
{
    return initWithTime(duration, scale, scale);
}

bool CCScaleTo::initWithTime(float duration, float scaleX, float scaleY)
{
    // The qualified name is needed because the overloads in this class hide the base class's
    // one-argument initWithTime.
    CCActionInterval::initWithTime(duration);
    m_endScaleX = scaleX;
    m_endScaleY = scaleY;
    return true;
}

CCObject* CCScaleTo::copyWithZone(CCZone* zone)
{
    std::unique_ptr<CCZone> own;
    CCScaleTo* copy = copyTarget<CCScaleTo>(zone, own);
    CCActionInterval::copyWithZone(zone);
    copy->initWithTime(m_duration, m_endScaleX, m_endScaleY);
    return copy;
}

// Start values and differences are taken per axis, so a node scaled unevenly reaches the requested
// scale on both axes at the same moment.
void CCScaleTo::startWithTarget(CCNode* target)
{
    CCActionInterval::startWithTarget(target);
    m_startScaleX = target->getScaleX();
    m_startScaleY = target->getScaleY();
    m_deltaX = m_endScaleX - m_startScaleX;
    m_deltaY = m_endScaleY - m_startScaleY;
}

void CCScaleTo::update(float t)
{
    if (!m_target)
        return;
    m_target->setScaleX(m_startScaleX + m_deltaX * t);
    m_target->setScaleY(m_startScaleY + m_deltaY * t);
}

CCScaleBy* CCScaleBy::create(float duration, float scale)
{
    return create(duration, scale, scale);
}

CCScaleBy* CCScaleBy::create(float duration, float scaleX, float scaleY)
{
    CCScaleBy* action = new CCScaleBy();
    action->initWithTime(duration, scaleX, scaleY);
    action->autorelease();
    return action;
}

CCObject* CCScaleBy::copyWithZone(CCZone* zone)
{
    std::unique_ptr<CCZone> own;
    CCScaleBy* copy = copyTarget<CCScaleBy>(zone, own);
    // CCScaleTo's copy step passes on the duration and both end fields, which in this class hold
    // factors. Nothing is left to set afterwards.
    CCScaleTo::copyWithZone(zone);
    return copy;
}

void CCScaleBy::startWithTarget(CCNode* target)
{
    CCScaleTo::startWithTarget(target);
    m_deltaX = m_startScaleX * m_endScaleX - m_startScaleX;
    m_deltaY = m_startScaleY * m_endScaleY - m_startScaleY;
}

// The inverse of a factor is its reciprocal, not its negative: scaling by 2 is undone by scaling
// by 0.5.
CCActionInterval* CCScaleBy::reverse()
{
    return create(m_duration, 1.0f / m_endScaleX, 1.0f / m_endScaleY);
}

// ---------------------------------------------------------------------------
// CCSkewTo, CCSkewBy

CCSkewTo* CCSkewTo::create(float duration, float skewX, float skewY)
{
    CCSkewTo* action = new CCSkewTo();
    action->initWithTime(duration, skewX, skewY);
    action->autorelease();
    return action;
}

bool CCSkewTo::initWithTime(float duration, float skewX, float skewY)
{
    CCActionInterval::initWithTime(duration);
    m_endSkewX = skewX;
    m_endSkewY = skewY;
    return true;
}

CCObject* CCSkewTo::copyWithZone(CCZone* zone)
{
    std::unique_ptr<CCZone> own;
    CCSkewTo* copy = copyTarget<CCSkewTo>(zone, own);
    CCActionInterval::copyWithZone(zone);
    // The qualified call runs CCSkewTo's own version even when the copy is a CCSkewBy, so only the
    // duration and the end fields are written at this stage. CCSkewBy::copyWithZone sets its
    // deltas itself afterwards.
    copy->CCSkewTo::initWithTime(m_duration, m_endSkewX, m_endSkewY);
    return copy;
}

void CCSkewTo::startWithTarget(CCNode* target)
{
    CCActionInterval::startWithTarget(target);
    // The x axis is normalised modulo 180, the y axis modulo 360.
    m_startSkewX = std::fmod(target->getSkewX(), 180.0f);
    // As with rotations, the shorter way is taken: from 170 to -170 the change of -340 becomes 20,
    // and the skew runs up to 190.
    m_deltaX = shortestTurn(m_endSkewX - m_startSkewX);
    m_startSkewY = std::fmod(target->getSkewY(), 360.0f);
    m_deltaY = shortestTurn(m_endSkewY - m_startSkewY);
}

void CCSkewTo::update(float t)
{
    if (!m_target)
        return;
    m_target->setSkewX(m_startSkewX + m_deltaX * t);
    m_target->setSkewY(m_startSkewY + m_deltaY * t);
}

CCSkewBy* CCSkewBy::create(float duration, float deltaSkewX, float deltaSkewY)
{
    CCSkewBy* action = new CCSkewBy();
    action->initWithTime(duration, deltaSkewX, deltaSkewY);
    action->autorelease();
    return action;
}

// The amounts are kept in fields of their own because startWithTarget rewrites both the deltas and
// the end skews at every run. The base call only parks them in the end fields until then.
bool CCSkewBy::initWithTime(float duration, float deltaSkewX, float deltaSkewY)
{
    CCSkewTo::initWithTime(duration, deltaSkewX, deltaSkewY);
    m_skewX = deltaSkewX;
    m_skewY = deltaSkewY;
    return true;
}

CCObject* CCSkewBy::copyWithZone(CCZone* zone)
{
    std::unique_ptr<CCZone> own;
    CCSkewBy* copy = copyTarget<CCSkewBy>(zone, own);
    CCSkewTo::copyWithZone(zone);
    // Copies from m_skewX and m_skewY, which stay as given, so a copy taken from an action that
    // has already run still carries the requested amounts.
    copy->initWithTime(m_duration, m_skewX, m_skewY);
    return copy;
}

// The base call is needed for the normalised start skews; the deltas it derives are replaced by
// the requested ones, without shortestTurn, so a change above 180 is carried out in full. The end
// fields are then brought into line with start plus delta.
void CCSkewBy::startWithTarget(CCNode* target)
{
    CCSkewTo::startWithTarget(target);
    m_deltaX = m_skewX;
    m_deltaY = m_skewY;
    m_endSkewX = m_startSkewX + m_deltaX;
    m_endSkewY = m_startSkewY + m_deltaY;
}

CCActionInterval* CCSkewBy::reverse()
{
    return create(m_duration, -m_skewX, -m_skewY);
}

}  // namespace engine
