// The pan-and-zoom layer: scale limits, the cover scale, clamping to the pan
// area, panning and pinching with fingers sent through the GL view as
// multi-touch events, the recovery after the last finger, and the scale
// action that honours the limits and the area.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

#include "control_test.h"
#include "engine/base/CCArray.h"
#include "engine/platform/CCEGLViewProtocol.h"
#include "engine/ui/CCLayerPanZoom.h"

using namespace engine;
using namespace engine::extension;
using controltest::ControlTest;

namespace {

// The id ties a finger's begin, moves and end together across events, so a test must keep it the
// same for the whole gesture.
struct Finger {
    intptr_t id;
    float x;
    float y;
};

// Drives the layer through the GL view's dispatch calls, so the conversion from window to design
// coordinates and the tracking of finger ids are exercised too.
class PanZoomTest : public ControlTest {
protected:
    void TearDown() override
    {
        // Forgets fingers a test left down, so that the next test can use the same ids again.
        CCEGLViewProtocol::resetTouches();
        ControlTest::TearDown();
    }
    // A layer whose content has the size, anchored at its bottom left corner,
    // with the game's limits.
    CCLayerPanZoom* makeLayer(const CCSize& content)
    {
        CCLayerPanZoom* layer = CCLayerPanZoom::create();
        layer->setContentSize(content);
        layer->setAnchorPoint(CCPoint(0, 0));
        layer->setPosition(CCPoint(0, 0));
        // These replace the defaults 0.7 and 3.0; the cover scales expected in the tests depend on
        // them.
        layer->setLowerScaleLimit(0.25f);
        layer->setUpperScaleLimit(1.5f);
        return layer;
    }
    // Fingers at design points (GL coordinates), all in one event, as the
    // window delivers them.
    void fingers(int phase, std::initializer_list<Finger> list)
    {
        CCEGLViewProtocol* view = director->getOpenGLView();
        const CCRect& port = view->getViewPortRect();
        const float height = director->getWinSize().height;
        std::vector<intptr_t> ids;
        std::vector<float> xs, ys;
        for (const Finger& f : list) {
            ids.push_back(f.id);
            xs.push_back(port.origin.x + f.x * view->getScaleX());
            // Reverses the view's own conversion. Window y runs downwards, hence the flip: with a
            // window height of 320, a scale of 1 and no offset, y 100 is sent as 220.
            ys.push_back(port.origin.y + (height - f.y) * view->getScaleY());
        }
        const int n = static_cast<int>(ids.size());
        switch (phase) {
        case kCCTouchBegan:
            view->dispatchTouchesBegan(n, ids.data(), xs.data(), ys.data());
            break;
        case kCCTouchMoved:
            view->dispatchTouchesMoved(n, ids.data(), xs.data(), ys.data());
            break;
        case kCCTouchEnded:
            view->dispatchTouchesEnded(n, ids.data(), xs.data(), ys.data());
            break;
        default:
            // Any phase other than began, moved or ended is sent as a cancel.
            view->dispatchTouchesCancelled(n, ids.data(), xs.data(), ys.data());
            break;
        }
    }
    void frames(int n)
    {
        for (int i = 0; i < n; ++i)
            frame();
    }
    // The content's edges in the parent against the pan area.
    void expectCovers(CCLayerPanZoom* layer)
    {
        const CCRect box = layer->boundingBox();
        const CCRect& area = layer->panArea();
        // The content may reach past the area on each side but must not fall short of it. The
        // tolerance absorbs float rounding of the scaled edges.
        EXPECT_LE(box.getMinX(), area.getMinX() + 1e-3f);
        EXPECT_LE(box.getMinY(), area.getMinY() + 1e-3f);
        EXPECT_GE(box.getMaxX(), area.getMaxX() - 1e-3f);
        EXPECT_GE(box.getMaxY(), area.getMaxY() - 1e-3f);
    }
};

TEST_F(PanZoomTest, ScaleLimitsClampTheScale)
{
    CCLayerPanZoom* layer = CCLayerPanZoom::create();
    EXPECT_EQ(layer->lowerScaleLimit(), 0.7f);
    EXPECT_EQ(layer->upperScaleLimit(), 3.0f);
    EXPECT_EQ(layer->clickDistanceLimit(), 315.0f);
    EXPECT_EQ(layer->rubberRecoveryTime(), 0.2f);
    EXPECT_EQ(layer->activeTouches()->count(), 0u);
    // Plain setScale ignores the limits, so 0.2 is really held here. The limit setter is what
    // lifts it to 0.25; had setScale clamped to the default 0.7, the scale would stay at 0.7.
    layer->setScale(0.2f);
    layer->setLowerScaleLimit(0.25f);
    EXPECT_EQ(layer->getScaleX(), 0.25f);
    layer->setUpperScaleLimit(1.5f);
    EXPECT_EQ(layer->getScaleX(), 0.25f);

    struct Case {
        float lower, upper, asked, expected;
    };
    const Case cases[] = {
        {0.25f, 1.5f, 3.0f, 1.5f}, {0.25f, 1.5f, 0.1f, 0.25f}, {0.25f, 1.5f, 0.8f, 0.8f},
        {2.0f, 1.0f, 1.5f, 1.0f},  // crossed limits: the upper one wins
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        CCLayerPanZoom* other = CCLayerPanZoom::create();
        other->setLowerScaleLimit(c.lower);
        other->setUpperScaleLimit(c.upper);
        // In the crossed row, 1.5 is first raised to the lower limit 2 and then cut to the upper
        // limit 1.
        other->setScaleClamped(c.asked);
        EXPECT_EQ(other->getScaleX(), c.expected);
        EXPECT_EQ(other->getScaleY(), c.expected);
    }
}

TEST_F(PanZoomTest, PanAreaSetsTheCoverScale)
{
    CCLayerPanZoom* layer = makeLayer(CCSize(2000, 1000));
    EXPECT_EQ(layer->minScaleToCoverPanArea(), 0.25f) << "no pan area: the lower limit";
    layer->setScaleClamped(1.2f);
    // Covering needs 480 / 2000 = 0.24 across and 320 / 1000 = 0.32 upwards, and the larger one
    // wins. Setting the area also moves the scale there from 1.2, so a test that wants another
    // scale must set it afterwards.
    layer->setPanArea(CCRect(0, 0, 480, 320));
    EXPECT_FLOAT_EQ(layer->minScaleToCoverPanArea(), 0.32f);
    EXPECT_FLOAT_EQ(layer->getScaleX(), 0.32f) << "zoomed out to the cover scale";
    expectCovers(layer);

    // A cover scale past the upper limit is cut to it.
    CCLayerPanZoom* small = makeLayer(CCSize(100, 100));
    // Covering would take 480 / 100 = 4.8, far over the limit 1.5. The content then stays smaller
    // than the area, so expectCovers does not apply.
    small->setPanArea(CCRect(0, 0, 480, 320));
    EXPECT_FLOAT_EQ(small->getScaleX(), 1.5f);

    // A content without size asks for no scale along its empty axes.
    CCLayerPanZoom* empty = makeLayer(CCSize(0, 0));
    empty->setPanArea(CCRect(0, 0, 480, 320));
    // Dividing by the zero size would give infinity; with both axes skipped, only the lower limit
    // is left.
    EXPECT_EQ(empty->minScaleToCoverPanArea(), 0.25f);
    EXPECT_TRUE(std::isfinite(empty->getScaleX()));
    CCLayerPanZoom* flat = makeLayer(CCSize(960, 0));
    flat->setPanArea(CCRect(0, 0, 480, 320));
    // Only the width counts: 480 / 960 is 0.5.
    EXPECT_EQ(flat->minScaleToCoverPanArea(), 0.5f);
}

TEST_F(PanZoomTest, PositionIsClampedToThePanArea)
{
    // At scale 1 with a corner anchor, x may run from 480 - 2000 = -1520 to 0 and y from 320 -
    // 1000 = -680 to 0. A centred anchor shifts the x range by half the width, to -520 up to 1000.
    // The narrow content cannot meet both edges and ends at 480 - 300 = 180 and 320 - 200 = 120.
    struct Case {
        const char* name;
        CCPoint anchor;
        CCSize content;
        CCPoint asked;
        CCPoint expected;
    };
    const Case cases[] = {
        {"left edge", CCPoint(0, 0), CCSize(2000, 1000), CCPoint(100, 0), CCPoint(0, 0)},
        {"right edge", CCPoint(0, 0), CCSize(2000, 1000), CCPoint(-5000, 0), CCPoint(-1520, 0)},
        {"top edge", CCPoint(0, 0), CCSize(2000, 1000), CCPoint(-100, -5000), CCPoint(-100, -680)},
        {"bottom edge", CCPoint(0, 0), CCSize(2000, 1000), CCPoint(-100, 50), CCPoint(-100, 0)},
        {"centred left", CCPoint(.5f, .5f), CCSize(2000, 1000), CCPoint(3000, 0), CCPoint(1000, 0)},
        {"centred right", CCPoint(.5f, .5f), CCSize(2000, 1000), CCPoint(-3000, 0), CCPoint(-520, 0)},
        // Narrower and lower than the area: right and top edges win.
        {"narrow", CCPoint(0, 0), CCSize(300, 200), CCPoint(0, 0), CCPoint(180, 120)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCLayerPanZoom* layer = makeLayer(c.content);
        // The arithmetic places the anchor at the position.
        layer->ignoreAnchorPointForPosition(false);
        layer->setAnchorPoint(c.anchor);
        layer->setPanArea(CCRect(0, 0, 480, 320));
        // setPanArea has just changed the scale, to 0.32 for the large content, while the expected
        // positions are worked out for scale 1.
        layer->setScale(1);
        layer->setPositionInPanArea(c.asked);
        EXPECT_FLOAT_EQ(layer->getPositionX(), c.expected.x);
        EXPECT_FLOAT_EQ(layer->getPositionY(), c.expected.y);
    }
}

TEST_F(PanZoomTest, OneFingerPansWithinTheArea)
{
    CCLayerPanZoom* layer = makeLayer(CCSize(2000, 1000));
    layer->setPanArea(CCRect(0, 0, 480, 320));
    layer->setScaleClamped(1);
    run(layer);
    fingers(kCCTouchBegan, {{1, 200, 100}});
    fingers(kCCTouchMoved, {{1, 250, 100}});
    EXPECT_EQ(layer->getPositionX(), 0) << "held at the left edge";
    // Moves count from the finger's last point, not from where it began or from the clamped layer:
    // 250 to 150 is -100, and 100 to 70 is -30.
    fingers(kCCTouchMoved, {{1, 150, 70}});
    EXPECT_FLOAT_EQ(layer->getPositionX(), -100);
    EXPECT_FLOAT_EQ(layer->getPositionY(), -30);
    fingers(kCCTouchMoved, {{1, -3000, 70}});
    EXPECT_FLOAT_EQ(layer->getPositionX(), -1520);
    // The distance adds up the full length of each move, including the parts that clamping kept
    // from the layer.
    EXPECT_FLOAT_EQ(layer->touchDistance(), 50 + std::sqrt(100.0f * 100 + 30 * 30) + 3150);
    fingers(kCCTouchEnded, {{1, -3000, 70}});
    EXPECT_EQ(layer->touchDistance(), 0);
    EXPECT_EQ(layer->activeTouches()->count(), 0u);
    EXPECT_EQ(layer->numberOfRunningActions(), 0u) << "the content covers the area";
}

TEST_F(PanZoomTest, WithoutPanAreaTheFingerMovesFreely)
{
    CCLayerPanZoom* layer = makeLayer(CCSize(200, 100));
    run(layer);
    fingers(kCCTouchBegan, {{1, 100, 100}});
    fingers(kCCTouchMoved, {{1, 400, 300}});
    EXPECT_EQ(layer->getPositionX(), 300);
    EXPECT_EQ(layer->getPositionY(), 200);
    fingers(kCCTouchEnded, {{1, 400, 300}});
    // Without a pan area there are no gaps to close, so the release starts nothing.
    EXPECT_EQ(layer->numberOfRunningActions(), 0u);
}

TEST_F(PanZoomTest, PinchScalesWithinTheLimitsAboutTheFingers)
{
    CCLayerPanZoom* layer = makeLayer(CCSize(2000, 1000));
    layer->setPanArea(CCRect(0, 0, 480, 320));
    layer->setScaleClamped(0.5f);
    layer->setPositionInPanArea(CCPoint(-100, -100));
    run(layer);

    // Spread to twice the distance about a fixed centre (240, 160). The
    // shift is the scale's change times the centre in the rescaled content
    // (340, 260): from (-100, -100) to (-270, -230).
    fingers(kCCTouchBegan, {{1, 200, 160}, {2, 280, 160}});
    fingers(kCCTouchMoved, {{1, 160, 160}, {2, 320, 160}});
    EXPECT_FLOAT_EQ(layer->getScaleX(), 1.0f);
    // The scale grows by 0.5, so x becomes -100 - 0.5 * 340 = -270 and y becomes -100 - 0.5 * 260
    // = -230. Both lie inside the allowed range, so clamping does not hide the formula.
    EXPECT_FLOAT_EQ(layer->getPositionX(), -270);
    EXPECT_FLOAT_EQ(layer->getPositionY(), -230);
    // A second finger makes the distance infinite, which puts the gesture over any finite click
    // distance limit.
    EXPECT_TRUE(std::isinf(layer->touchDistance()));
    expectCovers(layer);

    // The spread goes from 160 to 480, which asks for scale 3 and is cut to 1.5.
    fingers(kCCTouchMoved, {{1, 0, 160}, {2, 480, 160}});
    EXPECT_FLOAT_EQ(layer->getScaleX(), 1.5f) << "the upper limit";
    // The spread shrinks from 480 to 2, which asks for about 0.006. A pinch stops at the cover
    // scale 0.32, before the lower limit 0.25.
    fingers(kCCTouchMoved, {{1, 239, 160}, {2, 241, 160}});
    EXPECT_FLOAT_EQ(layer->getScaleX(), 0.32f) << "the cover scale";
    expectCovers(layer);

    // Moving the centre pans.
    const float x = layer->getPositionX();
    // The spread stays 2, so the scale holds, and the centre moves from 240 to 230. The content is
    // 640 wide at this scale, which leaves room to pan sideways.
    fingers(kCCTouchMoved, {{1, 229, 160}, {2, 231, 160}});
    EXPECT_FLOAT_EQ(layer->getPositionX(), x - 10);
    fingers(kCCTouchEnded, {{1, 229, 160}, {2, 231, 160}});
    EXPECT_EQ(layer->touchDistance(), 0);
}

TEST_F(PanZoomTest, PinchFromOnePointDoesNotDivideByZero)
{
    CCLayerPanZoom* layer = makeLayer(CCSize(2000, 1000));
    layer->setPanArea(CCRect(0, 0, 480, 320));
    layer->setScaleClamped(1);
    layer->setPositionInPanArea(CCPoint(-500, -300));
    run(layer);
    fingers(kCCTouchBegan, {{1, 240, 160}, {2, 240, 160}});
    // Both spreads are zero here, so a plain ratio would be 0 / 0 and turn the scale into NaN.
    fingers(kCCTouchMoved, {{1, 240, 160}, {2, 240, 160}});
    EXPECT_EQ(layer->getScaleX(), 1);
    // The previous spread is still zero, so this move only supplies the first usable one, 20. The
    // next move doubles it to 40, asking for scale 2, which is cut to 1.5.
    fingers(kCCTouchMoved, {{1, 230, 160}, {2, 250, 160}});
    EXPECT_EQ(layer->getScaleX(), 1) << "no spread to compare with yet";
    EXPECT_TRUE(std::isfinite(layer->getPositionX()));
    fingers(kCCTouchMoved, {{1, 220, 160}, {2, 260, 160}});
    EXPECT_FLOAT_EQ(layer->getScaleX(), 1.5f);
    EXPECT_TRUE(std::isfinite(layer->getPositionX()));
    EXPECT_TRUE(std::isfinite(layer->getPositionY()));
    fingers(kCCTouchEnded, {{1, 220, 160}, {2, 260, 160}});
}

TEST_F(PanZoomTest, ReleaseRecoversToTheArea)
{
    // A content 300 × 200 over the area (40, 40, 400, 240) of a 480 × 320
    // window: the cover scale is 4/3.
    struct Case {
        // The first letter matters: the loop picks the content size and the expected scale by
        // whether the name starts with t, so renaming a row can change its case.
        const char* name;
        CCPoint position;
        // With gaps on all four sides the content is centred on the area's middle (240, 160), so x
        // is 240 - 4/3 * 150 = 40. With only a top gap, y becomes 160 - 1.2 * 100 = 40 and x stays
        // as it was.
        CCPoint target;
    };
    const float s = 4.0f / 3.0f;
    const Case cases[] = {
        {"all four gaps: centred", CCPoint(60, 60), CCPoint(240 - s * 150, 160 - s * 100)},
        {"left and bottom", CCPoint(140, 80), CCPoint(0, 0)},
        {"right and top", CCPoint(40, 40), CCPoint(480 - s * 300, 320 - s * 200)},
        // 600 wide, so only the top gaps; the cover scale is 1.2.
        {"top only", CCPoint(40, 40), CCPoint(40, 160 - 1.2f * 100)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCLayerPanZoom* layer = makeLayer(c.name[0] == 't' ? CCSize(600, 200) : CCSize(300, 200));
        layer->setUpperScaleLimit(3);
        layer->setPanArea(CCRect(40, 40, 400, 240));
        // setPanArea has already zoomed to the cover scale. The plain setters skip the clamping
        // and so bring back the gaps that the release has to close.
        layer->setScale(1);
        layer->setPosition(c.position);
        show(layer);
        // The finger never moves, so whatever changes afterwards comes from the recovery alone.
        fingers(kCCTouchBegan, {{1, 10, 10}});
        fingers(kCCTouchEnded, {{1, 10, 10}});
        EXPECT_TRUE(layer->isRecovering());
        // Must outlast the recovery time, 0.2 by default, or the checks below would see the layer
        // midway.
        frames(20);
        EXPECT_FALSE(layer->isRecovering());
        EXPECT_NEAR(layer->getPositionX(), c.target.x, 1e-3);
        EXPECT_NEAR(layer->getPositionY(), c.target.y, 1e-3);
        EXPECT_NEAR(layer->getScaleX(), c.name[0] == 't' ? 1.2f : s, 1e-5);
    }
}

TEST_F(PanZoomTest, ReleaseMovesByWholeGapsAtTheCoverScale)
{
    CCLayerPanZoom* layer = makeLayer(CCSize(2000, 1000));
    layer->setPanArea(CCRect(0, 0, 480, 320));
    layer->setScaleClamped(1);
    // The plain setter leaves a gap of 10.75 at the left edge, while y at -5 already covers the
    // area.
    layer->setPosition(CCPoint(10.75f, -5));
    run(layer);
    // Cancelled fingers never start the recovery.
    fingers(kCCTouchBegan, {{1, 100, 100}});
    fingers(kCCTouchCancelled, {{1, 100, 100}});
    frames(20);
    EXPECT_EQ(layer->getPositionX(), 10.75f);
    fingers(kCCTouchBegan, {{1, 100, 100}});
    fingers(kCCTouchEnded, {{1, 100, 100}});
    // Scale 1 is already above the cover scale 0.32, so only the position is corrected and the
    // recovering state is not entered. The gap 10.75 counts as 10, which leaves 0.75.
    EXPECT_FALSE(layer->isRecovering());
    frames(20);
    EXPECT_FLOAT_EQ(layer->getPositionX(), 0.75f) << "the gap counts in whole points";
    EXPECT_EQ(layer->getPositionY(), -5);
    EXPECT_EQ(layer->getScaleX(), 1);
}

TEST_F(PanZoomTest, ScaleActionStopsAtTheUpperLimitInsideTheArea)
{
    CCLayerPanZoom* layer = makeLayer(CCSize(2000, 1000));
    layer->setPanArea(CCRect(0, 0, 480, 320));
    layer->setScaleClamped(1);
    layer->setPositionInPanArea(CCPoint(-300, -200));
    run(layer);
    layer->runAction(CCScaleToPanZoom::create(0.5f, 2.0f));
    for (int i = 0; i < 40; ++i) {
        frame();
        // Checked on each frame, because an overshoot halfway through would not show in the final
        // state.
        EXPECT_LE(layer->getScaleX(), 1.5f);
        expectCovers(layer);
    }
    EXPECT_EQ(layer->getScaleX(), 1.5f);
    // The action still finishes, although its target scale 2 is never reached.
    EXPECT_EQ(layer->numberOfRunningActions(), 0u);

    // Zooming out goes no further than the lower limit; a copy keeps the class.
    CCAction* out = CCScaleToPanZoom::create(0.2f, 0.1f);
    CCAction* copy = static_cast<CCAction*>(out->copy());
    EXPECT_NE(dynamic_cast<CCScaleToPanZoom*>(copy), nullptr);
    layer->runAction(static_cast<CCFiniteTimeAction*>(copy));
    // copy() hands over a reference that the caller owns. The running action is retained by the
    // action manager, so the test gives up its own here.
    copy->release();
    frames(20);
    // This is below the cover scale 0.32: the action stops at the lower limit, not where a pinch
    // would, so expectCovers is not called here.
    EXPECT_EQ(layer->getScaleX(), 0.25f);

    // Another target is left alone.
    CCNode* node = CCNode::create();
    node->setScale(1);
    layer->addChild(node);
    // A plain node is not a CCLayerPanZoom and has no limits to honour, so the action runs without
    // touching its scale.
    node->runAction(CCScaleToPanZoom::create(0.1f, 2.0f));
    frames(10);
    EXPECT_EQ(node->getScaleX(), 1);
}

}  // namespace
