// The tile effects: whole tiles moved, shrunk, lifted or hidden at chosen
// times; the shuffled orders and their seeds; copies.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <set>

#include "engine/effects/CCActionTiledGrid.h"
#include "engine/effects/CCGrid.h"
#include "engine/scene/CCNode.h"
#include "support/scene_fixture.h"

using namespace engine;

namespace {

// Wave and jump heights are compared exactly below, so the expected sines are worked out in float
// with this constant. A double pi could differ in the last bits and fail same().
constexpr float kTiledPi = 3.1415927f;

class TiledEffectTest : public vmtest::SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        if (HasFatalFailure())
            return;
        node = CCNode::create();
        // The test holds its own reference to the node for as long as it runs; TearDown gives it
        // back before the base class takes the scene down.
        node->retain();
    }
    void TearDown() override
    {
        node->release();
        SceneTest::TearDown();
    }
    // Looked up afresh on each call, because starting another action can give the node a different
    // grid. It is null when the node has no grid or one that is not made of tiles, so a pointer
    // kept across run() may be stale.
    CCTiledGrid3D* grid() { return dynamic_cast<CCTiledGrid3D*>(node->getGrid()); }
    // Runs the action on the node to progress t.
    template <class A> A* run(A* action, float t)
    {
        // The start has to come first, as it puts the grid on the node that update() then changes.
        // Calling update() directly sets the progress without any clock, so t is a fraction from 0
        // to 1 and not seconds.
        action->startWithTarget(node);
        action->update(t);
        return action;
    }

    CCNode* node = nullptr;
};

// Lets the four corners be read as an array. This relies on ccQuad3 holding four ccVertex3F in a
// row with bl first. The pointer is into the quad passed in, so that quad has to outlive it.
const ccVertex3F* corners(const ccQuad3& q)
{
    return &q.bl;
}

// A hidden tile has all its corners at the origin, which leaves it without area. One coordinate
// other than 0 makes the tile count as shown.
bool isZero(const ccQuad3& q)
{
    for (int k = 0; k < 4; ++k)
        if (corners(q)[k].x != 0 || corners(q)[k].y != 0 || corners(q)[k].z != 0)
            return false;
    return true;
}

// Compares exactly, without a tolerance. Expected quads therefore have to be built with the same
// float operations as the effect uses; results that may differ by rounding are checked with
// EXPECT_NEAR instead.
bool same(const ccQuad3& a, const ccQuad3& b)
{
    for (int k = 0; k < 4; ++k)
        if (corners(a)[k].x != corners(b)[k].x || corners(a)[k].y != corners(b)[k].y ||
            corners(a)[k].z != corners(b)[k].z)
            return false;
    return true;
}

// The original quad moved as a whole by (dx, dy, dz).
ccQuad3 moved(ccQuad3 q, float dx, float dy, float dz)
{
    // q was passed by value, so the moves below change the copy and leave the caller's original
    // tile as it was.
    ccVertex3F* c = &q.bl;
    for (int k = 0; k < 4; ++k) {
        c[k].x += dx;
        c[k].y += dy;
        c[k].z += dz;
    }
    return q;
}

}  // namespace

