/*
 * Drives an action manager one update at a time and checks which actions it starts, ticks, halts
 * and releases, and in what order. The scripted actions append to one shared log, and each
 * simulated frame clears that log, runs an update and joins the entries into a line to compare.
 * Callbacks fired from inside a tick or a halt change the manager while it is walking its targets.
 * Ownership is read from retain counts and from a counter of destroyed actions, which means
 * something only once the autorelease pool has let go of them. The later tests cover speed
 * scaling, following a node within a boundary, and how targets are told apart.
 */
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <functional>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "engine/base/CCAutoreleasePool.h"
#include "engine/base/CCSet.h"
#include "engine/scene/CCAction.h"
#include "engine/scene/CCActionManager.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCNode.h"
#include "support/action_test.h"

using namespace engine;

namespace {

// An action that is done after a set number of ticks and logs what happens
// to it.
class Probe : public CCFiniteTimeAction {
public:
    // Both `log` and `deaths` are borrowed and must outlive the action. `deaths` may be null, in
    // which case destruction goes uncounted.
    Probe(std::string name, int ticksToFinish, std::vector<std::string>* log, int* deaths = nullptr)
        : name(std::move(name)), ticksToFinish(ticksToFinish), log(log), deaths(deaths)
    { }
    ~Probe() override
    {
        if (deaths)
            ++*deaths;
    }

    void startWithTarget(CCNode* target) override
    {
        CCFiniteTimeAction::startWithTarget(target);
        log->push_back(name + ".start");
    }
    void tick(float delta) override
    {
        ++ticks;
        elapsed += delta;
        log->push_back(name);
        // Called last, once the tick is counted and logged, so a callback that removes this action
        // or adds another sees a finished step.
        if (onTick)
            onTick();
    }
    // With `ticksToFinish` 1 the action is done right after its first tick.
    bool isDone() override { return ticks >= ticksToFinish; }
    void halt() override
    {
        log->push_back(name + ".halt");
        CCFiniteTimeAction::halt();
        // Runs after the base class has halted, so the callback may remove the action from its
        // manager without cutting the halt short.
        if (onHalt)
            onHalt();
    }

    std::string name;
    int ticksToFinish;
    std::vector<std::string>* log;
    int* deaths;
    int ticks = 0;
    float elapsed = 0.0f;
    std::function<void()> onTick;
    std::function<void()> onHalt;
};

// An action that runs for its duration of frame time.
class Timed : public CCFiniteTimeAction {
public:
    explicit Timed(float duration) { m_duration = duration; }
    void tick(float delta) override { elapsed += delta; }
    bool isDone() override { return elapsed >= m_duration; }
    // The copy gets the duration but not the elapsed time, so it starts from zero. The caller owns
    // the returned reference.
    CCObject* copyWithZone(CCZone* zone) override
    {
        Timed* copy = new Timed(m_duration);
        CCZone own(copy);
        CCFiniteTimeAction::copyWithZone(zone ? zone : &own);
        return copy;
    }
    float elapsed = 0.0f;
};

class ActionManagerTest : public actiontest::ActionTest<> {
protected:
    // The returned pointer is autoreleased: once the pool is popped, it stays valid only while the
    // manager holds the action.
    Probe* probe(const std::string& name, int ticks, int* deaths = nullptr)
    {
        Probe* action = new Probe(name, ticks, &log, deaths);
        action->autorelease();
        return action;
    }

    std::string frame(float delta = 0.1f)
    {
        // Start entries are logged when an action is added, so without this they would show up in
        // the next frame's line.
        log.clear();
        manager->update(delta);
        std::string line;
        for (const std::string& entry : log)
            line += (line.empty() ? "" : " ") + entry;
        return line;
    }

    std::vector<std::string> log;
};

TEST_F(ActionManagerTest, StartsStepsThenHaltsAndDropsFinishedActions)
{
    manager->addAction(probe("a", 2), node, false);
    manager->addAction(probe("b", 1), node, false);
    EXPECT_EQ(log, (std::vector<std::string> {"a.start", "b.start"}));
    // Two actions, yet one extra reference: the target is retained once for its entry, not once
    // per action.
    EXPECT_EQ(node->retainCount(), 2u);  // the manager holds the target

    EXPECT_EQ(frame(), "a b b.halt");
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(node), 1u);
    EXPECT_EQ(frame(), "a a.halt");
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(node), 0u);
    // Dropping the last action also drops the entry, and with it the reference to the target.
    EXPECT_EQ(node->retainCount(), 1u);
    EXPECT_EQ(frame(), "");
}

