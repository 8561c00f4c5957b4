// The control base: flags and state, the per-event handler table (adding,
// removing, dispatching bit by bit), hit testing through the touch
// dispatcher's registration, colour passed to children, and unionRect.
#include <gtest/gtest.h>

#include <algorithm>

#include "control_test.h"
#include "engine/base/CCArray.h"
#include "engine/input/CCTouchHandler.h"
#include "engine/scene/CCNode.h"
#include "engine/text/CCLabelTTF.h"
#include "support/rgba_state.h"

using namespace engine;
using namespace engine::extension;
using controltest::ControlTest;
using controltest::EventLog;
using controltest::onEvent;
using controltest::onOther;

namespace {

// A bare control: the base has no factory of its own.
CCControl* makeControl()
{
    // The new object starts with one reference, which autorelease hands to the pool. A test that
    // needs the control past a frame has to retain it or add it to a parent.
    CCControl* control = new CCControl();
    EXPECT_TRUE(control->init());
    control->autorelease();
    return control;
}

// A control that claims any touch on it and counts relayouts.
class ProbeControl : public CCControl {
public:
    // Touch is switched on before the control enters a scene, so that entering is what registers
    // it with the dispatcher.
    static ProbeControl* make()
    {
        ProbeControl* control = new ProbeControl();
        control->init();
        control->setTouchEnabled(true);
        control->autorelease();
        return control;
    }
    // The claim rests on the hit test alone, with no look at the enabled flag or visibility, so
    // whether a touch is swallowed shows exactly what containsTouch answered.
    bool touchBegan(CCTouch* touch, CCEvent*) override { return containsTouch(touch); }
    // Counts the calls instead of laying anything out, which lets a test see how many relayouts a
    // setter causes.
    void layoutContents() override { ++layouts; }
    int layouts = 0;
};

// The starting colour and opacity differ from the values the tests set, so a node that was passed
// over is recognised by its opacity still being 7.
class ColourNode : public CCNode, public vmtest::RGBAState {
public:
    ColourNode() : RGBAState({1, 2, 3}, 7) { }
    static ColourNode* make()
    {
        ColourNode* node = new ColourNode();
        node->autorelease();
        return node;
    }
};

}  // namespace

// Construction alone leaves the control disabled at priority 0; init is what enables it and raises
// the priority to 1. The rest follows how the flags map to a state and counts one relayout per
// flag setter.
TEST_F(ControlTest, InitialisedControlIsEnabledNormalAtPriorityOne)
{
    // This one is not handed to the pool, since it is released by hand a few lines down.
    CCControl* constructed = new CCControl();
    EXPECT_EQ(constructed->getHandlerPriority(), 0);
    EXPECT_FALSE(constructed->isEnabledState());
    constructed->release();

    ProbeControl* control = ProbeControl::make();
    EXPECT_EQ(control->getHandlerPriority(), 1);
    EXPECT_EQ(control->currentState(), CCControl::Normal);
    EXPECT_TRUE(control->isEnabledState());
    EXPECT_FALSE(control->isSelectedState());
    EXPECT_FALSE(control->isPressedState());
    EXPECT_EQ(control->layouts, 3);  // one per flag set by init

    control->setPressedState(true);
    control->setEnabledState(false);
    EXPECT_EQ(control->currentState(), CCControl::Disabled);
    control->setEnabledState(true);
    EXPECT_EQ(control->currentState(), CCControl::Normal);  // even while pressed
    // Selection is a flag beside the state: currentState stays Normal while isSelectedState
    // answers true.
    control->setSelectedState(true);
    EXPECT_EQ(control->currentState(), CCControl::Normal);
    EXPECT_TRUE(control->isSelectedState());
    // Three layouts from init and one for each of the four setter calls above: 3 + 4 = 7.
    EXPECT_EQ(control->layouts, 7);
}

