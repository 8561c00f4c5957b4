/*
 * Checks the easing wrappers by giving each a recording inner action and reading the progress
 * value that reaches it. Curves are sampled by a single direct update, while one test drives a
 * wrapper through the action manager to cover starting, frame timing and halting. Reverse and copy
 * are checked by exact class, by the inner action they hold and by their rate or period. Actions
 * are autoreleased and the pool is popped in TearDown, so the raw pointers in a test stay usable
 * until it ends.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/actions/CCActionEase.h"
#include "engine/base/CCAutoreleasePool.h"
#include "engine/scene/CCActionManager.h"
#include "engine/scene/CCNode.h"

using namespace engine;

namespace {

// An inner action that remembers what it was given.
class Recorder : public CCActionInterval {
public:
    // The new object starts with one reference, and autorelease hands that reference to the pool.
    // Callers therefore do not release the result, and must retain it if it has to outlive the
    // pool.
    static Recorder* create(float duration = 1.0f, bool reversed = false)
    {
        Recorder* recorder = new Recorder();
        recorder->initWithTime(duration);
        recorder->reversed = reversed;
        recorder->autorelease();
        return recorder;
    }
    // Only the latest value and the number of calls are kept, and the node is left untouched, so
    // what a curve produced can be read without any movement in between.
    void update(float t) override
    {
        last = t;
        ++updates;
    }
    void startWithTarget(CCNode* target) override
    {
        // The base class goes first so that the target is stored. The frame test reads it back
        // through getTarget.
        CCActionInterval::startWithTarget(target);
        ++starts;
    }
    void halt() override
    {
        ++halts;
        CCActionInterval::halt();
    }
    // The reverse is a new Recorder with the same duration and the flag flipped. A wrapper that
    // reversed only its curve and kept the old inner action would be caught by that flag.
    CCActionInterval* reverse() override { return create(m_duration, !reversed); }
    CCObject* copyWithZone(CCZone* zone) override
    {
        Recorder* copy = new Recorder();
        // When no zone is given, the copy is wrapped in one, so the base class fills in this
        // Recorder instead of making an object of its own class. The counters and the last value
        // are not carried over; a copy starts with fresh ones.
        CCZone own(copy);
        CCActionInterval::copyWithZone(zone ? zone : &own);
        copy->reversed = reversed;
        return copy;
    }

    // The start value lies far outside what the sampled curves give, so an update that never
    // arrived cannot pass for a real result.
    float last = -100.0f;
    int updates = 0;
    int starts = 0;
    int halts = 0;
    bool reversed = false;
};

using EaseMaker = std::function<CCActionInterval*(CCActionInterval*)>;

// The node is created with new and released by hand, while actions belong to the autorelease pool.
// A test that builds an action without autorelease has to release it itself.
class EaseActionsTest : public ::testing::Test {
protected:
    void SetUp() override { node = new CCNode(); }
    void TearDown() override
    {
        node->release();
        CCAutoreleasePoolStack::sharedPoolStack()->popPool();
    }

    // What the eased wrapper passes to its inner action at progress t.
    float eased(const EaseMaker& make, float t)
    {
        Recorder* inner = Recorder::create();
        CCActionInterval* ease = make(inner);
        // The wrapper is started before it is updated, and it gets just one update. The result
        // depends on t alone, with no earlier frame to influence it.
        ease->startWithTarget(node);
        ease->update(t);
        return inner->last;
    }

    CCNode* node = nullptr;
};

TEST_F(EaseActionsTest, CurvesPassTheirValuesAtSamplePoints)
{
    struct Sample {
        const char* curve;
        EaseMaker make;
        float t;
        float want;
    };
    // A rate of 2 gives results that are easy to check by hand. "In" squares t, so 0.5 becomes
    // 0.25; "out" takes the root, so 0.25 becomes 0.5. "In-out" squares 2t and halves it in the
    // first half, so 0.25 becomes 0.125, and mirrors that in the second, so 0.75 becomes 0.875.
    const EaseMaker in2 = [](CCActionInterval* a) { return CCEaseIn::create(a, 2); };
    const EaseMaker out2 = [](CCActionInterval* a) { return CCEaseOut::create(a, 2); };
    const EaseMaker inOut2 = [](CCActionInterval* a) { return CCEaseInOut::create(a, 2); };
    const EaseMaker expIn = [](CCActionInterval* a) { return CCEaseExponentialIn::create(a); };
    const EaseMaker expOut = [](CCActionInterval* a) { return CCEaseExponentialOut::create(a); };
    const EaseMaker expInOut = [](CCActionInterval* a) { return CCEaseExponentialInOut::create(a); };
    const EaseMaker sineIn = [](CCActionInterval* a) { return CCEaseSineIn::create(a); };
    const EaseMaker sineOut = [](CCActionInterval* a) { return CCEaseSineOut::create(a); };
    const EaseMaker sineInOut = [](CCActionInterval* a) { return CCEaseSineInOut::create(a); };
    const EaseMaker elasticIn = [](CCActionInterval* a) { return CCEaseElasticIn::create(a); };
    const EaseMaker elasticOut = [](CCActionInterval* a) { return CCEaseElasticOut::create(a); };
    const EaseMaker elasticInOut = [](CCActionInterval* a) { return CCEaseElasticInOut::create(a); };
    const EaseMaker bounceIn = [](CCActionInterval* a) { return CCEaseBounceIn::create(a); };
    const EaseMaker bounceOut = [](CCActionInterval* a) { return CCEaseBounceOut::create(a); };
    const EaseMaker bounceInOut = [](CCActionInterval* a) { return CCEaseBounceInOut::create(a); };
    const EaseMaker backIn = [](CCActionInterval* a) { return CCEaseBackIn::create(a); };
    const EaseMaker backOut = [](CCActionInterval* a) { return CCEaseBackOut::create(a); };
    const EaseMaker backInOut = [](CCActionInterval* a) { return CCEaseBackInOut::create(a); };
    // These four are the plain base wrappers. They have no curve of their own and hand t on
    // unchanged, even where a rate is set.
    const EaseMaker plain = [](CCActionInterval* a) { return CCActionEase::create(a); };
    const EaseMaker rate = [](CCActionInterval* a) { return CCEaseRateAction::create(a, 3); };
    const EaseMaker elastic = [](CCActionInterval* a) { return CCEaseElastic::create(a); };
    const EaseMaker bounce = [](CCActionInterval* a) { return CCEaseBounce::create(a); };

    // The ends are sampled because the curves differ there. Exponential in is 2^(10(t-1)) - 0.001,
    // so halfway gives 0.03125 - 0.001 = 0.03025 and t = 1 gives 0.999, while t = 0 is pinned to
    // 0. Exponential in-out pins neither end: at 0 it gives half of 2^-10. Bounce in mirrors
    // bounce out, so 1 - 0.765625 = 0.234375. Elastic and back curves leave the range 0 to 1 on
    // purpose, so their results must not be clamped.
    const std::vector<Sample> samples = {
        {"plain", plain, 0.3f, 0.3f},
        {"rate base", rate, 0.3f, 0.3f},
        {"elastic base", elastic, 0.3f, 0.3f},
        {"bounce base", bounce, 0.3f, 0.3f},
        {"in", in2, 0.5f, 0.25f},
        {"out", out2, 0.25f, 0.5f},
        {"in-out, first half", inOut2, 0.25f, 0.125f},
        {"in-out, second half", inOut2, 0.75f, 0.875f},
        {"exponential in at 0", expIn, 0.0f, 0.0f},
        {"exponential in dips below 0", expIn, 0.002f, -0.000009805f},
        {"exponential in halfway", expIn, 0.5f, 0.03025f},
        {"exponential in ends short", expIn, 1.0f, 0.999f},
        {"exponential out at 0", expOut, 0.0f, 0.0f},
        {"exponential out halfway", expOut, 0.5f, 0.96875f},
        {"exponential out at 1", expOut, 1.0f, 1.0f},
        {"exponential in-out at 0", expInOut, 0.0f, 0.00048828125f},
        {"exponential in-out, first half", expInOut, 0.25f, 0.015625f},
        {"exponential in-out, second half", expInOut, 0.75f, 0.984375f},
        {"exponential in-out at 1", expInOut, 1.0f, 0.99951171875f},
        {"sine in", sineIn, 0.5f, 0.2928932f},
        {"sine out", sineOut, 0.5f, 0.7071068f},
        {"sine in-out", sineInOut, 0.25f, 0.1464466f},
        {"sine in-out halfway", sineInOut, 0.5f, 0.5f},
        {"elastic in at 0", elasticIn, 0.0f, 0.0f},
        {"elastic in", elasticIn, 0.5f, -0.015625f},
        {"elastic in late", elasticIn, 0.8f, -0.125f},
        {"elastic in at 1", elasticIn, 1.0f, 1.0f},
        {"elastic out at 0", elasticOut, 0.0f, 0.0f},
        {"elastic out", elasticOut, 0.5f, 1.015625f},
        {"elastic out early", elasticOut, 0.2f, 1.125f},
        {"elastic out at 1", elasticOut, 1.0f, 1.0f},
        {"elastic in-out, first half", elasticInOut, 0.25f, -0.0078125f},
        {"elastic in-out, second half", elasticInOut, 0.75f, 1.0078125f},
        {"elastic in-out at 1", elasticInOut, 1.0f, 1.0f},
        {"bounce out at 0", bounceOut, 0.0f, 0.0f},
        {"bounce out, first arc", bounceOut, 0.2f, 0.3025f},
        {"bounce out, second arc", bounceOut, 0.5f, 0.765625f},
        {"bounce out, third arc", bounceOut, 0.8f, 0.94f},
        {"bounce out, last arc", bounceOut, 0.95f, 0.9845312f},
        {"bounce out at 1", bounceOut, 1.0f, 1.0f},
        {"bounce in", bounceIn, 0.5f, 0.234375f},
        {"bounce in at 0", bounceIn, 0.0f, 0.0f},
        {"bounce in-out, first half", bounceInOut, 0.25f, 0.1171875f},
        {"bounce in-out, second half", bounceInOut, 0.75f, 0.8828125f},
        {"back in", backIn, 0.5f, -0.0876975f},
        {"back in near its low", backIn, 0.42f, -0.1000041f},
        {"back in at 1", backIn, 1.0f, 1.0f},
        {"back out", backOut, 0.5f, 1.0876975f},
        {"back out at 0", backOut, 0.0f, 0.0f},
        {"back in-out, first half", backInOut, 0.25f, -0.0996818f},
        {"back in-out, second half", backInOut, 0.75f, 1.0996818f},
    };
    // The tolerance has to stay this small. The dip of exponential in at t = 0.002 is only about
    // -0.0000098, and a looser bound would accept 0 for it.
    for (const Sample& s : samples)
        EXPECT_NEAR(eased(s.make, s.t), s.want, 2e-6f) << s.curve << " at t = " << s.t;
}

// A wrapper created with period 0 is compared with one given 0.45 outright. Equal output at the
// same t shows that the zero was replaced before it could be divided by, without writing the
// elastic formula into the test.
TEST_F(EaseActionsTest, ZeroPeriodElasticCurvesUseFortyFiveHundredths)
{
    const float fallback = 0.3f * 1.5f;
    struct Case {
        const char* curve;
        std::function<CCEaseElastic*(CCActionInterval*, float)> make;
        float t;
    } cases[] = {
        {"in", [](CCActionInterval* a, float p) { return CCEaseElasticIn::create(a, p); }, 0.7f},
        {"out", [](CCActionInterval* a, float p) { return CCEaseElasticOut::create(a, p); }, 0.3f},
        {"in-out", [](CCActionInterval* a, float p) { return CCEaseElasticInOut::create(a, p); }, 0.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.curve);
        // Each wrapper gets a Recorder of its own, because a shared one would keep only the value
        // of the later update.
        Recorder* zeroInner = Recorder::create();
        CCEaseElastic* zero = c.make(zeroInner, 0.0f);
        Recorder* refInner = Recorder::create();
        CCEaseElastic* ref = c.make(refInner, fallback);
        zero->startWithTarget(node);
        ref->startWithTarget(node);
        zero->update(c.t);
        ref->update(c.t);
        EXPECT_FLOAT_EQ(zeroInner->last, refInner->last);
        // The period is read after the update, so the check holds whether the zero is replaced at
        // creation or at first use.
        EXPECT_FLOAT_EQ(zero->getPeriod(), fallback);
    }
}

TEST_F(EaseActionsTest, WrapperRunsItsInnerActionThroughFrames)
{
    CCActionManager* manager = new CCActionManager();
    Recorder* inner = Recorder::create(2.0f);
    CCEaseIn* ease = CCEaseIn::create(inner, 2);
    // The wrapper takes its duration from the inner action; create is given none.
    EXPECT_FLOAT_EQ(ease->getDuration(), 2.0f);
    // Adding the action starts it at once when it is not paused, and the wrapper passes the start
    // on. That is why the inner start count is 1 before any frame has run.
    manager->addAction(ease, node, false);
    EXPECT_EQ(inner->starts, 1);
    EXPECT_EQ(inner->getTarget(), node);

    // The first frame's delta is dropped, so progress runs 0, 0.25, 0.5, 0.75, 1 over the 2
    // seconds. Squared by the rate of 2, this gives the five values expected below. The last one
    // is read after the manager has dropped the wrapper, which works because the pool still holds
    // both actions.
    std::vector<float> seen;
    while (manager->numberOfRunningActionsInTarget(node) > 0) {
        manager->update(0.5f);
        seen.push_back(inner->last);
    }
    EXPECT_EQ(seen, (std::vector<float> {0.0f, 0.0625f, 0.25f, 0.5625f, 1.0f}));
    // The inner action is driven by updates only, and halted with the wrapper.
    EXPECT_FLOAT_EQ(inner->getElapsed(), 0.0f);
    EXPECT_EQ(inner->halts, 1);
    manager->release();
}

TEST_F(EaseActionsTest, ReversesWrapTheReversedInnerAction)
{
    // The expected class is held by reference because type_info cannot be copied. Comparing it
    // with typeid demands the exact class, where a cast would also accept a subclass.
    struct Case {
        const char* curve;
        EaseMaker make;
        const std::type_info& reverseType;
    } cases[] = {
        {"plain", [](CCActionInterval* a) { return CCActionEase::create(a); }, typeid(CCActionEase)},
        {"exponential in", [](CCActionInterval* a) { return CCEaseExponentialIn::create(a); },
            typeid(CCEaseExponentialOut)},
        {"exponential out", [](CCActionInterval* a) { return CCEaseExponentialOut::create(a); },
            typeid(CCEaseExponentialIn)},
        {"exponential in-out", [](CCActionInterval* a) { return CCEaseExponentialInOut::create(a); },
            typeid(CCEaseExponentialInOut)},
        {"sine in", [](CCActionInterval* a) { return CCEaseSineIn::create(a); }, typeid(CCEaseSineOut)},
        {"sine out", [](CCActionInterval* a) { return CCEaseSineOut::create(a); }, typeid(CCEaseSineIn)},
        {"sine in-out", [](CCActionInterval* a) { return CCEaseSineInOut::create(a); },
            typeid(CCEaseSineInOut)},
        {"bounce", [](CCActionInterval* a) { return CCEaseBounce::create(a); }, typeid(CCEaseBounce)},
        {"bounce in", [](CCActionInterval* a) { return CCEaseBounceIn::create(a); }, typeid(CCEaseBounceOut)},
        {"bounce out", [](CCActionInterval* a) { return CCEaseBounceOut::create(a); },
            typeid(CCEaseBounceIn)},
        {"bounce in-out", [](CCActionInterval* a) { return CCEaseBounceInOut::create(a); },
            typeid(CCEaseBounceInOut)},
        {"back in", [](CCActionInterval* a) { return CCEaseBackIn::create(a); }, typeid(CCEaseBackOut)},
        {"back out", [](CCActionInterval* a) { return CCEaseBackOut::create(a); }, typeid(CCEaseBackIn)},
        {"back in-out", [](CCActionInterval* a) { return CCEaseBackInOut::create(a); },
            typeid(CCEaseBackInOut)},
        {"elastic in", [](CCActionInterval* a) { return CCEaseElasticIn::create(a, 0.2f); },
            typeid(CCEaseElasticOut)},
        {"elastic out", [](CCActionInterval* a) { return CCEaseElasticOut::create(a, 0.2f); },
            typeid(CCEaseElasticIn)},
        {"elastic in-out", [](CCActionInterval* a) { return CCEaseElasticInOut::create(a, 0.2f); },
            typeid(CCEaseElasticInOut)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.curve);
        // One call covers the chain: the wrapper reverses its inner action and then wraps the
        // result in the opposite curve. Symmetric in-out curves come back as their own class.
        CCActionInterval* reversed = c.make(Recorder::create())->reverse();
        ASSERT_NE(reversed, nullptr);
        EXPECT_TRUE(typeid(*reversed) == c.reverseType) << typeid(*reversed).name();
        auto* inner = dynamic_cast<Recorder*>(static_cast<CCActionEase*>(reversed)->getInnerAction());
        ASSERT_NE(inner, nullptr);
        EXPECT_TRUE(inner->reversed);
        // Only the elastic rows have a period. They use 0.2, so a reverse that fell back to a
        // default of 0.3 would fail here.
        if (auto* elastic = dynamic_cast<CCEaseElastic*>(reversed))
            EXPECT_FLOAT_EQ(elastic->getPeriod(), 0.2f);
    }

    // Rates: in and out invert theirs, in-out keeps it.
    auto rateOf = [](CCActionInterval* action) { return static_cast<CCEaseRateAction*>(action)->getRate(); };
    // A rate curve is undone by the inverse exponent, not by the opposite class. Cubing has the
    // cube root as its inverse, so the result is still a CCEaseIn, with rate 1/3.
    CCActionInterval* in = CCEaseIn::create(Recorder::create(), 3)->reverse();
    EXPECT_TRUE(typeid(*in) == typeid(CCEaseIn));
    EXPECT_FLOAT_EQ(rateOf(in), 1.0f / 3);
    CCActionInterval* out = CCEaseOut::create(Recorder::create(), 4)->reverse();
    EXPECT_TRUE(typeid(*out) == typeid(CCEaseOut));
    EXPECT_FLOAT_EQ(rateOf(out), 0.25f);
    // In-out with rate 3 is symmetric about its middle, so running it backwards needs the same
    // rate.
    CCActionInterval* inOut = CCEaseInOut::create(Recorder::create(), 3)->reverse();
    EXPECT_TRUE(typeid(*inOut) == typeid(CCEaseInOut));
    EXPECT_FLOAT_EQ(rateOf(inOut), 3.0f);
    EXPECT_FLOAT_EQ(rateOf(CCEaseRateAction::create(Recorder::create(), 2)->reverse()), 0.5f);

    // No reverse: the plain elastic wrapper, or an inner action without one.
    EXPECT_EQ(CCEaseElastic::create(Recorder::create())->reverse(), nullptr);
    // CCActionInterval itself has no reverse and returns null. The wrapper passes that null on
    // instead of wrapping it, so callers must check the result of reverse.
    EXPECT_EQ(CCEaseSineIn::create(CCActionInterval::create(1))->reverse(), nullptr);
}

TEST_F(EaseActionsTest, CopiesKeepClassAndParametersButOnlyThePlainWrapperKeepsItsTag)
{
    // The wanted tag is what the copy must report after the original is given tag 5. The value -1
    // is that of an action whose tag was not set.
    struct Case {
        const char* curve;
        CCActionInterval* ease;
        int wantTag;
    } cases[] = {
        {"plain", CCActionEase::create(Recorder::create(3.0f)), 5},
        {"in", CCEaseIn::create(Recorder::create(3.0f), 2.5f), -1},
        {"elastic in-out", CCEaseElasticInOut::create(Recorder::create(3.0f), 0.7f), -1},
        {"bounce out", CCEaseBounceOut::create(Recorder::create(3.0f)), -1},
        {"back in", CCEaseBackIn::create(Recorder::create(3.0f)), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.curve);
        c.ease->setTag(5);
        // A copy comes back with a reference owned by the caller, and autorelease passes it to the
        // pool.
        CCActionInterval* copy = static_cast<CCActionInterval*>(c.ease->copy()->autorelease());
        EXPECT_TRUE(typeid(*copy) == typeid(*c.ease));
        EXPECT_EQ(copy->getTag(), c.wantTag);
        EXPECT_FLOAT_EQ(copy->getDuration(), 3.0f);
        CCActionInterval* inner = static_cast<CCActionEase*>(copy)->getInnerAction();
        // The inner action must be copied too. If both wrappers shared one, running them together
        // would mix their progress and halts.
        EXPECT_NE(inner, static_cast<CCActionEase*>(c.ease)->getInnerAction());
        EXPECT_NE(dynamic_cast<Recorder*>(inner), nullptr);
    }
    // The rows are picked by position and cast without a check, so index 1 must stay the CCEaseIn
    // row and index 2 the elastic in-out row. Adding a row above them means changing these
    // indexes.
    CCEaseIn* rateCopy = static_cast<CCEaseIn*>(cases[1].ease->copy()->autorelease());
    EXPECT_FLOAT_EQ(rateCopy->getRate(), 2.5f);
    CCEaseElasticInOut* periodCopy = static_cast<CCEaseElasticInOut*>(cases[2].ease->copy()->autorelease());
    EXPECT_FLOAT_EQ(periodCopy->getPeriod(), 0.7f);
}

}  // namespace
