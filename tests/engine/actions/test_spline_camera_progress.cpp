// Point lists and the actions built on them: spline positions at chosen
// times, reverses and copies; the orbit camera's eye against the spherical
// formulas; progress actions driving a timer's percentage.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include "engine/actions/CCActionCamera.h"
#include "engine/actions/CCActionCatmullRom.h"
#include "engine/actions/CCActionProgressTimer.h"
#include "engine/base/CCArray.h"
#include "engine/base/CCPointArray.h"
#include "engine/scene/CCCamera.h"
#include "engine/scene/CCNode.h"
#include "engine/sprites/CCProgressTimer.h"
#include "engine/sprites/CCSprite.h"
#include "support/action_test.h"

using namespace engine;

namespace {

using SplineTest = actiontest::ActionTest<>;

// The size passed to create() is just room to grow into; the list starts empty and the loop fills
// it.
CCPointArray* pointsOf(std::initializer_list<CCPoint> points)
{
    CCPointArray* array = CCPointArray::create(static_cast<unsigned>(points.size()));
    for (const CCPoint& p : points)
        array->addControlPoint(p);
    return array;
}

// The tolerance absorbs the rounding of the spline polynomials.
void expectAt(const CCPoint& got, float x, float y)
{
    EXPECT_NEAR(got.x, x, 1e-3f);
    EXPECT_NEAR(got.y, y, 1e-3f);
}

}  // namespace

TEST_F(SplineTest, PointListsEditCopyAndReverse)
{
    // The edits go from (1, 2, 3) to (1, 9, 2, 3), then (1, 9, 2, 7) and finally (9, 2, 7),
    // writing each point as its x. An insert moves the later points up, so the replace at index 3
    // hits the old third point.
    CCPointArray* points = pointsOf({CCPoint(1, 1), CCPoint(2, 2), CCPoint(3, 3)});
    CCPoint outside(9, 9);
    points->insertControlPoint(outside, 1);
    CCPoint other(7, 7);
    points->replaceControlPoint(other, 3);
    points->removeControlPointAtIndex(0);
    ASSERT_EQ(points->count(), 3u);
    expectAt(points->getControlPointAtIndex(0), 9, 9);
    expectAt(points->getControlPointAtIndex(2), 7, 7);
    // Clamped to the list at both ends.
    expectAt(points->getControlPointAtIndex(-1), 9, 9);
    expectAt(points->getControlPointAtIndex(3), 7, 7);
    expectAt(points->getControlPointAtIndex(1000), 7, 7);
    // Indices outside the list change nothing.
    points->replaceControlPoint(other, 3);
    // This index is past the end as well, so the count stays at three.
    points->removeControlPointAtIndex(5);
    EXPECT_EQ(points->count(), 3u);

    // The reverse shares the point objects; the copy has its own.
    CCPointArray* reversed = points->reverse();
    ASSERT_EQ(reversed->count(), 3u);
    // Compares addresses, not coordinates: the first object of the reverse is the last object of
    // the source.
    EXPECT_EQ(reversed->getControlPoints()->objectAtIndex(0), points->getControlPoints()->objectAtIndex(2));
    // copy() hands over a reference that the test has to release; the reversed list is left to the
    // autorelease pool.
    CCPointArray* copy = static_cast<CCPointArray*>(points->copy());
    EXPECT_NE(copy->getControlPoints()->objectAtIndex(0), points->getControlPoints()->objectAtIndex(0));
    expectAt(copy->getControlPointAtIndex(1), 2, 2);
    copy->release();

    // Reverses the list itself, where reverse() above built a second one. The middle point keeps
    // its place.
    points->reverseInline();
    expectAt(points->getControlPointAtIndex(0), 7, 7);
    expectAt(points->getControlPointAtIndex(1), 2, 2);
    expectAt(points->getControlPointAtIndex(2), 9, 9);

    // Added points are copied in: the caller's point stays its own.
    CCPoint mine(1, 2);
    points->addControlPoint(mine);
    mine.x = 50;
    expectAt(points->getControlPointAtIndex(3), 1, 2);

    // Reading from an empty list gives the origin instead of failing, and a list whose array was
    // set to null still counts as empty.
    CCPointArray* empty = CCPointArray::create(0);
    expectAt(empty->getControlPointAtIndex(0), 0, 0);
    empty->setControlPoints(nullptr);
    EXPECT_EQ(empty->count(), 0u);
}