// The dispatcher entry is made when the control enters the scene and dropped when it leaves, so
// the priority in force is the one the control had on entry.
TEST_F(ControlTest, RegistersTargetedAndSwallowingAtItsPriorityOnEntry)
{
    ProbeControl* control = ProbeControl::make();
    // Has to come before run, because run puts the control on the scene and so registers it.
    control->setHandlerPriority(-129);
    control->setContentSize(CCSize(100, 50));
    run(control);

    CCTouchDispatcher* dispatcher = director->getTouchDispatcher();
    // The cast tells the kinds of handler apart: it gives null if the control is not registered or
    // is registered as something other than a targeted delegate.
    auto* handler = dynamic_cast<CCTargetedTouchHandler*>(dispatcher->handlerForDelegate(control));
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->getPriority(), -129);
    EXPECT_TRUE(handler->isSwallowsTouches());

    // A priority set on the scene waits for the next entry.
    control->setHandlerPriority(7);
    EXPECT_EQ(handler->getPriority(), -129);
    // Leaving the parent drops the reference that keeps the control alive, so the test holds its
    // own until the scene has taken the control back.
    control->retain();
    control->removeFromParentAndCleanup(false);
    EXPECT_EQ(dispatcher->handlerForDelegate(control), nullptr);
    director->getRunningScene()->addChild(control);
    control->release();
    // The earlier handler belonged to the registration that ended with the removal, so it must be
    // looked up anew and not reused.
    handler = dynamic_cast<CCTargetedTouchHandler*>(dispatcher->handlerForDelegate(control));
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->getPriority(), 7);
}

// A touch is sent at each point and the back layer tells the result: it hears the touch only if
// the control did not claim it.
TEST_F(ControlTest, ContainsTouchOnItsBoxEdgesIncludedVisibleOrNot)
{
    // A layer ignores its anchor: the box is (100, 50) to (200, 100) in the
    // parent, which itself stands at (20, 10).
    CCNode* parent = CCNode::create();
    parent->setPosition(CCPoint(20, 10));
    ProbeControl* control = ProbeControl::make();
    control->setContentSize(CCSize(100, 50));
    control->setPosition(CCPoint(100, 50));
    parent->addChild(control);
    run(parent);

    // In scene points the box is (120, 60) to (220, 110), the control's box moved by the parent's
    // (20, 10). The first three points are the centre and two opposite corners, the others lie
    // half a point outside.
    struct Case {
        float x, y;
        bool inside;
    } cases[] = {
        {170, 85, true},
        {120, 60, true},
        {220, 110, true},
        {220.5f, 85, false},
        {119.5f, 85, false},
        {170, 110.5f, false},
    };
    // Both rounds expect the same answers, so hiding the control must not change its hit area.
    for (bool visible : {true, false}) {
        control->setVisible(visible);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "visible " << visible << " at " << c.x << ", " << c.y);
            // The back layer's count adds up over touches and is cleared so that each case reads 0
            // or 1.
            back->began = 0;
            touch(kCCTouchBegan, c.x, c.y);
            // Ending the touch lets go of the claim before the next case begins one with the same
            // id.
            touch(kCCTouchEnded, c.x, c.y);
            EXPECT_EQ(back->began, c.inside ? 0 : 1);
        }
    }
    touch(kCCTouchBegan, 130, 70);
    // The answer is measured from the control's lower left corner: 130 - 120 = 10 and 70 - 60 =
    // 10.
    EXPECT_TRUE(control->touchPointInNode(touches[0]).equals(CCPoint(10, 10)));
    touch(kCCTouchEnded, 130, 70);
}

