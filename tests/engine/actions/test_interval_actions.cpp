/*
 * Tests timed actions and the composites built from them by reading a log of what their inner
 * actions were told. Named probes write their starts, progress values and halts into one shared
 * log, and a test compares it as a single line, so the order of events is checked along with the
 * numbers. Some tests send frames through the action manager, which covers timing and removal;
 * others start a composite and set its progress directly, which gives exact split points. The
 * manager, the node and the check for running actions come from the shared fixture base.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "engine/actions/CCActionInstant.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/base/CCArray.h"
#include "engine/base/CCAutoreleasePool.h"
#include "engine/scene/CCActionManager.h"
#include "engine/scene/CCNode.h"
#include "support/action_test.h"

using namespace engine;

namespace {

using Log = std::vector<std::string>;

// Entries are joined by single spaces, with none in front, so an empty log gives an empty line and
// a test can expect "nothing happened".
std::string joined(const Log& log)
{
    std::string line;
    for (const std::string& entry : log)
        line += (line.empty() ? "" : " ") + entry;
    return line;
}

// An interval action that logs its starts, updates (progress to two
// decimals) and halts; its reverse is named with a trailing '.
class Probe : public CCActionInterval {
public:
    // The log is borrowed, not owned, and must outlive the probe. Reverses and copies write to the
    // same log, which is what keeps their events in order with those of other probes.
    static Probe* create(const std::string& name, float duration, Log* log)
    {
        Probe* probe = new Probe();
        probe->initWithTime(duration);
        probe->name = name;
        probe->log = log;
        probe->autorelease();
        return probe;
    }

    void startWithTarget(CCNode* target) override
    {
        CCActionInterval::startWithTarget(target);
        log->push_back(name + ".start");
    }
    void update(float t) override
    {
        char text[32];
        // Two decimals hide small float errors in the progress, so lines can be compared as text.
        // The differences that matter in these tests are larger.
        std::snprintf(text, sizeof text, "(%.2f)", t);
        log->push_back(name + text);
    }
    void halt() override
    {
        log->push_back(name + ".halt");
        CCActionInterval::halt();
    }
    // The mark in the name shows which probe ran. A composite that reused its original part would
    // log "a" where "a'" is expected.
    CCActionInterval* reverse() override { return create(name + "'", m_duration, log); }
    CCObject* copyWithZone(CCZone* zone) override
    {
        Probe* copy = new Probe();
        CCZone own(copy);
        CCActionInterval::copyWithZone(zone ? zone : &own);
        copy->name = name;
        copy->log = log;
        return copy;
    }

    std::string name;
    Log* log = nullptr;
};

// Counts calls from call-function actions.
class Counter : public CCObject {
public:
    void hit() { ++hits; }
    int hits = 0;
};

class IntervalActionsTest : public actiontest::ActionTest<> {
protected:
    Probe* probe(const std::string& name, float duration) { return Probe::create(name, duration, &log); }

    // Runs the action alone through the action manager.
    void run(CCAction* action) { manager->addAction(action, node, false); }

    // One frame; returns what the probes logged in it.
    std::string frame(float delta)
    {
        // Clearing first means a line holds this frame only. A probe started by run has logged its
        // start before that, so the start is missing from the first frame's line, while one
        // started late by a composite shows it.
        log.clear();
        manager->update(delta);
        return joined(log);
    }

    // Calls update directly on a started action; returns the log of the call.
    std::string updateTo(CCAction* action, float t)
    {
        log.clear();
        action->update(t);
        return joined(log);
    }

    Log log;
};

TEST_F(IntervalActionsTest, TickTurnsFrameTimeIntoClampedProgress)
{
    struct Case {
        const char* what;
        float duration;
        std::vector<float> deltas;
        std::vector<std::string> frames;  // one log line per frame
    } cases[] = {
        {"first delta is dropped", 1.0f, {0.4f, 0.4f, 0.4f, 0.4f},
            {"a(0.00)", "a(0.40)", "a(0.80)", "a(1.00)"}},
        {"overshoot clamps to 1", 1.0f, {0.1f, 5.0f}, {"a(0.00)", "a(1.00)"}},
        {"zero duration is FLT_EPSILON", 0.0f, {0.1f, 0.1f}, {"a(0.00)", "a(1.00)"}},
        {"negative delta clamps to 0", 1.0f, {0.1f, -3.0f, 4.0f}, {"a(0.00)", "a(0.00)", "a(1.00)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Probe* action = probe("a", c.duration);
        if (c.duration == 0.0f)
            EXPECT_EQ(action->getDuration(), FLT_EPSILON);
        run(action);
        for (size_t i = 0; i < c.deltas.size(); ++i) {
            // The action must still be filed before each frame, the last one included, so
            // finishing a frame early is caught too.
            EXPECT_TRUE(running()) << "before frame " << i;
            std::string line = frame(c.deltas[i]);
            // The finishing frame also halts the action.
            if (i + 1 == c.deltas.size())
                EXPECT_EQ(line, c.frames[i] + " a.halt");
            else
                EXPECT_EQ(line, c.frames[i]);
        }
        EXPECT_FALSE(running());
    }
}

TEST_F(IntervalActionsTest, ProgressThatIsNotANumberCountsAsTheEnd)
{
    Probe* action = probe("a", 1.0f);
    action->startWithTarget(node);
    // The first tick ignores its delta, so it is used up here. Otherwise the NaN below would be
    // dropped and prove nothing.
    action->tick(0.0f);
    log.clear();
    // The clamp turns NaN into 1, so the value does not travel on to inner actions or nodes.
    action->tick(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(joined(log), "a(1.00)");
}

TEST_F(IntervalActionsTest, SequenceHandsOverAtTheSplit)
{
    // Equal durations put the split at 0.5. Progress 0.4 is 0.4 / 0.5 = 0.8 of the first action,
    // and 0.9 is (0.9 - 0.5) / 0.5 = 0.8 of the second. Crossing the split first brings "a" to 1
    // and halts it, and only then starts "b".
    CCSequence* sequence = CCSequence::createWithTwoActions(probe("a", 1.0f), probe("b", 1.0f));
    EXPECT_FLOAT_EQ(sequence->getDuration(), 2.0f);
    sequence->startWithTarget(node);
    EXPECT_TRUE(log.empty()) << "inner actions start lazily";

    EXPECT_EQ(updateTo(sequence, 0.4f), "a.start a(0.80)");
    EXPECT_EQ(updateTo(sequence, 0.9f), "a(1.00) a.halt b.start b(0.80)");
    EXPECT_EQ(updateTo(sequence, 1.0f), "b(1.00)");

    log.clear();
    // Only "b" is halted, since "a" was halted at the split and must not be halted twice.
    sequence->halt();
    EXPECT_EQ(joined(log), "b.halt");
}

TEST_F(IntervalActionsTest, SequenceJumpingPastTheSplitCompletesTheFirstAction)
{
    CCSequence* sequence = CCSequence::createWithTwoActions(probe("a", 1.0f), probe("b", 3.0f));
    sequence->startWithTarget(node);
    // The split is 1 / 4, so the very first update is already past it, and "b" is at (0.625 -
    // 0.25) / 0.75 = 0.5. The first action is still started and brought to its end, so its final
    // effect is not lost when a frame is long.
    EXPECT_EQ(updateTo(sequence, 0.625f), "a.start a(1.00) a.halt b.start b(0.50)");
}

TEST_F(IntervalActionsTest, SequenceFactoriesFoldFromTheLeft)
{
    Probe* a = probe("a", 1.0f);
    // A list of one needs no wrapper, and the action itself is returned. The closing nullptr ends
    // the argument list and must not be left out.
    EXPECT_EQ(CCSequence::create(a, nullptr), a);
    EXPECT_EQ(CCSequence::create(static_cast<CCFiniteTimeAction*>(nullptr), nullptr), nullptr);
    EXPECT_EQ(CCSpawn::create(a, nullptr), a);

    // (((a b) c) d): the outer split is (1 + 1 + 2) / 8.
    CCFiniteTimeAction* folded =
        CCSequence::create(probe("a", 1.0f), probe("b", 1.0f), probe("c", 2.0f), probe("d", 4.0f), nullptr);
    ASSERT_NE(folded, nullptr);
    EXPECT_FLOAT_EQ(folded->getDuration(), 8.0f);
    folded->startWithTarget(node);
    // Progress 0.375 is 3 of 8 seconds. The outer split is 0.5, so the left part is at 0.75; its
    // own split is also 0.5, which puts "c" at 0.5. The innermost pair is completed on the way, in
    // order.
    EXPECT_EQ(updateTo(folded, 0.375f), "a.start a(1.00) a.halt b.start b(1.00) b.halt c.start c(0.50)");
    EXPECT_EQ(updateTo(folded, 0.75f), "c(1.00) c.halt d.start d(0.50)");

    CCArray* list = CCArray::create();
    list->addObject(probe("x", 1.0f));
    list->addObject(probe("y", 1.0f));
    CCFiniteTimeAction* fromArray = CCSequence::create(list);
    ASSERT_NE(fromArray, nullptr);
    fromArray->startWithTarget(node);
    EXPECT_EQ(updateTo(fromArray, 0.75f), "x.start x(1.00) x.halt y.start y(0.50)");
}

TEST_F(IntervalActionsTest, InstantsInASequenceFireAtTheEnds)
{
    Counter* before = new Counter();
    Counter* after = new Counter();
    CCFiniteTimeAction* sequence =
        CCSequence::create(CCCallFunc::create(before, CC_CALLFUNC_HANDLER(Counter::hit)), probe("m", 1.0f),
            CCCallFunc::create(after, CC_CALLFUNC_HANDLER(Counter::hit)), nullptr);
    run(sequence);
    // The first frame is at progress 0, and the leading call-back has already run. The one behind
    // the move fires in the frame that completes it, without waiting for another.
    EXPECT_EQ(frame(0.5f), "m.start m(0.00)");
    EXPECT_EQ(before->hits, 1);
    EXPECT_EQ(frame(0.5f), "m(0.50)");
    EXPECT_EQ(after->hits, 0);
    EXPECT_EQ(frame(0.5f), "m(1.00) m.halt");
    EXPECT_EQ(after->hits, 1);
    EXPECT_FALSE(running());
    // Checked again at the end, because the later updates pass over the first action and must not
    // fire it a second time.
    EXPECT_EQ(before->hits, 1);

    // Only instants: all run on the first tick, done on the second.
    Counter* only = new Counter();
    run(CCSequence::create(CCCallFunc::create(only, CC_CALLFUNC_HANDLER(Counter::hit)),
        CCCallFunc::create(only, CC_CALLFUNC_HANDLER(Counter::hit)), nullptr));
    manager->update(0.1f);
    EXPECT_EQ(only->hits, 2);
    EXPECT_TRUE(running());
    manager->update(0.1f);
    EXPECT_FALSE(running());
    EXPECT_EQ(only->hits, 2);

    before->release();
    after->release();
    only->release();
}

TEST_F(IntervalActionsTest, SpawnPadsTheShorterAction)
{
    CCSpawn* spawn = CCSpawn::createWithTwoActions(probe("a", 1.0f), probe("b", 3.0f));
    EXPECT_FLOAT_EQ(spawn->getDuration(), 3.0f);
    log.clear();
    spawn->startWithTarget(node);
    // Only "b" starts with the spawn. The shorter "a" sits in a sequence with a delay of 2
    // seconds, and a sequence starts its parts at the first update.
    EXPECT_EQ(joined(log), "b.start");
    // The padded sequence splits at 1 / 3. At 0.5 "a" is therefore complete and the delay is
    // running, while "b" is at half.
    EXPECT_EQ(updateTo(spawn, 0.5f), "a.start a(1.00) a.halt b(0.50)");
    EXPECT_EQ(updateTo(spawn, 1.0f), "b(1.00)");

    // The reverse keeps the padding: a delay, then the short action reversed.
    CCActionInterval* reversed = spawn->reverse();
    ASSERT_NE(reversed, nullptr);
    EXPECT_FLOAT_EQ(reversed->getDuration(), 3.0f);
    log.clear();
    reversed->startWithTarget(node);
    // With the delay in front, the split is at 2 / 3, so "a'" is at (0.75 - 0.667) / 0.333 = 0.25.
    // Both reversed actions end together, just as the originals began together.
    EXPECT_EQ(updateTo(reversed, 0.75f), "a'.start a'(0.25) b'(0.75)");
}

TEST_F(IntervalActionsTest, RepeatRestartsItsActionAtEachBoundary)
{
    CCRepeat* repeat = CCRepeat::create(probe("m", 1.0f), 3);
    EXPECT_FLOAT_EQ(repeat->getDuration(), 3.0f);
    log.clear();
    repeat->startWithTarget(node);
    EXPECT_EQ(joined(log), "m.start");
    EXPECT_EQ(updateTo(repeat, 0.2f), "m(0.60)");
    // Three rounds put the first boundary at 1 / 3. Progress 0.4 is 1.2 rounds, so the first one
    // is finished and halted, and the second begins at 0.2.
    EXPECT_EQ(updateTo(repeat, 0.4f), "m(1.00) m.halt m.start m(0.20)");
    EXPECT_EQ(updateTo(repeat, 0.5f), "m(0.50)");
    EXPECT_FALSE(repeat->isDone());
    // Going from 0.5 to 1 ends the second round and runs the whole third. After the last halt
    // there is no new start.
    EXPECT_EQ(updateTo(repeat, 1.0f), "m(1.00) m.halt m.start m(1.00) m.halt");
    EXPECT_TRUE(repeat->isDone());
}

TEST_F(IntervalActionsTest, RepeatOfTenFinishesWhenProgressReachesOne)
{
    // The boundaries are sums of 0.1 and end a little off 1.
    CCRepeat* repeat = CCRepeat::create(probe("m", 0.1f), 10);
    repeat->startWithTarget(node);
    log.clear();
    // The steps jump over several boundaries at once: five by 0.55 and nine by 0.95. Reaching 1
    // has to close the tenth round even if the summed boundary lies slightly beyond it.
    for (float t : {0.55f, 0.95f, 1.0f})
        repeat->update(t);
    EXPECT_TRUE(repeat->isDone());
    int halts = 0;
    for (const std::string& entry : log)
        halts += entry == "m.halt";
    EXPECT_EQ(halts, 10);
}

TEST_F(IntervalActionsTest, RepeatOfAnInstantRunsItExactlyTimesTimes)
{
    Counter* counter = new Counter();
    CCRepeat* repeat = CCRepeat::create(CCCallFunc::create(counter, CC_CALLFUNC_HANDLER(Counter::hit)), 3);

    // The variants are made before anything runs, so the copies come from an unused action.
    // Copying a copy shows that the count is not changed a little with each generation.
    struct Variant {
        const char* what;
        CCAction* action;
    } variants[] = {
        {"repeat", repeat},
        {"copy", static_cast<CCAction*>(repeat->copy()->autorelease())},
        {"reverse", repeat->reverse()},
        {"copy of a copy",
            static_cast<CCAction*>(
                static_cast<CCAction*>(repeat->copy()->autorelease())->copy()->autorelease())},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.what);
        ASSERT_NE(v.action, nullptr);
        counter->hits = 0;
        run(v.action);
        // The limit of five frames keeps a repeat that does not finish from hanging the test; the
        // check after the loop then reports it.
        for (int i = 0; i < 5 && running(); ++i)
            manager->update(0.1f);
        EXPECT_FALSE(running());
        EXPECT_EQ(counter->hits, 3);
    }
    counter->release();
}

TEST_F(IntervalActionsTest, RepeatForeverCarriesTheOvershootIntoTheNextCycle)
{
    // Steps of 0.3 reach 1.2 seconds in the fifth frame. The round ends, and the 0.2 left over
    // goes into the next one. The new round logs 0.00 before 0.20 because its first tick drops its
    // delta, so the remainder needs a second tick.
    run(CCRepeatForever::create(probe("m", 1.0f)));
    EXPECT_EQ(frame(0.3f), "m(0.00)");
    EXPECT_EQ(frame(0.3f), "m(0.30)");
    EXPECT_EQ(frame(0.3f), "m(0.60)");
    EXPECT_EQ(frame(0.3f), "m(0.90)");
    // The inner action is not halted between cycles.
    EXPECT_EQ(frame(0.3f), "m(1.00) m.start m(0.00) m(0.20)");
    EXPECT_EQ(frame(0.3f), "m(0.50)");
    EXPECT_TRUE(running());

    CCRepeatForever* forever = CCRepeatForever::create(probe("m", 1.0f));
    CCActionInterval* reversed = forever->reverse();
    ASSERT_NE(reversed, nullptr);
    // The reverse has to repeat forever as well; a single reversed round would come to an end.
    EXPECT_FALSE(reversed->isDone());
    log.clear();
    reversed->startWithTarget(node);
    EXPECT_EQ(joined(log), "m'.start");
}

TEST_F(IntervalActionsTest, ReverseTimeRunsBackwards)
{
    CCReverseTime* backwards = CCReverseTime::create(probe("m", 2.0f));
    EXPECT_FLOAT_EQ(backwards->getDuration(), 2.0f);
    log.clear();
    backwards->startWithTarget(node);
    EXPECT_EQ(joined(log), "m.start");
    // The same action is driven with 1 - t, so 0.25 becomes 0.75 and the log shows "m" rather than
    // "m'". This differs from reverse, and it needs no reverse from the inner action.
    EXPECT_EQ(updateTo(backwards, 0.25f), "m(0.75)");
    EXPECT_EQ(updateTo(backwards, 1.0f), "m(0.00)");

    // A reversed sequence runs the reversed second action first.
    CCSequence* sequence = CCSequence::createWithTwoActions(probe("a", 1.0f), probe("b", 1.0f));
    CCActionInterval* reversed = sequence->reverse();
    ASSERT_NE(reversed, nullptr);
    reversed->startWithTarget(node);
    EXPECT_EQ(updateTo(reversed, 0.75f), "b'.start b'(1.00) b'.halt a'.start a'(0.50)");
}

TEST_F(IntervalActionsTest, ReversesOfCompositesWithoutReverseAreNull)
{
    // The base interval action has no reverse. A composite with such a part returns null as a
    // whole, instead of a reverse that lacks a piece.
    CCActionInterval* noReverse = CCActionInterval::create(1.0f);
    EXPECT_EQ(noReverse->reverse(), nullptr);
    EXPECT_EQ(CCSequence::createWithTwoActions(probe("a", 1.0f), noReverse)->reverse(), nullptr);
    EXPECT_EQ(CCSpawn::createWithTwoActions(noReverse, probe("a", 1.0f))->reverse(), nullptr);
    EXPECT_EQ(CCRepeat::create(noReverse, 2)->reverse(), nullptr);
    EXPECT_EQ(CCRepeatForever::create(noReverse)->reverse(), nullptr);
}

TEST_F(IntervalActionsTest, TargetedActionRunsOnItsForcedTarget)
{
    CCNode* other = new CCNode();
    other->setPosition(CCPoint(10, 0));
    CCTargetedAction* targeted = CCTargetedAction::create(other, CCMoveBy::create(1.0f, CCPoint(100, 0)));
    run(targeted);
    EXPECT_EQ(targeted->getTarget(), other);
    // The first step only marks the beginning and the second reaches half of the move, so the node
    // goes from 10 to 60.
    manager->update(0.5f);
    manager->update(0.5f);
    EXPECT_FLOAT_EQ(other->getPositionX(), 60.0f);
    manager->update(0.5f);
    // Filed under the node it was run on, so the manager finds it to drop it.
    EXPECT_FALSE(running());
    EXPECT_FLOAT_EQ(other->getPositionX(), 110.0f);
    EXPECT_FLOAT_EQ(node->getPositionX(), 0.0f);
    // Halting does not clear the targeted action's own target.
    EXPECT_EQ(targeted->getTarget(), other);

    // Copies share the forced target and run their own copy of the action.
    CCTargetedAction* copy = static_cast<CCTargetedAction*>(targeted->copy()->autorelease());
    EXPECT_EQ(copy->getForcedTarget(), other);
    run(copy);
    // Again the first step counts as 0, and the second completes the move. It is relative, so
    // another 100 is added to the 110 left by the first run.
    manager->update(0.1f);
    manager->update(1.0f);
    EXPECT_FLOAT_EQ(other->getPositionX(), 210.0f);
    other->release();
}

TEST_F(IntervalActionsTest, TargetedActionWithoutForcedTargetLeavesItsActionAlone)
{
    // No forced target: the held action is neither started nor driven, and
    // the node the targeted action was run on is not touched either.
    CCTargetedAction* targeted = CCTargetedAction::create(nullptr, probe("p", 1.0f));
    run(targeted);
    EXPECT_EQ(joined(log), "");
    // Without a target the action still lasts its full second and then leaves the manager. It only
    // has nothing to drive.
    EXPECT_EQ(frame(0.5f), "");
    EXPECT_EQ(frame(1.0f), "");
    EXPECT_FALSE(running());

    // A forced target set later is used from the next start on.
    CCNode* other = new CCNode();
    targeted->setForcedTarget(other);
    // The same action can be run again once it has finished. Its target is looked up at the start,
    // so it has to be set before this call.
    run(targeted);
    EXPECT_EQ(joined(log), "p.start");
    EXPECT_EQ(frame(0.5f), "p(0.00)");
    EXPECT_EQ(frame(1.0f), "p(1.00) p.halt");
    other->release();
}

TEST_F(IntervalActionsTest, CopiesOfCompositesRunLikeTheOriginal)
{
    // The move adds 10, and each of the two rounds adds 1 to the position and 5 to the rotation,
    // so a full run ends at 12 and 10. The rotation lasts half as long as the move beside it,
    // which puts the spawn's padding into the copy as well.
    CCFiniteTimeAction* original = CCSequence::create(CCMoveBy::create(1.0f, CCPoint(10, 0)),
        CCRepeat::create(CCSpawn::createWithTwoActions(
                             CCRotateBy::create(0.5f, 5.0f), CCMoveBy::create(1.0f, CCPoint(1, 0))),
            2),
        nullptr);
    original->setTag(7);
    // The copy is made before the original runs, and it runs second. If the two shared an inner
    // action, the first run would leave its state behind in the copy.
    CCAction* copy = static_cast<CCAction*>(original->copy()->autorelease());
    EXPECT_EQ(copy->getTag(), 7);

    for (CCAction* action : {static_cast<CCAction*>(original), copy}) {
        // The moves and turns are relative, so both runs need the node back at zero to reach the
        // same result.
        node->setPosition(CCPoint(0, 0));
        node->setRotation(0.0f);
        run(action);
        for (int i = 0; i < 10 && running(); ++i)
            manager->update(0.5f);
        EXPECT_FALSE(running());
        EXPECT_FLOAT_EQ(node->getPositionX(), 12.0f);
        EXPECT_FLOAT_EQ(node->getRotation(), 10.0f);
    }
}

}  // namespace
