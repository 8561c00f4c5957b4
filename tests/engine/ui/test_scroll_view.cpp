// The scroll view: offsets and bounce limits, drags along each direction,
// the frame-by-frame glide and the snap back, zoom and pinch (also from two
// fingers on one point), which touches it claims, its children, and the
// scissor clipping read back from the frame buffer.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "control_test.h"
#include "engine/base/CCArray.h"
#include "engine/platform/CCEGLViewProtocol.h"
#include "engine/scene/CCLayer.h"
#include "engine/ui/CCScrollView.h"
#include "support/gl_context.h"

using namespace engine;
using namespace engine::extension;
using controltest::ControlTest;

namespace {

// Logs every notification with the container's position and scale then.
class ListenerLog : public CCScrollViewListener {
public:
    // A copy of the state at the time of the call, so a test can go through a whole animation
    // afterwards, entry by entry.
    struct Heard {
        bool zoomed;
        CCPoint offset;
        float scale;
    };
    void scrollViewMoved(CCScrollView* view) override { record(view, false); }
    void scrollViewZoomed(CCScrollView* view) override { record(view, true); }
    // Counts one kind of notification: true for zooms, false for moves.
    int count(bool zoomed) const
    {
        int n = 0;
        for (const Heard& h : heard)
            n += h.zoomed == zoomed;
        return n;
    }
    // Public so that a test can clear it after its setup; then entry i belongs to frame i of what
    // follows.
    std::vector<Heard> heard;

private:
    void record(CCScrollView* view, bool zoomed)
    {
        // Reads the container while the notification is being sent, so the view must have one, and
        // must move or scale it before it tells the listener.
        heard.push_back({zoomed, view->containerNode()->getPosition(), view->containerNode()->getScaleX()});
    }
};

class ScrollViewTest : public ControlTest {
protected:
    // A view of the given size at `at` whose container has the content size.
    CCScrollView* makeView(const CCSize& view, const CCSize& content, const CCPoint& at = CCPoint(0, 0))
    {
        // The listener is attached last, so the setup calls leave nothing in the log and tests can
        // count from zero.
        CCScrollView* scroll = CCScrollView::create();
        scroll->setViewportSize(view);
        scroll->setContentSize(content);
        scroll->setPosition(at);
        scroll->setListener(&listener);
        return scroll;
    }
    CCPoint offset(CCScrollView* view) { return view->containerNode()->getPosition(); }
    // A one-finger drag in steps of (dx, dy) from (x, y).
    void drag(float x, float y, float dx, float dy, int steps, bool release = true)
    {
        // Each move goes to an absolute point, start + i steps, and the finger lifts where the
        // last move ended. The last step therefore stays (dx, dy), which is the speed a glide
        // starts with. With release false the finger stays down and no glide begins.
        touch(kCCTouchBegan, x, y);
        for (int i = 1; i <= steps; ++i)
            touch(kCCTouchMoved, x + dx * i, y + dy * i);
        if (release)
            touch(kCCTouchEnded, x + dx * steps, y + dy * steps);
    }
    void frames(int n)
    {
        for (int i = 0; i < n; ++i)
            frame();
    }