// Dispatch walks the bits from the lowest up, whatever order the caller combined them in, and
// within one bit calls the handlers in the order they were added.
TEST_F(ControlTest, HandlersAreCalledBitByBitInOrderOfRegistration)
{
    CCControl* control = makeControl();
    EventLog* other = EventLog::make();
    control->addHandlerForControlEvents(log, onEvent(), CCControl::PressDown | CCControl::ReleaseInside);
    control->addHandlerForControlEvents(other, onOther(), CCControl::ReleaseInside);
    control->addHandlerForControlEvents(log, onOther(), CCControl::PressDown);

    control->dispatchControlEvents(CCControl::ReleaseInside | CCControl::PressDown);
    // PressDown is bit value 1 and goes to onEvent, then to onOther as 1001; ReleaseInside, 32,
    // follows with onEvent alone.
    EXPECT_EQ(log->events(), (std::vector<unsigned int> {1, 1001, 32}));
    EXPECT_EQ(other->events(), (std::vector<unsigned int> {1032}));
    EXPECT_EQ(log->senders.front(), control);

    // Nothing lives above bit 8.
    log->clear();
    // 512 is bit 9, past the last one kept, so neither adding under it nor dispatching it has an
    // effect.
    control->addHandlerForControlEvents(log, onEvent(), 512);
    control->dispatchControlEvents(512 | 1024);
    EXPECT_TRUE(log->heard.empty());
    control->addHandlerForControlEvents(log, onEvent(), CCControl::ValueChanged | 512);
    // With all bits dispatched the earlier handlers fire again, and the mixed registration adds
    // just 256 for ValueChanged; its 512 part is dropped.
    control->dispatchControlEvents(0xFFFFFFFFu);
    EXPECT_EQ(log->events(), (std::vector<unsigned int> {1, 1001, 32, 256}));

    // The same pair twice fires twice; a missing target or handler is skipped.
    log->clear();
    // A fresh control, so that the handlers registered above cannot add to what is heard.
    CCControl* twice = makeControl();
    twice->addHandlerForControlEvents(log, onEvent(), CCControl::Cancel);
    twice->addHandlerForControlEvents(log, onEvent(), CCControl::Cancel);
    twice->addHandlerForControlEvents(nullptr, onEvent(), CCControl::Cancel);
    twice->addHandlerForControlEvents(log, nullptr, CCControl::Cancel);
    twice->dispatchControlEvents(CCControl::Cancel);
    EXPECT_EQ(log->events(), (std::vector<unsigned int> {128, 128}));
}

