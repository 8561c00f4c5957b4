/*
 * Tests the view base class without a window: frame sizes, design sizes and raw touch arrays go
 * in, and the scale, the viewport and the touches passed to a delegate are checked. A raw touch id
 * is given a slot, its position is converted to design points, and the recording delegate copies
 * what arrives. Slots are static and outlive a view, so the fixture clears them before and after
 * each test. Only the viewport and scissor test needs a GL context.
 */
#include <string>
#include <vector>

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include "engine/base/CCSet.h"
#include "engine/base/CCShellHooks.h"
#include "engine/platform/CCEGLViewProtocol.h"
#include "engine/platform/CCTouch.h"
#include "support/gl_context.h"

using namespace engine;

namespace {

// Stubs out the platform side so that the base class can be created on its own. The retina flag is
// set directly, which lets a test reach that path with no retina device.
class TestView : public CCEGLViewProtocol {
public:
    void closeView() override { }
    bool isViewReady() override { return true; }
    void presentBuffer() override { }
    void setKeyboardVisible(bool) override { }
    void enableRetina() { m_bIsRetinaEnabled = true; }
};

// One entry stands for one dispatch and holds all its touches, so a call that delivers an empty
// set still shows up in the log.
struct Delivered {
    std::string phase;
    struct Touch {
        int id;
        float x, y;
        float prevX, prevY;
    };
    std::vector<Touch> touches;
};

class RecordingDelegate : public EGLTouchDelegate {
public:
    std::vector<Delivered> log;

    void dispatchTouchesBegan(CCSet* set, CCEvent*) override { record("began", set); }
    void dispatchTouchesMoved(CCSet* set, CCEvent*) override { record("moved", set); }
    void dispatchTouchesEnded(CCSet* set, CCEvent*) override { record("ended", set); }
    void dispatchTouchesCancelled(CCSet* set, CCEvent*) override { record("cancelled", set); }

private:
    // Copies ids and both positions during the callback, because a touch object changes with the
    // next move and may be gone after its end.
    void record(const char* phase, CCSet* set)
    {
        Delivered d {phase, {}};
        for (CCSetIterator it = set->begin(); it != set->end(); ++it) {
            auto* t = static_cast<CCTouch*>(*it);
            CCPoint p = t->getLocationInView();
            CCPoint q = t->getPreviousLocationInView();
            d.touches.push_back({t->getID(), p.x, p.y, q.x, q.y});
        }
        log.push_back(d);
    }
};

class EGLView : public ::testing::Test {
protected:
    void SetUp() override
    {
        CCEGLViewProtocol::resetTouches();
        view.setTouchDelegate(&delegate);
    }
    void TearDown() override { CCEGLViewProtocol::resetTouches(); }

    // Sends one phase for all the ids in a single call, each at the same position. A phase other
    // than began, moved or ended is sent as a cancel, so a misspelt name cancels.
    void touch(const char* phase, std::vector<intptr_t> ids, float x = 0.0f, float y = 0.0f)
    {
        std::vector<float> xs(ids.size(), x);
        std::vector<float> ys(ids.size(), y);
        int n = static_cast<int>(ids.size());
        std::string p = phase;
        if (p == "began") {
            view.dispatchTouchesBegan(n, ids.data(), xs.data(), ys.data());
        } else if (p == "moved") {
            view.dispatchTouchesMoved(n, ids.data(), xs.data(), ys.data());
        } else if (p == "ended") {
            view.dispatchTouchesEnded(n, ids.data(), xs.data(), ys.data());
        } else {
            view.dispatchTouchesCancelled(n, ids.data(), xs.data(), ys.data());
        }
    }