TEST_F(ActionManagerTest, ActionRemovingItselfFinishesItsTickAndTheNextOneStillRuns)
{
    int deaths = 0;
    Probe* a = probe("a", 100, &deaths);
    manager->addAction(a, node, false);
    manager->addAction(probe("b", 100), node, false);
    manager->addAction(probe("c", 100), node, false);
    CCAutoreleasePoolStack::sharedPoolStack()->popPool();  // the manager holds the only references

    // The lambda is stored inside the action it removes. If the manager freed the action at once,
    // the rest of this body would run from destroyed storage, so the release has to wait until the
    // tick returns.
    a->onTick = [&] {
        manager->removeAction(a);
        EXPECT_EQ(deaths, 0);
        log.push_back("a.after");
    };
    // Removed early: released without a halt.
    EXPECT_EQ(frame(), "a a.after b c");
    EXPECT_EQ(deaths, 1);
    // `b` ticked in the same frame, which shows that taking `a` out of the list did not make the
    // walk skip its follower.
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(node), 2u);
    manager->removeAllActionsFromTarget(node);
}

TEST_F(ActionManagerTest, FinishedActionWhoseHaltStopsItsTargetIsReleasedOnce)
{
    int deaths = 0;
    Probe* a = probe("a", 1, &deaths);
    manager->addAction(a, node, false);
    manager->addAction(probe("b", 100, &deaths), node, false);
    CCAutoreleasePoolStack::sharedPoolStack()->popPool();  // the manager holds the only references
    // `a` is already finished when its halt empties the target, so two paths want to drop it: this
    // removal and the manager's own clearing of finished actions.
    a->onHalt = [&] { manager->removeAllActionsFromTarget(node); };

    EXPECT_EQ(frame(), "a a.halt");
    // One death each for `a` and `b`. `b` was removed before its turn and so never ticked.
    EXPECT_EQ(deaths, 2);
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(node), 0u);
    EXPECT_EQ(node->retainCount(), 1u);
}

TEST_F(ActionManagerTest, RemovingAllFromTheTargetDuringItsStep)
{
    CCNode* other = new CCNode();
    Probe* a = probe("a", 100);
    manager->addAction(a, node, false);
    manager->addAction(probe("b", 100), node, false);
    manager->addAction(probe("o", 100), other, false);

    a->onTick = [&] { manager->removeAllActionsFromTarget(node); };
    EXPECT_EQ(frame(), "a o");
    EXPECT_EQ(node->retainCount(), 1u);  // entry freed after the walk moved on

    // An action added in the meantime keeps the entry and waits for the
    // next update (it did not land behind the index).
    Probe* c = probe("c", 100);
    manager->addAction(c, node, false);
    // Here the entry is emptied and refilled within one tick. `d` is started at once but gets its
    // first tick in the next frame.
    c->onTick = [&] {
        manager->removeAllActionsFromTarget(node);
        manager->addAction(probe("d", 100), node, false);
    };
    // The target's new entry comes after the other target's in the walk.
    EXPECT_EQ(frame(), "o c d.start");
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(node), 1u);
    EXPECT_EQ(frame(), "o d");

    manager->removeAllActions();
    EXPECT_EQ(node->retainCount(), 1u);
    EXPECT_EQ(other->retainCount(), 1u);
    other->release();
}

TEST_F(ActionManagerTest, ActionAddedBehindTheIndexRunsInTheSameUpdate)
{
    Probe* a = probe("a", 1);
    manager->addAction(a, node, false);
    // `late` is appended after `a`, which still occupies its slot, so the walk reaches it in this
    // update. Its start is logged inside the tick of `a`, before `a` is halted.
    a->onTick = [&] { manager->addAction(probe("late", 1), node, false); };
    EXPECT_EQ(frame(), "a late.start a.halt late late.halt");
    EXPECT_EQ(node->retainCount(), 1u);
}