TEST_F(TiledEffectTest, TurnOffTilesHidesTilesInItsShuffledOrder)
{
    CCTurnOffTiles* off = CCTurnOffTiles::create(ccg(4, 4), 1);
    run(off, 0.0f);
    ASSERT_NE(grid(), nullptr);
    // Copied rather than referenced, since it is compared further down with the orders of other
    // actions.
    const std::vector<int> order = off->getTileOrder();
    ASSERT_EQ(order.size(), 16u);
    // A repeated number would make the set smaller than 16.
    EXPECT_EQ(std::set<int>(order.begin(), order.end()).size(), 16u) << "every tile once";
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_TRUE(same(grid()->tile(ccg(i, j)), grid()->originalTile(ccg(i, j))));

    // The number of hidden tiles is the progress times the 16 tiles: 0.5 gives 8 and 1.0 gives all
    // 16.
    const float times[] = {0.5f, 1.0f};
    const unsigned hidden[] = {8, 16};
    for (int c = 0; c < 2; ++c) {
        SCOPED_TRACE(times[c]);
        off->update(times[c]);
        for (unsigned k = 0; k < 16; ++k) {
            // Tiles are numbered column by column, n = x * 4 + y, so 6 is tile (1, 2). The tiles
            // in the first hidden[c] places of the order must be gone and the later ones still
            // there, which pins the order as well as the count.
            const int n = order[k];
            EXPECT_EQ(isZero(grid()->tile(ccg(n / 4, n % 4))), k < hidden[c]) << k;
        }
    }

    // The same seed gives the same order, whatever rand() was doing before.
    std::srand(1234);
    // Made without a seed argument, like the first action, so equal orders mean the default is a
    // fixed seed that is applied before shuffling. Without that, the srand() above would lead to
    // another order.
    CCTurnOffTiles* again = run(CCTurnOffTiles::create(ccg(4, 4), 1), 0.0f);
    EXPECT_EQ(again->getTileOrder(), order);
    // The same holds for a seed given by the caller. The two orders are compared with each other
    // and not with the default one.
    CCTurnOffTiles* seeded = run(CCTurnOffTiles::create(7, ccg(4, 4), 1), 0.0f);
    CCTurnOffTiles* seededAgain = run(CCTurnOffTiles::create(7, ccg(4, 4), 1), 0.0f);
    EXPECT_EQ(seeded->getTileOrder(), seededAgain->getTileOrder());
}

