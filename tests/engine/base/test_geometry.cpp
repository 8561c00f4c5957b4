/*
 * Checks the geometry types from three sides: parsing from text, behaviour as reference-counted
 * objects, and rectangle arithmetic. The parsing tests run tables of inputs, where malformed,
 * empty and null text must come back as all zeros. The object tests keep value apart from
 * identity: construction and copying take a new id, while assignment changes the numbers and
 * leaves the target's id and count alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "engine/base/CCGeometry.h"

using namespace engine;

namespace {

// One row serves both the point and the size parser, which are expected to accept the same text:
// first is x or width, second is y or height.
struct PairCase {
    const char* text;
    float first;
    float second;
};

}  // namespace

TEST(GeometryText, PointsAndSizesReadTheBracedPair)
{
    // Text outside the braces is ignored, as in "x{3,4}y", but inside them there must be exactly
    // two values. One, three or an empty place gives zeros for both, so "{3,}" does not keep its
    // 3.
    const PairCase cases[] = {
        {"{3,4}", 3, 4},
        {"{ 3 , 4 }", 3, 4},
        {"x{3,4}y", 3, 4},
        {"{-1.5,2e2}", -1.5f, 200},
        {"{480,320}", 480, 320},
        {"{a,b}", 0, 0},
        {"{3}", 0, 0},
        {"{3,4,5}", 0, 0},
        {"{3,}", 0, 0},
        {"{,4}", 0, 0},
        {"3,4", 0, 0},
        {"{{3,4}}", 0, 0},
        {"}3,4{", 0, 0},
        {"{}", 0, 0},
        {"", 0, 0},
        {"{3,4", 0, 0},
        {nullptr, 0, 0},
    };
    for (const PairCase& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        const CCPoint p = CCPointFromText(c.text);
        EXPECT_FLOAT_EQ(p.x, c.first);
        EXPECT_FLOAT_EQ(p.y, c.second);
        const CCSize s = CCSizeFromText(c.text);
        EXPECT_FLOAT_EQ(s.width, c.first);
        EXPECT_FLOAT_EQ(s.height, c.second);
    }
}

TEST(GeometryText, RectsReadTwoPairs)
{
    struct RectCase {
        const char* text;
        float x, y, w, h;
    };
    // Space between the pairs and text around the rectangle are accepted. A missing outer brace or
    // comma, or a short pair, zeroes all four numbers: "{{1,2},{3}}" does not keep the origin 1,2.
    const RectCase cases[] = {
        {"{{1,2},{3,4}}", 1, 2, 3, 4},
        {"{{1,2}, {3,4}}", 1, 2, 3, 4},
        {" {{-1.5,2},{30,0.25}} tail", -1.5f, 2, 30, 0.25f},
        {"{{1,2},{3,4}", 0, 0, 0, 0},
        {"{{1,2}{3,4}}", 0, 0, 0, 0},
        {"{{1,2},{3}}", 0, 0, 0, 0},
        {"{{1},{3,4}}", 0, 0, 0, 0},
        {"{1,2},{3,4}", 0, 0, 0, 0},
        {"}}}{", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
        {nullptr, 0, 0, 0, 0},
    };
    for (const RectCase& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        const CCRect r = CCRectFromText(c.text);
        EXPECT_FLOAT_EQ(r.origin.x, c.x);
        EXPECT_FLOAT_EQ(r.origin.y, c.y);
        EXPECT_FLOAT_EQ(r.size.width, c.w);
        EXPECT_FLOAT_EQ(r.size.height, c.h);
    }
}

TEST(GeometryObjects, EveryConstructionIsAFreshObject)
{
    CCPoint a(1, 2);
    CCPoint b(a);
    EXPECT_NE(a.m_uID, b.m_uID);
    EXPECT_EQ(b.retainCount(), 1u);
    EXPECT_TRUE(b.equals(a));

    // A rect is its own object, then its origin, then its size.
    CCRect r(1, 2, 3, 4);
    // Ids are handed out in construction order, so a rect with id 10 has an origin with 11 and a
    // size with 12. Another CCObject made inside the constructor, even a temporary, would shift
    // them.
    EXPECT_EQ(r.origin.m_uID, r.m_uID + 1);
    EXPECT_EQ(r.size.m_uID, r.m_uID + 2);
    CCRect rc(r);
    EXPECT_GT(rc.m_uID, r.size.m_uID);
    EXPECT_EQ(rc.origin.m_uID, rc.m_uID + 1);
    EXPECT_EQ(rc.size.m_uID, rc.m_uID + 2);
    EXPECT_TRUE(rc.equals(r));
}

TEST(GeometryObjects, AssignmentCopiesValuesNotIdentity)
{
    CCPoint target(9, 9);
    // The extra reference makes the count telling: the temporary assigned below has a count of 1,
    // so copying it would turn the target's 2 into 1.
    target.retain();
    const unsigned int id = target.m_uID;
    target = CCPoint(5, 6);
    EXPECT_EQ(target.m_uID, id);
    EXPECT_EQ(target.retainCount(), 2u);
    EXPECT_TRUE(target.equals(CCPoint(5, 6)));

    CCRect rect;
    // Assigning a rect also assigns its two parts, and each of the three objects must keep its own
    // id.
    const unsigned int ids[3] = {rect.m_uID, rect.origin.m_uID, rect.size.m_uID};
    rect = CCRect(1, 2, 3, 4);
    EXPECT_EQ(rect.m_uID, ids[0]);
    EXPECT_EQ(rect.origin.m_uID, ids[1]);
    EXPECT_EQ(rect.size.m_uID, ids[2]);
    EXPECT_TRUE(rect.equals(CCRect(1, 2, 3, 4)));
    EXPECT_FALSE(rect.equals(CCRect(1, 2, 3, 5)));
}

TEST(GeometryObjects, CopiesAreOwnedHeapObjects)
{
    CCSize size(3, 4);
    CCPoint point(1, 2);
    CCRect rect(1, 2, 3, 4);
    CCObject* originals[] = {&size, &point, &rect};
    for (CCObject* original : originals) {
        // Called through the base pointer. CCObject's own copy() returns null, so a type that
        // failed to override it would stop at the next check.
        CCObject* copy = original->copy();
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, original);
        EXPECT_NE(copy->m_uID, original->m_uID);
        EXPECT_EQ(copy->retainCount(), 1u);
        EXPECT_FALSE(copy->isManaged());
        EXPECT_FALSE(copy->isEqual(original));  // identity, not value
        copy->release();
    }
    // Deleting directly, without release(), works because a fresh copy has a single reference and
    // sits in no pool.
    std::unique_ptr<CCSize> sizeCopy(static_cast<CCSize*>(size.copy()));
    EXPECT_TRUE(sizeCopy->equals(size));
    std::unique_ptr<CCRect> rectCopy(static_cast<CCRect*>(rect.copy()));
    EXPECT_TRUE(rectCopy->equals(rect));
}

TEST(GeometryObjects, ZeroConstants)
{
    EXPECT_TRUE(ccZeroPoint.equals(CCPoint(0, 0)));
    EXPECT_TRUE(ccZeroSize.equals(CCSize(0, 0)));
    EXPECT_TRUE(ccZeroRect.equals(CCRect(0, 0, 0, 0)));
}

TEST(GeometryRect, EdgesAndMidpoints)
{
    const CCRect r(1, 1, 3, 3);
    EXPECT_FLOAT_EQ(r.getMinX(), 1);
    EXPECT_FLOAT_EQ(r.getMidX(), 2.5f);
    EXPECT_FLOAT_EQ(r.getMaxX(), 4);
    // A negative height is not normalized: the minimum stays at the origin's 10, the middle is 10
    // - 4/2 = 8 and the maximum 10 - 4 = 6, below the minimum.
    const CCRect tall(-2, 10, 1, -4);
    EXPECT_FLOAT_EQ(tall.getMinY(), 10);
    EXPECT_FLOAT_EQ(tall.getMidY(), 8);
    EXPECT_FLOAT_EQ(tall.getMaxY(), 6);
}

TEST(GeometryRect, ContainsPointCountsEveryEdge)
{
    // Each ordered comparison with NaN is false, so the test must ask whether the point is within
    // all edges. Asking whether it is beyond one of them would let NaN count as inside.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float x, y;
        bool inside;
    } cases[] = {
        {0, 0, true},
        {10, 10, true},
        {0, 10, true},
        {5, 5, true},
        {10.001f, 5, false},
        {5, -0.001f, false},
        {nan, 5, false},
        {5, nan, false},
    };
    const CCRect r(0, 0, 10, 10);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(r.containsPoint(CCPoint(c.x, c.y)), c.inside);
    }
}

TEST(GeometryRect, IntersectsIncludesTouching)
{
    const struct {
        CCRect other;
        bool hit;
    } cases[] = {
        {CCRect(10, 10, 5, 5), true},  // corner contact
        {CCRect(10, 0, 5, 5), true},  // edge contact
        {CCRect(2, 2, 1, 1), true},  // inside
        {CCRect(-5, -5, 30, 30), true},  // around
        {CCRect(10.5f, 0, 5, 5), false},
        {CCRect(0, -6, 5, 5), false},
    };
    const CCRect r(0, 0, 10, 10);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.other.origin.x << "," << c.other.origin.y);
        EXPECT_EQ(r.intersectsRect(c.other), c.hit);
        // Asked both ways, since the answer must not depend on which rect is the receiver. In the
        // last row the other rect ends at y = -6 + 5 = -1, short of 0.
        EXPECT_EQ(c.other.intersectsRect(r), c.hit);
    }
}
