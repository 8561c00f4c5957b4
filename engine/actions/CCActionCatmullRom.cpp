/*
 * Moves a node along a spline through a list of control points, either to absolute positions or by
 * offsets from where it started. startWithTarget fixes the share of progress each point gets,
 * update picks four neighbouring points and a local position from it, and the virtual
 * applyPosition places the result. The Catmull-Rom classes add only a fixed tension and their own
 * creation and copying. Actions hold a reference to their point list, which copies share.
 */
#include "engine/actions/CCActionCatmullRom.h"

#include <memory>

#include "engine/actions/ActionCopying.h"
#include "engine/base/CCPointArray.h"
#include "engine/base/CCPointExtension.h"
#include "engine/scene/CCNode.h"

namespace engine {

using actions_detail::copyTarget;

namespace {

// Creates, initialises and autoreleases a spline action. When initialisation fails, for instance
// on a null point list, the reference from new is given up and null returned.
template <class T> T* makeSpline(float duration, CCPointArray* points, float tension)
{
    T* action = new T();
    if (!action->initWithDuration(duration, points, tension)) {
        action->release();
        return nullptr;
    }
    action->autorelease();
    return action;
}

}  // namespace

// --- CCCardinalSplineTo ----------------------------------------------------------------

CCCardinalSplineTo::~CCCardinalSplineTo()
{
    if (m_pPoints)
        m_pPoints->release();
    m_pPoints = nullptr;
}

CCCardinalSplineTo* CCCardinalSplineTo::create(float duration, CCPointArray* points, float tension)
{
    return makeSpline<CCCardinalSplineTo>(duration, points, tension);
}

bool CCCardinalSplineTo::initWithDuration(float duration, CCPointArray* points, float tension)
{
    if (!points || !CCActionInterval::initWithTime(duration))
        return false;
    setPoints(points);
    m_fTension = tension;
    return true;
}

void CCCardinalSplineTo::setPoints(CCPointArray* points)
{
    // Retaining before releasing keeps the list alive when it is the one already held.
    if (points)
        points->retain();
    if (m_pPoints)
        m_pPoints->release();
    m_pPoints = points;
}

CCObject* CCCardinalSplineTo::copyWithZone(CCZone* zone)
{
    std::unique_ptr<CCZone> own;
    CCCardinalSplineTo* copy = copyTarget<CCCardinalSplineTo>(zone, own);
    CCActionInterval::copyWithZone(zone);
    // m_fDeltaT is not passed on, so a newly made copy ignores update until it has been started
    // itself.
    copy->initWithDuration(m_duration, m_pPoints, m_fTension);
    return copy;
}

void CCCardinalSplineTo::startWithTarget(CCNode* target)
{
    CCActionInterval::startWithTarget(target);
    const unsigned int count = m_pPoints ? m_pPoints->count() : 0;
    // Fixed from the count at the start; points added later do not change the length of a part.
    m_fDeltaT = count > 0 ? 1.0f / static_cast<float>(count) : 0.0f;
}

void CCCardinalSplineTo::update(float time)
{
    // A list emptied since the start has nowhere to go.
    if (!m_pPoints || m_pPoints->count() == 0 || m_fDeltaT == 0.0f)
        return;
    int p;
    float lt;
    // At the very end the division below would give an index one past the last point: with four
    // points, 1 / 0.25 = 4. The last point is taken directly instead.
    if (time == 1.0f) {
        p = static_cast<int>(m_pPoints->count()) - 1;
        lt = 1.0f;
    } else {
        // With four points a part is 0.25 long, so time 0.6 gives p = 2 and lt = (0.6 - 0.5) /
        // 0.25 = 0.4.
        p = static_cast<int>(static_cast<unsigned int>(time / m_fDeltaT));
        lt = (time - m_fDeltaT * static_cast<float>(p)) / m_fDeltaT;
    }
    // The curve needs one neighbour before and two after p, so the indexes asked for reach from -1
    // to beyond the end of the list. getControlPointAtIndex has to cope with those.
    CCPoint p0 = m_pPoints->getControlPointAtIndex(p - 1);
    CCPoint p1 = m_pPoints->getControlPointAtIndex(p);
    CCPoint p2 = m_pPoints->getControlPointAtIndex(p + 1);
    CCPoint p3 = m_pPoints->getControlPointAtIndex(p + 2);
    applyPosition(ccCardinalSplinePointAt(p0, p1, p2, p3, m_fTension, lt));
}

void CCCardinalSplineTo::applyPosition(const CCPoint& position)
{
    if (m_target)
        m_target->setPosition(position);
}

CCActionInterval* CCCardinalSplineTo::reverse()
{
    // A CCCatmullRomTo inherits this and gets back a plain CCCardinalSplineTo carrying its
    // tension.
    return CCCardinalSplineTo::create(m_duration, m_pPoints->reverse(), m_fTension);
}

// --- CCCardinalSplineBy ----------------------------------------------------------------

CCCardinalSplineBy* CCCardinalSplineBy::create(float duration, CCPointArray* points, float tension)
{
    return makeSpline<CCCardinalSplineBy>(duration, points, tension);
}

CCObject* CCCardinalSplineBy::copyWithZone(CCZone* zone)
{
    std::unique_ptr<CCZone> own;
    CCCardinalSplineBy* copy = copyTarget<CCCardinalSplineBy>(zone, own);
    // The base level initialises the same object through the zone. The start position is left out
    // because startWithTarget reads it afresh.
    CCCardinalSplineTo::copyWithZone(zone);
    return copy;
}

void CCCardinalSplineBy::startWithTarget(CCNode* target)
{
    CCCardinalSplineTo::startWithTarget(target);
    if (target)
        m_startPosition = target->getPosition();
}

void CCCardinalSplineBy::applyPosition(const CCPoint& position)
{
    if (m_target)
        m_target->setPosition(ccpAdd(position, m_startPosition));
}

CCActionInterval* CCCardinalSplineBy::reverse()
{
    // The loops below overwrite points, so they work on a copy. This method owns it and has to
    // release it on both ways out.
    CCPointArray* copied = static_cast<CCPointArray*>(m_pPoints->copy());
    const unsigned int count = copied->count();
    if (count == 0) {
        copied->release();
        // A null list would make create fail, so a new one is passed and the caller still gets an
        // action.
        return CCCardinalSplineBy::create(m_duration, CCPointArray::create(1), m_fTension);
    }

    // The points as the first one followed by the step to each next one.
    CCPoint previous = copied->getControlPointAtIndex(0);
    // Taking one coordinate, points 0, 10, 30 become 0, 10, 20: the first point, then the steps.
    for (unsigned int i = 1; i < count; ++i) {
        const CCPoint current = copied->getControlPointAtIndex(static_cast<int>(i));
        CCPoint step = ccpSub(current, previous);
        copied->replaceControlPoint(step, i);
        // The next step needs the original point, not the step just written over it.
        previous = current;
    }

    CCPointArray* reversed = copied->reverse();
    copied->release();

    // The steps walked backwards, from the negated first point.
    CCPoint running = reversed->getControlPointAtIndex(static_cast<int>(count) - 1);
    // Reversing put the first point last. It moves to the front with its sign changed, so the list
    // has count points again: 20, 10, 0 becomes 0, 20, 10.
    reversed->removeControlPointAtIndex(count - 1);
    running = ccpNeg(running);
    reversed->insertControlPoint(running, 0);
    // Each step is negated and added to the running sum, turning 0, 20, 10 into 0, -20, -30. Those
    // are offsets from the end point 30, leading back through 10 to 0. A single point skips both
    // loops.
    for (unsigned int i = 1; i < count; ++i) {
        const CCPoint current = ccpNeg(reversed->getControlPointAtIndex(static_cast<int>(i)));
        CCPoint absolute = ccpAdd(current, running);
        reversed->replaceControlPoint(absolute, i);
        running = absolute;
    }
    return CCCardinalSplineBy::create(m_duration, reversed, m_fTension);
}

// --- Catmull-Rom ----------------------------------------------------------------

CCCatmullRomTo* CCCatmullRomTo::create(float duration, CCPointArray* points)
{
    CCCatmullRomTo* action = new CCCatmullRomTo();
    // makeSpline always passes a tension, so the two-argument initialiser, which supplies 0.5, is
    // called here directly.
    if (!action->initWithDuration(duration, points)) {
        action->release();
        return nullptr;
    }
    action->autorelease();
    return action;
}

bool CCCatmullRomTo::initWithDuration(float duration, CCPointArray* points)
{
    return CCCardinalSplineTo::initWithDuration(duration, points, 0.5f);
}

CCObject* CCCatmullRomTo::copyWithZone(CCZone* zone)
{
    std::unique_ptr<CCZone> own;
    CCCatmullRomTo* copy = copyTarget<CCCatmullRomTo>(zone, own);
    // The actual copying happens in the base, which uses the three-argument initialiser and so
    // carries over the stored tension.
    CCCardinalSplineTo::copyWithZone(zone);
    return copy;
}

CCCatmullRomBy* CCCatmullRomBy::create(float duration, CCPointArray* points)
{
    CCCatmullRomBy* action = new CCCatmullRomBy();
    if (!action->initWithDuration(duration, points)) {
        action->release();
        return nullptr;
    }
    action->autorelease();
    return action;
}

bool CCCatmullRomBy::initWithDuration(float duration, CCPointArray* points)
{
    return CCCardinalSplineTo::initWithDuration(duration, points, 0.5f);
}

CCObject* CCCatmullRomBy::copyWithZone(CCZone* zone)
{
    std::unique_ptr<CCZone> own;
    CCCatmullRomBy* copy = copyTarget<CCCatmullRomBy>(zone, own);
    // Goes up through CCCardinalSplineBy to CCCardinalSplineTo; each level finds this same object
    // in the zone instead of making its own.
    CCCardinalSplineBy::copyWithZone(zone);
    return copy;
}

}  // namespace engine