TEST_F(TiledEffectTest, TileFadesTurnOffShrinkOrKeepEachTile)
{
    enum Outcome { On, Off, Shrunk };
    struct Case {
        const char* name;
        // The four fades share CCFadeOutTRTiles as a base, so one table can hold them all. A
        // function instead of an object lets each action be made on its own turn of the loop.
        std::function<CCFadeOutTRTiles*()> make;
        float t;
        ccGridSize tile;
        Outcome outcome;
        float value;  // the tile's progress when shrunk
        // True for the diagonal fades, which shrink a tile in width and height; false for up and
        // down, which leave its width alone.
        bool bothWays;
    };
    // Shrunk values are the sixth power of a ratio between the tile's place and the front. For TR
    // at 1, tile (3, 2) has 3 + 2 = 5 against a front of 4 + 3 = 7, so (5/7)^6, about 0.133. For
    // BL halfway the front is 7 * 0.5 = 3.5 and the ratio is turned over: (3.5/5)^6, about 0.118.
    // Up halfway compares row 1 with 4 * 0.5 = 2. Down at a quarter has 3 / 3 = 1, a shrunk tile
    // that is still full size.
    const Case cases[] = {
        {"TR at 0", [] { return CCFadeOutTRTiles::create(ccg(4, 3), 1); }, 0.0f, ccg(0, 0), On, 0, true},
        {"TR at 1: first tile", [] { return CCFadeOutTRTiles::create(ccg(4, 3), 1); }, 1.0f, ccg(0, 0), Off,
            0, true},
        {"TR at 1: far corner", [] { return CCFadeOutTRTiles::create(ccg(4, 3), 1); }, 1.0f, ccg(3, 2),
            Shrunk, std::pow(5.0f / 7.0f, 6.0f), true},
        {"TR halfway: beyond the front", [] { return CCFadeOutTRTiles::create(ccg(4, 3), 1); }, 0.5f,
            ccg(3, 2), On, 0, true},
        {"BL: first tile always whole", [] { return CCFadeOutBLTiles::create(ccg(4, 3), 1); }, 1.0f,
            ccg(0, 0), On, 0, true},
        {"BL at 1: others off", [] { return CCFadeOutBLTiles::create(ccg(4, 3), 1); }, 1.0f, ccg(1, 2), Off,
            0, true},
        {"BL halfway", [] { return CCFadeOutBLTiles::create(ccg(4, 3), 1); }, 0.5f, ccg(3, 2), Shrunk,
            std::pow(3.5f / 5.0f, 6.0f), true},
        {"up halfway", [] { return CCFadeOutUpTiles::create(ccg(4, 4), 1); }, 0.5f, ccg(1, 1), Shrunk,
            std::pow(0.5f, 6.0f), false},
        {"up at 1: bottom row off", [] { return CCFadeOutUpTiles::create(ccg(4, 4), 1); }, 1.0f, ccg(2, 0),
            Off, 0, false},
        {"down: bottom row whole", [] { return CCFadeOutDownTiles::create(ccg(4, 4), 1); }, 1.0f, ccg(2, 0),
            On, 0, false},
        {"down at 1: top row off", [] { return CCFadeOutDownTiles::create(ccg(4, 4), 1); }, 1.0f, ccg(1, 3),
            Off, 0, false},
        {"down at a quarter", [] { return CCFadeOutDownTiles::create(ccg(4, 4), 1); }, 0.25f, ccg(0, 3),
            Shrunk, 1.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCFadeOutTRTiles* fade = run(c.make(), c.t);
        const ccQuad3 q = grid()->tile(c.tile);
        const ccQuad3 o = grid()->originalTile(c.tile);
        if (c.outcome == On) {
            EXPECT_TRUE(same(q, o));
        } else if (c.outcome == Off) {
            EXPECT_TRUE(isZero(q));
        } else {
            // The progress is checked by itself first, so a failure tells a wrong formula from a
            // wrong placing of the corners.
            EXPECT_NEAR(fade->tileProgress(c.tile, c.t), c.value, 1e-5f);
            const CCPoint step = grid()->getStep();
            // The tile shrinks about its centre: each side moves in by half of the lost size. With
            // a value of 0.25 and a step of 40 the loss is 30, so the left side moves 15 right and
            // the right side 15 left.
            const float dx = c.bothWays ? (1 - c.value) * step.x / 2 : 0.0f;
            const float dy = (1 - c.value) * step.y / 2;
            EXPECT_NEAR(q.bl.x, o.bl.x + dx, 1e-3f);
            EXPECT_NEAR(q.bl.y, o.bl.y + dy, 1e-3f);
            EXPECT_NEAR(q.br.x, o.br.x - dx, 1e-3f);
            EXPECT_NEAR(q.tl.y, o.tl.y - dy, 1e-3f);
            EXPECT_NEAR(q.tr.x, o.tr.x - dx, 1e-3f);
            EXPECT_NEAR(q.tr.y, o.tr.y - dy, 1e-3f);
        }
    }
}

TEST_F(TiledEffectTest, WholeTilesMoveAndLiftTogether)
{
    const CCSize win = director->getWinSizeInPixels();

    // Split rows: rows 0 and 2 go left, row 1 right, a window's width at the end.
    run(CCSplitRows::create(3, 1), 1.0f);
    for (int j = 0; j < 3; ++j) {
        SCOPED_TRACE(j);
        // At progress 1 the shift is the full window width, which takes a row out of view.
        const float dx = (j % 2 == 0 ? -1.0f : 1.0f) * win.width;
        EXPECT_TRUE(same(grid()->tile(ccg(0, j)), moved(grid()->originalTile(ccg(0, j)), dx, 0, 0)));
    }
    // Columns split the same way but vertically. Progress 0.5 gives half the window's height:
    // columns 0 and 2 go down, 1 and 3 up.
    run(CCSplitCols::create(4, 1), 0.5f);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const float dy = (i % 2 == 0 ? -0.5f : 0.5f) * win.height;
        EXPECT_TRUE(same(grid()->tile(ccg(i, 0)), moved(grid()->originalTile(ccg(i, 0)), 0, dy, 0)));
    }

    // Waves set all four corners to one depth.
    run(CCWavesTiles3D::create(2, 15, ccg(5, 4), 1), 0.3f);
    for (ccGridSize t : {ccg(0, 0), ccg(3, 2), ccg(4, 3)}) {
        const ccQuad3 o = grid()->originalTile(t);
        // Two waves at progress 0.3 with amplitude 15. The phase is taken from the bottom-left
        // corner alone, so the tile stays flat and differs in depth from its neighbours.
        const float z = std::sin(2 * kTiledPi * 0.3f * 2 + (o.bl.x + o.bl.y) * 0.01f) * 15;
        EXPECT_TRUE(same(grid()->tile(t), moved(o, 0, 0, z)));
    }

    // Jumps: neighbours go opposite ways, like a chess board.
    run(CCJumpTiles3D::create(1, 20, ccg(4, 4), 1), 0.125f);
    // Tiles whose i + j is even follow this sine, here sin(π/4) * 20, about 14.1. For odd sums the
    // phase is half a turn further, sin(5π/4) * 20, about -14.1. Below, (1, 1) is even and (1, 2)
    // is odd.
    const float even = std::sin(2 * kTiledPi * 0.125f) * 20;
    const float odd = std::sin(kTiledPi * (2 * 0.125f + 1)) * 20;
    EXPECT_TRUE(same(grid()->tile(ccg(1, 1)), moved(grid()->originalTile(ccg(1, 1)), 0, 0, even)));
    EXPECT_TRUE(same(grid()->tile(ccg(1, 2)), moved(grid()->originalTile(ccg(1, 2)), 0, 0, odd)));
    // Makes sure that the chosen progress really separates the two groups; at a zero of the sine
    // they would lie at the same height.
    EXPECT_LT(odd, 0.0f);
}

