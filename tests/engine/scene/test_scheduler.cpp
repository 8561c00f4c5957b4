/*
 * Steps the scheduler by hand with chosen deltas and checks which updates, timers and script
 * timers run, in what order and with what times. Recorder targets and the fixture share one log:
 * callbacks append to it, and step empties it before each scheduler update and returns one joined
 * line per frame. Tests change registrations between frames or, through hooks, from inside a
 * callback, then read retain counts to see which references the scheduler still holds. The script
 * tests use an installed engine that stores the events it receives. A new timer spends its first
 * step starting its clock, so many expectations begin with a frame that has no timer entry.
 */
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <climits>
#include <functional>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "engine/base/CCAutoreleasePool.h"
#include "engine/base/CCScriptSupport.h"
#include "engine/scene/CCScheduler.h"

using namespace engine;

namespace {

// A target that logs its per-frame updates and timer firings; hooks let a
// test act from inside a callback.
class Recorder : public CCObject {
public:
    Recorder(std::string name, std::vector<std::string>* log) : name(std::move(name)), log(log) { }

    void update(float delta) override
    {
        log->push_back(name);
        // Keeps the delta as received, after any time scaling, so a test can compare it with the
        // value passed to the scheduler.
        deltas.push_back(delta);
        // The hook runs after the entry is logged, so the call is on record even if the hook
        // unschedules this target.
        if (onUpdate)
            onUpdate();
    }
    void timerA(float elapsed) { fired("A", elapsed, onA); }
    void timerB(float elapsed) { fired("B", elapsed, onB); }
    void timerC(float elapsed) { fired("C", elapsed, onC); }

    std::string name;
    // Borrowed from the fixture and shared by the targets of a test, which is what makes their
    // relative order visible.
    std::vector<std::string>* log;
    std::vector<float> deltas;
    // Grows over the whole test. Unlike the log, it is not cleared by step, so index 0 is the
    // first firing since the target was made.
    std::vector<float> elapsed;
    std::function<void()> onUpdate, onA, onB, onC;

private:
    // Shared tail of the three timer methods. They differ only in letter and hook, which gives one
    // target three distinct handlers to schedule side by side.
    void fired(const char* timer, float value, const std::function<void()>& hook)
    {
        log->push_back(name + "." + timer);
        elapsed.push_back(value);
        if (hook)
            hook();
    }
};

// Scheduling and unscheduling must name the same handler, so the tests share these constants.
const CCTimerHandler kA = CC_TIMER_HANDLER(Recorder::timerA);
const CCTimerHandler kB = CC_TIMER_HANDLER(Recorder::timerB);
const CCTimerHandler kC = CC_TIMER_HANDLER(Recorder::timerC);

class SchedulerTest : public ::testing::Test {
protected:
    void SetUp() override { scheduler = new CCScheduler(); }
    void TearDown() override
    {
        // The scheduler goes first, so that anything autoreleased while it is torn down is still
        // caught by the pool popped next.
        scheduler->release();
        CCAutoreleasePoolStack::sharedPoolStack()->popPool();
    }

    // Steps n frames and returns the log lines each step added, joined.
    std::vector<std::string> step(int n, float delta)
    {
        std::vector<std::string> frames;
        for (int i = 0; i < n; ++i) {
            log.clear();
            scheduler->update(delta);
            std::string line;
            // Joins the entries with single spaces. A frame in which nothing ran yields an empty
            // string, so idle frames keep their place in the result: {"", "t.A"} means the second
            // step fired.
            for (const std::string& entry : log)
                line += (line.empty() ? "" : " ") + entry;
            frames.push_back(line);
        }
        return frames;
    }

