/*
 * Computes 2D affine transforms as plain values; inputs are left untouched and no state is shared
 * between calls. Order is what callers must watch: Translate, Scale and Rotate put the new step in
 * front of t, so points go through it first, while Concat runs t1 and then t2. ccAffineToGLMatrix
 * turns a finished transform into the layout OpenGL reads.
 */
#include "engine/base/CCAffineTransform.h"

#include <algorithm>
#include <cmath>

namespace engine {

CCAffineTransform CCAffineTransformMake(float a, float b, float c, float d, float tx, float ty)
{
    return CCAffineTransform {a, b, c, d, tx, ty};
}

CCAffineTransform CCAffineTransformMakeIdentity()
{
    return ccIdentityAffineTransform;
}

CCPoint CCPointApplyAffineTransform(const CCPoint& point, const CCAffineTransform& t)
{
    // Double operands make the products and sums run in double, so precision is cut to float only
    // once per coordinate, at the end.
    const double px = point.x;
    const double py = point.y;
    return CCPoint(static_cast<float>(static_cast<double>(t.tx) + (t.a * px + t.c * py)),
        static_cast<float>(static_cast<double>(t.ty) + (t.b * px + t.d * py)));
}

// Signs are kept, since no absolute value is taken: a quarter turn (a 0, b 1, c -1, d 0) turns
// size 2 x 3 into -3 x 2.
CCSize CCSizeApplyAffineTransform(const CCSize& size, const CCAffineTransform& t)
{
    const double w = size.width;
    const double h = size.height;
    return CCSize(static_cast<float>(t.a * w + t.c * h), static_cast<float>(t.b * w + t.d * h));
}

CCRect CCRectApplyAffineTransform(const CCRect& rect, const CCAffineTransform& t)
{
    const float left = rect.getMinX();
    const float right = rect.getMaxX();
    const float bottom = rect.getMinY();
    const float top = rect.getMaxY();

    const CCPoint bl = CCPointApplyAffineTransform(CCPoint(left, bottom), t);
    const CCPoint br = CCPointApplyAffineTransform(CCPoint(right, bottom), t);
    const CCPoint tl = CCPointApplyAffineTransform(CCPoint(left, top), t);
    const CCPoint tr = CCPointApplyAffineTransform(CCPoint(right, top), t);

    // After a turn or flip a different corner can be the extreme one, so all four are compared.
    // Under a quarter turn, rect (0, 0, 2, 3) has corners (0, 0), (0, 2), (-3, 0), (-3, 2) and
    // yields (-3, 0, 3, 2).
    const float minX = std::min(std::min(bl.x, br.x), std::min(tl.x, tr.x));
    const float maxX = std::max(std::max(bl.x, br.x), std::max(tl.x, tr.x));
    const float minY = std::min(std::min(bl.y, br.y), std::min(tl.y, tr.y));
    const float maxY = std::max(std::max(bl.y, br.y), std::max(tl.y, tr.y));
    return CCRect(minX, minY, maxX - minX, maxY - minY);
}

// The offset passes through the linear part of t: when t scales by 2 and has no translation,
// moving by x = 3 gives tx = 6.
CCAffineTransform CCAffineTransformTranslate(const CCAffineTransform& t, float x, float y)
{
    return CCAffineTransform {t.a, t.b, t.c, t.d, t.tx + t.a * x + t.c * y, t.ty + t.b * x + t.d * y};
}

CCAffineTransform CCAffineTransformScale(const CCAffineTransform& t, float sx, float sy)
{
    return CCAffineTransform {t.a * sx, t.b * sx, t.c * sy, t.d * sy, t.tx, t.ty};
}

// Starting from the identity this yields (k, s, -s, k), which sends (1, 0) to (k, s).
CCAffineTransform CCAffineTransformRotate(const CCAffineTransform& t, float angle)
{
    const float s = static_cast<float>(std::sin(static_cast<double>(angle)));
    const float k = static_cast<float>(std::cos(static_cast<double>(angle)));
    return CCAffineTransform {
        t.a * k + t.c * s, t.b * k + t.d * s, t.c * k - t.a * s, t.d * k - t.b * s, t.tx, t.ty};
}

CCAffineTransform CCAffineTransformConcat(const CCAffineTransform& t1, const CCAffineTransform& t2)
{
    return CCAffineTransform {t1.a * t2.a + t1.b * t2.c, t1.a * t2.b + t1.b * t2.d, t1.c * t2.a + t1.d * t2.c,
        t1.c * t2.b + t1.d * t2.d, t1.tx * t2.a + t1.ty * t2.c + t2.tx, t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}

// Compares exactly, without tolerance, so transforms that differ by a rounding error count as
// different.
bool CCAffineTransformEqualToTransform(const CCAffineTransform& t1, const CCAffineTransform& t2)
{
    return t1.a == t2.a && t1.b == t2.b && t1.c == t2.c && t1.d == t2.d && t1.tx == t2.tx && t1.ty == t2.ty;
}

CCAffineTransform CCAffineTransformInvert(const CCAffineTransform& t)
{
    // Reciprocal of the determinant. For a = d = 2, tx = 6 and the rest 0 it is 0.25, giving a =
    // 0.5 and tx = -3, which sends 6 back to 0.
    const float f = 1.0f / (t.a * t.d - t.b * t.c);
    return CCAffineTransform {
        f * t.d, -f * t.b, -f * t.c, f * t.a, f * (t.c * t.ty - t.d * t.tx), f * (t.b * t.tx - t.a * t.ty)};
}

void ccAffineToGLMatrix(const CCAffineTransform& t, float* m)
{
    // Only eight elements are set below, so the rest must be cleared first. Column c, row r sits
    // at m[c * 4 + r], which puts the translation at 12 and 13; the ones at 10 and 15 leave z and
    // w unchanged.
    std::fill(m, m + 16, 0.0f);
    m[0] = t.a;
    m[1] = t.b;
    m[4] = t.c;
    m[5] = t.d;
    m[10] = 1.0f;
    m[12] = t.tx;
    m[13] = t.ty;
    m[15] = 1.0f;
}

}  // namespace engine