TEST_F(ActionManagerTest, PausedTargetsAndTags)
{
    Probe* first = probe("first", 100);
    first->setTag(7);
    Probe* second = probe("second", 100);
    second->setTag(7);
    manager->addAction(first, node, true);
    // The entry exists already: the second action is paused too.
    manager->addAction(second, node, false);
    EXPECT_TRUE(manager->isTargetPaused(node));
    EXPECT_EQ(frame(), "");

    EXPECT_EQ(manager->getActionByTag(7, node), first);
    EXPECT_EQ(manager->getActionByTag(8, node), nullptr);
    // Removes one match, not both: lookup goes in the order of adding, so `second` is found next.
    manager->removeActionByTag(7, node);
    EXPECT_EQ(manager->getActionByTag(7, node), second);

    CCNode* other = new CCNode();
    manager->addAction(probe("other", 100), other, false);
    CCSet* paused = manager->pauseAllRunningActions();
    // `node` was paused beforehand and is therefore not in the set. Resuming the set leaves it
    // paused, which is why it is resumed separately below.
    EXPECT_EQ(paused->count(), 1);
    EXPECT_TRUE(paused->containsObject(other));
    EXPECT_EQ(frame(), "");

    manager->resumeTargets(paused);
    manager->resumeTarget(node);
    EXPECT_EQ(frame(), "second other");

    manager->removeAllActions();
    other->release();
}

TEST_F(ActionManagerTest, SpeedRunsItsInnerActionFaster)
{
    Timed* inner = new Timed(1.0f);
    inner->autorelease();
    CCSpeed* speed = CCSpeed::create(inner, 2.0f);
    manager->addAction(speed, node, false);
    EXPECT_EQ(inner->getTarget(), node);

    int frames = 0;
    // The limit of 100 frames keeps a speed action that never finishes from hanging the test.
    while (manager->numberOfRunningActionsInTarget(node) > 0 && frames < 100) {
        manager->update(0.125f);
        ++frames;
    }
    // Each update hands the inner action 0.125 * 2 = 0.25, so its duration of 1.0 is reached on
    // the fourth. These values are exact in binary, so no rounding can add a frame.
    EXPECT_EQ(frames, 4);  // 0.5 s of frame time
    EXPECT_EQ(inner->getTarget(), nullptr);  // halted with the speed action

    CCSpeed* copy = static_cast<CCSpeed*>(speed->copy());
    EXPECT_FLOAT_EQ(copy->getSpeed(), 2.0f);
    ASSERT_NE(copy->getInnerAction(), nullptr);
    // The inner action is duplicated rather than shared, so the two speed actions can run
    // independently.
    EXPECT_NE(copy->getInnerAction(), inner);
    EXPECT_FLOAT_EQ(copy->getInnerAction()->getDuration(), 1.0f);
    copy->release();
}

// Gives the director a window size without a GL view.
struct WindowSize : CCDirector {
    static void set(float width, float height)
    {
        // The member is reached through the derived class because it is not accessible from
        // outside. The resulting pointer has the base type, so it also applies to the shared
        // director, which is not a `WindowSize`.
        CCSize CCDirector::*field = &WindowSize::m_obWinSizeInPoints;
        CCDirector::sharedDirector()->*field = CCSize(width, height);
    }
};

// A boundary of zero size means none. `expected` is the target's position after one update.
struct FollowCase {
    CCRect boundary;
    CCPoint followed;
    CCPoint expected;
};

// "boundary 0,0 960x640, followed at 300,200" where a failure or the test
// list shows the parameter.
void PrintTo(const FollowCase& c, std::ostream* out)
{
    *out << "boundary " << c.boundary.origin.x << "," << c.boundary.origin.y << " " << c.boundary.size.width
         << "x" << c.boundary.size.height << ", followed at " << c.followed.x << "," << c.followed.y;
}

class FollowTable : public ActionManagerTest, public ::testing::WithParamInterface<FollowCase> { };

