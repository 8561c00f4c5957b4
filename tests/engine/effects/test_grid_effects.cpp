// The whole-mesh effects: the position of chosen points at chosen times
// against the effects' formulas, worked out here from the undeformed point;
// the amplitude actions driving an effect's amplitude; copies.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

#include "engine/effects/CCActionGrid.h"
#include "engine/effects/CCActionGrid3D.h"
#include "engine/effects/CCGrid.h"
#include "engine/scene/CCNode.h"
#include "support/scene_fixture.h"

using namespace engine;

namespace {

// Single precision matters here: this value lies slightly above the true pi, so its sine is a tiny
// negative number, on which the fully turned flip cases depend.
constexpr float kPi = 3.1415927f;

class GridEffectTest : public vmtest::SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        if (HasFatalFailure())
            return;
        node = CCNode::create();
        // The node comes from a create function, so this reference keeps it alive until TearDown
        // gives it back.
        node->retain();
    }
    void TearDown() override
    {
        node->release();
        SceneTest::TearDown();
    }
    // Null when the node has no grid or carries one of another kind, such as a tiled grid.
    CCGrid3D* grid() { return dynamic_cast<CCGrid3D*>(node->getGrid()); }

    CCNode* node = nullptr;
};

// The undeformed point (i, j) of a grid of `cols` x `rows` over the window.
ccVertex3F flatPoint(int i, int j, int cols, int rows)
{
    const CCSize win = CCDirector::sharedDirector()->getWinSizeInPixels();
    // In a 960 x 640 window, point (3, 2) of an 8 x 6 grid is at (3 * 960 / 8, 2 * 640 / 6) =
    // (360, 213.3).
    return ccVertex3F {i * win.width / cols, j * win.height / rows, 0.0f};
}

// One effect, one moment and one grid point to look at. The action is held as a function so that
// it is created only when its case runs, and size must repeat the size given inside make, since
// the flat point is worked out from it.
struct EffectCase {
    std::string name;
    std::function<CCGrid3DAction*()> make;
    ccGridSize size;
    float t;
    ccGridSize point;
    // From the undeformed point to where the effect puts it.
    std::function<ccVertex3F(ccVertex3F)> expected;
};

}  // namespace

