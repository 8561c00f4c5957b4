/*
 * Stores curve control points as reference-counted CCPoint objects in one CCArray, and evaluates a
 * point on a cardinal spline. Points passed in are cloned before they are stored, and points read
 * out are returned by value. The constructor already supplies an array, and later replacements put
 * a new one in place, so the other methods use it without a null test.
 */
#include "engine/base/CCPointArray.h"

#include "engine/base/CCArray.h"

namespace engine {

CCPointArray::CCPointArray() : m_pControlPoints(new CCArray(1))
{ }

CCPointArray::~CCPointArray()
{
    if (m_pControlPoints)
        m_pControlPoints->release();
    m_pControlPoints = nullptr;
}

CCPointArray* CCPointArray::create(unsigned int capacity)
{
    CCPointArray* points = new CCPointArray();
    if (!points->initWithCapacity(capacity)) {
        points->release();
        return nullptr;
    }
    // The creating reference goes to the current pool, so a caller that keeps the list must retain
    // it.
    points->autorelease();
    return points;
}

// Swaps in a fresh array, so points already in the list are dropped. A capacity of 0 is raised to
// 1.
bool CCPointArray::initWithCapacity(unsigned int capacity)
{
    CCArray* array = new CCArray(capacity > 0 ? capacity : 1);
    if (m_pControlPoints)
        m_pControlPoints->release();
    m_pControlPoints = array;
    return true;
}

void CCPointArray::addControlPoint(CCPoint point)
{
    CCPoint* copy = new CCPoint(point.x, point.y);
    m_pControlPoints->addObject(copy);
    // The clone was born with one reference; giving it up here leaves the array in charge of its
    // lifetime.
    copy->release();
}

void CCPointArray::insertControlPoint(CCPoint& point, unsigned int index)
{
    CCPoint* copy = new CCPoint(point.x, point.y);
    if (index >= m_pControlPoints->count())
        m_pControlPoints->addObject(copy);
    else
        m_pControlPoints->insertObject(copy, index);
    copy->release();
}

void CCPointArray::replaceControlPoint(CCPoint& point, unsigned int index)
{
    if (index >= m_pControlPoints->count())
        return;
    CCPoint* copy = new CCPoint(point.x, point.y);
    m_pControlPoints->replaceObjectAtIndex(index, copy);
    copy->release();
}

CCPoint CCPointArray::getControlPointAtIndex(int index)
{
    const int size = static_cast<int>(m_pControlPoints->count());
    // Must come before the clamping: with no points, size - 1 is -1 and the index would end up
    // negative. With three points, -1 reads point 0 and 7 reads point 2.
    if (size == 0)
        return CCPoint(0.0f, 0.0f);
    if (index < 0)
        index = 0;
    if (index > size - 1)
        index = size - 1;
    const CCPoint* point =
        static_cast<CCPoint*>(m_pControlPoints->objectAtIndex(static_cast<unsigned int>(index)));
    return CCPoint(point->x, point->y);
}

void CCPointArray::removeControlPointAtIndex(unsigned int index)
{
    if (index < m_pControlPoints->count())
        m_pControlPoints->removeObjectAtIndex(index);
}

unsigned int CCPointArray::count()
{
    return m_pControlPoints->count();
}

CCPointArray* CCPointArray::reverse()
{
    const unsigned int size = m_pControlPoints->count();
    CCArray* reversed = new CCArray(size > 0 ? size : 1);
    // Counts from size down to 1 and reads i - 1, since an unsigned index could not fall below 0
    // to end the loop.
    for (unsigned int i = size; i > 0; --i)
        reversed->addObject(m_pControlPoints->objectAtIndex(i - 1));
    CCPointArray* points = new CCPointArray();
    points->setControlPoints(reversed);
    reversed->release();
    points->autorelease();
    return points;
}

void CCPointArray::reverseInline()
{
    const unsigned int size = m_pControlPoints->count();
    // Half the length is enough: five points swap 0 with 4 and 1 with 3, and the middle one stays.
    for (unsigned int i = 0; i < size / 2; ++i)
        m_pControlPoints->exchangeObjectAtIndex(i, size - 1 - i);
}

void CCPointArray::setControlPoints(CCArray* controlPoints)
{
    if (!controlPoints) {
        // The list is never without an array: null stands for no points.
        controlPoints = new CCArray(1);
        controlPoints->autorelease();
    }
    // Retaining before the release lets the list be given the array it already holds. The array is
    // shared, not copied, so later changes to it by the caller show in this list.
    controlPoints->retain();
    if (m_pControlPoints)
        m_pControlPoints->release();
    m_pControlPoints = controlPoints;
}

CCObject* CCPointArray::copyWithZone(CCZone* zone)
{
    (void)zone;
    CCArray* copied = static_cast<CCArray*>(m_pControlPoints->copy());
    CCPointArray* points = new CCPointArray();
    points->setControlPoints(copied);
    copied->release();
    // Not autoreleased, unlike the results of create() and reverse(): the caller owns this
    // reference.
    return points;
}

CCPoint ccCardinalSplinePointAt(CCPoint& p0, CCPoint& p1, CCPoint& p2, CCPoint& p3, float tension, float t)
{
    const float t2 = t * t;
    const float t3 = t2 * t;
    const float s = (1.0f - tension) / 2.0f;

    // The four weights add up to 1 for every t. At t = 0 only b2 is 1 and the rest are 0, giving
    // p1; at t = 1 only b3 is, giving p2. Tension 1 makes s zero, so the outer points lose their
    // influence.
    const float b1 = s * ((-t3 + (2.0f * t2)) - t);
    const float b2 = s * (-t3 + t2) + (2.0f * t3 - 3.0f * t2 + 1.0f);
    const float b3 = s * (t3 - 2.0f * t2 + t) + (-2.0f * t3 + 3.0f * t2);
    const float b4 = s * (t3 - t2);

    const float x = p0.x * b1 + p1.x * b2 + p2.x * b3 + p3.x * b4;
    const float y = p0.y * b1 + p1.y * b2 + p2.y * b3 + p3.y * b4;
    return CCPoint(x, y);
}

}  // namespace engine
