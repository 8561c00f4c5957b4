/*
 * Runs instant actions through the action manager and checks their effect on a node, a sprite, a
 * recording receiver or a script engine. An instant action does nothing when it is added; it acts
 * in the next update and is gone from the manager after it. The tests also cover reverses and
 * copies, the references a call-back action holds, and its place at the end of a sequence. Actions
 * come from the autorelease pool, which lets a test reverse or copy one that the manager has
 * already dropped.
 */
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "engine/actions/CCActionInstant.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/base/CCAutoreleasePool.h"
#include "engine/base/CCScriptSupport.h"
#include "engine/base/TypeInfo.h"
#include "engine/scene/CCActionManager.h"
#include "engine/scene/CCNode.h"
#include "engine/sprites/CCSprite.h"
#include "support/gl_context.h"

using namespace engine;

namespace {

// Receives call-backs and records their arguments.
class Receiver : public CCObject {
public:
    // A pair of nulls still counts as an entry, so a call without arguments shows up in the order
    // of calls.
    void plain() { calls.push_back({nullptr, nullptr}); }
    void withNode(CCNode* node)
    {
        calls.push_back({node, nullptr});
        // The position is taken during the call. Reading it from the node afterwards would not
        // show where the node stood when the call-back ran.
        positions.push_back(node->getPositionX());
    }
    void withNodeAndData(CCNode* node, void* data) { calls.push_back({node, data}); }
    void withObject(CCObject* object) { calls.push_back({object, nullptr}); }

    std::vector<std::pair<CCObject*, void*>> calls;
    std::vector<float> positions;
};

// Counts calls of a handler given without a receiver; there must be none.
int g_callsOnNull = 0;
class NullProbe : public CCObject {
public:
    // The handler touches only a global counter and no member, so the count does not depend on a
    // receiver object existing.
    void hit() { ++g_callsOnNull; }
};

class RecordingScriptEngine : public CCScriptEngineProtocol {
public:
    // The vector belongs to the test and is only borrowed here. It must outlive the time the
    // engine is installed, and it can still be read once the engine has been removed.
    explicit RecordingScriptEngine(std::vector<std::pair<CCCallFunc*, CCNode*>>* seen) : seen(seen) { }
    int getEngineKind() override { return kScriptEngineLua; }
    int dispatchCallFuncEvent(CCCallFunc* action, CCNode* target) override
    {
        seen->push_back({action, target});
        return 0;
    }
    std::vector<std::pair<CCCallFunc*, CCNode*>>* seen;
};

class InstantActionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        manager = new CCActionManager();
        node = new CCNode();
        receiver = new Receiver();
    }
    // The three objects made with new are released by hand, and popping the pool then drops the
    // actions the test created.
    void TearDown() override
    {
        manager->release();
        node->release();
        receiver->release();
        CCAutoreleasePoolStack::sharedPoolStack()->popPool();
    }

    bool running(CCNode* target) { return manager->numberOfRunningActionsInTarget(target) > 0; }

    // Runs an instant action alone: it acts at the first frame step and is
    // dropped in the same step.
    void runOnce(CCAction* action, CCNode* target = nullptr)
    {
        // Leaving the target out means the fixture's own node. The sprite test passes its sprite
        // instead.
        target = target ? target : node;
        manager->addAction(action, target, false);
        manager->update(1.0f / 60);
        EXPECT_FALSE(running(target));
    }

    CCActionManager* manager = nullptr;
    CCNode* node = nullptr;
    Receiver* receiver = nullptr;
};