TEST_F(GridEffectTest, PointsFollowTheFormulas)
{
    const CCSize win = director->getWinSizeInPixels();
    // On an 8 x 6 grid this is exactly point (4, 3), which the lens centre case relies on.
    const CCPoint centre(win.width / 2, win.height / 2);
    const EffectCase cases[] = {
        {"waves3d", [] { return CCWaves3D::create(2, 30, ccg(8, 6), 1); }, ccg(8, 6), 0.3f, ccg(3, 2),
            [](ccVertex3F v) {
                // Only z moves. With the flat point at (360, 213.3) the angle is 3.770 + 5.733 =
                // 9.503, whose sine is about -0.078, so z becomes about -2.35.
                v.z += std::sin(2 * kPi * 0.3f * 2 + (v.x + v.y) * 0.01f) * 30;
                return v;
            }},
        {"liquid inside", [] { return CCLiquid::create(3, 12, ccg(8, 6), 1); }, ccg(8, 6), 0.4f, ccg(2, 5),
            [](ccVertex3F v) {
                const float x = v.x, y = v.y;
                // Each coordinate is shifted by a sine of itself. For x = 240 the angle is 7.540 +
                // 2.4 = 9.940 and the shift about -5.9. The next case takes a point on the border,
                // which has to stay where it is.
                v.x += std::sin(2 * kPi * 0.4f * 3 + x * 0.01f) * 12;
                v.y += std::sin(2 * kPi * 0.4f * 3 + y * 0.01f) * 12;
                return v;
            }},
        {"liquid border", [] { return CCLiquid::create(3, 12, ccg(8, 6), 1); }, ccg(8, 6), 0.4f, ccg(8, 3),
            [](ccVertex3F v) { return v; }},
        {"waves both ways", [] { return CCWaves::create(2, 20, true, true, ccg(8, 6), 1); }, ccg(8, 6), 0.7f,
            ccg(5, 1),
            [](ccVertex3F v) {
                // The order of these two lines counts: y is shifted by a sine of the x that has
                // already moved. From (600, 106.7), x goes to about 591.5 and y then rises by
                // about 16.8; computed from the old x it would rise by about 15.8, far outside the
                // tolerance.
                v.x += std::sin(2 * kPi * 0.7f * 2 + v.y * 0.01f) * 20;
                v.y += std::sin(2 * kPi * 0.7f * 2 + v.x * 0.01f) * 20;
                return v;
            }},
        {"waves horizontal only", [] { return CCWaves::create(2, 20, true, false, ccg(8, 6), 1); }, ccg(8, 6),
            0.7f, ccg(5, 1),
            [](ccVertex3F v) {
                // The first flag moves y, not x. As x stays put, the sine here reads the flat x.
                v.y += std::sin(2 * kPi * 0.7f * 2 + v.x * 0.01f) * 20;
                return v;
            }},
        {"ripple inside", [&] { return CCRipple3D::create(centre, 300, 2, 40, ccg(8, 6), 1); }, ccg(8, 6),
            0.2f, ccg(3, 3),
            [&](ccVertex3F v) {
                // Point (3, 3) is 120 from the centre, so q is (300 - 120) / 300 = 0.6 and the
                // wave is scaled by q * q = 0.36, giving z of about 14.3. The wave fades to
                // nothing at the radius, and the next case checks that a point beyond it does not
                // move.
                const float r = std::hypot(centre.x - v.x, centre.y - v.y);
                const float q = (300 - r) / 300;
                v.z += std::sin(2 * kPi * 0.2f * 2 + (300 - r) * 0.1f) * 40 * q * q;
                return v;
            }},
        {"ripple outside", [&] { return CCRipple3D::create(centre, 100, 2, 40, ccg(8, 6), 1); }, ccg(8, 6),
            0.2f, ccg(0, 0), [](ccVertex3F v) { return v; }},
        {"lens", [&] { return CCLens3D::create(centre, 250, ccg(8, 6), 1); }, ccg(8, 6), 0.9f, ccg(3, 2),
            [&](ccVertex3F v) {
                // Point (3, 2) is about 160.6 from the centre, so p is about 0.358. The exp and
                // log raise p to the power 0.7, the default lens effect, and z becomes about 0.487
                // * 250 * 0.7 = 85. A point exactly on the centre is the exception and stays flat,
                // as the next case shows.
                const float r = std::hypot(centre.x - v.x, centre.y - v.y);
                const float p = (250 - r) / 250;
                v.z += std::exp(std::log(p) * 0.7f) * 250 * 0.7f;
                return v;
            }},
        {"lens centre", [&] { return CCLens3D::create(centre, 250, ccg(8, 6), 1); }, ccg(8, 6), 0.9f,
            ccg(4, 3), [](ccVertex3F v) { return v; }},
        {"twirl", [&] { return CCTwirl::create(centre, 1, 2.5f, ccg(8, 6), 1); }, ccg(8, 6), 0.3f, ccg(1, 5),
            [&](ccVertex3F v) {
                // The distance is counted in grid cells from the middle point (4, 3), not in
                // pixels: for (1, 5) it is about 3.61. Multiplied by the cosine, about -0.951, and
                // by 0.25, it gives an angle of about -0.857 radians.
                const float a =
                    std::hypot(1 - 4.0f, 5 - 3.0f) * std::cos(1.5707964f + 0.3f * kPi * 2) * 2.5f * 0.1f;
                // Both offsets are taken before v changes, since the y line needs the unrotated x
                // offset.
                const float dx = v.x - centre.x, dy = v.y - centre.y;
                v.x = centre.x + std::cos(a) * dx + std::sin(a) * dy;
                v.y = centre.y + std::cos(a) * dy - std::sin(a) * dx;
                return v;
            }},
        {"page flat at 0", [] { return CCPageTurn3D::create(ccg(8, 6), 1); }, ccg(8, 6), 0.0f, ccg(5, 4),
            [](ccVertex3F v) {
                // Even an unturned page is lifted to 0.5, the lowest z this effect gives.
                v.z = 0.5f;
                return v;
            }},
        {"page half turned", [] { return CCPageTurn3D::create(ccg(8, 6), 1); }, ccg(8, 6), 0.5f, ccg(6, 2),
            [](ccVertex3F v) {
                // The sheet is rolled round a cone whose tip is at (0, ay), here ay = -131.25,
                // with theta about 0.46 for half the time. The flat point (720, 213.3) is R = 798
                // from the tip and ends near (203, 381) with z about 83.
                const float ay = -100 - 0.25f * 0.25f * 500;
                const float theta = 1.5707964f - 1.5707964f * std::sqrt(0.5f);
                const float R = std::sqrt(v.x * v.x + (v.y - ay) * (v.y - ay));
                const float r = R * std::sin(theta);
                const float beta = std::asin(v.x / R) / std::sin(theta);
                ccVertex3F out;
                // Past half a turn round the cone x is held at 0, so the page does not curl back
                // over the spine. Here beta is about 2.53, still below pi.
                out.x = beta <= kPi ? r * std::sin(beta) : 0.0f;
                out.y = R + ay - r * (1 - std::cos(beta)) * std::sin(theta);
                // The height is divided by 7 and then held at 0.5 or more.
                out.z = std::fmax(0.5f, r * (1 - std::cos(beta)) * std::cos(theta) / 7);
                return out;
            }},
        {"flip x mirrored: left edge", [] { return CCFlipX3D::create(1); }, ccg(1, 1), 1.0f, ccg(0, 1),
            [&](ccVertex3F v) {
                // The cosine of a quarter turn is practically 0, so the left edge lands on the
                // right edge, at the window's width.
                v.x = win.width - win.width * std::cos(kPi / 2);
                // sin of the single-precision pi is just below 0: floored, 1.
                v.z += std::fabs(std::floor(win.width * std::sin(kPi) / 4));
                return v;
            }},
        {"flip x mirrored: right edge", [] { return CCFlipX3D::create(1); }, ccg(1, 1), 1.0f, ccg(1, 0),
            [&](ccVertex3F v) {
                // The right edge makes the same move with the opposite signs, ending at x = 0 and
                // one unit below the plane.
                v.x -= win.width - win.width * std::cos(kPi / 2);
                v.z -= std::fabs(std::floor(win.width * std::sin(kPi) / 4));
                return v;
            }},
        {"flip x halfway", [] { return CCFlipX3D::create(1); }, ccg(1, 1), 0.5f, ccg(0, 0),
            [&](ccVertex3F v) {
                // Halfway, x has used an eighth of a turn and z a quarter: in a window 960 wide, x
                // is 960 - 678.8 = 281.2 and z is at its peak, 960 / 4 = 240.
                v.x = win.width - win.width * std::cos(kPi / 4);
                v.z += std::fabs(std::floor(win.width * std::sin(kPi / 2) / 4));
                return v;
            }},
        {"flip y halfway: bottom right", [] { return CCFlipY3D::create(1); }, ccg(1, 1), 0.5f, ccg(1, 0),
            [&](ccVertex3F v) {
                // The same as flip x with height in place of width: 640 high gives y = 187.5 and z
                // = 160. The sine is left out because it is 1 at this moment.
                v.y = win.height - win.height * std::cos(kPi / 4);
                v.z += std::fabs(std::floor(win.height / 4));
                return v;
            }},
        {"flip y halfway: top left", [] { return CCFlipY3D::create(1); }, ccg(1, 1), 0.5f, ccg(0, 1),
            [&](ccVertex3F v) {
                v.y -= win.height - win.height * std::cos(kPi / 4);
                v.z -= std::fabs(std::floor(win.height / 4));
                return v;
            }},
    };
    // All cases share one node. Its grid has a reuse count of 0, so starting an action replaces
    // the grid and every case begins on a flat mesh, whatever the case before did to it.
    for (const EffectCase& c : cases) {
        SCOPED_TRACE(c.name);
        CCGrid3DAction* action = c.make();
        ASSERT_NE(action, nullptr);
        action->startWithTarget(node);
        action->update(c.t);
        ASSERT_NE(grid(), nullptr);
        const ccVertex3F flat = flatPoint(c.point.x, c.point.y, c.size.x, c.size.y);
        const ccVertex3F want = c.expected(flat);
        const ccVertex3F got = action->vertex(c.point);
        EXPECT_NEAR(got.x, want.x, 1e-3f);
        EXPECT_NEAR(got.y, want.y, 1e-3f);
        EXPECT_NEAR(got.z, want.z, 1e-3f);
        // Effects read the original mesh and write the current one; if update changed the
        // original, the next frame would start from an already bent point.
        EXPECT_NEAR(action->originalVertex(c.point).x, flat.x, 1e-3f) << "the undeformed mesh stays";
    }
}