    // One log serves every view made in a test, so loops over cases clear it before they read it.
    ListenerLog listener;
};

TEST_F(ScrollViewTest, OffsetsAndBounceLimitsFollowViewAndContent)
{
    CCScrollView* view = makeView(CCSize(300, 200), CCSize(600, 200));
    EXPECT_EQ(view->getContentSize().width, 600);
    // The lowest offset is the view size minus the content size, 300 - 600 = -300, and 200 - 200 =
    // 0 on the axis that has no room. The highest offset is 0.
    EXPECT_EQ(view->lowestScrollOffset().x, -300);
    EXPECT_EQ(view->lowestScrollOffset().y, 0);
    // The limits lie a fifth of the view size past the edges: 300 / 5 = 60 beyond 0, and -300 - 60
    // = -360 at the other end.
    EXPECT_FLOAT_EQ(view->upperBounceLimit().x, 60);
    EXPECT_FLOAT_EQ(view->upperBounceLimit().y, 40);
    EXPECT_FLOAT_EQ(view->lowerBounceLimit().x, -360);
    EXPECT_FLOAT_EQ(view->lowerBounceLimit().y, -40);

    // A scaled container reaches further; the limits follow once recomputed.
    view->containerNode()->setScale(2);
    // Worked out from the current scale on each call: 300 - 600 × 2 = -900. The bounce limits are
    // stored values, so they need updateBounceLimits after the container is scaled directly: -900
    // - 60 = -960.
    EXPECT_EQ(view->lowestScrollOffset().x, -900);
    EXPECT_EQ(view->lowestScrollOffset().y, -200);
    view->updateBounceLimits();
    EXPECT_FLOAT_EQ(view->lowerBounceLimit().x, -960);

    // Bounce off holds a plain offset inside the edges; bounce on does not.
    view->containerNode()->setScale(1);
    view->setScrollOffset(CCPoint(50, 0), false);
    EXPECT_EQ(offset(view).x, 50);
    view->setBounces(false);
    view->setScrollOffset(CCPoint(50, 0), false);
    EXPECT_EQ(offset(view).x, 0);
    // Each axis is held on its own: x stops at -300, and y goes back to 0 because the content is
    // just as high as the view.
    view->setScrollOffset(CCPoint(-1000, -5), false);
    EXPECT_EQ(offset(view).x, -300);
    EXPECT_EQ(offset(view).y, 0);
    // One for each of the three setScrollOffset calls, also for those that were held at an edge.
    // Scaling the container and recomputing the limits send none.
    EXPECT_EQ(listener.count(false), 3);
}

TEST_F(ScrollViewTest, DragOvershootsByAFifthAndSnapsBack)
{
    CCScrollView* view = makeView(CCSize(300, 200), CCSize(600, 200));
    run(view);
    // The finger travels 5 × 30 = 150 points, but the container stops at the bounce limit of 60.
    // The height has no room, and the drag has no vertical part, so y stays 0.
    drag(100, 100, 30, 0, 5);
    EXPECT_EQ(offset(view).x, 60);
    EXPECT_EQ(offset(view).y, 0);
    // The glide meets the limit at once and the snap back takes 0.15 s.
    frames(5);
    EXPECT_GT(offset(view).x, 0);
    EXPECT_LT(offset(view).x, 60);
    frames(7);
    EXPECT_EQ(offset(view).x, 0);
    // Once the container is back, further frames must add nothing to the log; an animation step
    // left scheduled would keep on notifying.
    const size_t heard = listener.heard.size();
    frames(3);
    EXPECT_EQ(listener.heard.size(), heard) << "the animation step ends with the move";
    EXPECT_FALSE(view->isDragging());
}

TEST_F(ScrollViewTest, DragBeforeContentSizeDoesNotMove)
{
    CCScrollView* view = CCScrollView::create();
    view->setViewportSize(CCSize(300, 200));
    // The size goes to the container directly and not through the view's setContentSize. The
    // content would have room to move, yet the drag has to leave it at (0, 0).
    view->containerNode()->setContentSize(CCSize(600, 400));
    run(view);
    drag(150, 100, -20, -20, 3);
    EXPECT_EQ(offset(view).x, 0);
    EXPECT_EQ(offset(view).y, 0);
}

TEST_F(ScrollViewTest, DragFollowsTheDirection)
{
    struct Case {
        const char* name;
        ScrollDirection direction;
        CCPoint expected;
    };
    const Case cases[] = {
        {"horizontal", Horizontal, CCPoint(-30, 0)},
        {"vertical", Vertical, CCPoint(0, -30)},
        {"both", Both, CCPoint(-30, -30)},
    };
    CCScrollView* view = makeView(CCSize(300, 200), CCSize(900, 800));
    run(view);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view->setScrollOffset(CCPoint(0, 0), false);
        view->setScrollDirection(c.direction);
        // The finger stays down, so the offset read next is the drag alone, 3 × -10 on each axis
        // the direction lets through.
        drag(200, 150, -10, -10, 3, false);
        EXPECT_EQ(offset(view).x, c.expected.x);
        EXPECT_EQ(offset(view).y, c.expected.y);
        // A cancelled touch has to clear the tracked touches and the dragging state just as a
        // lifted finger does, or the next case would start in the middle of a drag.
        touch(kCCTouchCancelled, 170, 120);
        EXPECT_EQ(view->touches()->count(), 0u);
        EXPECT_FALSE(view->isDragging());
    }
}

