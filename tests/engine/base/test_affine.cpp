/*
 * Checks affine transforms and 2D point maths against results worked out by hand. The two expect
 * helpers compare field by field within a tolerance, since rotations and inversions leave float
 * round-off, while exact checks are kept for results that must not drift. Transforms are built,
 * combined and then applied to points, so a wrong order of composition shows up as a wrong
 * coordinate. The later tests pin down edge cases: swapped bounds, parallel lines, wrap-around and
 * strips with too few points.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/base/CCAffineTransform.h"
#include "engine/base/CCPointExtension.h"

using namespace engine;

namespace {

const float kPi = 3.14159265358979f;

// A tolerance of 0 turns this into an exact comparison, which suits values that floats represent
// without rounding.
void expectTransformNear(const CCAffineTransform& t, const CCAffineTransform& want, float tol = 1e-5f)
{
    EXPECT_NEAR(t.a, want.a, tol);
    EXPECT_NEAR(t.b, want.b, tol);
    EXPECT_NEAR(t.c, want.c, tol);
    EXPECT_NEAR(t.d, want.d, tol);
    EXPECT_NEAR(t.tx, want.tx, tol);
    EXPECT_NEAR(t.ty, want.ty, tol);
}

void expectPointNear(const CCPoint& p, float x, float y, float tol = 1e-5f)
{
    EXPECT_NEAR(p.x, x, tol);
    EXPECT_NEAR(p.y, y, tol);
}

}  // namespace

TEST(AffineTransform, InverseUndoesTheTransform)
{
    // The determinant is 2·2 = 4, so the scale inverts to 2/4 = 0.5 and the translation to
    // -(2·10)/4 = -5. These are exact in binary, hence the zero tolerance.
    const CCAffineTransform t = CCAffineTransformMake(2, 0, 0, 2, 10, 0);
    expectTransformNear(CCAffineTransformInvert(t), CCAffineTransformMake(0.5f, 0, 0, 0.5f, -5, 0), 0);

    // With shear, unequal scales and a translation, no term of the inverse drops out; the
    // determinant is 1.5·2 + 0.3·0.7 = 3.21.
    const CCAffineTransform general = CCAffineTransformMake(1.5f, 0.3f, -0.7f, 2.0f, 12, -4);
    expectTransformNear(
        CCAffineTransformConcat(general, CCAffineTransformInvert(general)), ccIdentityAffineTransform);
    // The point (3,7) goes to (4.5 - 4.9 + 12, 0.9 + 14 - 4) = (11.6, 10.9). The way back gets a
    // looser tolerance because round-off grows with the size of the coordinates.
    const CCPoint p = CCPointApplyAffineTransform(CCPoint(3, 7), general);
    expectPointNear(CCPointApplyAffineTransform(p, CCAffineTransformInvert(general)), 3, 7, 1e-4f);

    // The determinant is 1·4 - 2·2 = 0. Inversion reports no error; the caller has to notice the
    // non-finite result.
    const CCAffineTransform singular = CCAffineTransformInvert(CCAffineTransformMake(1, 2, 2, 4, 0, 0));
    EXPECT_FALSE(std::isfinite(singular.a));
}

TEST(AffineTransform, BuildersComposeInOrder)
{
    // Scale, then translate in the scaled space: (1,1) -> ((1+1)·2, (1+1)·3).
    const CCAffineTransform t =
        CCAffineTransformTranslate(CCAffineTransformScale(CCAffineTransformMakeIdentity(), 2, 3), 1, 1);
    expectPointNear(CCPointApplyAffineTransform(CCPoint(1, 1), t), 4, 6);

    const CCAffineTransform scale = CCAffineTransformMake(2, 0, 0, 2, 0, 0);
    const CCAffineTransform move = CCAffineTransformMake(1, 0, 0, 1, 10, 0);
    // The first argument of a concatenation applies first.
    expectPointNear(CCPointApplyAffineTransform(CCPoint(1, 0), CCAffineTransformConcat(scale, move)), 12, 0);
    // Moving first gives 1 + 10 = 11, doubled to 22; scaling first gives 2 + 10 = 12.
    expectPointNear(CCPointApplyAffineTransform(CCPoint(1, 0), CCAffineTransformConcat(move, scale)), 22, 0);

    // The cosine of a float quarter turn is tiny but not zero, so these checks need the tolerance.
    const CCAffineTransform rot = CCAffineTransformRotate(ccIdentityAffineTransform, kPi / 2);
    expectTransformNear(rot, CCAffineTransformMake(0, 1, -1, 0, 0, 0));
    expectPointNear(CCPointApplyAffineTransform(CCPoint(1, 0), rot), 0, 1);

    EXPECT_TRUE(
        CCAffineTransformEqualToTransform(CCAffineTransformMakeIdentity(), ccIdentityAffineTransform));
    EXPECT_FALSE(CCAffineTransformEqualToTransform(scale, move));
}

TEST(AffineTransform, SizesAndRects)
{
    const CCAffineTransform t = CCAffineTransformMake(2, 0, 0, 3, 100, 100);
    const CCSize s = CCSizeApplyAffineTransform(CCSize(4, 5), t);
    EXPECT_FLOAT_EQ(s.width, 8);  // no translation for extents
    EXPECT_FLOAT_EQ(s.height, 15);

    // The quarter turn maps (x,y) to (-y,x), so the corners land on (0,0), (0,10), (-20,0) and
    // (-20,10). The result is their upright bounding box, whose origin is the new minimum corner
    // and not the image of the old origin.
    const CCAffineTransform rot = CCAffineTransformRotate(ccIdentityAffineTransform, kPi / 2);
    const CCRect r = CCRectApplyAffineTransform(CCRect(0, 0, 10, 20), rot);
    EXPECT_NEAR(r.origin.x, -20, 1e-4f);
    EXPECT_NEAR(r.origin.y, 0, 1e-4f);
    EXPECT_NEAR(r.size.width, 20, 1e-4f);
    EXPECT_NEAR(r.size.height, 10, 1e-4f);
}

TEST(AffineTransform, GLMatrixIsColumnMajor)
{
    float m[16];
    // The 99s expose an element that the conversion leaves unwritten, including the zeros.
    for (float& v : m) {
        v = 99;
    }
    ccAffineToGLMatrix(CCAffineTransformMake(1, 2, 3, 4, 5, 6), m);
    // Each group of four is one column, which puts the translation 5, 6 at elements 12 and 13.
    const float want[16] = {1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 1, 0, 5, 6, 0, 1};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(m[i], want[i]) << "element " << i;
    }
}

TEST(PointMath, VectorBasics)
{
    EXPECT_FLOAT_EQ(ccpDistance(CCPoint(1, 1), CCPoint(4, 5)), 5);
    expectPointNear(ccpNormalize(CCPoint(3, 4)), 0.6f, 0.8f);
    expectPointNear(ccpLerp(CCPoint(0, 10), CCPoint(10, 20), 0.25f), 2.5f, 12.5f);
    // The scale is (2·4 + 3·0) / 16 = 0.5, and 0.5 times (4,0) is (2,0).
    expectPointNear(ccpProject(CCPoint(2, 3), CCPoint(4, 0)), 2, 0);
    // The second vector also scales: its length 2 stretches the turned unit vector to (0,2). The
    // round trip below uses a vector of length 1.
    expectPointNear(ccpRotate(CCPoint(1, 0), CCPoint(0, 2)), 0, 2);
    expectPointNear(ccpUnrotate(ccpRotate(CCPoint(3, 1), CCPoint(0, 1)), CCPoint(0, 1)), 3, 1);
    expectPointNear(ccpMidpoint(CCPoint(-2, 4), CCPoint(2, 8)), 0, 6);
    EXPECT_FLOAT_EQ(ccpCross(CCPoint(1, 0), CCPoint(0, 1)), 1);
    expectPointNear(ccpForAngle(kPi / 2), 0, 1);
    // The negative x axis is where the angle jumps between pi and -pi; the positive value is
    // expected.
    EXPECT_FLOAT_EQ(ccpToAngle(CCPoint(-1, 0)), kPi);
    // The offset from the pivot, (1,0), turns to (0,1), and adding the pivot back gives (1,1).
    expectPointNear(ccpRotateByAngle(CCPoint(2, 0), CCPoint(1, 0), kPi / 2), 1, 1);
    // A difference equal to the tolerance still counts as equal.
    EXPECT_TRUE(ccpFuzzyEqual(CCPoint(1, 1), CCPoint(1.5f, 0.5f), 0.5f));
    EXPECT_FALSE(ccpFuzzyEqual(CCPoint(1, 1), CCPoint(1.6f, 1), 0.5f));
    // The x bounds arrive swapped, 10 then 0, and are still read as 0..10, so -5 becomes 0.
    expectPointNear(ccpClamp(CCPoint(-5, 50), CCPoint(10, 0), CCPoint(0, 10)), 0, 10);
}

TEST(PointMath, Angles)
{
    EXPECT_FLOAT_EQ(ccpAngleSigned(CCPoint(1, 0), CCPoint(0, 1)), kPi / 2);
    EXPECT_FLOAT_EQ(ccpAngleSigned(CCPoint(0, 1), CCPoint(1, 0)), -kPi / 2);
    EXPECT_EQ(ccpAngleSigned(CCPoint(2, 2), CCPoint(5, 5)), 0.0f);
    // The dot product of a normalized vector with itself can round above 1, where an arc cosine is
    // NaN, so an exact 0 is required.
    EXPECT_EQ(ccpAngle(CCPoint(0.3f, 0.7f), CCPoint(0.3f, 0.7f)), 0.0f);
    EXPECT_FLOAT_EQ(ccpAngle(CCPoint(1, 0), CCPoint(-3, 0)), kPi);
}

TEST(PointMath, Clampf)
{
    // Bounds may come in either order and belong to the range.
    const struct {
        float value, b1, b2, want;
    } cases[] = {
        {5, 10, 0, 5},
        {-1, 10, 0, 0},
        {11, 0, 10, 10},
        {11, 10, 0, 10},
        {0, 0, 10, 0},
        {10, 0, 10, 10},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(clampf(c.value, c.b1, c.b2), c.want) << c.value << " in " << c.b1 << ".." << c.b2;
    }
}

TEST(PointMath, NextPowerOfTwo)
{
    // Zero stays zero, and above 0x80000000 the next power, 2^32, does not fit in 32 bits, so the
    // result wraps to 0.
    const struct {
        uint32_t in, out;
    } cases[] = {
        {0, 0}, {1, 1}, {2, 2}, {3, 4}, {64, 64}, {1025, 2048}, {0x80000000u, 0x80000000u}, {0x80000001u, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(ccNextPowerOfTwo(c.in), c.out) << c.in;
    }
}

TEST(PointMath, LineIntersection)
{
    float s = -1, t = -1;
    ASSERT_TRUE(ccpLineIntersect(CCPoint(0, 0), CCPoint(2, 0), CCPoint(1, -1), CCPoint(1, 1), &s, &t));
    // Each parameter is a fraction along its own line: (0,0) + 0.5·(2,0) and (1,-1) + 0.5·(0,2)
    // both give (1,0).
    EXPECT_FLOAT_EQ(s, 0.5f);
    EXPECT_FLOAT_EQ(t, 0.5f);
    expectPointNear(ccpIntersectPoint(CCPoint(0, 0), CCPoint(2, 0), CCPoint(1, -1), CCPoint(1, 1)), 1, 0);

    // Parallel and distinct: no meeting point.
    EXPECT_FALSE(ccpLineIntersect(CCPoint(0, 0), CCPoint(2, 0), CCPoint(0, 1), CCPoint(2, 1), &s, &t));
    // The origin stands for no intersection here, so this result alone cannot be told from lines
    // that really meet at (0,0).
    expectPointNear(ccpIntersectPoint(CCPoint(0, 0), CCPoint(2, 0), CCPoint(0, 1), CCPoint(2, 1)), 0, 0);
    // On one line: true with the undivided parameters.
    EXPECT_TRUE(ccpLineIntersect(CCPoint(0, 0), CCPoint(2, 0), CCPoint(3, 0), CCPoint(5, 0), &s, &t));
    // These zeros are no position: the stretches 0..2 and 3..5 share a line but do not overlap.
    EXPECT_EQ(s, 0.0f);
    EXPECT_EQ(t, 0.0f);
    // Degenerate line: false, outputs untouched.
    s = t = 7;
    EXPECT_FALSE(ccpLineIntersect(CCPoint(1, 1), CCPoint(1, 1), CCPoint(0, 0), CCPoint(2, 2), &s, &t));
    EXPECT_EQ(s, 7.0f);
    EXPECT_EQ(t, 7.0f);

    EXPECT_TRUE(ccpSegmentIntersect(CCPoint(0, 0), CCPoint(2, 2), CCPoint(0, 2), CCPoint(2, 0)));
    // The lines x = y and x + y = 4 meet at (2,2), which is twice the length of the first segment
    // and so outside it.
    EXPECT_FALSE(ccpSegmentIntersect(CCPoint(0, 0), CCPoint(1, 1), CCPoint(0, 4), CCPoint(4, 0)));

    float along = -1;
    ASSERT_TRUE(ccStripLineIntersect(0, 0, 4, 0, 1, -1, 1, 1, &along));
    // The crossing at x = 1 lies a quarter of the way along the first segment, which runs from 0
    // to 4.
    EXPECT_FLOAT_EQ(along, 0.25f);
    EXPECT_FALSE(ccStripLineIntersect(0, 0, 4, 0, 0, 1, 4, 1, &along));
}

namespace {

// Which side of the directed line from a to b the point v lies on.
float side(const CCPoint& a, const CCPoint& b, float vx, float vy)
{
    // Positive means left of the direction of travel with y pointing up, negative means right, and
    // zero means on the line.
    return ccpCross(ccpSub(b, a), ccpSub(CCPoint(vx, vy), a));
}

}  // namespace

TEST(PointMath, TriangleStripFollowsThePolyline)
{
    const std::vector<CCPoint> line = {CCPoint(0, 0), CCPoint(10, 0), CCPoint(20, 0)};
    // Each point yields two vertices of two floats, so three points need 12 floats.
    std::vector<float> v(12, 99);

    ccLineToTriangleStrip(line.data(), 2, v.data(), 0, 1);
    ccLineToTriangleStrip(line.data(), 2, v.data(), 1, 0);
    for (float f : v) {
        EXPECT_EQ(f, 99) << "fewer than two points must write nothing";
    }

    ccLineToTriangleStrip(line.data(), 2, v.data(), 0, 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Both vertices of a point keep its x on a horizontal line, and a width of 2 puts them 1
        // above and 1 below. Which comes first is left open, so the check uses the absolute value
        // and the sum.
        EXPECT_NEAR(v[4 * i], line[i].x, 1e-5f);
        EXPECT_NEAR(v[4 * i + 2], line[i].x, 1e-5f);
        const float y0 = v[4 * i + 1];
        const float y1 = v[4 * i + 3];
        EXPECT_NEAR(std::fabs(y0), 1, 1e-5f);
        EXPECT_NEAR(y0 + y1, 0, 1e-5f);
    }

    // A zig-zag: for every segment the first vertices of both ends must lie
    // on the same side of the segment, or the strip folds over itself.
    struct Vertex {
        float x, y;
    };
    const std::vector<CCPoint> zigzag = {
        CCPoint(0, 0), CCPoint(10, 0), CCPoint(10, 10), CCPoint(0, 10), CCPoint(5, 20), CCPoint(30, 15)};
    std::vector<Vertex> z(zigzag.size() * 2);
    ccLineToTriangleStrip(zigzag.data(), 3, z.data(), 0, static_cast<unsigned>(zigzag.size()));
    for (size_t i = 0; i + 1 < zigzag.size(); ++i) {
        SCOPED_TRACE(i);
        const float here = side(zigzag[i], zigzag[i + 1], z[2 * i].x, z[2 * i].y);
        const float next = side(zigzag[i], zigzag[i + 1], z[2 * i + 2].x, z[2 * i + 2].y);
        // The product is positive just when both sides have the same sign, so a vertex lying on
        // the segment's line fails too.
        EXPECT_GT(here * next, 0);
    }
}