// A flip started on a turned picture (its mesh reused) finds the edges the
// other way round and turns it back: two whole flips leave every corner
// where it began.
TEST_F(GridEffectTest, ASecondFlipTurnsAReusedPictureBack)
{
    const std::function<CCGrid3DAction*()> flips[] = {
        [] { return CCFlipX3D::create(1); }, [] { return CCFlipY3D::create(1); }};
    const char* names[] = {"flip x", "flip y"};
    for (int f = 0; f < 2; ++f) {
        SCOPED_TRACE(names[f]);
        // Drops the grid left by the previous flip, so that the first flip of each pass starts on
        // an unturned mesh.
        node->setGrid(nullptr);
        CCGrid3DAction* first = flips[f]();
        first->startWithTarget(node);
        first->update(1.0f);
        ASSERT_NE(grid(), nullptr);
        // Turned over: the corners have swapped sides along the flip.
        const ccVertex3F turned = grid()->vertex(ccg(1, 1));
        // The far corner should now be at 0 along the flipped axis; which axis that is depends on
        // f, and the limit of 1 leaves room for rounding.
        EXPECT_LT(f == 0 ? turned.x : turned.y, 1.0f);

        // Must come after the first flip's update and before the second one starts: starting is
        // what uses up the count and makes the turned mesh the second flip's original.
        CCReuseGrid::create(1)->startWithTarget(node);
        CCGrid3DAction* second = flips[f]();
        second->startWithTarget(node);
        second->update(1.0f);
        for (const ccGridSize& corner : {ccg(0, 0), ccg(0, 1), ccg(1, 0), ccg(1, 1)}) {
            SCOPED_TRACE(std::to_string(corner.x) + ", " + std::to_string(corner.y));
            // Worked out from the window, since originalVertex now returns the turned corner.
            const ccVertex3F flat = flatPoint(corner.x, corner.y, 1, 1);
            const ccVertex3F got = second->vertex(corner);
            EXPECT_NEAR(got.x, flat.x, 1e-2f);
            EXPECT_NEAR(got.y, flat.y, 1e-2f);
            // The first flip leaves each corner one unit off the plane, so 0 here means that the
            // second took that unit back as well.
            EXPECT_NEAR(got.z, 0.0f, 1e-3f);
        }
    }
}