    CCScheduler* scheduler = nullptr;
    std::vector<std::string> log;
};

using Frames = std::vector<std::string>;

// One row of the timer table: the scheduling arguments, the step length and the outcome. The
// number of frames listed also sets how many steps are run.
struct TimerCase {
    const char* name;
    float interval;
    unsigned int repeat;
    float delay;
    float delta;
    Frames frames;  // what each step fired
    std::vector<float> elapsed;  // the values the handler received
    // True when the timer uses up its repeats within the listed frames, so the scheduler should
    // have dropped its reference by then.
    bool removedAtEnd;
};

// The case's name where a failure or the test list shows the parameter.
void PrintTo(const TimerCase& c, std::ostream* out)
{
    *out << c.name;
}

class TimerTable : public SchedulerTest, public ::testing::WithParamInterface<TimerCase> { };

TEST_P(TimerTable, FiresOnTheExpectedStepsWithTheElapsedTime)
{
    const TimerCase& c = GetParam();
    Recorder* target = new Recorder("t", &log);
    scheduler->scheduleTimer(kA, target, c.interval, false, c.repeat, c.delay);

    EXPECT_EQ(step(static_cast<int>(c.frames.size()), c.delta), c.frames);
    // Must stop the test on a mismatch, because the loop below indexes both vectors by the
    // expected size.
    ASSERT_EQ(target->elapsed.size(), c.elapsed.size());
    for (size_t i = 0; i < c.elapsed.size(); ++i)
        EXPECT_FLOAT_EQ(target->elapsed[i], c.elapsed[i]) << "firing " << i;

    // The scheduler holds the target exactly as long as it has a timer.
    EXPECT_EQ(target->retainCount(), c.removedAtEnd ? 1u : 2u);
    // Also run for cases whose timer is already gone. The count must then stay at 1, so a second
    // removal may not release the target again.
    scheduler->unscheduleAllForTarget(target);
    EXPECT_EQ(target->retainCount(), 1u);
    target->release();
}

// Worked rows: "interval" starts at step 1, holds 0.5 after step 2 and reaches 1.0 at step 3, then
// again at steps 5 and 7. "once_after_delay" holds 0.75, 1.5 and then 2.25, the first value past
// its delay of 2. "delay_then_interval" fires with 0.75 at step 2 and keeps 0.25, so step 3
// already reaches 1.0; with nothing left over, the next firing comes two steps later with 1.5.
INSTANTIATE_TEST_SUITE_P(Timers, TimerTable,
    ::testing::Values(
        // The first step only starts the clock.
        TimerCase {"interval", 1.0f, kCCRepeatForever, 0.0f, 0.5f, {"", "", "t.A", "", "t.A", "", "t.A"},
            {1.0f, 1.0f, 1.0f}, false},
        TimerCase {
            "every_frame", 0.0f, kCCRepeatForever, 0.0f, 0.25f, {"", "t.A", "t.A"}, {0.25f, 0.25f}, false},
        // Repeat 2 fires three times, then the timer and its entry are gone.
        TimerCase {
            "repeat", 0.5f, 2, 0.0f, 0.5f, {"", "t.A", "t.A", "t.A", "", ""}, {0.5f, 0.5f, 0.5f}, true},
        // Once after the delay, receiving the time since the start.
        TimerCase {"once_after_delay", 0.0f, 0, 2.0f, 0.75f, {"", "", "", "t.A", "", ""}, {2.25f}, true},
        // A delay, then every interval; the overshoot past the delay is kept.
        TimerCase {"delay_then_interval", 1.0f, kCCRepeatForever, 0.5f, 0.75f, {"", "t.A", "t.A", "", "t.A"},
            {0.75f, 1.0f, 1.5f}, false},
        // A timer of one frame's length fires once per frame, the first one a
        // frame after its clock starts...
        TimerCase {"frame_interval", 1.0f / 60.0f, kCCRepeatForever, 0.0f, 1.0f / 60.0f,
            {"", "t.A", "t.A", "t.A"}, {1.0f / 60.0f, 1.0f / 60.0f, 1.0f / 60.0f}, false},
        // ... and never more often, however long a frame took.
        TimerCase {"long_frames", 1.0f / 60.0f, kCCRepeatForever, 0.0f, 0.5f, {"", "t.A", "t.A"},
            {0.5f, 0.5f}, false}),
    [](const ::testing::TestParamInfo<TimerCase>& info) { return std::string(info.param.name); });

TEST_F(SchedulerTest, UpdatesRunByPriorityThenTimers)
{
    std::vector<Recorder*> targets;
    // Hands the test a named pointer and also keeps it in the list, so the loop at the end can
    // unschedule and release the whole set.
    auto make = [&](const char* name) {
        targets.push_back(new Recorder(name, &log));
        return targets.back();
    };
    Recorder* p5a = make("p5a");
    Recorder* m1 = make("m1");
    Recorder* p5b = make("p5b");
    Recorder* z1 = make("z1");
    Recorder* z2 = make("z2");
    Recorder* sys = make("sys");
    Recorder* timed = make("timed");

    // Registered before the updates on purpose: it must still come last in the frame, since timers
    // run after updates of any priority used here.
    scheduler->scheduleTimer(kA, timed, 0.0f, false);
    // The calls are not in priority order. The expected line therefore shows sorting from low to
    // high, while equal priorities (p5a and p5b, z1 and z2) keep the order in which they were
    // registered.
    scheduler->scheduleUpdate(p5a, 5, false);
    scheduler->scheduleUpdate(m1, -1, false);
    scheduler->scheduleUpdate(p5b, 5, false);
    scheduler->scheduleUpdate(z1, 0, false);
    scheduler->scheduleUpdate(z2, 0, false);
    scheduler->scheduleUpdate(sys, kCCPrioritySystem, false);

    EXPECT_EQ(step(2, 0.1f), (Frames {"sys m1 z1 z2 p5a p5b", "sys m1 z1 z2 p5a p5b timed.A"}));

    for (Recorder* target : targets) {
        scheduler->unscheduleAllForTarget(target);
        EXPECT_EQ(target->retainCount(), 1u) << target->name;
        target->release();
    }
}

TEST_F(SchedulerTest, TimerThatUnschedulesItselfLetsTheNextOnesRun)
{
    Recorder* target = new Recorder("t", &log);
    scheduler->scheduleTimer(kA, target, 0.0f, false);
    scheduler->scheduleTimer(kB, target, 0.0f, false);
    scheduler->scheduleTimer(kC, target, 0.0f, false);
    // Removes the timer that is being fired, which shortens the target's timer list in the middle
    // of the walk. B must not be skipped as the list closes up.
    target->onA = [&] { scheduler->unscheduleTimer(kA, target); };

    EXPECT_EQ(step(3, 0.1f), (Frames {"", "t.A t.B t.C", "t.B t.C"}));

    // Now both remaining timers remove themselves in one frame, so the list becomes empty while it
    // is still being walked.
    target->onB = [&] { scheduler->unscheduleTimer(kB, target); };
    target->onC = [&] { scheduler->unscheduleTimer(kC, target); };
    EXPECT_EQ(step(2, 0.1f), (Frames {"t.B t.C", ""}));
    // The last timer went away inside its own call: the entry and its
    // reference to the target went with it at the end of the walk.
    EXPECT_EQ(target->retainCount(), 1u);
    target->release();
}

TEST_F(SchedulerTest, UnschedulingTheWholeTargetFromATimer)
{
    Recorder* first = new Recorder("first", &log);
    Recorder* second = new Recorder("second", &log);
    scheduler->scheduleTimer(kA, first, 0.0f, false);
    scheduler->scheduleTimer(kB, first, 0.0f, false);
    scheduler->scheduleUpdate(first, 0, false);
    scheduler->scheduleTimer(kA, second, 0.0f, false);
    // Uses up the step that only starts the clocks, so the timers are due on the next one.
    step(1, 0.1f);

    // A timer removes every registration of its own target, and of the next
    // target in the walk.
    first->onA = [&] {
        scheduler->unscheduleAllForTarget(first);
        scheduler->unscheduleAllForTarget(second);
    };
    // The update of first still appears because updates precede timers. Its timer B and the timer
    // of second were due in the same frame but are gone before the walk reaches them.
    EXPECT_EQ(step(2, 0.1f), (Frames {"first first.A", ""}));
    EXPECT_EQ(first->retainCount(), 1u);
    EXPECT_EQ(second->retainCount(), 1u);
    first->release();
    second->release();
}

TEST_F(SchedulerTest, TargetReleasedInsideACallbackOutlivesTheStep)
{
    // The counter lives outside the object, so it can still be read after the destructor has run.
    int* destroyed = new int(0);
    struct Dying : Recorder {
        Dying(std::vector<std::string>* log, int* destroyed)
            : Recorder("dying", log), destroyed(destroyed) { }
        ~Dying() override { ++*destroyed; }
        int* destroyed;
    };
    Dying* dying = new Dying(&log, destroyed);
    scheduler->scheduleTimer(kA, dying, 0.0f, false);
    scheduler->scheduleUpdate(dying, 0, false);
    // Two registrations remain, an update and a timer. From here the pointer is valid only as long
    // as the scheduler keeps the object.
    dying->release();  // the scheduler holds the only references now
    step(1, 0.1f);

    // The closure is stored in the object it unschedules. If the target died inside
    // unscheduleAllForTarget, the running closure and the log pointer read below would be
    // destroyed with it.
    dying->onA = [&] {
        scheduler->unscheduleAllForTarget(dying);
        // Still alive while its own handler runs.
        EXPECT_EQ(*destroyed, 0);
        dying->log->push_back("after");
    };
    EXPECT_EQ(step(1, 0.1f), (Frames {"dying dying.A after"}));
    // Exactly one destruction by the end of the step: the object was kept for its own callback but
    // not beyond the frame. The pointer must not be used after this.
    EXPECT_EQ(*destroyed, 1);
    delete destroyed;
}

TEST_F(SchedulerTest, UnscheduleUpdateDuringAPassTakesEffectAtOnceAndCanBeUndone)
{
    Recorder* early = new Recorder("early", &log);
    Recorder* late = new Recorder("late", &log);
    Recorder* other = new Recorder("other", &log);
    scheduler->scheduleUpdate(early, -5, false);
    scheduler->scheduleUpdate(other, 1, false);
    scheduler->scheduleUpdate(late, 10, false);

    // At priority -5 early runs before late at 10, so the removal happens while late is still
    // waiting for its turn in the same pass.
    early->onUpdate = [&] { scheduler->unscheduleUpdate(late); };
    EXPECT_EQ(step(1, 0.1f), (Frames {"early other"}));
    // Without the hook, the second step shows that late stays removed and is not just unscheduled
    // anew in each frame.
    early->onUpdate = nullptr;
    EXPECT_EQ(step(1, 0.1f), (Frames {"early other"}));
    EXPECT_EQ(late->retainCount(), 1u);

    // Removing and registering again in the same pass revives the old
    // entry: the new priority is ignored.
    scheduler->scheduleUpdate(late, 10, false);
    // A fresh registration at -100 would put late in front of early at -5. It stays last in both
    // frames, which shows that the entry kept its old place at 10.
    early->onUpdate = [&] {
        scheduler->unscheduleUpdate(late);
        scheduler->scheduleUpdate(late, -100, false);
    };
    EXPECT_EQ(step(2, 0.1f), (Frames {"early other late", "early other late"}));

    for (Recorder* target : {early, late, other}) {
        scheduler->unscheduleAllForTarget(target);
        EXPECT_EQ(target->retainCount(), 1u);
        target->release();
    }
}

TEST_F(SchedulerTest, PausedTargetsKeepTheirTimeAndNewTimersJoinPaused)
{
    Recorder* target = new Recorder("t", &log);
    scheduler->scheduleTimer(kA, target, 1.0f, false);
    scheduler->scheduleUpdate(target, 0, false);
    step(2, 0.5f);  // started, then 0.5 s accumulated

    scheduler->pauseTarget(target);
    EXPECT_TRUE(scheduler->isTargetPaused(target));
    // An existing entry keeps its paused state whatever the argument says.
    scheduler->scheduleTimer(kB, target, 0.0f, false);
    // Neither the update nor the timers may run. A full second passes here, enough to fire A if
    // paused time counted.
    EXPECT_EQ(step(2, 0.5f), (Frames {"", ""}));

    scheduler->resumeTarget(target);
    // A held 0.5 s before the pause, so the first step after it brings A to 1.0 and it fires. B
    // only starts its clock in that step, since none ran while paused, and fires in the next one.
    EXPECT_EQ(step(2, 0.5f), (Frames {"t t.A", "t t.B"}));
    ASSERT_FALSE(target->elapsed.empty());
    // Would be larger than 1.0 if the two paused steps had been added to the timer's time.
    EXPECT_FLOAT_EQ(target->elapsed[0], 1.0f);

    scheduler->unscheduleAllForTarget(target);
    target->release();
}

TEST_F(SchedulerTest, SchedulingTheSameHandlerAgainOnlyChangesTheInterval)
{
    Recorder* target = new Recorder("t", &log);
    scheduler->scheduleTimer(kA, target, 0.0f, false, 0, 0.0f);
    scheduler->scheduleTimer(kA, target, 1.0f, false, kCCRepeatForever, 0.0f);
    // Still the single-shot timer, now with the longer interval.
    EXPECT_EQ(step(5, 0.5f), (Frames {"", "", "t.A", "", ""}));
    EXPECT_EQ(target->retainCount(), 1u);
    target->release();
}

TEST_F(SchedulerTest, TimeScaleScalesEveryDelta)
{
    Recorder* target = new Recorder("t", &log);
    scheduler->setTimeScale(0.5f);
    scheduler->scheduleUpdate(target, 0, false);
    scheduler->scheduleTimer(kA, target, 0.0f, false);
    step(2, 0.2f);
    // Exact comparison works here: halving 0.2f only changes the exponent and gives precisely
    // 0.1f.
    EXPECT_EQ(target->deltas, (std::vector<float> {0.1f, 0.1f}));
    // One value against two deltas, because the timer's first step only starts its clock.
    EXPECT_EQ(target->elapsed, (std::vector<float> {0.1f}));
    scheduler->unscheduleAllForTarget(target);
    target->release();
}

TEST_F(SchedulerTest, UnscheduleEverythingFromACallback)
{
    Recorder* a = new Recorder("a", &log);
    Recorder* b = new Recorder("b", &log);
    scheduler->scheduleUpdate(a, 0, false);
    scheduler->scheduleUpdate(b, 0, false);
    scheduler->scheduleTimer(kA, a, 0.0f, false);
    scheduler->scheduleTimer(kA, b, 0.0f, false);
    step(1, 0.1f);

    a->onA = [&] { scheduler->unscheduleEverything(); };
    // The timer of b was due in the same frame and is dropped before its turn. The empty second
    // frame shows that the updates are gone as well.
    EXPECT_EQ(step(2, 0.1f), (Frames {"a b a.A", ""}));
    EXPECT_EQ(a->retainCount(), 1u);
    EXPECT_EQ(b->retainCount(), 1u);
    a->release();
    b->release();
}

// Two objects whose addresses agree in their low 32 bits must stay two
// registrations.
TEST_F(SchedulerTest, TargetsAreKeyedByTheWholePointer)
{
    const size_t page = 1 << 16;
    // The low 32 bits of this address are zero, and adding 1 << 32 below leaves them so. A key cut
    // to 32 bits would be equal for both objects.
    const uintptr_t base = uintptr_t(0x5a) << 40;
    // With MAP_FIXED_NOREPLACE the kernel refuses a range already in use instead of replacing it,
    // so a clash ends in a skipped test and not in overwritten memory.
    void* lo = mmap(reinterpret_cast<void*>(base), page, PROT_READ | PROT_WRITE,
        MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    void* hi = mmap(reinterpret_cast<void*>(base + (uintptr_t(1) << 32)), page, PROT_READ | PROT_WRITE,
        MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    if (lo == MAP_FAILED || hi == MAP_FAILED)
        GTEST_SKIP() << "could not place the two objects";

    // Never released to zero: destroyed by hand below.
    Recorder* first = new (lo) Recorder("first", &log);
    Recorder* second = new (hi) Recorder("second", &log);

    scheduler->scheduleUpdate(first, 0, false);
    scheduler->scheduleUpdate(second, 0, false);
    scheduler->scheduleTimer(kA, first, 0.0f, false);
    scheduler->scheduleTimer(kB, second, 0.0f, false);
    EXPECT_EQ(step(2, 0.1f), (Frames {"first second", "first second first.A second.B"}));

    // Both targets are unscheduled before their destructors run, so the scheduler drops its
    // references while the objects and their pages still exist.
    scheduler->unscheduleAllForTarget(first);
    EXPECT_EQ(step(1, 0.1f), (Frames {"second second.B"}));
    scheduler->unscheduleAllForTarget(second);

    first->~Recorder();
    second->~Recorder();
    munmap(lo, page);
    munmap(hi, page);
}

// A script engine that records what the scheduler hands it.
class RecordingEngine : public CCScriptEngineProtocol {
public:
    explicit RecordingEngine(int kind) : kind(kind) { }
    int getEngineKind() override { return kind; }
    int dispatchScheduleEvent(CCTimer* timer, float dt, CCNode* node) override
    {
        // A null timer is stored as handler 0, which lets a test tell a plain update from a script
        // timer.
        events.push_back({timer ? timer->getScriptHandler() : 0, dt, node != nullptr});
        return 0;
    }
    void releaseScriptHandler(int handler) override { released.push_back(handler); }

    struct Event {
        int handler;
        float dt;
        bool withNode;
    };
    // Writable by tests, so the reported kind can change after the engine is installed.
    int kind;
    std::vector<Event> events;
    std::vector<int> released;
};

class ScriptTimerTest : public SchedulerTest {
protected:
    void SetUp() override
    {
        SchedulerTest::SetUp();
        engine = new RecordingEngine(1);
        CCScriptEngineRegistry::sharedRegistry()->installScriptEngine(engine);
    }
    void TearDown() override
    {
        // The base teardown runs while the engine is still installed, so calls made as the
        // scheduler is released still have an engine to go to.
        SchedulerTest::TearDown();
        CCScriptEngineRegistry::sharedRegistry()->installScriptEngine(nullptr);
    }
    RecordingEngine* engine = nullptr;
};

TEST_F(ScriptTimerTest, ScriptTimersFireUntilTheirEntryIsUnscheduled)
{
    unsigned int every = scheduler->scheduleScriptFunc(7, 0.0f, false);
    unsigned int slow = scheduler->scheduleScriptFunc(8, 1.0f, false);
    unsigned int paused = scheduler->scheduleScriptFunc(9, 0.0f, true);
    EXPECT_NE(every, slow);
    // Popped before the first step, so an entry kept alive only by an autoreleased reference would
    // show up below as missing firings.
    CCAutoreleasePoolStack::sharedPoolStack()->popPool();

    scheduler->setTimeScale(0.5f);
    step(5, 1.0f);  // 0.5 s per step after scaling
    std::vector<int> handlers;
    // After the starting step, handler 7 fires in each frame and handler 8 in every second one: 7,
    // then 8 7, then 7, then 8 7. Handler 9 was registered paused and must not appear.
    for (const auto& event : engine->events) {
        handlers.push_back(event.handler);
        EXPECT_FALSE(event.withNode);
    }
    // Last registered first; the repeat limit never removes a script timer.
    EXPECT_EQ(handlers, (std::vector<int> {7, 8, 7, 7, 8, 7}));
    EXPECT_FLOAT_EQ(engine->events[0].dt, 0.5f);
    EXPECT_FLOAT_EQ(engine->events[1].dt, 1.0f);

    scheduler->unscheduleScriptEntry(123456);  // nobody's id
    scheduler->unscheduleScriptEntry(every);
    engine->events.clear();
    step(2, 1.0f);
    // The one event is handler 8: it fired in the last step above, so it needs two more steps of
    // 0.5 s to reach its interval.
    EXPECT_EQ(engine->events.size(), 1u);
    // Unscheduling gives the handler back to the engine once. The unknown id released nothing.
    EXPECT_EQ(engine->released, (std::vector<int> {7}));
    (void)paused;
}

TEST_F(ScriptTimerTest, EngineOfTheExtendedKindHearsZeroPriorityUpdates)
{
    engine->kind = 2;
    Recorder* zero = new Recorder("zero", &log);
    Recorder* positive = new Recorder("positive", &log);
    scheduler->scheduleUpdate(zero, 0, false);
    scheduler->scheduleUpdate(positive, 3, false);
    step(1, 0.25f);
    // Two updates ran but only one event arrived, so the update at priority 3 was not reported.
    ASSERT_EQ(engine->events.size(), 1u);
    EXPECT_EQ(engine->events[0].handler, 0);
    EXPECT_FLOAT_EQ(engine->events[0].dt, 0.25f);
    scheduler->unscheduleAllForTarget(zero);
    scheduler->unscheduleAllForTarget(positive);
    zero->release();
    positive->release();
}

}  // namespace