TEST_F(InstantActionsTest, VisibilityAndPlacementActAtTheNextFrameStep)
{
    struct Case {
        const char* what;
        std::function<CCFiniteTimeAction*()> make;
        bool visibleBefore;
        bool visibleAfter;
        bool reverseVisibleAfter;  // the reverse run on the result
    } cases[] = {
        {"show", [] { return CCShow::create(); }, false, true, false},
        {"hide", [] { return CCHide::create(); }, true, false, true},
        {"toggle shown", [] { return CCToggleVisibility::create(); }, true, false, true},
        {"toggle hidden", [] { return CCToggleVisibility::create(); }, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        node->setVisible(c.visibleBefore);
        CCFiniteTimeAction* action = c.make();
        manager->addAction(action, node, false);
        EXPECT_EQ(node->isVisible(), c.visibleBefore) << "nothing happens before the step";
        // A step of zero length is enough. Instant actions wait for an update, not for time to
        // pass.
        manager->update(0.0f);
        EXPECT_EQ(node->isVisible(), c.visibleAfter);
        EXPECT_FALSE(running(node));

        // The reverse is taken from an action that has already run, and it runs on the node as
        // that action left it. A toggle's reverse toggles again, so it restores the state from
        // before.
        CCFiniteTimeAction* reversed = action->reverse();
        ASSERT_NE(reversed, nullptr);
        runOnce(reversed);
        EXPECT_EQ(node->isVisible(), c.reverseVisibleAfter);
    }

    CCPlace* place = CCPlace::create(CCPoint(12, -3));
    runOnce(place);
    EXPECT_TRUE(node->getPosition().equals(CCPoint(12, -3)));
    // Placing keeps no old position to go back to. The node is moved away first, so that the
    // reverse visibly puts it at (12, -3) again rather than finding it there.
    node->setPosition(CCPoint(0, 0));
    runOnce(place->reverse());
    EXPECT_TRUE(node->getPosition().equals(CCPoint(12, -3)));
}

TEST_F(InstantActionsTest, FlipsAndTheirReversesOnASprite)
{
    // The sprite is created only after a GL context is known to exist; without one the test stops
    // here.
    ASSERT_TRUE(vmtest::ensureGLContext());
    CCSprite* sprite = CCSprite::create();
    ASSERT_NE(sprite, nullptr);

    CCFlipX* flipX = CCFlipX::create(true);
    runOnce(flipX, sprite);
    EXPECT_TRUE(sprite->isFlipX());
    runOnce(flipX->reverse(), sprite);
    EXPECT_FALSE(sprite->isFlipX());

    CCFlipY* flipY = CCFlipY::create(true);
    // The copy runs instead of the original, which shows that the flag is carried over. The
    // reverse below is then taken from the original.
    runOnce(static_cast<CCAction*>(flipY->copy()->autorelease()), sprite);
    EXPECT_TRUE(sprite->isFlipY());
    runOnce(flipY->reverse(), sprite);
    EXPECT_FALSE(sprite->isFlipY());
}

TEST_F(InstantActionsTest, CallFunctionActionsCallTheirTargets)
{
    int data = 42;
    CCObject* payload = new CCObject();

    runOnce(CCCallFunc::create(receiver, CC_CALLFUNC_HANDLER(Receiver::plain)));
    runOnce(CCCallFuncN::create(receiver, CC_CALLFUNCN_HANDLER(Receiver::withNode)));
    runOnce(CCCallFuncND::create(receiver, CC_CALLFUNCND_HANDLER(Receiver::withNodeAndData), &data));
    runOnce(CCCallFuncO::create(receiver, CC_CALLFUNCO_HANDLER(Receiver::withObject), payload));

    // The order follows the four runs above. The plain form passes nothing, the node form its
    // target, the data form the target and the raw pointer, and the object form its stored object
    // instead of the node.
    const std::vector<std::pair<CCObject*, void*>> want = {
        {nullptr, nullptr}, {node, nullptr}, {node, &data}, {payload, nullptr}};
    EXPECT_EQ(receiver->calls, want);
    // The payload is released last because the receiver stores bare pointers, and the comparison
    // above needs this one to be valid.
    payload->release();
}

TEST_F(InstantActionsTest, CallFunctionActionsKeepTheirTargetAndObjectAlive)
{
    CCObject* payload = new CCObject();
    // The count is taken before the action exists, so that the action's own reference shows up as
    // exactly one more.
    const unsigned int receiverRefs = receiver->retainCount();
    CCCallFuncO* action = CCCallFuncO::create(receiver, CC_CALLFUNCO_HANDLER(Receiver::withObject), payload);
    // The test needs its own hold on the action besides the pool's, so that it decides when the
    // action goes away.
    action->retain();
    // The payload had two references, the test's and the action's. Dropping the test's leaves 1,
    // and a lower count would mean the action had only borrowed it.
    payload->release();
    EXPECT_EQ(payload->retainCount(), 1u) << "held by the action alone";
    EXPECT_EQ(receiver->retainCount(), receiverRefs + 1);

    runOnce(action);
    ASSERT_EQ(receiver->calls.size(), 1u);
    EXPECT_EQ(receiver->calls[0].first, payload);

    action->release();
    // Both holds on the action must go, the test's and the pool's. Only then is the receiver given
    // up and its count back at the start value.
    CCAutoreleasePoolStack::sharedPoolStack()->popPool();
    EXPECT_EQ(receiver->retainCount(), receiverRefs);
}

TEST_F(InstantActionsTest, CopiesAndReversesCallTheSameHandler)
{
    int data = 7;
    std::vector<CCFiniteTimeAction*> originals = {
        CCCallFunc::create(receiver, CC_CALLFUNC_HANDLER(Receiver::plain)),
        CCCallFuncN::create(receiver, CC_CALLFUNCN_HANDLER(Receiver::withNode)),
        CCCallFuncND::create(receiver, CC_CALLFUNCND_HANDLER(Receiver::withNodeAndData), &data),
        CCCallFuncO::create(receiver, CC_CALLFUNCO_HANDLER(Receiver::withObject), receiver),
    };
    // Each action adds three calls in a row: original, copy, reverse. Four actions make 12, and
    // the loop below compares entries i + 1 and i + 2 with entry i. A call-back has no opposite,
    // so its reverse repeats it.
    for (CCFiniteTimeAction* original : originals) {
        runOnce(original);
        runOnce(static_cast<CCAction*>(original->copy()->autorelease()));
        runOnce(original->reverse());
    }
    ASSERT_EQ(receiver->calls.size(), 12u);
    for (size_t i = 0; i < 12; i += 3) {
        EXPECT_EQ(receiver->calls[i + 1], receiver->calls[i]) << "copy of action " << i / 3;
        EXPECT_EQ(receiver->calls[i + 2], receiver->calls[i]) << "reverse of action " << i / 3;
    }
}

TEST_F(InstantActionsTest, CallBackAfterAMoveRunsOnceAtTheCompletingStep)
{
    manager->addAction(CCSequence::create(CCMoveBy::create(1.0f, CCPoint(100, 0)),
                           CCCallFuncN::create(receiver, CC_CALLFUNCN_HANDLER(Receiver::withNode)), nullptr),
        node, false);
    // The first delta is dropped, so these four steps bring the move to 0, 0.3, 0.6 and 0.9
    // seconds. The fifth passes 1 second, completes the move and fires the call-back in the same
    // step, with the node already at 100.
    for (int i = 0; i < 4; ++i)
        manager->update(0.3f);
    EXPECT_TRUE(receiver->calls.empty());
    manager->update(0.3f);
    EXPECT_EQ(receiver->positions, (std::vector<float> {100.0f}));
    EXPECT_FALSE(running(node));
}

TEST_F(InstantActionsTest, ScriptHandlersAreDispatchedToTheInstalledEngine)
{
    std::vector<std::pair<CCCallFunc*, CCNode*>> seen;
    // The engine is installed for this test only and taken out again before the checks, since it
    // writes to a vector that ends with this function.
    CCScriptEngineRegistry::sharedRegistry()->installScriptEngine(new RecordingScriptEngine(&seen));

    CCCallFunc* plain = CCCallFunc::create(3);
    CCCallFuncN* withNode = CCCallFuncN::create(4);
    runOnce(plain);
    runOnce(withNode);
    // The copy keeps handler 4 but reports itself as the calling action, so the engine can tell
    // the two apart.
    CCCallFunc* copy = static_cast<CCCallFunc*>(withNode->copy()->autorelease());
    runOnce(copy);

    CCScriptEngineRegistry::sharedRegistry()->installScriptEngine(nullptr);
    // A plain call-back is dispatched with a null target even though it ran on the node. The node
    // form passes the node.
    const std::vector<std::pair<CCCallFunc*, CCNode*>> want = {
        {plain, nullptr}, {withNode, node}, {copy, node}};
    EXPECT_EQ(seen, want);
    EXPECT_EQ(copy->getScriptHandler(), 4);

    // Without an engine a script call-back does nothing.
    runOnce(CCCallFunc::create(3));
    EXPECT_EQ(seen.size(), 3u);
}

TEST_F(InstantActionsTest, HandlerWithoutTargetIsNotCalled)
{
    // The counter is global and keeps its value between tests in one process, so it is cleared
    // first.
    g_callsOnNull = 0;
    runOnce(CCCallFunc::create(nullptr, CC_CALLFUNC_HANDLER(NullProbe::hit)));
    EXPECT_EQ(g_callsOnNull, 0);
}

TEST_F(InstantActionsTest, NodeDataAndObjectFormsShareOneTypeHash)
{
    // The string is the mangled name of engine::CCCallFunc. The three forms below report the hash
    // of that class rather than their own, so the hash cannot be used to tell them apart.
    const uint32_t family = typeNameHash("N6engine10CCCallFuncE");
    int data = 0;
    EXPECT_EQ(CCCallFuncN::create(receiver, CC_CALLFUNCN_HANDLER(Receiver::withNode))->typeHash(), family);
    EXPECT_EQ(
        CCCallFuncND::create(receiver, CC_CALLFUNCND_HANDLER(Receiver::withNodeAndData), &data)->typeHash(),
        family);
    EXPECT_EQ(CCCallFuncO::create(receiver, CC_CALLFUNCO_HANDLER(Receiver::withObject), nullptr)->typeHash(),
        family);
}

}  // namespace