TEST_F(GridEffectTest, LensIsWorkedOutAgainOnlyAfterItMoves)
{
    const CCPoint centre(480, 320);
    CCLens3D* lens = CCLens3D::create(centre, 250, ccg(8, 6), 1);
    EXPECT_FLOAT_EQ(lens->getLensEffect(), 0.7f);
    lens->startWithTarget(node);
    lens->update(0.1f);
    const float bulge = lens->vertex(ccg(3, 2)).z;
    ASSERT_GT(bulge, 0.0f);

    // Not dirty: a changed vertex is left alone.
    grid()->setVertex(ccg(3, 2), ccVertex3F {0, 0, 0});
    lens->setLensEffect(0.2f);
    // Setting the position it already has does not mark the lens as changed, and neither does
    // setting the lens effect above, so the update below leaves the zeroed vertex as it is.
    lens->setPosition(centre);
    lens->update(0.5f);
    EXPECT_EQ(lens->vertex(ccg(3, 2)).z, 0.0f);

    // A real move. From the corner (0, 0), point (3, 2) is about 418 away, beyond the radius of
    // 250, while (1, 1) is about 161 away. The bulge at (1, 1) is what proves the mesh was worked
    // out again, since it was out of reach before.
    lens->setPosition(CCPoint(0, 0));
    lens->update(0.5f);
    EXPECT_EQ(lens->vertex(ccg(3, 2)).z, 0.0f) << "now beyond the radius";
    EXPECT_GT(lens->vertex(ccg(1, 1)).z, 0.0f);
}