// A segment runs from p1 to p2; p0 and p3 affect just the shape in between. The tensions include
// values outside 0 to 1, where the ends must hold too.
TEST_F(SplineTest, SegmentsRunFromTheirFirstToTheirSecondPointForEveryTension)
{
    CCPoint p0(0, 0), p1(10, 40), p2(70, -20), p3(90, 5);
    for (float tension : {-1.0f, 0.0f, 0.5f, 1.0f, 3.0f}) {
        SCOPED_TRACE(tension);
        expectAt(ccCardinalSplinePointAt(p0, p1, p2, p3, tension, 0), 10, 40);
        expectAt(ccCardinalSplinePointAt(p0, p1, p2, p3, tension, 1), 70, -20);
    }
    // Tension 1 is the straight line.
    expectAt(ccCardinalSplinePointAt(p0, p1, p2, p3, 1, 0.5f), 40, 10);
}

// The duration is divided by the number of points, not of segments: with four points the action is
// at the second at 0.25 and reaches the last at 0.75. At 0.875 the third point, x = 100, has
// weight -1/32, which gives x = -3.125.
TEST_F(SplineTest, SplinesPassTheirPointsAtTheirShareOfTheDuration)
{
    CCPointArray* points = pointsOf({CCPoint(0, 0), CCPoint(100, 0), CCPoint(100, 100), CCPoint(0, 100)});
    CCCatmullRomTo* to = CCCatmullRomTo::create(4, points);
    ASSERT_NE(to, nullptr);
    EXPECT_FLOAT_EQ(to->getTension(), 0.5f);
    to->startWithTarget(node);
    struct Case {
        float t;
        float x, y;
    };
    // One point per second of four; the last second settles on the last
    // point with a small excursion (1/32 of the last step) beyond it.
    const Case cases[] = {{0, 0, 0}, {0.25f, 100, 0}, {0.5f, 100, 100}, {0.75f, 0, 100},
        {0.875f, -0.03125f * 100, 100}, {1, 0, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        to->update(c.t);
        expectAt(node->getPosition(), c.x, c.y);
    }

    // Reversed: the same points backwards.
    CCActionInterval* back = to->reverse();
    back->startWithTarget(node);
    back->update(0.25f);
    expectAt(node->getPosition(), 100, 100);
    back->update(1);
    expectAt(node->getPosition(), 0, 0);

    // Points edited between updates take effect at once.
    CCPoint moved(50, 50);
    // The action kept the list it was given and reads it on each update, so no restart is needed.
    points->replaceControlPoint(moved, 1);
    to->update(0.25f);
    expectAt(node->getPosition(), 50, 50);

    // A copy of the same class, sharing the points.
    CCObject* copy = to->copy();
    CCCatmullRomTo* copied = dynamic_cast<CCCatmullRomTo*>(copy);
    ASSERT_NE(copied, nullptr);
    // The same list and not an equal one: an edit to the points reaches the original and its copy.
    EXPECT_EQ(copied->getPoints(), points);
    copy->release();

    EXPECT_EQ(CCCardinalSplineTo::create(1, nullptr, 0.5f), nullptr);
    // An emptied list leaves the node where it is.
    CCCardinalSplineTo* emptied = CCCardinalSplineTo::create(1, pointsOf({CCPoint(1, 1)}), 0);
    emptied->startWithTarget(node);
    // Emptied after the start, so update() itself has to cope with a list without points.
    emptied->getPoints()->removeControlPointAtIndex(0);
    // A place the spline never had, so finding the node there proves that update() wrote no
    // position.
    node->setPosition(CCPoint(5, 6));
    emptied->update(0.5f);
    expectAt(node->getPosition(), 5, 6);
}

// The points are offsets from where the node stands at the start. With two points the second is
// reached at half time: (50, 50) + (100, 0) = (150, 50).
TEST_F(SplineTest, SplineByMovesFromTheStartAndItsReverseComesBackTheSameWay)
{
    node->setPosition(CCPoint(50, 50));
    CCCatmullRomBy* by = CCCatmullRomBy::create(1, pointsOf({CCPoint(0, 0), CCPoint(100, 0)}));
    by->startWithTarget(node);
    by->update(0);
    expectAt(node->getPosition(), 50, 50);
    by->update(0.5f);
    expectAt(node->getPosition(), 150, 50);

    const CCPoint path[] = {CCPoint(0, 0), CCPoint(100, 0), CCPoint(100, 100), CCPoint(0, 100)};
    // The tension differs from the 0.5 of the Catmull-Rom classes, and the points are still met
    // exactly.
    CCCardinalSplineBy* forward =
        CCCardinalSplineBy::create(4, pointsOf({path[0], path[1], path[2], path[3]}), 0.2f);
    node->setPosition(CCPoint(10, 20));
    forward->startWithTarget(node);
    forward->update(1);
    expectAt(node->getPosition(), 10, 120);

    CCActionInterval* back = forward->reverse();
    ASSERT_NE(dynamic_cast<CCCardinalSplineBy*>(back), nullptr);
    // The node has to be at the end of the forward run, (10, 120), because the reverse measures
    // its offsets from there too.
    back->startWithTarget(node);
    for (int k = 0; k <= 3; ++k) {
        SCOPED_TRACE(k);
        // Quarter k shows point 3 - k of the path, moved by the first start (10, 20). At k = 1
        // that is (110, 120).
        back->update(k / 4.0f);
        expectAt(node->getPosition(), 10 + path[3 - k].x, 20 + path[3 - k].y);
    }
    back->update(1);
    expectAt(node->getPosition(), 10, 20);

    CCObject* copy = CCCatmullRomBy::create(2, pointsOf({CCPoint(1, 1)}))->copy();
    // CCCatmullRomBy is tested by name, so a copy that fell back to a more general spline class
    // would fail.
    EXPECT_NE(dynamic_cast<CCCatmullRomBy*>(copy), nullptr);
    copy->release();
}

TEST_F(SplineTest, OrbitCameraMovesTheEyeOverTheSphere)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float radius = 1e7f;
    // The action multiplies its radius by the camera's getZEye(), so the expected eye positions
    // use the product.
    const float r = radius * CCCamera::getZEye();
    struct Case {
        float angleX;
        float t;
    };
    for (const Case& c : {Case {0, 0}, Case {0, 0.5f}, Case {0, 1}, Case {90, 0.5f}, Case {30, 0.25f}}) {
        SCOPED_TRACE(testing::Message() << "angle x " << c.angleX << " at " << c.t);
        // The zenith angle sweeps from 0 to 180 degrees while the angle around the z axis stays at
        // angleX. Halfway with angleX = 0 the eye is at (r, 0, 0); with 90 it is at (0, r, 0).
        CCOrbitCamera* orbit = CCOrbitCamera::create(1, radius, 0, 0, 180, c.angleX, 0);
        orbit->startWithTarget(node);
        orbit->update(c.t);
        float x, y, z;
        node->getCamera()->getEyeXYZ(&x, &y, &z);
        // Zenith and azimuth in radians, as the standard functions below expect.
        const float za = 3.1415927f * c.t;
        const float xa = c.angleX * 0.017453292f;
        EXPECT_NEAR(x, std::sin(za) * std::cos(xa) * r, 1e-4f);
        EXPECT_NEAR(y, std::sin(za) * std::sin(xa) * r, 1e-4f);
        EXPECT_NEAR(z, std::cos(za) * r, 1e-4f);
    }
    // From above the centre at the start to below it at the end.
    CCOrbitCamera* over = CCOrbitCamera::create(1, radius, 0, 0, 180, 90, 0);
    over->startWithTarget(node);
    over->update(1);
    float x, y, z;
    node->getCamera()->getEyeXYZ(&x, &y, &z);
    EXPECT_NEAR(z, -r, 1e-4f);

    // Values not given are the camera's own: the eye stays put at t = 0.
    node->getCamera()->setEyeXYZ(3, 4, 12);
    // NaN marks a value as not given, so radius, zenith and azimuth come from the camera when the
    // action starts; the eye must be set before that.
    CCOrbitCamera* kept = CCOrbitCamera::create(1, nan, 0, nan, 90, nan, 0);
    kept->startWithTarget(node);
    float radiusNow, zenith, azimuth;
    kept->sphericalRadius(&radiusNow, &zenith, &azimuth);
    // The eye (3, 4, 12) is 13 from the centre. Its distance from the z axis is 5, which gives the
    // 4/5 in the azimuth.
    EXPECT_NEAR(radiusNow * CCCamera::getZEye(), 13, 1e-4f);
    EXPECT_NEAR(zenith, std::acos(12.0f / 13), 1e-5f);
    EXPECT_NEAR(azimuth, std::asin(4.0f / 5), 1e-5f);
    kept->update(0);
    node->getCamera()->getEyeXYZ(&x, &y, &z);
    EXPECT_NEAR(x, 3, 1e-3f);
    EXPECT_NEAR(y, 4, 1e-3f);
    EXPECT_NEAR(z, 12, 1e-3f);

    CCObject* copy = kept->copy();
    EXPECT_NE(dynamic_cast<CCOrbitCamera*>(copy), nullptr);
    copy->release();
    // The orbit is reversed by the general wrapper that plays an action backwards in time, not by
    // an orbit with swapped angles.
    EXPECT_NE(dynamic_cast<CCReverseTime*>(kept->reverse()), nullptr);
}