// Each case registers the same five entries, removes some and dispatches both bits. Untouched, the
// merged log would be 1, 32, 1001, 1001, 1032, and each expected list is that one less the removed
// entries.
TEST_F(ControlTest, RemovingHandlersMatchesTargetAndHandlerWithNullAsAny)
{
    EventLog* other = EventLog::make();
    struct Case {
        const char* name;
        CCObject* target;
        // True passes a null handler, which matches any; false passes onEvent.
        bool anyHandler;
        unsigned int events;
        std::vector<unsigned int> left;  // heard after dispatching PressDown | ReleaseInside
    };
    const Case cases[] = {
        {"everything of one bit", nullptr, true, CCControl::ReleaseInside, {1, 1001, 1001}},
        {"one target, any handler, adjacent entries", log, true,
            CCControl::PressDown | CCControl::ReleaseInside, {1001, 1032}},
        {"any target, one handler", nullptr, false, CCControl::PressDown, {32, 1001, 1001, 1032}},
        {"one target and handler", log, false, CCControl::PressDown | CCControl::ReleaseInside,
            {1001, 1001, 1032}},
        {"bits above 8 only", nullptr, true, 512, {1, 32, 1001, 1001, 1032}},
        {"nothing registered under the bit", nullptr, true, CCControl::Cancel, {1, 32, 1001, 1001, 1032}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log->clear();
        other->clear();
        CCControl* control = makeControl();
        // PressDown: log.onEvent, log.onOther, other.onOther; ReleaseInside: log.onEvent, other.onOther.
        control->addHandlerForControlEvents(log, onEvent(), CCControl::PressDown | CCControl::ReleaseInside);
        control->addHandlerForControlEvents(log, onOther(), CCControl::PressDown);
        control->addHandlerForControlEvents(
            other, onOther(), CCControl::PressDown | CCControl::ReleaseInside);
        control->removeHandlerForControlEvents(c.target, c.anyHandler ? nullptr : onEvent(), c.events);
        control->dispatchControlEvents(CCControl::PressDown | CCControl::ReleaseInside);
        std::vector<unsigned int> heard = log->events();
        for (unsigned int e : other->events())
            heard.push_back(e);
        // Joining two logs loses the order of the calls, so both sides are compared sorted.
        std::sort(heard.begin(), heard.end());
        EXPECT_EQ(heard, c.left);
    }
}

// Dispatch has to survive a handler that empties the table and drops the control. The later
// handler is still called, because the list being walked is not the one being cleared.
TEST_F(ControlTest, HandlerMayRemoveHandlersAndReleaseTheControlWhileCalled)
{
    // The handler takes the control off the scene (its last reference) and
    // clears every handler; the walk goes on over the list as it was.
    struct Remover : public CCObject {
        void onEvent(CCObject* sender, unsigned int)
        {
            auto* control = static_cast<CCControl*>(sender);
            ++calls;
            // 0x1FF covers bits 0 to 8, and the two nulls match any target and any handler.
            control->removeHandlerForControlEvents(nullptr, nullptr, 0x1FF);
            control->removeFromParentAndCleanup(true);
        }
        int calls = 0;
    } remover;
    ProbeControl* control = ProbeControl::make();
    // After the frame in here the scene holds the control, so the removal inside the handler can
    // free it. The test must not use the pointer after the dispatch.
    run(control);
    control->addHandlerForControlEvents(&remover, CC_CONTROL_HANDLER(Remover::onEvent), CCControl::PressDown);
    control->addHandlerForControlEvents(log, onEvent(), CCControl::PressDown);
    control->dispatchControlEvents(CCControl::PressDown);
    EXPECT_EQ(remover.calls, 1);
    EXPECT_EQ(log->events(), (std::vector<unsigned int> {1}));
}

// Colour and opacity go one level down, to direct children that accept them. A plain node takes
// neither and does not pass them on.
TEST_F(ControlTest, ColourAndOpacityReachChildrenThatTakeThem)
{
    CCControl* control = makeControl();
    ColourNode* coloured = ColourNode::make();
    CCNode* plain = CCNode::create();
    CCNode* grandchild = ColourNode::make();
    plain->addChild(grandchild);
    control->addChild(coloured);
    control->addChild(plain);

    control->setOpacity(128);
    control->setColor(ccColor3B {10, 20, 30});
    control->setOpacityModifyRGB(true);
    EXPECT_EQ(control->getOpacity(), 128);
    EXPECT_EQ(coloured->opacity, 128);
    EXPECT_EQ(coloured->color.g, 20);
    EXPECT_TRUE(control->isOpacityModifyRGB());
    // The grandchild sits under the plain node and keeps its starting opacity.
    EXPECT_EQ(static_cast<ColourNode*>(grandchild)->opacity, 7);

    // The same path with a real text label, added after the first values were set; the next
    // setOpacity call reaches it.
    CCLabelTTF* label = CCLabelTTF::create("A", "", 12);
    control->addChild(label);
    control->setOpacity(100);
    EXPECT_EQ(label->getOpacity(), 100);
}

// The first pair spans x 0 to 30 and y 0 to 15. In the second, the empty rectangle still counts as
// the point (0, 0), so the union stretches from -5 to 0, 5 each way. In the third, one lies inside
// the other and the outer one comes back.
TEST(UnionRect, SmallestRectangleHoldingBoth)
{
    struct Case {
        CCRect a, b, expected;
    } cases[] = {
        {CCRect(0, 0, 10, 10), CCRect(20, 5, 10, 10), CCRect(0, 0, 30, 15)},
        {CCRect(-5, -5, 2, 2), CCRect(0, 0, 0, 0), CCRect(-5, -5, 5, 5)},
        {CCRect(1, 1, 8, 8), CCRect(0, 0, 10, 10), CCRect(0, 0, 10, 10)},
    };
    for (const Case& c : cases) {
        const CCRect u = unionRect(c.a, c.b);
        EXPECT_TRUE(u.equals(c.expected))
            << u.origin.x << ", " << u.origin.y << ", " << u.size.width << ", " << u.size.height;
    }
}