TEST_F(GridEffectTest, ShakyWithoutARangeStaysStillAndDrawsNoRandomNumbers)
{
    for (bool shakeZ : {false, true}) {
        SCOPED_TRACE(shakeZ);
        CCShaky3D* calm = CCShaky3D::create(0, shakeZ, ccg(4, 4), 1);
        calm->startWithTarget(node);
        // The first number after seeding is noted and the seed set again. If update drew even one
        // number, the next rand would return the second of the sequence instead of the first.
        std::srand(11);
        const int next = std::rand();
        std::srand(11);
        calm->update(0.5f);
        EXPECT_EQ(std::rand(), next);
        for (int i = 0; i <= 4; ++i)
            for (int j = 0; j <= 4; ++j) {
                const ccVertex3F v = calm->vertex(ccg(i, j));
                const ccVertex3F o = calm->originalVertex(ccg(i, j));
                EXPECT_TRUE(v.x == o.x && v.y == o.y && v.z == o.z);
            }
    }

    // With a range, every coordinate moves by a whole number in [-range, range).
    CCShaky3D* shaky = CCShaky3D::create(3, true, ccg(4, 4), 1);
    shaky->startWithTarget(node);
    shaky->update(0.5f);
    bool moved = false;
    for (int i = 0; i <= 4; ++i)
        for (int j = 0; j <= 4; ++j) {
            const ccVertex3F v = shaky->vertex(ccg(i, j));
            const ccVertex3F o = shaky->originalVertex(ccg(i, j));
            // A 4 x 4 grid puts its points at whole pixels in a 960 x 640 window, so the
            // subtraction is exact and the offsets can be compared as whole numbers, here -3 to 2.
            for (float d : {v.x - o.x, v.y - o.y, v.z - o.z}) {
                EXPECT_GE(d, -3.0f);
                EXPECT_LT(d, 3.0f);
                EXPECT_EQ(d, std::round(d));
                moved = moved || d != 0;
            }
        }
    // Without this, a mesh that never moved would pass all the checks above, as an offset of 0 is
    // in range and whole.
    EXPECT_TRUE(moved);
}

TEST_F(GridEffectTest, AmplitudeActionsDriveTheEffectsOwnRate)
{
    struct Case {
        const char* name;
        std::function<CCActionInterval*(CCActionInterval*)> wrap;
        float t;
        float rate;
    };
    const Case cases[] = {
        {"accel", [](CCActionInterval* a) { return CCAccelAmplitude::create(a, 1); }, 0.5f, 0.25f},
        {"deccel", [](CCActionInterval* a) { return CCDeccelAmplitude::create(a, 1); }, 0.25f, 0.5625f},
        {"accel-deccel rising", [](CCActionInterval* a) { return CCAccelDeccelAmplitude::create(a, 1); },
            0.25f, 0.25f},
        {"accel-deccel top", [](CCActionInterval* a) { return CCAccelDeccelAmplitude::create(a, 1); }, 0.5f,
            1.0f},
        {"accel-deccel falling", [](CCActionInterval* a) { return CCAccelDeccelAmplitude::create(a, 1); },
            0.75f, 0.25f},
    };
    // With an exponent of 2, accel gives 0.5 * 0.5 = 0.25 and deccel (1 - 0.25) squared = 0.5625.
    // Accel-deccel doubles the time and runs it back after the middle, so 0.25 and 0.75 both
    // become 0.5, squared 0.25.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCWaves3D* waves = CCWaves3D::create(1, 40, ccg(4, 4), 1);
        CCActionInterval* wrapper = c.wrap(waves);
        ASSERT_NE(wrapper, nullptr);
        // This rate is the wrapper's exponent, not the amplitude rate read from the waves below.
        dynamic_cast<CCAmplitudeAction*>(wrapper)->setRate(2);
        wrapper->startWithTarget(node);
        EXPECT_NE(node->getGrid(), nullptr) << "the wrapped effect starts with the wrapper";
        wrapper->update(c.t);
        EXPECT_FLOAT_EQ(waves->getAmplitudeRate(), c.rate);
        // The effect itself was updated with that rate.
        const ccVertex3F o = waves->originalVertex(ccg(1, 2));
        // The wave formula for one wave of amplitude 40, scaled by the rate; it fails if the
        // wrapper sets the rate only after updating the effect.
        const float want = std::sin(2 * kPi * c.t + (o.x + o.y) * 0.01f) * 40 * c.rate;
        EXPECT_NEAR(waves->vertex(ccg(1, 2)).z, want, 1e-3f);
    }
    EXPECT_EQ(CCAccelAmplitude::create(nullptr, 1), nullptr);
    EXPECT_EQ(CCDeccelAmplitude::create(CCStopGrid::create(), 1), nullptr) << "an instant has no amplitude";
}