TEST_F(ScrollViewTest, ReleaseGlidesFrameByFrameUntilSlow)
{
    CCScrollView* view = makeView(CCSize(300, 200), CCSize(3000, 200));
    view->setScrollDirection(Horizontal);
    run(view);
    drag(250, 100, -20, 0, 3);
    ASSERT_EQ(offset(view).x, -60);
    // Only the last step is kept, not the whole way of -60; it is the speed of the first glide
    // frame.
    EXPECT_EQ(view->scrollDistance().x, -20);
    listener.heard.clear();
    // More frames than the glide needs: 20 × 0.95^n falls below 1 at n = 59, so the rest show that
    // it has really ended.
    frames(120);

    // Each frame moves by the last step, which then loses a twentieth.
    float expected = -60;
    float speed = -20;
    size_t i = 0;
    // Follows the glide by hand: the offset moves first and the speed drops afterwards, so the
    // first frames are -80, then -99. The loop ends when the speed is no longer above 1 point a
    // frame.
    for (; std::fabs(speed) > 1; ++i) {
        expected += speed;
        speed *= 0.95f;
        ASSERT_LT(i, listener.heard.size());
        EXPECT_FLOAT_EQ(listener.heard[i].offset.x, expected) << "frame " << i;
    }
    EXPECT_EQ(listener.heard.size(), i) << "inside the edges nothing snaps back";
    EXPECT_FLOAT_EQ(offset(view).x, expected);
    EXPECT_GT(i, 50u);
}

