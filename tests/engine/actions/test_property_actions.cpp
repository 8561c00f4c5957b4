/*
 * Runs move, rotate, scale, skew, jump, bezier, fade, tint, blink and frame animation actions on a
 * node or sprite and compares the resulting properties with worked-out numbers. In the table tests
 * apply() writes a State to the node, the action runs to its end through the manager or is updated
 * directly at one progress value, and expectState() reads the whole State back, so a property
 * changed by mistake fails too. An action added to the manager spends its first update at zero
 * progress whatever the delta; the expected sequences rely on that. The frame animation tests
 * extend the same fixture but act on their own sprite.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/actions/CCActionInterval.h"
#include "engine/base/CCArray.h"
#include "engine/base/CCAutoreleasePool.h"
#include "engine/render/CCProtocols.h"
#include "engine/render/CCTexture2D.h"
#include "engine/scene/CCActionManager.h"
#include "engine/scene/CCNode.h"
#include "engine/sprites/CCAnimation.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrame.h"
#include "support/action_test.h"
#include "support/gl_context.h"
#include "support/rgba_state.h"

using namespace engine;

namespace {

// A node with colour and opacity, as fades and tints need.
class ColorNode : public CCNode, public vmtest::RGBAState {
public:
    // Opaque black, the same colour and opacity as a default State.
    ColorNode() : RGBAState({0, 0, 0}, 255) { }
};

// Everything the property actions can change.
struct State {
    // The defaults are the neutral values of a node. A row therefore sets just the property under
    // test, and the others must still be at these values when the action is over.
    float x = 0, y = 0;
    float rotation = 0;
    float scaleX = 1, scaleY = 1;
    float skewX = 0, skewY = 0;
    // Plain ints that apply() narrows to bytes. An expected value has to lie in 0 to 255, with any
    // wrapping already worked out in the row.
    int opacity = 255;
    int r = 0, g = 0, b = 0;
};

// Writes every field of the State, so nothing an earlier row left on the node reaches the next
// one. Colour and opacity are set directly on the RGBAState members.
void apply(const State& s, ColorNode* node)
{
    node->setPosition(CCPoint(s.x, s.y));
    node->setRotation(s.rotation);
    node->setScaleX(s.scaleX);
    node->setScaleY(s.scaleY);
    node->setSkewX(s.skewX);
    node->setSkewY(s.skewY);
    node->opacity = static_cast<uint8_t>(s.opacity);
    node->color = ccColor3B {static_cast<uint8_t>(s.r), static_cast<uint8_t>(s.g), static_cast<uint8_t>(s.b)};
}

// Positions get an absolute tolerance, as curves and jumps build them from several rounded terms.
// The other floats may differ by a few units in the last place, and the bytes must match exactly.
void expectState(const State& want, ColorNode* node)
{
    EXPECT_NEAR(node->getPositionX(), want.x, 1e-3f);
    EXPECT_NEAR(node->getPositionY(), want.y, 1e-3f);
    EXPECT_FLOAT_EQ(node->getRotation(), want.rotation);
    EXPECT_FLOAT_EQ(node->getScaleX(), want.scaleX);
    EXPECT_FLOAT_EQ(node->getScaleY(), want.scaleY);
    EXPECT_FLOAT_EQ(node->getSkewX(), want.skewX);
    EXPECT_FLOAT_EQ(node->getSkewY(), want.skewY);
    EXPECT_EQ(node->opacity, want.opacity);
    EXPECT_EQ(node->color.r, want.r);
    EXPECT_EQ(node->color.g, want.g);
    EXPECT_EQ(node->color.b, want.b);
}

State at(float x, float y)
{
    State s;
    s.x = x;
    s.y = y;
    return s;
}

State rotated(float degrees)
{
    State s;
    s.rotation = degrees;
    return s;
}

State scaled(float x, float y)
{
    State s;
    s.scaleX = x;
    s.scaleY = y;
    return s;
}

State skewed(float x, float y)
{
    State s;
    s.skewX = x;
    s.skewY = y;
    return s;
}

State faded(int opacity)
{
    State s;
    s.opacity = opacity;
    return s;
}

State tinted(int r, int g, int b)
{
    State s;
    s.r = r;
    s.g = g;
    s.b = b;
    return s;
}

// The same three points are read in two ways: CCBezierBy takes them as offsets from where the node
// starts, CCBezierTo as positions. From (5, 5), an end of (100, 0) gives (105, 5) for the first,
// while an end of (40, 7) gives (40, 7) for the second.
ccBezierConfig bezier(CCPoint c1, CCPoint c2, CCPoint end)
{
    ccBezierConfig config;
    config.controlPoint_1 = c1;
    config.controlPoint_2 = c2;
    config.endPosition = end;
    return config;
}

class PropertyActionsTest : public actiontest::ActionTest<ColorNode> {
protected:
    // Runs the action through the manager with a fixed delta until it is
    // dropped; false when it does not finish in time.
    bool runToEnd(CCAction* action, float delta = 0.25f)
    {
        // The manager makes the calls that start, tick and drop the action, so this covers the
        // whole life cycle and not just update(). The false adds it unpaused.
        manager->addAction(action, node, false);
        // The cap turns an action that never finishes into a failed test instead of a hang. With
        // the default delta, 200 updates cover 49.75 s, since the first one adds no time; a
        // one-second action needs five.
        for (int i = 0; i < 200 && running(); ++i)
            manager->update(delta);
        return !running();
    }
};

// Two seconds in steps of 0.5 s take five updates, not four: the first shows the start position
// and the next four add 25 each. The exact comparison of floats works because quarters have exact
// binary values.
TEST_F(PropertyActionsTest, MoveToShowsEachFramesProgress)
{
    manager->addAction(CCMoveTo::create(2.0f, CCPoint(100, 0)), node, false);
    std::vector<float> xs;
    while (running()) {
        manager->update(0.5f);
        xs.push_back(node->getPositionX());
    }
    EXPECT_EQ(xs, (std::vector<float> {0, 25, 50, 75, 100}));
}

// One table entry. The action comes from a function and not as a pointer, so it is created inside
// the loop, just before it is used.
struct Row {
    const char* what;
    std::function<CCActionInterval*()> make;
    State from;
    float t;  // progress of a direct update; 1 runs through the manager
    // Left at its default in the reverse test, which compares with the starting state instead.
    State want;
};

// Rotate-to takes the short way round and does not normalise the result: from 350 to 10 the
// difference of -340 becomes +20, so the node ends at 370. A target of 720 still turns once, to
// 360. A start of 370 is brought down to 10 before anything moves. Skew-to reduces its start by
// 180 for x but by 360 for y, so (200, 200) becomes (20, 200).
TEST_F(PropertyActionsTest, ActionsReachTheirExactValues)
{
    // Two jumps of height 50 peak at a quarter and three quarters of the time and touch the ground
    // at a half. The bezier at 0.5 weighs its control points 3/8 each and the end 1/8, which gives
    // the offset (50, 75) and, from (5, 5), the position (55, 80). Fades and tints cut off the
    // fraction: 127.5 becomes 127. Tint-by wraps as a byte does: 200 + 100 = 300 becomes 44, and
    // 200 - 250 = -50 becomes 206.
    const std::vector<Row> rows = {
        {"move by", [] { return CCMoveBy::create(1, CCPoint(30, -20)); }, at(10, 10), 1, at(40, -10)},
        {"move to", [] { return CCMoveTo::create(1, CCPoint(5, 6)); }, at(10, 10), 1, at(5, 6)},
        {"rotate to across 360", [] { return CCRotateTo::create(1, 10); }, rotated(350), 1, rotated(370)},
        {"rotate to across 180", [] { return CCRotateTo::create(1, -170); }, rotated(170), 1, rotated(190)},
        {"rotate to half a turn", [] { return CCRotateTo::create(1, 180); }, rotated(0), 1, rotated(180)},
        {"rotate to 720 is a full turn", [] { return CCRotateTo::create(1, 720); }, rotated(0), 1,
            rotated(360)},
        {"rotate to normalises the start", [] { return CCRotateTo::create(1, 10); }, rotated(370), 0,
            rotated(10)},
        {"rotate by", [] { return CCRotateBy::create(1, 90); }, rotated(30), 1, rotated(120)},
        {"scale to", [] { return CCScaleTo::create(1, 2, 3); }, scaled(1, 1), 1, scaled(2, 3)},
        {"scale to one value", [] { return CCScaleTo::create(1, 0.5f); }, scaled(2, 4), 0.5f,
            scaled(1.25f, 2.25f)},
        {"scale by", [] { return CCScaleBy::create(1, 2); }, scaled(1.5f, 0.5f), 1, scaled(3, 1)},
        {"skew to normalises x by 180 and y by 360", [] { return CCSkewTo::create(1, 10, 20); },
            skewed(200, 200), 0, skewed(20, 200)},
        {"skew to", [] { return CCSkewTo::create(1, 10, 20); }, skewed(200, 200), 1, skewed(10, 20)},
        {"skew by", [] { return CCSkewBy::create(1, 10, 5); }, skewed(30, 40), 1, skewed(40, 45)},
        {"jump by at a quarter", [] { return CCJumpBy::create(1, CCPoint(100, 0), 50, 2); }, at(0, 0), 0.25f,
            at(25, 50)},
        {"jump by between jumps", [] { return CCJumpBy::create(1, CCPoint(100, 0), 50, 2); }, at(0, 0), 0.5f,
            at(50, 0)},
        {"jump by", [] { return CCJumpBy::create(1, CCPoint(100, 0), 50, 2); }, at(0, 0), 1, at(100, 0)},
        {"jump to", [] { return CCJumpTo::create(1, CCPoint(60, 10), 30, 3); }, at(10, 0), 1, at(60, 10)},
        {"bezier by halfway",
            [] { return CCBezierBy::create(1, bezier(CCPoint(0, 100), CCPoint(100, 100), CCPoint(100, 0))); },
            at(5, 5), 0.5f, at(55, 80)},
        {"bezier by",
            [] { return CCBezierBy::create(1, bezier(CCPoint(0, 100), CCPoint(100, 100), CCPoint(100, 0))); },
            at(5, 5), 1, at(105, 5)},
        {"bezier to",
            [] { return CCBezierTo::create(1, bezier(CCPoint(0, 50), CCPoint(30, 50), CCPoint(40, 7))); },
            at(5, 5), 1, at(40, 7)},
        {"fade in halfway truncates", [] { return CCFadeIn::create(1); }, faded(0), 0.5f, faded(127)},
        {"fade out halfway truncates", [] { return CCFadeOut::create(1); }, faded(255), 0.5f, faded(127)},
        {"fade to just before the end", [] { return CCFadeTo::create(1, 0); }, faded(255), 0.999f, faded(0)},
        {"fade in", [] { return CCFadeIn::create(1); }, faded(3), 1, faded(255)},
        {"fade out", [] { return CCFadeOut::create(1); }, faded(200), 1, faded(0)},
        {"fade to", [] { return CCFadeTo::create(1, 100); }, faded(255), 1, faded(100)},
        {"tint to halfway", [] { return CCTintTo::create(1, 255, 100, 50); }, tinted(0, 0, 0), 0.5f,
            tinted(127, 50, 25)},
        {"tint to", [] { return CCTintTo::create(1, 10, 20, 30); }, tinted(200, 0, 90), 1,
            tinted(10, 20, 30)},
        {"tint by wraps without clamping", [] { return CCTintBy::create(1, 100, -250, 5); },
            tinted(200, 200, 0), 1, tinted(44, 206, 5)},
    };
    for (const Row& row : rows) {
        // Adds the row's name to failure messages, which would otherwise all point at the same few
        // lines.
        SCOPED_TRACE(row.what);
        apply(row.from, node);
        CCActionInterval* action = row.make();
        // A run through the manager ends at exactly 1. Values in between are set by hand, because
        // the progress a tick reaches depends on the delta.
        if (row.t == 1.0f) {
            ASSERT_TRUE(runToEnd(action));
        } else {
            // update() needs the start values that startWithTarget() records, so the order
            // matters. The manager does not know this action, and nothing is left running for the
            // next row.
            action->startWithTarget(node);
            action->update(row.t);
        }
        expectState(row.want, node);
    }
}

// Covers actions defined by an amount and not by a target. The tint also returns exactly although
// it wraps: red goes from 200 to 44, and 44 - 100 = -56 wraps back to 200.
TEST_F(PropertyActionsTest, ActionFollowedByItsReverseReturnsToTheStart)
{
    const std::vector<Row> rows = {
        {"move by", [] { return CCMoveBy::create(1, CCPoint(30, -20)); }, at(10, 10), 1, {}},
        {"rotate by", [] { return CCRotateBy::create(1, 75); }, rotated(30), 1, {}},
        {"scale by", [] { return CCScaleBy::create(1, 2, 4); }, scaled(1.5f, 0.5f), 1, {}},
        {"skew by", [] { return CCSkewBy::create(1, 10, -5); }, skewed(30, 40), 1, {}},
        {"jump by", [] { return CCJumpBy::create(1, CCPoint(100, 20), 50, 2); }, at(3, 4), 1, {}},
        {"bezier by",
            [] { return CCBezierBy::create(1, bezier(CCPoint(0, 100), CCPoint(100, 100), CCPoint(100, 0))); },
            at(5, 5), 1, {}},
        {"tint by", [] { return CCTintBy::create(1, 100, -250, 5); }, tinted(200, 200, 0), 1, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        apply(row.from, node);
        CCActionInterval* action = row.make();
        // Reversed before the action has ever started, so the result can depend on the creation
        // parameters alone and not on recorded start values.
        CCActionInterval* reversed = action->reverse();
        ASSERT_NE(reversed, nullptr);
        // Run as one sequence, so the reverse starts exactly where the forward action stopped.
        ASSERT_TRUE(runToEnd(CCSequence::createWithTwoActions(action, reversed)));
        expectState(row.from, node);
    }

    // Fades reverse into each other.
    node->opacity = 255;
    // The reverse of a fade-out is a fade-in, which ends at 255; the reverse of the fade-in below
    // ends at 0.
    ASSERT_TRUE(runToEnd(CCFadeOut::create(1)->reverse()));
    EXPECT_EQ(node->opacity, 255);
    ASSERT_TRUE(runToEnd(CCFadeIn::create(1)->reverse()));
    EXPECT_EQ(node->opacity, 0);
}

// These actions are created with a target alone. The value to go back to is not known before they
// start, so reverse() returns null and callers have to check for it.
TEST_F(PropertyActionsTest, ToActionsHaveNoReverse)
{
    const std::vector<std::function<CCActionInterval*()>> makers = {
        [] { return CCMoveTo::create(1, CCPoint(1, 1)); },
        [] { return CCRotateTo::create(1, 10); },
        [] { return CCScaleTo::create(1, 2); },
        [] { return CCSkewTo::create(1, 1, 1); },
        [] { return CCFadeTo::create(1, 10); },
        [] { return CCTintTo::create(1, 1, 2, 3); },
    };
    for (const auto& make : makers)
        EXPECT_EQ(make()->reverse(), nullptr);
}

// Both actions turn their end into an offset when they start, and a repeat starts them several
// times. The created end has to survive that: from x = 20 the first offset is 80, and if it
// replaced the end, the second start at 50 would land on 80 instead of 100.
TEST_F(PropertyActionsTest, RestartedJumpToAndBezierToLandOnTheirEndEveryTime)
{
    // Each repetition jumps (or curves) to x = 100 and then steps back 50.
    const std::vector<std::function<CCActionInterval*()>> makers = {
        [] { return CCJumpTo::create(1, CCPoint(100, 0), 20, 2); },
        [] { return CCBezierTo::create(1, bezier(CCPoint(30, 40), CCPoint(60, 40), CCPoint(100, 0))); },
    };
    for (const auto& make : makers) {
        node->setPosition(CCPoint(20, 0));
        CCActionInterval* leg = make();
        // Three repetitions of two seconds each, one for the leg and one for the step back.
        CCRepeat* repeat =
            CCRepeat::create(CCSequence::createWithTwoActions(leg, CCMoveBy::create(1, CCPoint(-50, 0))), 3);
        manager->addAction(repeat, node, false);
        // Spends the zero-progress first update, so the next one brings the elapsed time to
        // exactly 3 s.
        manager->update(0.5f);
        manager->update(3.0f);  // the end of the second repetition's first leg
        EXPECT_NEAR(node->getPositionX(), 100.0f, 0.01f);
        // The last repetition ends with its step back, from 100 to 50.
        while (running())
            manager->update(0.5f);
        EXPECT_FLOAT_EQ(node->getPositionX(), 50.0f);

        // A copy made after the runs starts from the created end as well.
        node->setPosition(CCPoint(0, 0));
        // copy() returns a new reference, which autorelease() hands to the pool.
        ASSERT_TRUE(runToEnd(static_cast<CCAction*>(leg->copy()->autorelease())));
        EXPECT_FLOAT_EQ(node->getPositionX(), 100.0f);
    }

    // A move-by moves again from wherever each repetition starts.
    node->setPosition(CCPoint(0, 0));
    ASSERT_TRUE(runToEnd(CCRepeat::create(CCMoveBy::create(1, CCPoint(10, 1)), 3)));
    EXPECT_FLOAT_EQ(node->getPositionX(), 30.0f);
    EXPECT_FLOAT_EQ(node->getPositionY(), 3.0f);
}

// Two blinks in one second make slices of 0.5. The node is hidden in the first half of a slice and
// visible in the second: 0.2 is hidden, 0.3 visible, and 0.5 begins a new slice, hidden again.
TEST_F(PropertyActionsTest, BlinkHidesFirstAndKeepsItsLastStateAtTheEnd)
{
    CCBlink* blink = CCBlink::create(1, 2);
    blink->startWithTarget(node);
    struct Step {
        float t;
        bool visible;
    } steps[] = {
        {0.0f, false}, {0.1f, false}, {0.2f, false}, {0.3f, true}, {0.4f, true}, {0.5f, false}, {0.8f, true}};
    for (const Step& step : steps) {
        blink->update(step.t);
        EXPECT_EQ(node->isVisible(), step.visible) << "t = " << step.t;
    }

    // The update the tick makes once the time is up leaves the node alone.
    blink->tick(0.0f);
    // The first tick counts as progress 0, which hides the node that the last step left visible.
    EXPECT_FALSE(node->isVisible());
    // Made visible by hand so that the final tick would show if it still blinked: progress 1 is
    // the start of a slice and would hide the node.
    node->setVisible(true);
    blink->tick(1.0f);
    EXPECT_TRUE(blink->isDone());
    EXPECT_TRUE(node->isVisible());
}

// The copies are made before the originals have run, so their duration, tag and deltas can come
// only from creation and setTag().
TEST_F(PropertyActionsTest, CopiesTakeTheCreationParameters)
{
    CCSkewBy* skew = CCSkewBy::create(2, 10, -4);
    skew->setTag(3);
    // The dynamic cast checks the class of the copy, which a static cast would take for granted.
    CCSkewBy* copy = dynamic_cast<CCSkewBy*>(static_cast<CCObject*>(skew->copy()->autorelease()));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getTag(), 3);
    EXPECT_FLOAT_EQ(copy->getDuration(), 2.0f);
    apply(skewed(1, 2), node);
    ASSERT_TRUE(runToEnd(copy));
    expectState(skewed(11, -2), node);

    CCTintBy* tint = CCTintBy::create(1, -10, 20, 30);
    apply(tinted(50, 50, 50), node);
    ASSERT_TRUE(runToEnd(static_cast<CCAction*>(tint->copy()->autorelease())));
    expectState(tinted(40, 70, 80), node);
}

// ---------------------------------------------------------------------------
// Frame animation

class FrameAnimationTest : public PropertyActionsTest {
protected:
    // The base fixture comes first, then the GL context the texture needs. The frames are strips
    // 16 wide at x = 0, 16, 32 and 48. Created objects are autoreleased, so those stored in
    // members are retained.
    void SetUp() override
    {
        PropertyActionsTest::SetUp();
        ASSERT_TRUE(vmtest::ensureGLContext());
        texture = new CCTexture2D();
        std::vector<uint8_t> pixels(64 * 16 * 4, 255);
        texture->initWithPixelData(pixels.data(), kCCTexture2DPixelFormat_RGBA8888, 64, 16, CCSize(64, 16));
        for (int i = 0; i < 4; ++i) {
            CCSpriteFrame* frame = CCSpriteFrame::createWithTexture(texture, CCRect(16.0f * i, 0, 16, 16));
            frame->retain();
            frames.push_back(frame);
        }
        // Smaller than frame 0 although it starts at the same corner, so shown() can tell the two
        // apart.
        original = CCSpriteFrame::createWithTexture(texture, CCRect(0, 0, 8, 8));
        original->retain();
        sprite = CCSprite::createWithSpriteFrame(original);
        ASSERT_NE(sprite, nullptr);
        sprite->retain();
    }
    // Also runs when an assertion ended SetUp() early, hence the null checks.
    void TearDown() override
    {
        if (sprite)
            sprite->release();
        for (CCSpriteFrame* frame : frames)
            frame->release();
        if (original)
            original->release();
        if (texture)
            texture->release();
        PropertyActionsTest::TearDown();
    }

    // One unit per frame, 0.1 s per unit.
    CCAnimation* animation(unsigned int loops, bool restore)
    {
        CCArray* list = CCArray::create();
        for (CCSpriteFrame* frame : frames)
            list->addObject(frame);
        CCAnimation* result = CCAnimation::createWithSpriteFrames(list, 0.1f);
        result->setLoops(loops);
        result->setRestoreOriginalFrame(restore);
        return result;
    }

    // Index of the frame the sprite shows; -1 for the original, -2 for none.
    int shown()
    {
        for (size_t i = 0; i < frames.size(); ++i)
            if (sprite->isFrameDisplayed(frames[i]))
                return static_cast<int>(i);
        return sprite->isFrameDisplayed(original) ? -1 : -2;
    }

    // Asks about the sprite, because play() adds its actions there and not to the node.
    bool spriteRunning() { return manager->numberOfRunningActionsInTarget(sprite) > 0; }

    // Frames shown after each of the given deltas.
    std::vector<int> play(CCAction* action, const std::vector<float>& deltas)
    {
        // Nothing stops the action after the last delta; one that is not finished by then stays on
        // the sprite.
        manager->addAction(action, sprite, false);
        std::vector<int> seen;
        for (float delta : deltas) {
            manager->update(delta);
            seen.push_back(shown());
        }
        return seen;
    }

    CCTexture2D* texture = nullptr;
    std::vector<CCSpriteFrame*> frames;
    CCSpriteFrame* original = nullptr;
    CCSprite* sprite = nullptr;
};

// The elapsed times are 0, 0.11, 0.22, 0.33 and 0.44 s. Frames change at 0.1, 0.2 and 0.3 s, and
// the last update ends the run with frame 3 still shown.
TEST_F(FrameAnimationTest, FramesFollowTheirSplitTimes)
{
    CCAnimate* animate = CCAnimate::create(animation(1, false));
    ASSERT_NE(animate, nullptr);
    EXPECT_FLOAT_EQ(animate->getDuration(), 0.4f);
    EXPECT_EQ(play(animate, {0.11f, 0.11f, 0.11f, 0.11f, 0.11f}), (std::vector<int> {0, 1, 2, 3, 3}));
    EXPECT_FALSE(spriteRunning());
}

// The second update jumps straight to the end, past the times of all the remaining frames. One
// update advances by one frame at most, so the run is over with frame 1 on the sprite.
TEST_F(FrameAnimationTest, ALongFrameShowsOnlyTheNextFrame)
{
    EXPECT_EQ(play(CCAnimate::create(animation(1, false)), {0.0f, 0.4f}), (std::vector<int> {0, 1}));
    EXPECT_FALSE(spriteRunning());
}

// The fifth update is at 0.48 s, which is 0.08 s into the second loop and shows frame 0 again; the
// sixth, at 0.58 s, shows frame 1.
TEST_F(FrameAnimationTest, ASecondLoopStartsOverAtTheFirstFrame)
{
    CCAnimate* animate = CCAnimate::create(animation(2, false));
    EXPECT_FLOAT_EQ(animate->getDuration(), 0.8f);
    EXPECT_EQ(
        play(animate, {0.11f, 0.11f, 0.11f, 0.11f, 0.15f, 0.1f}), (std::vector<int> {0, 1, 2, 3, 0, 1}));
}

// The original is back within the same update that finishes the action, so frame 3 is not seen a
// second time.
TEST_F(FrameAnimationTest, HaltPutsBackTheOriginalFrameOnlyWithTheRestoreFlag)
{
    EXPECT_EQ(play(CCAnimate::create(animation(1, true)), {0.11f, 0.11f, 0.11f, 0.11f, 0.11f}),
        (std::vector<int> {0, 1, 2, 3, -1}));
    EXPECT_FALSE(spriteRunning());

    EXPECT_EQ(play(CCAnimate::create(animation(1, false)), {0.11f, 0.11f, 0.11f, 0.11f, 0.11f}),
        (std::vector<int> {0, 1, 2, 3, 3}));
}

TEST_F(FrameAnimationTest, ReverseAndCopyPlayTheSameFrames)
{
    CCAnimate* animate = CCAnimate::create(animation(1, false));
    CCActionInterval* reversed = animate->reverse();
    ASSERT_NE(reversed, nullptr);
    // Four updates reach 0.33 of 0.4 s, so this run is still on the sprite when the copy is added.
    // It has shown its last frame and finishes during the copy's first update.
    EXPECT_EQ(play(reversed, {0.11f, 0.11f, 0.11f, 0.11f}), (std::vector<int> {3, 2, 1, 0}));

    CCAction* copy = static_cast<CCAction*>(animate->copy()->autorelease());
    EXPECT_EQ(play(copy, {0.11f, 0.11f, 0.11f, 0.11f}), (std::vector<int> {0, 1, 2, 3}));
}

}  // namespace
