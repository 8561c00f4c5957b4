#ifndef ENGINE_BASE_CCPOINTEXTENSION_H
#define ENGINE_BASE_CCPOINTEXTENSION_H

#include <cstdint>

#include "engine/base/CCGeometry.h"

namespace engine {

// Vector math on points. Every function returning a point returns a new value;
// arithmetic is single precision.

inline CCPoint ccp(float x, float y)
{
    return CCPoint(x, y);
}
inline CCPoint ccpNeg(const CCPoint& v)
{
    return CCPoint(-v.x, -v.y);
}
inline CCPoint ccpAdd(const CCPoint& a, const CCPoint& b)
{
    return CCPoint(a.x + b.x, a.y + b.y);
}
inline CCPoint ccpSub(const CCPoint& a, const CCPoint& b)
{
    return CCPoint(a.x - b.x, a.y - b.y);
}
inline CCPoint ccpMult(const CCPoint& v, float s)
{
    return CCPoint(v.x * s, v.y * s);
}
inline CCPoint ccpMidpoint(const CCPoint& a, const CCPoint& b)
{
    return ccpMult(ccpAdd(a, b), 0.5f);
}
inline float ccpDot(const CCPoint& a, const CCPoint& b)
{
    return a.x * b.x + a.y * b.y;
}
inline float ccpCross(const CCPoint& a, const CCPoint& b)
{
    return a.x * b.y - a.y * b.x;
}
inline CCPoint ccpPerp(const CCPoint& v)
{
    return CCPoint(-v.y, v.x);
}
inline CCPoint ccpRPerp(const CCPoint& v)
{
    return CCPoint(v.y, -v.x);
}
// Projection of a onto b.
inline CCPoint ccpProject(const CCPoint& a, const CCPoint& b)
{
    return ccpMult(b, ccpDot(a, b) / ccpDot(b, b));
}
// Complex multiplication: rotates a by the angle of b and scales by its length.
inline CCPoint ccpRotate(const CCPoint& a, const CCPoint& b)
{
    return CCPoint(a.x * b.x - a.y * b.y, a.x * b.y + a.y * b.x);
}
inline CCPoint ccpUnrotate(const CCPoint& a, const CCPoint& b)
{
    return CCPoint(a.x * b.x + a.y * b.y, a.y * b.x - a.x * b.y);
}
inline float ccpLengthSQ(const CCPoint& v)
{
    return ccpDot(v, v);
}
inline float ccpDistanceSQ(const CCPoint& a, const CCPoint& b)
{
    return ccpLengthSQ(ccpSub(a, b));
}

float ccpLength(const CCPoint& v);
float ccpDistance(const CCPoint& a, const CCPoint& b);
// A zero vector is not special-cased: its result is not finite.
CCPoint ccpNormalize(const CCPoint& v);
CCPoint ccpForAngle(float angle);
float ccpToAngle(const CCPoint& v);
CCPoint ccpLerp(const CCPoint& a, const CCPoint& b, float alpha);
// Bounds may come in either order.
float clampf(float value, float bound1, float bound2);
CCPoint ccpClamp(const CCPoint& p, const CCPoint& bound1, const CCPoint& bound2);
CCPoint ccpFromSize(const CCSize& s);
bool ccpFuzzyEqual(const CCPoint& a, const CCPoint& b, float tolerance);
CCPoint ccpCompMult(const CCPoint& a, const CCPoint& b);
// Signed angle from a to b in radians; tiny angles read as 0.
float ccpAngleSigned(const CCPoint& a, const CCPoint& b);
float ccpAngle(const CCPoint& a, const CCPoint& b);
CCPoint ccpRotateByAngle(const CCPoint& v, const CCPoint& pivot, float angle);

// Intersection of line AB with line CD. On success *s is the parameter along
// AB and *t along CD. Coinciding lines succeed with the undivided values;
// parallel distinct lines and degenerate lines (A = B or C = D) fail.
bool ccpLineIntersect(
    const CCPoint& A, const CCPoint& B, const CCPoint& C, const CCPoint& D, float* s, float* t);
bool ccpSegmentIntersect(const CCPoint& A, const CCPoint& B, const CCPoint& C, const CCPoint& D);
// The zero point when the lines do not meet.
CCPoint ccpIntersectPoint(const CCPoint& A, const CCPoint& B, const CCPoint& C, const CCPoint& D);

// Smallest power of two not below x; 0 for 0 and for values above 2^31.
uint32_t ccNextPowerOfTwo(uint32_t x);

// Parameter along AB, in lengths of AB, where line AB meets line CD.
bool ccStripLineIntersect(
    float Ax, float Ay, float Bx, float By, float Cx, float Cy, float Dx, float Dy, float* t);

// Turns points[offset .. offset+count) of a polyline into triangle-strip
// vertices `stroke` wide: two vertices (x, y) per point, i.e. four floats per
// point, written at vertices[4 * i] for point i. Needs offset + count >= 2.
void ccLineToTriangleStrip(
    const CCPoint* points, float stroke, float* vertices, unsigned int offset, unsigned int count);

// The same for an array of two-float vertex records (x then y).
template <typename Vertex2F>
void ccLineToTriangleStrip(
    const CCPoint* points, float stroke, Vertex2F* vertices, unsigned int offset, unsigned int count)
{
    static_assert(sizeof(Vertex2F) == 2 * sizeof(float), "a vertex must be two floats");
    ccLineToTriangleStrip(points, stroke, reinterpret_cast<float*>(vertices), offset, count);
}

}  // namespace engine

#endif  // ENGINE_BASE_CCPOINTEXTENSION_H
