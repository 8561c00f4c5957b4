#pragma once
// The ground of the toolkit's list tests: the control tests' running scene
// at 480 × 320 with touches through the director's dispatcher, frames and
// the engine clock stepped by hand, a recorder of what the rows and items
// report, and the colours a clipping layer let through, read back.

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <vector>

#include "engine/base/CCClock.h"
#include "engine/platform/CCEGLViewProtocol.h"
#include "engine/scene/CCLayer.h"
#include "engine/ui/control_test.h"
#include "game/ui/lists/HGListNode.h"
#include "support/gl_context.h"

namespace listtest {

// Points and sizes compared exactly, printed on failure.
#define EXPECT_POINT(p, ex, ey)                                                                              \
    do {                                                                                                     \
        const engine::CCPoint vm_p = (p);                                                                    \
        EXPECT_TRUE(vm_p.x == (ex) && vm_p.y == (ey)) << "(" << vm_p.x << ", " << vm_p.y << ")";             \
    } while (0)
#define EXPECT_SIZE(s, ew, eh)                                                                               \
    do {                                                                                                     \
        const engine::CCSize vm_s = (s);                                                                     \
        EXPECT_TRUE(vm_s.width == (ew) && vm_s.height == (eh)) << vm_s.width << " x " << vm_s.height;        \
    } while (0)

// Logs the placeholders shown (by tag) and the items activated (by tag).
class Recorder : public engine::CCObject {
public:
    static Recorder* make()
    {
        Recorder* recorder = new Recorder();
        recorder->autorelease();
        return recorder;
    }
    void onShow(engine::CCNode* node) { shown.push_back(node->getTag()); }
    void onActivate(engine::CCObject* sender)
    {
        activated.push_back(static_cast<engine::CCNode*>(sender)->getTag());
    }
    int timesShown(int tag) const
    {
        int n = 0;
        for (int t : shown)
            n += t == tag;
        return n;
    }
    std::vector<int> shown;
    std::vector<int> activated;
};

class ListTest : public controltest::ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        if (HasFatalFailure())
            return;
        recorder = Recorder::make();
        recorder->retain();
    }
    void TearDown() override
    {
        recorder->release();
        ControlTest::TearDown();
    }
    // Enough frames for a 0.5 s settling move to end.
    void settle() { frames(40); }
    static void wait(double seconds) { engine::CCClock::advance(seconds); }

    // A placeholder row of the size, tagged, that reports its showings.
    HGListNode* placeholder(float width, float height, int tag)
    {
        HGListNode* row = HGListNode::create();
        row->setContentSize(engine::CCSize(width, height));
        row->setTag(tag);
        row->setShowCallback(recorder, CC_CALLFUNCN_HANDLER(Recorder::onShow));
        return row;
    }
    static engine::CCNode* plainRow(float width, float height, int tag = -1)
    {
        engine::CCNode* row = engine::CCNode::create();
        row->setContentSize(engine::CCSize(width, height));
        row->setTag(tag);
        return row;
    }

    Recorder* recorder = nullptr;
};

// The list tests that read back what a clipping layer let through.
class ClippingTest : public ListTest {
protected:
    // The colour under a design point: 'r', 'g', 'b' or '-' for none.
    char colourAt(float x, float y)
    {
        engine::CCEGLViewProtocol* glView = director->getOpenGLView();
        const engine::CCRect& port = glView->getViewPortRect();
        const int px = static_cast<int>(port.origin.x + x * glView->getScaleX());
        const int py = static_cast<int>(port.origin.y + y * glView->getScaleY());
        const std::vector<int> p = vmtest::readPixel(px, py);
        if (p[0] > 200 && p[1] < 50 && p[2] < 50)
            return 'r';
        if (p[1] > 200 && p[0] < 50 && p[2] < 50)
            return 'g';
        if (p[2] > 200 && p[0] < 50 && p[1] < 50)
            return 'b';
        return '-';
    }
    // A layer of one colour over the rectangle.
    static engine::CCLayerColor* fill(GLubyte r, GLubyte g, GLubyte b, const engine::CCRect& rect)
    {
        engine::CCLayerColor* layer =
            engine::CCLayerColor::create(engine::ccColor4B {r, g, b, 255}, rect.size.width, rect.size.height);
        layer->setPosition(rect.origin);
        return layer;
    }
    static bool scissorOn() { return glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE; }
    // Keeps the frame as a picture when the test has failed.
    void saveOnFailure(const char* name)
    {
        if (HasFailure())
            ADD_FAILURE() << "frame saved at " << vmtest::saveFailureImage(vmtest::readFramebuffer(), name);
    }
};

}  // namespace listtest