TEST_F(TiledEffectTest, ShuffledTilesEndOnTheirTargetCells)
{
    CCShuffleTiles* shuffle = run(CCShuffleTiles::create(5, ccg(4, 3), 1), 1.0f);
    const CCPoint step = grid()->getStep();
    const std::vector<int>& order = shuffle->getTileOrder();
    ASSERT_EQ(order.size(), 12u);
    // An order that left each tile in its place would pass all the checks in the loop, so at least
    // one tile has to have moved.
    bool anyMoved = false;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) {
            SCOPED_TRACE(testing::Message() << i << "," << j);
            // The order is read column by column with 3 rows. Tile (2, 1) uses place 7; if that
            // holds 10, the target is cell (10 / 3, 10 % 3) = (3, 1) and the delta is (1, 0).
            const int n = order[i * 3 + j];
            const ccGridSize delta = shuffle->getDelta(ccg(i, j));
            EXPECT_EQ(delta.x, n / 3 - i);
            EXPECT_EQ(delta.y, n % 3 - j);
            // At the end the tile lies on its target cell, up to whole units.
            const ccQuad3 target = grid()->originalTile(ccg(n / 3, n % 3));
            const ccQuad3 q = grid()->tile(ccg(i, j));
            // The shift is cut to whole units while the step may have a fraction, so a tile can
            // stop just under one unit short of its target.
            EXPECT_NEAR(q.bl.x, target.bl.x, 1.0f);
            EXPECT_NEAR(q.tr.y, target.tr.y, 1.0f);
            anyMoved = anyMoved || delta.x != 0 || delta.y != 0;
        }
    EXPECT_TRUE(anyMoved);

    // Halfway, each tile is half the way to its target.
    shuffle->update(0.5f);
    const ccGridSize delta = shuffle->getDelta(ccg(2, 1));
    const ccQuad3 o = grid()->originalTile(ccg(2, 1));
    // std::trunc cuts towards zero, so shifts to the left and to the right are shortened alike;
    // rounding down would push the left ones too far.
    EXPECT_FLOAT_EQ(grid()->tile(ccg(2, 1)).bl.x, o.bl.x + std::trunc(delta.x * 0.5f * step.x));

    // Seed -1 does not reseed: it follows the sequence rand() is on.
    std::srand(99);
    CCShuffleTiles* unseeded = run(CCShuffleTiles::create(-1, ccg(4, 3), 1), 0.0f);
    // Set back to the same point, so the shuffle below draws the numbers the action drew when it
    // started.
    std::srand(99);
    std::vector<int> expected(12);
    for (int k = 0; k < 12; ++k)
        expected[k] = k;
    // Starts from 0 to 11 in order, as the action must do too. The orders agree only if the action
    // takes nothing from rand() apart from its shuffle.
    unseeded->shuffle(expected.data(), 12);
    EXPECT_EQ(unseeded->getTileOrder(), expected);
}

