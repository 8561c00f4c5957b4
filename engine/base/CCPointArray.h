#ifndef ENGINE_BASE_CCPOINTARRAY_H
#define ENGINE_BASE_CCPOINTARRAY_H

#include "engine/base/CCGeometry.h"
#include "engine/base/CCObject.h"

namespace engine {

class CCArray;

// An editable list of control points for curves. The list holds point
// objects of its own: points given to it are copied in.
class CCPointArray : public CCObject {
public:
    CCPointArray();
    ~CCPointArray() override;

    static CCPointArray* create(unsigned int capacity);
    bool initWithCapacity(unsigned int capacity);

    void addControlPoint(CCPoint point);
    // Later points move up; an index past the end appends.
    void insertControlPoint(CCPoint& point, unsigned int index);
    // An index outside the list changes nothing.
    void replaceControlPoint(CCPoint& point, unsigned int index);
    // The point at the index clamped to the list: before the first gives the
    // first, past the last the last; the zero point for an empty list.
    CCPoint getControlPointAtIndex(int index);
    // An index outside the list changes nothing.
    void removeControlPointAtIndex(unsigned int index);
    unsigned int count();

    // A new list with the same point objects in the opposite order.
    CCPointArray* reverse();
    void reverseInline();

    CCArray* getControlPoints() { return m_pControlPoints; }
    // The array must hold only points; null empties the list.
    void setControlPoints(CCArray* controlPoints);

    // A new list with copies of the points.
    CCObject* copyWithZone(CCZone* zone) override;

private:
    CCArray* m_pControlPoints = nullptr;  // owned
};

// The point at t (0 at p1, 1 at p2) of the cardinal spline segment from p1
// to p2, with p0 and p3 as its outer neighbours. Tension 0.5 is the
// Catmull-Rom curve.
CCPoint ccCardinalSplinePointAt(CCPoint& p0, CCPoint& p1, CCPoint& p2, CCPoint& p3, float tension, float t);

}  // namespace engine

#endif
