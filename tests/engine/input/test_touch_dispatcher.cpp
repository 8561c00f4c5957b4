/*
 * Drives the touch and keypad dispatchers with delegates that log their calls, then compares the
 * log with the exact order expected. A test registers layers, a helper clears the log and sends
 * one phase, wheel turn or key through the dispatcher, and the layers' callbacks append to the
 * fixture's shared log. After logging, a callback runs its layer's hook, if set; that is how tests
 * add, remove or re-sort handlers in the middle of a delivery. The fixtures own one reference to
 * each layer, so at teardown the dispatcher must go first and the pool be drained before the
 * counts can be checked.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/CCArray.h"
#include "engine/base/CCAutoreleasePool.h"
#include "engine/base/CCSet.h"
#include "engine/input/CCKeypadDelegate.h"
#include "engine/input/CCKeypadDispatcher.h"
#include "engine/input/CCTouchDelegateProtocol.h"
#include "engine/input/CCTouchDispatcher.h"
#include "engine/input/CCTouchHandler.h"
#include "engine/platform/CCTouch.h"
#include "support/scene_fixture.h"

using namespace engine;

namespace {

using Log = std::vector<std::string>;

// A delegate that logs every call as "<name>.<phase><touch ids>" and claims
// the touches whose ids it is told to.
class Layer : public CCObject, public CCTouchDelegate, public CCKeypadDelegate {
public:
    // The log is borrowed, not owned: it belongs to the fixture and has to outlive the layer.
    Layer(std::string name, Log* log, std::vector<int> claims = {})
        : name(std::move(name)), log(log), claims(std::move(claims))
    { }

    // The return value is the claim. The call is logged and the hook run before the ids are
    // checked, so refused offers show in the log too: with claims {0}, touch 1 logs "began1" and
    // returns false.
    bool touchBegan(CCTouch* touch, CCEvent*) override
    {
        record("began", touch);
        for (int id : claims)
            if (id == touch->getID())
                return true;
        return false;
    }
    void touchMoved(CCTouch* touch, CCEvent*) override { record("moved", touch); }
    void touchEnded(CCTouch* touch, CCEvent*) override { record("ended", touch); }
    void touchCancelled(CCTouch* touch, CCEvent*) override { record("cancelled", touch); }
    // The set callbacks log ids in braces, "began{01}" against "began0" for a single touch, so a
    // log line also tells by which of the two paths a touch arrived.
    void touchesBegan(CCSet* touches, CCEvent*) override { recordSet("began", touches); }
    void touchesMoved(CCSet* touches, CCEvent*) override { recordSet("moved", touches); }
    void touchesEnded(CCSet* touches, CCEvent*) override { recordSet("ended", touches); }
    void touchesCancelled(CCSet* touches, CCEvent*) override { recordSet("cancelled", touches); }
    // Logs only x and the vertical turn, cut to whole numbers: a turn of -2 at (40, 50) gives
    // "wheel(40,-2)". The hook runs before the answer is returned, while the dispatcher is still
    // asking its handlers.
    bool wheelTurned(const CCPoint& at, float dx, float dy) override
    {
        log->push_back(name + ".wheel(" + std::to_string(static_cast<int>(at.x)) + "," +
            std::to_string(static_cast<int>(dy)) + ")");
        (void)dx;
        if (hook)
            hook();
        return takesWheel;
    }
    void onBackKey() override
    {
        log->push_back(name + ".back");
        if (hook)
            hook();
    }
    void onMenuKey() override
    {
        log->push_back(name + ".menu");
        if (hook)
            hook();
    }

    std::string name;
    Log* log;
    // Touch ids for which touchBegan returns true; an empty list refuses every touch but still
    // logs the offer.
    std::vector<int> claims;
    // Runs inside the dispatcher's call, after the log line is written. It stays set until a test
    // clears it, so it would act again on the next delivery.
    std::function<void()> hook;
    // The answer wheelTurned gives: false lets the turn go on to the next handler.
    bool takesWheel = false;

private:
    void record(const char* phase, CCTouch* touch)
    {
        log->push_back(name + "." + phase + std::to_string(touch->getID()));
        if (hook)
            hook();
    }
    // Sorts the ids first, so the expected text does not hang on the set's own iteration order.
    // They are joined without a separator, which is unambiguous only while ids have one digit, as
    // 0 and 1 do here.
    void recordSet(const char* phase, CCSet* touches)
    {
        std::string ids;
        std::vector<int> sorted;
        // The cast relies on the set holding nothing but touches, which deliver() ensures.
        for (CCSetIterator it = touches->begin(); it != touches->end(); ++it)
            sorted.push_back(static_cast<CCTouch*>(*it)->getID());
        std::sort(sorted.begin(), sorted.end());
        for (int id : sorted)
            ids += std::to_string(id);
        log->push_back(name + "." + phase + "{" + ids + "}");
        if (hook)
            hook();
    }
};

// Keeps the same two touch objects for the whole test, so a touch claimed in one delivery is the
// very object that moves or ends in a later one.
class TouchDispatcherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dispatcher = new CCTouchDispatcher();
        dispatcher->init();
        for (int id = 0; id < 2; ++id) {
            touches[id] = new CCTouch();
            touches[id]->setTouchInfo(id, 10.0f * id, 10.0f);
        }
    }
    // The order matters: releasing the dispatcher and draining the pool lets the handlers drop
    // their delegates, so the one reference left is the fixture's own. A higher count means
    // something still holds the layer. The check does not abort, so the remaining layers and
    // touches are released as well.
    void TearDown() override
    {
        dispatcher->release();
        drain();
        for (Layer* layer : layers) {
            EXPECT_EQ(layer->retainCount(), 1u) << layer->name << " still held";
            layer->release();
        }
        for (CCTouch* touch : touches)
            touch->release();
    }

    // Handlers are made autoreleased: they let go of their delegates when
    // the pool drains at the end of the frame.
    static void drain() { CCAutoreleasePoolStack::sharedPoolStack()->popPool(); }

    // The layer starts with the single reference from new, which TearDown gives back; tests must
    // not release it themselves.
    Layer* layer(const char* name, std::vector<int> claims = {})
    {
        layers.push_back(new Layer(name, &log, std::move(claims)));
        return layers.back();
    }

    // Delivers one phase for the given touch ids and returns the calls made.
    Log deliver(unsigned int phase, std::vector<int> ids)
    {
        // Clearing first means the result holds this phase's calls only, not those of earlier
        // deliveries.
        log.clear();
        CCSet* set = new CCSet();
        for (int id : ids)
            set->addObject(touches[id]);
        vmtest::dispatchTouches(dispatcher, static_cast<int>(phase), set);
        set->release();
        return log;
    }

    CCTouchDispatcher* dispatcher = nullptr;
    CCTouch* touches[2] = {};
    std::vector<Layer*> layers;
    Log log;
};

// Touch 0 is claimed by the menu in front, touch 1 only by the layer behind;
// both swallow, so the standard handler sees neither.
TEST_F(TouchDispatcherTest, TargetedByPriorityClaimingAndSwallowingThenStandard)
{
    // The layer behind is registered before the menu, yet -128 sorts ahead of 0, so the order
    // comes from priority and not from registration. The menu swallows touch 0, so "back" is not
    // offered it although it would claim it.
    Layer* back = layer("back", {0, 1});
    Layer* menu = layer("menu", {0});
    Layer* plain = layer("plain");
    dispatcher->addStandardHandler(plain, 0);
    dispatcher->addTargetedHandler(back, 0, true);
    dispatcher->addTargetedHandler(menu, -128, true);

    // Touches go one by one: each through the targeted handlers in order.
    EXPECT_EQ(deliver(kCCTouchBegan, {0, 1}), (Log {"menu.began0", "menu.began1", "back.began1"}));
    // Later phases reach only the handler that claimed each touch.
    EXPECT_EQ(deliver(kCCTouchMoved, {0, 1}), (Log {"menu.moved0", "back.moved1"}));
    EXPECT_EQ(deliver(kCCTouchEnded, {0}), (Log {"menu.ended0"}));
    EXPECT_EQ(deliver(kCCTouchCancelled, {1}), (Log {"back.cancelled1"}));
    // Ended and cancelled touches are no longer claimed.
    EXPECT_EQ(deliver(kCCTouchMoved, {0, 1}), (Log {"plain.moved{01}"}));

    dispatcher->removeAllHandlers();
}

TEST_F(TouchDispatcherTest, ClaimingWithoutSwallowingLeavesTheTouchForOthers)
{
    Layer* front = layer("front", {0});
    Layer* behind = layer("behind", {0});
    Layer* plain = layer("plain");
    dispatcher->addTargetedHandler(front, -1, false);
    dispatcher->addTargetedHandler(behind, 0, true);
    dispatcher->addStandardHandler(plain, 0);

    // Both targeted layers claim touch 0, since the front one does not swallow it; the one behind
    // does, which leaves only touch 1 for the standard handler. That set is delivered once all
    // touches have been through the targeted handlers.
    EXPECT_EQ(deliver(kCCTouchBegan, {0, 1}),
        (Log {"front.began0", "behind.began0", "front.began1", "behind.began1", "plain.began{1}"}));
    // Touch 0 ends at both of its claimers, while touch 1, claimed by neither, ends only at the
    // standard handler.
    EXPECT_EQ(deliver(kCCTouchEnded, {0, 1}), (Log {"front.ended0", "behind.ended0", "plain.ended{1}"}));

    // Only standard handlers: they get the whole set as it came.
    dispatcher->removeHandler(front);
    dispatcher->removeHandler(behind);
    EXPECT_EQ(deliver(kCCTouchBegan, {0, 1}), (Log {"plain.began{01}"}));
    dispatcher->removeAllHandlers();
}

TEST_F(TouchDispatcherTest, EqualPrioritiesServeTheNewestFirstAndDelegatesAreHeld)
{
    Layer* older = layer("older");
    Layer* newer = layer("newer");
    dispatcher->addTargetedHandler(older, 5, true);
    dispatcher->addTargetedHandler(newer, 5, true);
    dispatcher->addTargetedHandler(newer, -7, false);  // already registered: ignored
    // One reference is the fixture's, the other the handler's.
    EXPECT_EQ(older->retainCount(), 2u);
    EXPECT_EQ(deliver(kCCTouchBegan, {0}), (Log {"newer.began0", "older.began0"}));

    // A new priority re-sorts the handlers.
    dispatcher->setHandlerPriority(10, newer);
    // At priority 10 the newer layer now comes after the older one, still at 5. Neither claims the
    // touch, so both are offered it.
    EXPECT_EQ(deliver(kCCTouchBegan, {0}), (Log {"older.began0", "newer.began0"}));
    EXPECT_EQ(dispatcher->handlerForDelegate(newer)->getPriority(), 10);

    dispatcher->removeHandler(older);
    // Without the drain the removed handler would still hold its delegate and the count would stay
    // at 2.
    drain();
    EXPECT_EQ(older->retainCount(), 1u);
    EXPECT_EQ(dispatcher->handlerForDelegate(older), nullptr);
    dispatcher->removeAllHandlers();
}

TEST_F(TouchDispatcherTest, RemovalDuringADeliveryWaitsUntilItEnds)
{
    Layer* leaving = layer("leaving", {0});
    Layer* behind = layer("behind", {0});
    dispatcher->addTargetedHandler(leaving, 0, false);
    dispatcher->addTargetedHandler(behind, 1, false);
    // Both layers must claim touch 0 first, otherwise its end would reach neither. The hook is set
    // only afterwards, so that the removal happens during the ended phase.
    deliver(kCCTouchBegan, {0});

    leaving->hook = [&] {
        dispatcher->removeHandler(leaving);
        // Still registered until the delivery is over.
        EXPECT_NE(dispatcher->handlerForDelegate(leaving), nullptr);
        // The second reference shows that the handler still holds its delegate while the
        // delegate's own callback is running.
        EXPECT_EQ(leaving->retainCount(), 2u);
    };
    EXPECT_EQ(deliver(kCCTouchEnded, {0}), (Log {"leaving.ended0", "behind.ended0"}));
    EXPECT_EQ(dispatcher->handlerForDelegate(leaving), nullptr);
    drain();
    EXPECT_EQ(leaving->retainCount(), 1u);
    dispatcher->removeAllHandlers();
}

TEST_F(TouchDispatcherTest, RemovedAndAddedAgainInOneDeliveryKeepsTheOldHandler)
{
    Layer* layerA = layer("a", {0});
    Layer* other = layer("other");
    dispatcher->addTargetedHandler(layerA, 3, true);
    dispatcher->addTargetedHandler(other, 4, false);

    // The layer swallows touch 0, so "other" is not offered it and this hook runs just once. The
    // new registration differs in both priority and swallowing, so the checks below can tell which
    // handler was kept.
    layerA->hook = [&] {
        dispatcher->removeHandler(layerA);
        dispatcher->addTargetedHandler(layerA, -50, false);
        // Added and removed again: the newcomer never joins.
        dispatcher->addStandardHandler(other, 0);
        // This undoes only the waiting standard registration. The targeted handler "other" already
        // had stays, hence two targeted handlers and no standard one at the end.
        dispatcher->removeHandler(other);
    };
    deliver(kCCTouchBegan, {0});
    layerA->hook = nullptr;

    CCTouchHandler* handler = dispatcher->handlerForDelegate(layerA);
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->getPriority(), 3);
    // The cast is valid because this layer is only ever registered as a targeted handler.
    EXPECT_TRUE(static_cast<CCTargetedTouchHandler*>(handler)->isSwallowsTouches());
    EXPECT_EQ(dispatcher->getTargetedHandlers()->count(), 2u);
    EXPECT_EQ(dispatcher->getStandardHandlers()->count(), 0u);
    dispatcher->removeAllHandlers();
}

TEST_F(TouchDispatcherTest, AddedDuringADeliveryJoinsAfterIt)
{
    Layer* first = layer("first");
    Layer* late = layer("late", {0});
    dispatcher->addTargetedHandler(first, 0, false);
    // Priority -1 puts the late layer ahead of the first, and it claims and swallows touch 0. So
    // the second delivery reaches it alone, while the first delivery does not reach it at all.
    first->hook = [&] { dispatcher->addTargetedHandler(late, -1, true); };
    EXPECT_EQ(deliver(kCCTouchBegan, {0}), (Log {"first.began0"}));
    first->hook = nullptr;
    EXPECT_EQ(deliver(kCCTouchBegan, {0}), (Log {"late.began0"}));
    dispatcher->removeAllHandlers();
}

TEST_F(TouchDispatcherTest, RemoveAllFromADelegateEmptiesAfterTheDelivery)
{
    Layer* first = layer("first");
    Layer* second = layer("second");
    Layer* plain = layer("plain");
    dispatcher->addTargetedHandler(first, 0, false);
    dispatcher->addTargetedHandler(second, 1, false);
    dispatcher->addStandardHandler(plain, 0);
    // The removal is asked for at the very first call, yet the second targeted handler and the
    // standard one are still served; both lists are empty only afterwards.
    first->hook = [&] { dispatcher->removeAllHandlers(); };

    EXPECT_EQ(deliver(kCCTouchBegan, {0}), (Log {"first.began0", "second.began0", "plain.began{0}"}));
    EXPECT_EQ(dispatcher->getTargetedHandlers()->count(), 0u);
    EXPECT_EQ(dispatcher->getStandardHandlers()->count(), 0u);
}

TEST_F(TouchDispatcherTest, PriorityChangedDuringADeliveryDoesNotDisturbIt)
{
    Layer* first = layer("first");
    Layer* second = layer("second");
    Layer* third = layer("third");
    dispatcher->addTargetedHandler(first, 1, false);
    dispatcher->addTargetedHandler(second, 2, false);
    dispatcher->addTargetedHandler(third, 3, false);
    // Re-sorting the list in the middle of a walk by index would turn first, second, third into
    // second, third, first: the next step would land on the third, miss the second and offer the
    // touch to the first again.
    first->hook = [&] { dispatcher->setHandlerPriority(10, first); };

    // Every handler is offered the touch once, in the old order.
    EXPECT_EQ(deliver(kCCTouchBegan, {0}), (Log {"first.began0", "second.began0", "third.began0"}));
    first->hook = nullptr;
    EXPECT_EQ(deliver(kCCTouchBegan, {0}), (Log {"second.began0", "third.began0", "first.began0"}));
    dispatcher->removeAllHandlers();
}

// The wheel goes to the targeted handlers in the touches' order until one
// takes it; standard handlers never hear it, and a handler removed while
// the turn is asked about hears it to its end.
TEST_F(TouchDispatcherTest, TheWheelGoesInPriorityOrderToTheFirstThatTakesIt)
{
    Layer* front = layer("front");
    Layer* list = layer("list");
    Layer* behind = layer("behind");
    Layer* plain = layer("plain");
    dispatcher->addTargetedHandler(behind, 0, true);
    dispatcher->addTargetedHandler(list, -128, false);
    dispatcher->addTargetedHandler(front, -200, true);
    // At -300 this layer would come before all the others if standard handlers were asked about
    // the wheel, so its absence from the log is telling.
    dispatcher->addStandardHandler(plain, -300);
    list->takesWheel = true;
    // The list is removed before its own turn comes, yet it still hears this turn and takes it, so
    // the layer behind is not asked.
    front->hook = [&] { dispatcher->removeHandler(list); };

    log.clear();
    dispatcher->dispatchWheel(CCPoint(40, 50), 0, -2);
    EXPECT_EQ(log, (Log {"front.wheel(40,-2)", "list.wheel(40,-2)"}));
    // Cleared so that the next turn does not try to remove the list a second time.
    front->hook = nullptr;
    log.clear();
    dispatcher->dispatchWheel(CCPoint(40, 50), 0, 1);
    EXPECT_EQ(log, (Log {"front.wheel(40,1)", "behind.wheel(40,1)"}))
        << "the list was removed after the turn";
    dispatcher->setDispatchEnabled(false);
    log.clear();
    dispatcher->dispatchWheel(CCPoint(40, 50), 0, 1);
    EXPECT_TRUE(log.empty());
    dispatcher->removeAllHandlers();
}

TEST_F(TouchDispatcherTest, DisabledDispatchDeliversNothing)
{
    Layer* claimer = layer("claimer", {0});
    Layer* plain = layer("plain");
    dispatcher->addTargetedHandler(claimer, 0, true);
    dispatcher->addStandardHandler(plain, 0);
    // Leaves touch 0 claimed before dispatch is switched off.
    deliver(kCCTouchBegan, {0});

    dispatcher->setDispatchEnabled(false);
    // The end of touch 0 is dropped along with the calls, so its claim is not cleared either. That
    // is why the later move still goes to the claimer.
    EXPECT_EQ(deliver(kCCTouchEnded, {0}), Log {});
    EXPECT_EQ(deliver(kCCTouchBegan, {1}), Log {});
    EXPECT_EQ(deliver(kCCTouchEnded, {1}), Log {});

    dispatcher->setDispatchEnabled(true);
    // The claim made before is still there; touch 1 was never seen.
    EXPECT_EQ(deliver(kCCTouchMoved, {0, 1}), (Log {"claimer.moved0", "plain.moved{1}"}));
    dispatcher->removeAllHandlers();
}

// Shares the log and layer ownership of the touch fixture, but its dispatcher is created with the
// fixture object and needs no init() call.
class KeypadDispatcherTest : public ::testing::Test {
protected:
    // Same order as for touches: dispatcher, then pool, then the count of each layer.
    void TearDown() override
    {
        dispatcher->release();
        CCAutoreleasePoolStack::sharedPoolStack()->popPool();
        for (Layer* layer : layers) {
            EXPECT_EQ(layer->retainCount(), 1u) << layer->name << " still held";
            layer->release();
        }
    }
    Layer* layer(const char* name)
    {
        layers.push_back(new Layer(name, &log));
        return layers.back();
    }
    // Returns the calls made for one key; the dispatcher's own result is dropped here, so the test
    // that needs it calls the dispatcher directly.
    Log press(ccKeypadMSGType key)
    {
        log.clear();
        dispatcher->dispatchKeypadMSG(key);
        return log;
    }

    CCKeypadDispatcher* dispatcher = new CCKeypadDispatcher();
    std::vector<Layer*> layers;
    Log log;
};

TEST_F(KeypadDispatcherTest, DelegatesReceiveBackAndMenuKeys)
{
    Layer* first = layer("first");
    Layer* second = layer("second");
    // With no delegate registered, the key is reported as not handled.
    EXPECT_FALSE(dispatcher->dispatchKeypadMSG(kTypeBackClicked));
    dispatcher->addKeypadDelegate(first);
    dispatcher->addKeypadDelegate(second);
    EXPECT_EQ(first->retainCount(), 2u);

    // Keypad delegates have no priority: they are called in the order they were added, and the
    // first does not keep the key from the second.
    EXPECT_EQ(press(kTypeBackClicked), (Log {"first.back", "second.back"}));
    EXPECT_EQ(press(kTypeMenuClicked), (Log {"first.menu", "second.menu"}));

    dispatcher->removeKeypadDelegate(first);
    EXPECT_EQ(press(kTypeBackClicked), (Log {"second.back"}));
    dispatcher->removeKeypadDelegate(second);
}

TEST_F(KeypadDispatcherTest, ChangesMadeWhileAKeyIsDeliveredWaitForTheEnd)
{
    Layer* closing = layer("closing");
    Layer* after = layer("after");
    Layer* opened = layer("opened");
    dispatcher->addKeypadDelegate(closing);
    dispatcher->addKeypadDelegate(after);
    // Removes the layer being called and adds another. The first key still reaches "after" and not
    // "opened"; the second key finds "opened" at the end of the list.
    closing->hook = [&] {
        dispatcher->removeKeypadDelegate(closing);
        dispatcher->addKeypadDelegate(opened);
    };

    EXPECT_EQ(press(kTypeBackClicked), (Log {"closing.back", "after.back"}));
    closing->hook = nullptr;
    EXPECT_EQ(press(kTypeBackClicked), (Log {"after.back", "opened.back"}));

    dispatcher->removeKeypadDelegate(after);
    dispatcher->removeKeypadDelegate(opened);
}

}  // namespace