TEST_F(TiledEffectTest, ShakingAndShatteringMoveCornersByWholeUnitsInRange)
{
    CCShatteredTiles3D* shatter = run(CCShatteredTiles3D::create(4, true, ccg(3, 3), 1), 0.1f);
    const ccQuad3 first = grid()->tile(ccg(1, 1));
    EXPECT_FALSE(same(first, grid()->originalTile(ccg(1, 1))));
    const ccVertex3F* c = corners(first);
    // Kept in a variable because corners() returns a pointer into the quad, which must still exist
    // when the loop reads it.
    const ccQuad3 original = grid()->originalTile(ccg(1, 1));
    const ccVertex3F* o = corners(original);
    for (int k = 0; k < 4; ++k)
        for (float d : {c[k].x - o[k].x, c[k].y - o[k].y, c[k].z - o[k].z}) {
            // The range is half open: with range 4 an offset may be -4 but has to stay below 4.
            // Depth is included, since the action was made with z on.
            EXPECT_GE(d, -4.0f);
            EXPECT_LT(d, 4.0f);
        }
    shatter->update(0.6f);
    EXPECT_TRUE(same(grid()->tile(ccg(1, 1)), first)) << "shattered once only";
    // Started again on a fresh grid: still shattered, so nothing changes.
    run(shatter, 0.2f);
    EXPECT_TRUE(same(grid()->tile(ccg(1, 1)), grid()->originalTile(ccg(1, 1))));

    // With a range of 0 there is no offset to choose, so the tiles must stay exactly as they were,
    // with depth on or off.
    for (bool z : {false, true}) {
        SCOPED_TRACE(z);
        run(CCShakyTiles3D::create(0, z, ccg(3, 3), 1), 0.5f);
        EXPECT_TRUE(same(grid()->tile(ccg(2, 2)), grid()->originalTile(ccg(2, 2))));
        run(CCShatteredTiles3D::create(0, z, ccg(3, 3), 1), 0.5f);
        EXPECT_TRUE(same(grid()->tile(ccg(2, 2)), grid()->originalTile(ccg(2, 2))));
    }
    run(CCShakyTiles3D::create(2, false, ccg(3, 3), 1), 0.5f);
    const ccQuad3 shaken = grid()->tile(ccg(0, 2));
    EXPECT_EQ(shaken.bl.z, 0.0f) << "no shaking in depth unless asked";
}

TEST_F(TiledEffectTest, CopiesAreFullCopiesOfTheirClass)
{
    struct Case {
        const char* name;
        CCActionInterval* action;
        // dynamic_cast also accepts derived classes, so the TR and up checks rule out BL and down
        // by name. A copy made as the wrong relative would otherwise pass.
        std::function<bool(CCObject*)> sameClass;
    };
    const Case cases[] = {
        {"TR", CCFadeOutTRTiles::create(ccg(3, 3), 1),
            [](CCObject* o) {
                return dynamic_cast<CCFadeOutTRTiles*>(o) && !dynamic_cast<CCFadeOutBLTiles*>(o);
            }},
        {"BL", CCFadeOutBLTiles::create(ccg(3, 3), 1),
            [](CCObject* o) { return dynamic_cast<CCFadeOutBLTiles*>(o); }},
        {"up", CCFadeOutUpTiles::create(ccg(3, 3), 1),
            [](CCObject* o) {
                return dynamic_cast<CCFadeOutUpTiles*>(o) && !dynamic_cast<CCFadeOutDownTiles*>(o);
            }},
        {"down", CCFadeOutDownTiles::create(ccg(3, 3), 1),
            [](CCObject* o) { return dynamic_cast<CCFadeOutDownTiles*>(o); }},
        {"turn off", CCTurnOffTiles::create(3, ccg(3, 3), 1),
            [](CCObject* o) { return dynamic_cast<CCTurnOffTiles*>(o); }},
        {"split rows", CCSplitRows::create(5, 1),
            [](CCObject* o) {
                CCSplitRows* s = dynamic_cast<CCSplitRows*>(o);
                // The row count has to reach the copy too, not just the class; the jump case
                // checks the amplitude for the same reason.
                return s && s->getGridSize().y == 5;
            }},
        {"jump", CCJumpTiles3D::create(2, 9, ccg(3, 3), 1),
            [](CCObject* o) {
                CCJumpTiles3D* j = dynamic_cast<CCJumpTiles3D*>(o);
                return j && j->getAmplitude() == 9;
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // copy() hands over a reference, which the release at the end of the loop gives back.
        CCObject* copy = c.action->copy();
        EXPECT_TRUE(c.sameClass(copy));
        // The copy does the work of its class.
        CCActionInterval* action = static_cast<CCActionInterval*>(copy);
        run(action, 1.0f);
        bool changed = false;
        // Taken from the grid the copy has just made, because the cases differ in size: split rows
        // has 5 rows, the others are 3 by 3.
        const ccGridSize size = grid()->getGridSize();
        for (int i = 0; i < size.x; ++i)
            for (int j = 0; j < size.y; ++j)
                changed = changed || !same(grid()->tile(ccg(i, j)), grid()->originalTile(ccg(i, j)));
        EXPECT_TRUE(changed || c.action->getDuration() == 0);
        copy->release();
    }
}