TEST_P(FollowTable, TargetKeepsTheFollowedNodeCentredWithinTheBoundary)
{
    const FollowCase& c = GetParam();
    WindowSize::set(480, 320);
    CCNode* followed = new CCNode();
    followed->setPosition(c.followed);
    // Following ends when the followed node is not running, so it has to enter a scene before the
    // first update.
    followed->onSceneEnter();
    // An unusual start position, so that a target left alone cannot be mistaken for one moved to
    // 0,0.
    node->setPosition(CCPoint(11, 13));

    manager->addAction(CCFollow::create(followed, c.boundary), node, false);
    manager->update(0.1f);
    EXPECT_FLOAT_EQ(node->getPosition().x, c.expected.x);
    EXPECT_FLOAT_EQ(node->getPosition().y, c.expected.y);
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(node), 1u);

    // Done once the followed node leaves the running scene.
    followed->onSceneExit();
    manager->update(0.1f);
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(node), 0u);
    followed->cleanup();
    followed->release();
    WindowSize::set(0, 0);
}

// Half the window is 240,160. Unbounded, 240 - 1000 = -760 and 160 + 50 = 210. The lower limits
// are window minus world, 480 - 960 = -480 and 320 - 640 = -320, so following 2000,2000 gives
// -1760,-1840 and is clamped to them.
INSTANTIATE_TEST_SUITE_P(Follow, FollowTable,
    ::testing::Values(
        // No boundary: half the window minus the followed position.
        FollowCase {CCRect(0, 0, 0, 0), CCPoint(1000, -50), CCPoint(-760, 210)},
        // A 960 x 640 world: x stays in [-480, 0], y in [-320, 0].
        FollowCase {CCRect(0, 0, 960, 640), CCPoint(300, 200), CCPoint(-60, -40)},
        FollowCase {CCRect(0, 0, 960, 640), CCPoint(2000, 2000), CCPoint(-480, -320)},
        FollowCase {CCRect(0, 0, 960, 640), CCPoint(-100, -100), CCPoint(0, 0)},
        // A world no larger than the window: the target never moves.
        FollowCase {CCRect(0, 0, 480, 320), CCPoint(300, 200), CCPoint(11, 13)}),
    [](const ::testing::TestParamInfo<FollowCase>& info) {
        const FollowCase& c = info.param;
        // Test names may not contain a minus sign or a point, so -50 becomes "m50" and fractions
        // are cut off.
        auto whole = [](float v) { return (v < 0 ? "m" : "") + std::to_string(int(v < 0 ? -v : v)); };
        return "boundary_" + whole(c.boundary.size.width) + "x" + whole(c.boundary.size.height) +
            "_followed_" + whole(c.followed.x) + "_" + whole(c.followed.y);
    });

TEST_F(ActionManagerTest, TargetsAreKeyedByTheWholePointer)
{
    const size_t page = 1 << 16;
    // The two addresses differ by exactly 1 << 32, so their low 32 bits are equal. A key cut to 32
    // bits would put both nodes in one entry, and each count below would be wrong.
    const uintptr_t base = uintptr_t(0x5b) << 40;
    // With this flag the mapping fails if the range is taken, instead of replacing what is there;
    // the test is then skipped.
    void* lo = mmap(reinterpret_cast<void*>(base), page, PROT_READ | PROT_WRITE,
        MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    void* hi = mmap(reinterpret_cast<void*>(base + (uintptr_t(1) << 32)), page, PROT_READ | PROT_WRITE,
        MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    if (lo == MAP_FAILED || hi == MAP_FAILED)
        GTEST_SKIP() << "could not place the two nodes";

    // Never released to zero: destroyed by hand below.
    CCNode* first = new (lo) CCNode();
    CCNode* second = new (hi) CCNode();
    manager->addAction(probe("first", 100), first, false);
    manager->addAction(probe("second", 100), second, false);
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(first), 1u);
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(second), 1u);
    EXPECT_EQ(frame(), "first second");

    manager->removeAllActionsFromTarget(first);
    EXPECT_EQ(frame(), "second");
    manager->removeAllActionsFromTarget(second);

    // The nodes live in mapped memory, so `delete` must never reach them. The manager has to let
    // go of them first, while they are still valid, and the pages go last.
    first->~CCNode();
    second->~CCNode();
    munmap(lo, page);
    munmap(hi, page);
}

}  // namespace