TEST_F(GridEffectTest, CopiesAreFullCopiesOfTheirClass)
{
    CCWaves3D* waves = CCWaves3D::create(2, 30, ccg(4, 3), 2);
    // Set after construction, so the copy checked below must not carry it over.
    waves->setAmplitudeRate(0.3f);
    CCAccelDeccelAmplitude* wrapper = CCAccelDeccelAmplitude::create(waves, 3);
    wrapper->setRate(4);

    // A copy belongs to the caller, so each one in this test is released by hand.
    CCObject* pageCopy = CCPageTurn3D::create(ccg(5, 4), 2)->copy();
    CCPageTurn3D* page = dynamic_cast<CCPageTurn3D*>(pageCopy);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->getGridSize().x, 5);
    EXPECT_FLOAT_EQ(page->getDuration(), 2);
    page->startWithTarget(node);
    page->update(0.5f);
    // Column 5 is the free edge of a page five cells wide, which has moved by the middle of the
    // turn.
    EXPECT_NE(page->vertex(ccg(5, 0)).x, page->originalVertex(ccg(5, 0)).x) << "the copy turns the page";
    pageCopy->release();

    CCObject* wrapperCopy = wrapper->copy();
    CCAccelDeccelAmplitude* copied = dynamic_cast<CCAccelDeccelAmplitude*>(wrapperCopy);
    ASSERT_NE(copied, nullptr);
    EXPECT_FLOAT_EQ(copied->getRate(), 4);
    EXPECT_FLOAT_EQ(copied->getDuration(), 3);
    CCWaves3D* innerCopy = dynamic_cast<CCWaves3D*>(copied->getInnerAction());
    ASSERT_NE(innerCopy, nullptr);
    // The wrapper's copy holds its own copy of the effect; sharing one would let two wrappers
    // drive the same amplitude.
    EXPECT_NE(innerCopy, waves);
    EXPECT_FLOAT_EQ(innerCopy->getAmplitude(), 30);
    EXPECT_FLOAT_EQ(innerCopy->getAmplitudeRate(), 1) << "copies start from the construction parameters";
    wrapperCopy->release();

    struct Case {
        const char* name;
        CCActionInterval* action;
        // A cast to the exact class, converted to bool: null, and so false, if copy returned some
        // other class.
        std::function<bool(CCObject*)> sameClass;
    };
    const Case cases[] = {
        {"accel", CCAccelAmplitude::create(waves, 1),
            [](CCObject* o) { return dynamic_cast<CCAccelAmplitude*>(o); }},
        {"deccel", CCDeccelAmplitude::create(waves, 1),
            [](CCObject* o) { return dynamic_cast<CCDeccelAmplitude*>(o); }},
        {"flip y", CCFlipY3D::create(1), [](CCObject* o) { return dynamic_cast<CCFlipY3D*>(o); }},
        {"lens", CCLens3D::create(CCPoint(3, 4), 50, ccg(2, 2), 1),
            [](CCObject* o) {
                CCLens3D* lens = dynamic_cast<CCLens3D*>(o);
                // The null test comes first, so a wrong class fails the check instead of being
                // dereferenced.
                return lens && lens->getPosition().equals(CCPoint(3, 4));
            }},
        {"twirl", CCTwirl::create(CCPoint(3, 4), 2, 5, ccg(2, 2), 1),
            [](CCObject* o) {
                CCTwirl* twirl = dynamic_cast<CCTwirl*>(o);
                return twirl && twirl->getAmplitude() == 5;
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCObject* copy = c.action->copy();
        EXPECT_TRUE(c.sameClass(copy));
        copy->release();
    }

    // Reversed, an effect runs backwards in time.
    CCActionInterval* back = waves->reverse();
    ASSERT_NE(back, nullptr);
    EXPECT_NE(dynamic_cast<CCReverseTime*>(back), nullptr);
    // Unlike a plain effect, a reversed amplitude action keeps its own class instead of becoming a
    // CCReverseTime.
    CCActionInterval* wrappedBack = wrapper->reverse();
    EXPECT_NE(dynamic_cast<CCAccelDeccelAmplitude*>(wrappedBack), nullptr);
}