TEST_F(ScrollViewTest, GlideStopsAtTheBounceLimitWithoutBounceAtTheEdge)
{
    struct Case {
        const char* name;
        bool bounces;
        float stop;
    };
    const Case cases[] = {{"bounce", true, -360}, {"no bounce", false, -300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Away from the vertical edges: a glide stops on any axis that sits
        // on a limit.
        CCScrollView* view = makeView(CCSize(300, 200), CCSize(600, 400));
        view->setScrollDirection(Horizontal);
        view->setBounces(c.bounces);
        // Halfway through the vertical range of -200 to 0.
        view->setScrollOffset(CCPoint(0, -100), false);
        show(view);
        // Six steps of -40 end at -240, short of both stops. The glide then passes -280, -318 and
        // -354.1, and its next step would go past -360; without bounce the second frame already
        // meets -300.
        drag(290, 100, -40, 0, 6);
        ASSERT_EQ(offset(view).x, -240);
        listener.heard.clear();
        frames(30);
        bool reached = false;
        for (const ListenerLog::Heard& h : listener.heard) {
            EXPECT_GE(h.offset.x, c.stop);
            // Compared exactly: the glide has to be set onto the limit, not merely come near it.
            reached = reached || h.offset.x == c.stop;
        }
        EXPECT_TRUE(reached);
        EXPECT_EQ(offset(view).x, -300) << "snapped back inside";
    }
}

TEST_F(ScrollViewTest, TapDoesNotGlideAndANewTouchStopsTheGlide)
{
    CCScrollView* view = makeView(CCSize(300, 200), CCSize(3000, 200));
    run(view);
    touch(kCCTouchBegan, 100, 100);
    // Down and up on one point leave no last step, so nothing moves and the listener hears
    // nothing.
    touch(kCCTouchEnded, 100, 100);
    frames(5);
    EXPECT_TRUE(listener.heard.empty());

    drag(250, 100, -20, 0, 2);
    frames(3);
    const float gliding = offset(view).x;
    EXPECT_LT(gliding, -40);
    // The finger only rests on the view. That alone has to end the glide, so the offset five
    // frames later is still the very same number.
    touch(kCCTouchBegan, 100, 100);
    frames(5);
    EXPECT_EQ(offset(view).x, gliding);
    touch(kCCTouchEnded, 100, 100);
}

TEST_F(ScrollViewTest, ClaimsOnlyTouchesItMayTrackAndNeverSwallows)
{
    // Covers x from 100 to 300 and y from 50 to 150, which puts the touch at (50, 50) outside and
    // those at y = 100 inside.
    CCScrollView* view = makeView(CCSize(200, 100), CCSize(600, 400), CCPoint(100, 50));
    run(view);
    touch(kCCTouchBegan, 50, 50, 0);
    EXPECT_EQ(view->touches()->count(), 0u) << "outside the view";
    EXPECT_EQ(back->began, 1);
    touch(kCCTouchEnded, 50, 50, 0);

    touch(kCCTouchBegan, 150, 100, 1);
    EXPECT_EQ(view->touches()->count(), 1u);
    EXPECT_EQ(back->began, 2) << "the layer behind hears it too";
    // The move turns the touch into a drag. From then on another finger is not taken in, whereas
    // fingers that come down before any move are.
    touch(kCCTouchMoved, 140, 100, 1);
    touch(kCCTouchBegan, 200, 100, 2);
    EXPECT_EQ(view->touches()->count(), 1u) << "a second finger after a move";
    touch(kCCTouchEnded, 200, 100, 2);
    touch(kCCTouchEnded, 140, 100, 1);

    // Up to three fingers are tracked; a fourth is refused.
    for (int id = 3; id < 7; ++id)
        touch(kCCTouchBegan, 150 + id, 100, id);
    EXPECT_EQ(view->touches()->count(), 3u);
    for (int id = 3; id < 7; ++id)
        touch(kCCTouchEnded, 150 + id, 100, id);
    EXPECT_EQ(view->touches()->count(), 0u);

    view->setVisible(false);
    touch(kCCTouchBegan, 150, 100, 1);
    EXPECT_EQ(view->touches()->count(), 0u) << "while invisible";
    touch(kCCTouchEnded, 150, 100, 1);
}

TEST_F(ScrollViewTest, ZoomKeepsTheCentreAndStaysInRange)
{
    CCScrollView* view = makeView(CCSize(300, 200), CCSize(600, 400));
    // The default range is [1, 1]: nothing visible changes, yet both
    // notifications come.
    view->setZoom(2);
    EXPECT_EQ(view->containerNode()->getScaleX(), 1);
    EXPECT_EQ(listener.count(true), 1);
    EXPECT_EQ(listener.count(false), 1);
    view->setZoom(1);
    EXPECT_EQ(listener.heard.size(), 2u) << "the scale is already 1";

    view->setMinZoomScale(0.5f);
    view->setMaxZoomScale(3);
    view->setScrollOffset(CCPoint(-50, -20), false);
    const CCPoint centre(150, 100);
    // The content point under the middle of the view: (150 + 50, 100 + 20) = (200, 120). After
    // zooming to 2 it must be there again, which puts the container at 150 - 400 = -250 and 100 -
    // 240 = -140.
    const CCPoint under = view->containerNode()->convertToNodeSpace(centre);
    view->setZoom(2);
    EXPECT_EQ(view->containerNode()->getScaleX(), 2);
    const CCPoint after = view->containerNode()->convertToWorldSpace(under);
    EXPECT_NEAR(after.x, centre.x, 1e-3);
    EXPECT_NEAR(after.y, centre.y, 1e-3);
    view->setZoom(10);
    EXPECT_EQ(view->containerNode()->getScaleX(), 3);
}

TEST_F(ScrollViewTest, PinchScalesByTheFingersSpread)
{
    struct Case {
        const char* name;
        CCPoint start1, start2;
        // One spread after the start, then the final one.
        CCPoint mid1, mid2;
        CCPoint end1, end2;
        // The final spread over the first one that is not zero: 200 / 100 = 2, and 100 / 25 = 4
        // for the fingers that start together.
        float scale;
    };
    const Case cases[] = {
        {"spread to twice", CCPoint(100, 100), CCPoint(200, 100), CCPoint(75, 100), CCPoint(225, 100),
            CCPoint(50, 100), CCPoint(250, 100), 2},
        // Two fingers on one point: the first spread (25 points, the first
        // finger alone moving) is the start.
        {"one point", CCPoint(150, 100), CCPoint(150, 100), CCPoint(125, 100), CCPoint(175, 100),
            CCPoint(100, 100), CCPoint(200, 100), 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCScrollView* view = makeView(CCSize(300, 200), CCSize(600, 400));
        // Raised above the largest expected scale, as the default maximum of 1 would hide the
        // pinch.
        view->setMaxZoomScale(8);
        show(view);
        touch(kCCTouchBegan, c.start1.x, c.start1.y, 1);
        touch(kCCTouchBegan, c.start2.x, c.start2.y, 2);
        // A second finger turns the drag into a pinch.
        EXPECT_FALSE(view->isDragging());
        // The fingers move one after the other, so the view sees a spread after each single move:
        // 25, 50, 75 and 100 in the second case. A scale measured from the starting spread of 0
        // would not be finite.
        touch(kCCTouchMoved, c.mid1.x, c.mid1.y, 1);
        touch(kCCTouchMoved, c.mid2.x, c.mid2.y, 2);
        touch(kCCTouchMoved, c.end1.x, c.end1.y, 1);
        touch(kCCTouchMoved, c.end2.x, c.end2.y, 2);
        const float scale = view->containerNode()->getScaleX();
        EXPECT_TRUE(std::isfinite(scale));
        EXPECT_NEAR(scale, c.scale, 1e-4);
        EXPECT_TRUE(std::isfinite(offset(view).x));
        touch(kCCTouchEnded, c.end1.x, c.end1.y, 1);
        touch(kCCTouchEnded, c.end2.x, c.end2.y, 2);
        frames(3);
        EXPECT_EQ(view->touches()->count(), 0u);
    }
}

TEST_F(ScrollViewTest, AnimatedOffsetIsNotHeldAndReportsEveryFrame)
{
    CCScrollView* view = makeView(CCSize(300, 200), CCSize(600, 200));
    view->setBounces(false);
    run(view);
    // Unlike the plain form, the animated one goes to 50 even with bounce off, past the edge at 0.
    // snapIntoBounds below brings it back, and with false it does so at once.
    view->setScrollOffset(CCPoint(50, 0), true);
    frames(15);
    EXPECT_EQ(offset(view).x, 50);
    // A lower bound and not an exact number: what counts is that the listener hears about the
    // steps on the way and not just the end.
    EXPECT_GE(listener.count(false), 8);
    const size_t heard = listener.heard.size();
    frames(3);
    EXPECT_EQ(listener.heard.size(), heard);
    view->snapIntoBounds(false);
    EXPECT_EQ(offset(view).x, 0);
}

TEST_F(ScrollViewTest, ChildrenGoIntoTheContainer)
{
    CCScrollView* view = makeView(CCSize(300, 200), CCSize(600, 200));
    CCNode* child = CCNode::create();
    view->addChild(child, 3, 42);
    EXPECT_EQ(child->getParent(), view->containerNode());
    EXPECT_EQ(child->getZOrder(), 3);
    EXPECT_EQ(child->getTag(), 42);
    EXPECT_EQ(child->getAnchorPoint().x, 0);
    // The child went to the container, so the view itself still has the container as its one
    // child.
    EXPECT_EQ(view->getChildren()->count(), 1u);

    CCLayer* other = CCLayer::create();
    other->setContentSize(CCSize(1000, 500));
    view->setContainerNode(other);
    EXPECT_EQ(view->containerNode(), other);
    EXPECT_EQ(view->getChildren()->count(), 1u);
    // The content size now comes from the new container, while the viewport keeps its own size.
    // The old container is gone from the view, as the count of one shows.
    EXPECT_EQ(view->getContentSize().width, 1000);
    EXPECT_EQ(view->viewportSize().width, 300);

    view->setContainerNode(nullptr);
    EXPECT_TRUE(!view->getChildren() || view->getChildren()->count() == 0u);
    EXPECT_EQ(view->containerNode(), nullptr);
    // Without a container the view keeps still.
    view->setContentSize(CCSize(10, 10));
    view->setScrollOffset(CCPoint(5, 5), false);
    view->setZoom(2);
    view->snapIntoBounds(true);
    // Without a container the size read is that of the viewport, 300, and the 10 × 10 set above
    // has no effect.
    EXPECT_EQ(view->getContentSize().width, 300);
}

// Whether the frame buffer pixel under a design point is the fill colour.
class ScrollViewPixels : public ScrollViewTest {
protected:
    bool filled(float x, float y)
    {
        CCEGLViewProtocol* glView = director->getOpenGLView();
        const CCRect& port = glView->getViewPortRect();
        // Design points are scaled and then moved by the viewport's origin, because the frame
        // buffer can be larger than the design area and have borders.
        const int px = static_cast<int>(port.origin.x + x * glView->getScaleX());
        const int py = static_cast<int>(port.origin.y + y * glView->getScaleY());
        const std::vector<int> p = vmtest::readPixel(px, py);
        // Wide margins instead of exact values, so small colour rounding does not matter.
        return p[0] > 200 && p[1] < 50 && p[2] < 50;
    }
};

TEST_F(ScrollViewPixels, ClipsChildrenToTheView)
{
    // The view covers (100, 60) to (300, 160). The points lie 5 inside or 5 outside its borders,
    // far enough to stay clear of rounding at the clip edge.
    const CCPoint inside[] = {CCPoint(105, 65), CCPoint(295, 155), CCPoint(200, 100)};
    const CCPoint outside[] = {CCPoint(95, 100), CCPoint(305, 100), CCPoint(200, 55), CCPoint(200, 165)};
    for (bool clips : {true, false}) {
        SCOPED_TRACE(clips ? "clipping" : "not clipping");
        CCScrollView* view = makeView(CCSize(200, 100), CCSize(600, 400), CCPoint(100, 60));
        view->setClipsToBounds(clips);
        CCLayerColor* fill = CCLayerColor::create(ccColor4B {255, 0, 0, 255}, 600, 400);
        view->addChild(fill);
        // Moves the fill so that it covers x from -50 to 550 and y from -90 to 310, well past the
        // view on all sides. The outside points are then red unless clipping removes them, which
        // makes the run without clipping a real counter-check.
        view->setScrollOffset(CCPoint(-150, -150), false);
        show(view);
        frame();
        for (const CCPoint& p : inside)
            EXPECT_TRUE(filled(p.x, p.y)) << p.x << ", " << p.y;
        for (const CCPoint& p : outside)
            EXPECT_EQ(filled(p.x, p.y), !clips) << p.x << ", " << p.y;
        if (HasFailure())
            ADD_FAILURE() << "frame saved at "
                          << vmtest::saveFailureImage(vmtest::readFramebuffer(), "scroll_view_clip");
    }
}

}  // namespace