// A progress-to starts from the timer's current percentage: from 40 to 100, half the time adds 30
// and gives 70. A timer at 100 counts as 0, so the same action gives 50 halfway.
TEST_F(SplineTest, ProgressActionsDriveATimersPercentage)
{
    CCProgressTimer* timer = CCProgressTimer::create(CCSprite::create());
    ASSERT_NE(timer, nullptr);
    struct Case {
        float start;
        float t;
        float want;
    };
    // A full timer starts again from empty.
    for (const Case& c : {Case {100, 0, 0}, Case {100, 0.5f, 50}, Case {40, 0.5f, 70}, Case {40, 1, 100}}) {
        SCOPED_TRACE(testing::Message() << c.start << " at " << c.t);
        timer->setPercentage(c.start);
        CCProgressTo* to = CCProgressTo::create(2, 100);
        to->startWithTarget(timer);
        to->update(c.t);
        EXPECT_FLOAT_EQ(timer->getPercentage(), c.want);
    }
    // Run frame by frame: 40 -> 100 over 2 s is at 70 after 1 s.
    timer->setPercentage(40);
    manager->addAction(CCProgressTo::create(2, 100), timer, false);
    // Spends the first update, which adds no time; the ten steps below then make up one full
    // second.
    manager->update(0);
    for (int i = 0; i < 10; ++i)
        manager->update(0.1f);
    EXPECT_NEAR(timer->getPercentage(), 70, 1e-3f);
    // Half of the run is left, so the action is taken off before others drive the timer directly.
    manager->removeAllActionsFromTarget(timer);

    CCProgressFromTo* fromTo = CCProgressFromTo::create(1, 20, 80);
    CCActionInterval* back = fromTo->reverse();
    back->startWithTarget(timer);
    back->update(0);
    EXPECT_FLOAT_EQ(timer->getPercentage(), 80);
    // The reverse runs from 80 down to 20, and a quarter of that is 15.
    back->update(0.25f);
    EXPECT_FLOAT_EQ(timer->getPercentage(), 65);
    // Clamped by the timer.
    CCProgressFromTo* beyond = CCProgressFromTo::create(1, 50, 150);
    beyond->startWithTarget(timer);
    beyond->update(1);
    EXPECT_FLOAT_EQ(timer->getPercentage(), 100);
    CCObject* copy = fromTo->copy();
    EXPECT_NE(dynamic_cast<CCProgressFromTo*>(copy), nullptr);
    copy->release();

    // On a node that is not a timer nothing happens.
    CCProgressTo* lost = CCProgressTo::create(1, 30);
    lost->startWithTarget(node);
    // There is no value to compare here: the update just has to return without touching a
    // percentage the node does not have.
    lost->update(0.5f);
    EXPECT_EQ(CCProgressTo::create(1, 30)->reverse(), nullptr);
}