    TestView view;
    RecordingDelegate delegate;
};

TEST_F(EGLView, DesignResolutionPoliciesGiveScaleViewportAndVisibleArea)
{
    // Show-all uses the smaller ratio, 1024 / 960 = 1.0667, and leaves bars. No-border uses the
    // larger, 768 / 640 = 1.2: the area is 960 × 1.2 = 1152 wide, starts at (1024 - 1152) / 2 =
    // -64, and shows 1024 / 1.2 = 853.33 design points from 64 / 1.2 = 53.33 on. Exact-fit scales
    // each axis by its own ratio.
    struct Case {
        ResolutionPolicy policy;
        float scaleX, scaleY;
        float vx, vy, vw, vh;
        float visibleW, visibleH, originX, originY;
    } cases[] = {
        {kResolutionShowAll, 1.066667f, 1.066667f, 0.0f, 42.666667f, 1024.0f, 682.666667f, 960.0f, 640.0f,
            0.0f, 0.0f},
        {kResolutionNoBorder, 1.2f, 1.2f, -64.0f, 0.0f, 1152.0f, 768.0f, 853.333333f, 640.0f, 53.333333f,
            0.0f},
        {kResolutionExactFit, 1.066667f, 1.2f, 0.0f, 0.0f, 1024.0f, 768.0f, 960.0f, 640.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.policy);
        view.setFrameSize(1024.0f, 768.0f);
        view.setDesignResolutionSize(960.0f, 640.0f, c.policy);
        EXPECT_NEAR(view.getScaleX(), c.scaleX, 1e-4f);
        EXPECT_NEAR(view.getScaleY(), c.scaleY, 1e-4f);
        const CCRect& vp = view.getViewPortRect();
        EXPECT_NEAR(vp.origin.x, c.vx, 1e-3f);
        EXPECT_NEAR(vp.origin.y, c.vy, 1e-3f);
        EXPECT_NEAR(vp.size.width, c.vw, 1e-3f);
        EXPECT_NEAR(vp.size.height, c.vh, 1e-3f);
        CCSize visible = view.getVisibleSize();
        CCPoint origin = view.getVisibleOrigin();
        EXPECT_NEAR(visible.width, c.visibleW, 1e-3f);
        EXPECT_NEAR(visible.height, c.visibleH, 1e-3f);
        EXPECT_NEAR(origin.x, c.originX, 1e-3f);
        EXPECT_NEAR(origin.y, c.originY, 1e-3f);
        // The design size and the frame size are inputs and stay as given, whichever policy is
        // used.
        EXPECT_EQ(view.getSize().width, 960.0f);
        EXPECT_EQ(view.getFrameSize().height, 768.0f);
    }
}

TEST_F(EGLView, ZeroDesignSizeIsIgnoredAndTheDirectorHookIsToldOfChanges)
{
    int told = 0;
    ccShellHooks().designResolutionChanged = [&](CCEGLViewProtocol* v) {
        EXPECT_EQ(v, &view);
        ++told;
    };
    view.setFrameSize(1024.0f, 768.0f);
    // A zero side makes the whole call a no-op: the policy stays unset, the size is still that of
    // the frame, and the hook is not called, so only the valid call below is counted.
    view.setDesignResolutionSize(0.0f, 640.0f, kResolutionShowAll);
    EXPECT_EQ(view.getResolutionPolicy(), kResolutionUnKnown);
    EXPECT_EQ(view.getSize().width, 1024.0f);
    view.setDesignResolutionSize(960.0f, 640.0f, kResolutionShowAll);
    EXPECT_EQ(told, 1);
    // The hook outlives the test but holds references to its locals, so it has to be cleared here.
    // The checks above do not return early, so this line is reached even when one of them fails.
    ccShellHooks().designResolutionChanged = nullptr;
}

TEST_F(EGLView, ViewportAndScissorInPointsLandInTheScaledArea)
{
    // The two calls under test set GL state, which needs a current context.
    ASSERT_TRUE(vmtest::ensureGLContext());
    view.setFrameSize(1024.0f, 768.0f);
    view.setDesignResolutionSize(960.0f, 640.0f, kResolutionShowAll);
    view.setViewPortInPoints(0.0f, 0.0f, 960.0f, 640.0f);
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    // The origin is moved by the bar and cut to whole pixels: 42.67 becomes 42, and the height of
    // 682.67 becomes 682.
    EXPECT_EQ(vp[0], 0);
    EXPECT_EQ(vp[1], 42);
    EXPECT_EQ(vp[2], 1024);
    EXPECT_EQ(vp[3], 682);
    view.setScissorInPoints(100.0f, 60.0f, 30.0f, 15.0f);
    GLint box[4];
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(box[0], 106);  // 100 × 1.0667
    EXPECT_EQ(box[1], 106);  // 60 × 1.0667 + 42.67, truncated
    // Sizes are scaled but not offset: 30 × 1.0667 = 32 and 15 × 1.0667 = 16.
    EXPECT_EQ(box[2], 32);
    EXPECT_EQ(box[3], 16);
}

TEST_F(EGLView, TouchesBecomeDesignPointsInSlotsAndMovesKeepThePreviousPoint)
{
    view.setFrameSize(1024.0f, 768.0f);
    view.setDesignResolutionSize(960.0f, 640.0f, kResolutionShowAll);
    touch("began", {1001}, 512.0f, 384.0f);
    // Ten design points are 10.667 frame pixels at this scale, so x goes from 480 to 490.
    touch("moved", {1001}, 512.0f + 1.066667f * 10.0f, 384.0f);
    touch("ended", {1001}, 0.0f, 42.666667f);

    ASSERT_EQ(delegate.log.size(), 3u);
    const auto& began = delegate.log[0].touches;
    ASSERT_EQ(began.size(), 1u);
    // The raw id 1001 is not passed on; the delegate sees the slot number, here 0 for the first
    // touch.
    EXPECT_EQ(began[0].id, 0);
    EXPECT_NEAR(began[0].x, 480.0f, 1e-3f);
    EXPECT_NEAR(began[0].y, 320.0f, 1e-3f);
    const auto& moved = delegate.log[1].touches;
    EXPECT_NEAR(moved[0].x, 490.0f, 1e-3f);
    EXPECT_NEAR(moved[0].prevX, 480.0f, 1e-3f);
    const auto& ended = delegate.log[2].touches;
    EXPECT_EQ(delegate.log[2].phase, "ended");
    // The end was sent at the top left corner of the viewport, (0, 42.67), which is the design
    // origin once the bar is taken off.
    EXPECT_NEAR(ended[0].x, 0.0f, 1e-3f);
    EXPECT_NEAR(ended[0].y, 0.0f, 1e-3f);
    EXPECT_EQ(CCEGLViewProtocol::touchSlotsInUse(), 0u);
}

TEST_F(EGLView, AtMostFiveTouchesAndASixthIsIgnoredForItsWholeLife)
{
    view.setFrameSize(960.0f, 640.0f);
    touch("began", {10, 11, 12, 13, 14, 15});
    ASSERT_EQ(delegate.log.size(), 1u);
    EXPECT_EQ(delegate.log[0].touches.size(), 5u);
    // The slots in use are a bit mask, and five taken slots set bits 0 to 4, which is 0x1F.
    EXPECT_EQ(CCEGLViewProtocol::touchSlotsInUse(), 0x1Fu);

    touch("moved", {15});  // nothing to deliver
    EXPECT_EQ(delegate.log.size(), 1u);
    touch("ended", {15});  // an unknown end still reaches the delegate, empty
    ASSERT_EQ(delegate.log.size(), 2u);
    EXPECT_EQ(delegate.log[1].phase, "ended");
    EXPECT_TRUE(delegate.log[1].touches.empty());
    // Missing arrays are no touches, not a crash.
    view.dispatchTouchesBegan(2, nullptr, nullptr, nullptr);
    view.dispatchTouchesEnded(2, nullptr, nullptr, nullptr);
    // Only the end call adds an entry, an empty one; a begin that has no touches is not delivered
    // at all.
    ASSERT_EQ(delegate.log.size(), 3u);
    EXPECT_TRUE(delegate.log[2].touches.empty());

    // A freed slot is the lowest one taken by the next touch.
    touch("cancelled", {12});
    EXPECT_EQ(delegate.log.back().phase, "cancelled");
    ASSERT_EQ(delegate.log.back().touches.size(), 1u);
    // Touch 12 was the third to begin and so held slot 2.
    EXPECT_EQ(delegate.log.back().touches[0].id, 2);
    // Touch 15 was refused earlier, but a new begin is judged afresh and takes the slot just
    // freed.
    touch("began", {15});
    EXPECT_EQ(delegate.log.back().touches[0].id, 2);
}

TEST_F(EGLView, ASecondBeginWithTheSameIdentityIsIgnored)
{
    view.setFrameSize(960.0f, 640.0f);
    touch("began", {7}, 10.0f, 10.0f);
    touch("began", {7}, 50.0f, 50.0f);
    touch("began", {8}, 20.0f, 20.0f);
    // The repeated begin of 7 is not delivered, not even as an empty set, so the begin of 8 is the
    // second entry and takes slot 1.
    ASSERT_EQ(delegate.log.size(), 2u);
    EXPECT_EQ(delegate.log[1].touches[0].id, 1);
    touch("ended", {7}, 10.0f, 10.0f);
    EXPECT_EQ(delegate.log.back().touches[0].id, 0);
    // Ending 7 clears bit 0 while 8 still holds bit 1, which leaves 0x2.
    EXPECT_EQ(CCEGLViewProtocol::touchSlotsInUse(), 0x2u);
}

TEST_F(EGLView, WithRetinaPositionsAreOnlyOffsetByTheViewport)
{
    view.setFrameSize(1024.0f, 768.0f);
    view.setDesignResolutionSize(960.0f, 640.0f, kResolutionShowAll);
    view.enableRetina();
    touch("began", {1}, 512.0f, 384.0f);
    ASSERT_EQ(delegate.log.size(), 1u);
    // The position is not divided by the scale here: x stays 512 instead of becoming 480, and y is
    // 384 - 42.67 = 341.33.
    EXPECT_NEAR(delegate.log[0].touches[0].x, 512.0f, 1e-3f);
    EXPECT_NEAR(delegate.log[0].touches[0].y, 384.0f - 42.666667f, 1e-3f);
}

TEST_F(EGLView, AnEndedTouchKeptByAHandlerOutlivesItsSlot)
{
    // Retains the touch inside the callback, as a handler that wants to use it later has to do.
    struct Keeper : RecordingDelegate {
        CCTouch* kept = nullptr;
        void dispatchTouchesEnded(CCSet* set, CCEvent* e) override
        {
            kept = static_cast<CCTouch*>(set->anyObject());
            kept->retain();
            RecordingDelegate::dispatchTouchesEnded(set, e);
        }
    } keeper;
    view.setFrameSize(960.0f, 640.0f);
    view.setTouchDelegate(&keeper);
    touch("began", {3}, 100.0f, 600.0f);
    touch("ended", {3}, 110.0f, 590.0f);
    ASSERT_NE(keeper.kept, nullptr);
    // A count of 1 means that the slot and the set have both let go, and the reference taken by
    // the keeper is the only one left.
    EXPECT_EQ(keeper.kept->retainCount(), 1u);
    // GL coordinates flip y against the design height.
    CCPoint gl = keeper.kept->getLocation();
    EXPECT_FLOAT_EQ(gl.x, 110.0f);
    // No design size is set, so the height is that of the frame: 640 - 590 = 50.
    EXPECT_FLOAT_EQ(gl.y, 50.0f);
    CCPoint delta = keeper.kept->getDelta();
    EXPECT_FLOAT_EQ(delta.x, 10.0f);
    // The touch moved up the screen, from y = 600 to 590. In flipped coordinates that is from 40
    // to 50, so the delta is +10.
    EXPECT_FLOAT_EQ(delta.y, 10.0f);
    // Balances the retain in the handler and drops the last reference, so the touch must not be
    // used after this.
    keeper.kept->release();
}

}  // namespace
