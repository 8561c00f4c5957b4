/*
 * Computes lengths, angles, rotations and line crossings for 2D points, and widens a polyline into
 * a triangle strip. The functions keep no state and build on each other: ccpLineIntersect solves
 * for the two line parameters, which the segment test and the intersection point then interpret.
 * The strip builder first places two vertices beside each point, then uses ccStripLineIntersect to
 * untwist neighbouring pairs. Angles are in radians.
 */
#include "engine/base/CCPointExtension.h"

#include <cfloat>
#include <cmath>
#include <utility>

namespace engine {

float ccpLength(const CCPoint& v)
{
    return sqrtf(ccpLengthSQ(v));
}

float ccpDistance(const CCPoint& a, const CCPoint& b)
{
    return ccpLength(ccpSub(a, b));
}

CCPoint ccpNormalize(const CCPoint& v)
{
    return ccpMult(v, 1.0f / ccpLength(v));
}

CCPoint ccpForAngle(float angle)
{
    return CCPoint(cosf(angle), sinf(angle));
}

float ccpToAngle(const CCPoint& v)
{
    return atan2f(v.y, v.x);
}

// Alpha is not clamped: 0 gives a, 1 gives b, and values outside that range extrapolate along the
// line.
CCPoint ccpLerp(const CCPoint& a, const CCPoint& b, float alpha)
{
    return ccpAdd(ccpMult(a, 1.0f - alpha), ccpMult(b, alpha));
}

float clampf(float value, float bound1, float bound2)
{
    if (bound1 > bound2) {
        std::swap(bound1, bound2);
    }
    if (value < bound1) {
        return bound1;
    }
    return value < bound2 ? value : bound2;
}

CCPoint ccpClamp(const CCPoint& p, const CCPoint& bound1, const CCPoint& bound2)
{
    return CCPoint(clampf(p.x, bound1.x, bound2.x), clampf(p.y, bound1.y, bound2.y));
}

CCPoint ccpFromSize(const CCSize& s)
{
    return CCPoint(s.width, s.height);
}

// Each axis is tested separately and the limits count as equal, so the accepted area is a square:
// with tolerance 1, (0,0) and (1,1) match.
bool ccpFuzzyEqual(const CCPoint& a, const CCPoint& b, float tolerance)
{
    return a.x - tolerance <= b.x && b.x <= a.x + tolerance && a.y - tolerance <= b.y &&
        b.y <= a.y + tolerance;
}

CCPoint ccpCompMult(const CCPoint& a, const CCPoint& b)
{
    return CCPoint(a.x * b.x, a.y * b.y);
}

float ccpAngleSigned(const CCPoint& a, const CCPoint& b)
{
    const CCPoint a2 = ccpNormalize(a);
    const CCPoint b2 = ccpNormalize(b);
    // The cross product gives the sign: from (1,0) to (0,1) is +pi/2, and the reverse is -pi/2.
    const float angle = atan2f(a2.x * b2.y - a2.y * b2.x, ccpDot(a2, b2));
    if (fabsf(angle) < FLT_EPSILON) {
        return 0.0f;
    }
    return angle;
}

float ccpAngle(const CCPoint& a, const CCPoint& b)
{
    const float angle = acosf(ccpDot(ccpNormalize(a), ccpNormalize(b)));
    if (fabsf(angle) < FLT_EPSILON) {
        return 0.0f;
    }
    return angle;
}

// Works on the offset from the pivot: (2,0) turned by pi/2 about (1,0) has offset (1,0), which
// becomes (0,1), giving (1,1).
CCPoint ccpRotateByAngle(const CCPoint& v, const CCPoint& pivot, float angle)
{
    const CCPoint r = ccpSub(v, pivot);
    const float k = cosf(angle);
    const float s = sinf(angle);
    return CCPoint(pivot.x + (k * r.x - s * r.y), (k * r.y + s * r.x) + pivot.y);
}

bool ccpLineIntersect(
    const CCPoint& A, const CCPoint& B, const CCPoint& C, const CCPoint& D, float* s, float* t)
{
    if ((A.x == B.x && A.y == B.y) || (C.x == D.x && C.y == D.y)) {
        return false;
    }
    const float BAx = B.x - A.x;
    const float BAy = B.y - A.y;
    const float DCx = D.x - C.x;
    const float DCy = D.y - C.y;
    const float ACx = A.x - C.x;
    const float ACy = A.y - C.y;

    // Solves A + s*BA = C + t*DC with cross products. For A(0,0), B(2,0), C(1,-1), D(1,1), denom
    // is 4 and sv and tv are both 2, so s = t = 0.5 and the lines meet at (1,0).
    const float denom = BAx * DCy - BAy * DCx;
    const float sv = DCx * ACy - DCy * ACx;
    const float tv = BAx * ACy - BAy * ACx;
    // Stored before the parallel test, so parallel lines leave the undivided values in the outputs
    // even when the result is false. Degenerate lines return earlier and leave the outputs
    // untouched.
    if (s != nullptr) {
        *s = sv;
    }
    if (t != nullptr) {
        *t = tv;
    }
    if (denom == 0.0f) {
        // Parallel: they meet only when they lie on one line.
        return sv == 0.0f || tv == 0.0f;
    }
    if (s != nullptr) {
        *s = sv / denom;
    }
    if (t != nullptr) {
        *t = tv / denom;
    }
    return true;
}

bool ccpSegmentIntersect(const CCPoint& A, const CCPoint& B, const CCPoint& C, const CCPoint& D)
{
    float s = 0.0f;
    float t = 0.0f;
    // Both limits are inclusive, so segments that only touch at an end count as meeting.
    return ccpLineIntersect(A, B, C, D, &s, &t) && s >= 0.0f && s <= 1.0f && t >= 0.0f && t <= 1.0f;
}

CCPoint ccpIntersectPoint(const CCPoint& A, const CCPoint& B, const CCPoint& C, const CCPoint& D)
{
    float s = 0.0f;
    float t = 0.0f;
    // The lines are unbounded here: s may lie outside 0..1, putting the point beyond A or B.
    if (ccpLineIntersect(A, B, C, D, &s, &t)) {
        return CCPoint(A.x + s * (B.x - A.x), A.y + s * (B.y - A.y));
    }
    return ccZeroPoint;
}

uint32_t ccNextPowerOfTwo(uint32_t x)
{
    // Subtracting first keeps exact powers: 16 becomes 15 and returns to 16. For 17, the shifts
    // spread the top bit of 16 downwards to 31, and adding 1 gives 32. Zero wraps to all ones and
    // back to 0.
    uint32_t v = x - 1u;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return v + 1u;
}

bool ccStripLineIntersect(
    float Ax, float Ay, float Bx, float By, float Cx, float Cy, float Dx, float Dy, float* t)
{
    if ((Ax == Bx && Ay == By) || (Cx == Dx && Cy == Dy)) {
        return false;
    }
    const float length = sqrtf((By - Ay) * (By - Ay) + (Bx - Ax) * (Bx - Ax));
    const float cosine = (Bx - Ax) / length;
    const float sine = (By - Ay) / length;

    // Move A to the origin and turn AB onto the positive x axis.
    Cx -= Ax;
    Cy -= Ay;
    Dx -= Ax;
    Dy -= Ay;
    // Held in a temporary because the next line still needs the old Cx.
    float newX = Cx * cosine + Cy * sine;
    Cy = Cy * cosine - Cx * sine;
    Cx = newX;
    newX = Dx * cosine + Dy * sine;
    Dy = Dy * cosine - Dx * sine;
    Dx = newX;

    // Equal heights mean CD runs parallel to AB, and the division below would be by zero.
    if (Cy == Dy) {
        return false;
    }
    // Where CD crosses the x axis. With AB from (0,0) to (4,0), C(1,-1) and D(3,1), pos is 3 - 2 *
    // 1 / 2 = 2, so t is 0.5.
    const float pos = Dx + (Cx - Dx) * Dy / (Dy - Cy);
    if (t != nullptr) {
        *t = pos / length;
    }
    return true;
}

void ccLineToTriangleStrip(
    const CCPoint* points, float stroke, float* vertices, unsigned int offset, unsigned int count)
{
    const unsigned int n = offset + count;
    if (n < 2 || points == nullptr || vertices == nullptr) {
        return;
    }
    const float half = stroke * 0.5f;
    const float angle70 = 1.2217305f;
    const float angle170 = 2.9670596f;

    for (unsigned int i = offset; i < n; ++i) {
        const CCPoint& p = points[i];
        CCPoint side;
        if (i == 0) {
            side = ccpPerp(ccpNormalize(ccpSub(p, points[1])));
        } else if (i == n - 1) {
            side = ccpPerp(ccpNormalize(ccpSub(points[n - 2], p)));
        } else {
            const CCPoint u = ccpNormalize(ccpSub(points[i + 1], p));
            const CCPoint w = ccpNormalize(ccpSub(points[i - 1], p));
            // Angle between the directions to the two neighbours: near pi on a straight run, near
            // 0 at a hairpin. A sharp turn uses the perpendicular of the bisector and a moderate
            // one the bisector itself. On a nearly straight run u and w almost cancel, so the
            // perpendicular of the line joining the neighbours is used instead.
            const float angle = acosf(ccpDot(u, w));
            if (angle < angle70) {
                side = ccpPerp(ccpNormalize(ccpMult(ccpAdd(u, w), 0.5f)));
            } else if (angle < angle170) {
                side = ccpNormalize(ccpMult(ccpAdd(u, w), 0.5f));
            } else {
                side = ccpPerp(ccpNormalize(ccpSub(points[i + 1], points[i - 1])));
            }
        }
        side = ccpMult(side, half);
        float* out = vertices + 4u * i;
        out[0] = p.x + side.x;
        out[1] = p.y + side.y;
        out[2] = p.x - side.x;
        out[3] = p.y - side.y;
    }

    // Where the two edges of a segment cross, swap the far point's vertices so
    // the strip does not twist.
    for (unsigned int i = offset == 0 ? 0 : offset - 1; i < n - 1; ++i) {
        float* v = vertices + 4u * i;  // v[0..1] = 2i, v[2..3] = 2i+1, v[4..7] = point i+1
        float t = 0.0f;
        // Tests the quad's diagonals, which cross when its sides do not. For points (0,0) and
        // (4,0) with stroke 2 they meet at t = 0.5 and nothing is swapped.
        const bool hit = ccStripLineIntersect(v[0], v[1], v[6], v[7], v[2], v[3], v[4], v[5], &t);
        if (!hit || t < 0.0f || t > 1.0f) {
            std::swap(v[4], v[6]);
            std::swap(v[5], v[7]);
        }
    }
}

}  // namespace engine
