// Scene-graph node: child order, transforms and space conversions, the life
// cycle steps, timers and actions across removal, script events, and the
// parts few nodes use (user object and data, camera, the cached inverse).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/CCArray.h"
#include "engine/base/CCAutoreleasePool.h"
#include "engine/base/CCScriptSupport.h"
#include "engine/render/CCGLProgram.h"
#include "engine/scene/CCAction.h"
#include "engine/scene/CCActionManager.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCNode.h"
#include "engine/scene/CCScheduler.h"

using namespace engine;

namespace {

// One log serves every probe in a test, so entries from different nodes keep their true order. It
// is global: the fixture clears it before each test, and a test with several phases clears it
// between them before comparing again.
std::vector<std::string> g_nodeLog;

// Records its draws and life-cycle steps under its name.
class NodeProbe : public CCNode {
public:
    explicit NodeProbe(const std::string& name) : m_name(name) { }
    static NodeProbe* make(const std::string& name)
    {
        // The new probe's own reference goes to the autorelease pool, which the fixture pops in
        // TearDown. A test can therefore still read a probe after its parent has dropped it.
        NodeProbe* p = new NodeProbe(name);
        p->autorelease();
        return p;
    }
    void draw() override { g_nodeLog.push_back(m_name); }
    // Each life-cycle override logs first and calls CCNode second. The base call passes the step
    // on to the children, so a parent's entry comes before those of its subtree, as in
    // "stage:enter", "idle:enter", "kid:enter".
    void onSceneEnter() override
    {
        g_nodeLog.push_back(m_name + ":enter");
        CCNode::onSceneEnter();
    }
    void onSceneEnterTransitionDone() override
    {
        g_nodeLog.push_back(m_name + ":enterDone");
        CCNode::onSceneEnterTransitionDone();
    }
    void onSceneExitTransitionStart() override
    {
        g_nodeLog.push_back(m_name + ":exitStart");
        CCNode::onSceneExitTransitionStart();
    }
    void onSceneExit() override
    {
        g_nodeLog.push_back(m_name + ":exit");
        CCNode::onSceneExit();
    }
    void cleanup() override
    {
        g_nodeLog.push_back(m_name + ":cleanup");
        CCNode::cleanup();
    }
    // Timer handler for scheduleTimer. It counts calls and ignores the elapsed time, so tests
    // compare numbers of ticks and not durations.
    void tick(float) { ++m_ticks; }

    std::string m_name;
    int m_ticks = 0;
};

// Never finishes; counts its ticks.
class Hold : public CCAction {
public:
    // Since it is not done at any step, the action ends by removal alone, and a changed tick count
    // shows whether its target was paused.
    bool isDone() override { return false; }
    void tick(float) override { ++m_ticks; }
    int m_ticks = 0;
};

// Leaves its parent, with cleanup, while it is drawn.
class LeavesWhileDrawn : public CCNode {
public:
    // The flag belongs to the test and must outlive the node, because the destructor writes
    // through this pointer.
    explicit LeavesWhileDrawn(bool* destroyed) : m_destroyed(destroyed) { }
    ~LeavesWhileDrawn() override { *m_destroyed = true; }
    void draw() override { removeFromParentAndCleanup(true); }
    bool* m_destroyed;
};

// Script engine that reports a chosen kind and keeps the event numbers in the order they arrive.
// It ignores the node argument, so a test using it should drive one node at a time.
class ScriptRecorder : public CCScriptEngineProtocol {
public:
    explicit ScriptRecorder(int kind) : m_kind(kind) { }
    int getEngineKind() override { return m_kind; }
    int dispatchNodeEvent(CCNode*, int event) override
    {
        events.push_back(event);
        return 0;
    }
    int m_kind;
    std::vector<int> events;
};

// Fixture around the shared director's scheduler. That scheduler outlives each test, so a test
// that leaves a timer or action registered on it would affect the ones that follow.
class NodeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_nodeLog.clear();
        // Borrowed without a retain. A test that replaces the director's scheduler has to hold
        // this one itself until it is put back.
        scheduler = CCDirector::sharedDirector()->getScheduler();
    }
    void TearDown() override
    {
        // The script engine goes first, so nodes destroyed by the pool pop below find no recorder
        // installed, and nodes made in the next test start without one.
        CCScriptEngineRegistry::sharedRegistry()->installScriptEngine(nullptr);
        CCAutoreleasePoolStack::sharedPoolStack()->popPool();
    }
    // Advances the director's scheduler, which drives both the timers and the actions of nodes
    // using the director's pair.
    void step(float dt = 0.1f) { scheduler->update(dt); }

    CCScheduler* scheduler = nullptr;
};

// Compares with a small tolerance, as the rectangles come out of float transform arithmetic.
void expectRect(const CCRect& r, float x, float y, float w, float h)
{
    EXPECT_NEAR(r.origin.x, x, 1e-4);
    EXPECT_NEAR(r.origin.y, y, 1e-4);
    EXPECT_NEAR(r.size.width, w, 1e-4);
    EXPECT_NEAR(r.size.height, h, 1e-4);
}

}  // namespace

TEST_F(NodeTest, BoundingBoxFollowsAnchorScaleAndIgnoreAnchor)
{
    // The anchor in points is (20, 10). In the first case the left edge is 100 - 20 * 2 = 60 and
    // the bottom 50 - 10 * 2 = 30. With the anchor ignored at scale 1 the offset cancels out: 100
    // + 20 - 20 = 100. At scale 2 it does not: 100 + 20 - 40 = 80 and 50 + 10 - 20 = 40.
    struct Case {
        bool ignoreAnchor;
        float scale;
        float x, y, w, h;
    } cases[] = {
        {false, 2.0f, 60, 30, 80, 40},
        {true, 1.0f, 100, 50, 40, 20},
        // The anchor offset is added unscaled and taken off scaled.
        {true, 2.0f, 80, 40, 80, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "ignore " << c.ignoreAnchor << " scale " << c.scale);
        CCNode* node = CCNode::create();
        node->setPosition(CCPoint(100, 50));
        node->setContentSize(CCSize(40, 20));
        node->setAnchorPoint(CCPoint(0.5f, 0.5f));
        node->ignoreAnchorPointForPosition(c.ignoreAnchor);
        node->setScale(c.scale);
        expectRect(node->boundingBox(), c.x, c.y, c.w, c.h);
    }
}

TEST_F(NodeTest, SettersRebuildTheCachedTransform)
{
    CCNode* node = CCNode::create();
    node->setContentSize(CCSize(10, 10));
    // Reading the box here matters: it makes the node compute its transform, so the setters that
    // follow have a stale result to replace. The same holds for each read between setters below.
    expectRect(node->boundingBox(), 0, 0, 10, 10);
    node->setAnchorPoint(CCPoint(1, 1));
    EXPECT_FLOAT_EQ(node->getAnchorPointInPoints().x, 10);
    expectRect(node->boundingBox(), -10, -10, 10, 10);
    // A new size has to recompute the anchor in points as well as the transform: anchor (1, 1) of
    // 20 x 4 is (20, 4), which puts the origin at (-20, -4).
    node->setContentSize(CCSize(20, 4));
    EXPECT_FLOAT_EQ(node->getAnchorPointInPoints().y, 4);
    expectRect(node->boundingBox(), -20, -4, 20, 4);
    // Two setters run before one read, and both must show: x is 5 - 20 = -15, while the scale of 3
    // turns the height into 12 and the anchor's y offset into -12.
    node->setPositionX(5);
    node->setScaleY(3);
    expectRect(node->boundingBox(), -15, -12, 20, 12);
}

TEST_F(NodeTest, RotationIsClockwiseAndSkewShears)
{
    CCNode* rotated = CCNode::create();
    // With y pointing up, a clockwise quarter turn takes the unit x vector to (0, -1); a
    // counterclockwise one would give (0, 1).
    rotated->setRotation(90);
    CCPoint p = rotated->convertToWorldSpace(CCPoint(1, 0));
    EXPECT_NEAR(p.x, 0, 1e-5);
    EXPECT_NEAR(p.y, -1, 1e-5);

    CCNode* skewed = CCNode::create();
    // Skewing x by 45 degrees adds y * tan(45) to x, so (0, 1) lands on (1, 1) with its height
    // unchanged.
    skewed->setSkewX(45);
    p = skewed->convertToWorldSpace(CCPoint(0, 1));
    EXPECT_NEAR(p.x, 1, 1e-5);
    EXPECT_NEAR(p.y, 1, 1e-5);

    // With an anchor the skewed node still pins its anchor to its position.
    skewed->setContentSize(CCSize(10, 10));
    skewed->setAnchorPoint(CCPoint(0.5f, 0.5f));
    skewed->setPosition(CCPoint(30, 40));
    // (5, 5) is the anchor in points for a 10 x 10 node. The shear would move it to (10, 5) about
    // the origin, so the transform must take the skewed anchor off, not the plain one, to land on
    // (30, 40).
    p = skewed->convertToWorldSpace(CCPoint(5, 5));
    EXPECT_NEAR(p.x, 30, 1e-4);
    EXPECT_NEAR(p.y, 40, 1e-4);
}

TEST_F(NodeTest, SpaceConversionsWalkTheAncestors)
{
    CCNode* root = CCNode::create();
    root->setPosition(CCPoint(10, 20));
    root->setScale(2);
    CCNode* child = CCNode::create();
    child->setPosition(CCPoint(5, 5));
    child->setContentSize(CCSize(4, 6));
    child->setAnchorPoint(CCPoint(0.5f, 0.5f));
    root->addChild(child);

    // Child origin sits at (5 - 2, 5 - 3) in the root, scaled by 2 from (10, 20).
    CCPoint world = child->convertToWorldSpace(CCPoint(1, 1));
    EXPECT_NEAR(world.x, 10 + 2 * (3 + 1), 1e-4);
    EXPECT_NEAR(world.y, 20 + 2 * (2 + 1), 1e-4);

    // Converting the result (18, 26) back has to undo both levels, the root's scale as well as the
    // child's offset.
    CCPoint back = child->convertToNodeSpace(world);
    EXPECT_NEAR(back.x, 1, 1e-4);
    EXPECT_NEAR(back.y, 1, 1e-4);

    // AR variants measure from the anchor point.
    CCPoint centre = child->convertToWorldSpaceAR(CCPoint(0, 0));
    EXPECT_NEAR(centre.x, 20, 1e-4);
    EXPECT_NEAR(centre.y, 30, 1e-4);
    CCPoint ar = child->convertToNodeSpaceAR(centre);
    EXPECT_NEAR(ar.x, 0, 1e-4);
    EXPECT_NEAR(ar.y, 0, 1e-4);

    // This inverse covers one level and not the whole chain: it takes points in the root's space,
    // where the child's origin is (3, 2).
    CCAffineTransform inverse = child->parentToNodeTransform();
    CCPoint inParent = CCPointApplyAffineTransform(CCPoint(3, 2), inverse);
    EXPECT_NEAR(inParent.x, 0, 1e-5);
    EXPECT_NEAR(inParent.y, 0, 1e-5);
}

TEST_F(NodeTest, RarelyUsedPartsAreKeptUntilReplacedOrTheNodeGoes)
{
    // Created without the pool, so that the release near the end destroys the node and the
    // reference counts can be checked straight after.
    CCNode* node = new CCNode();
    EXPECT_EQ(node->getUserObject(), nullptr);
    EXPECT_EQ(node->getUserData(), nullptr);
    EXPECT_EQ(node->getGrid(), nullptr);

    CCObject* first = new CCObject();
    CCObject* second = new CCObject();
    node->setUserObject(first);
    // One reference is the test's and the other the node's. Replacing the object must give the
    // node's reference back, or the first object would leak.
    EXPECT_EQ(first->retainCount(), 2u);
    node->setUserObject(second);
    EXPECT_EQ(node->getUserObject(), second);
    EXPECT_EQ(first->retainCount(), 1u);
    EXPECT_EQ(second->retainCount(), 2u);
    int marker = 0;
    // User data is a plain pointer that the node hands back as given. Unlike the user object it
    // has no reference count, so the caller keeps its target alive.
    node->setUserData(&marker);
    EXPECT_EQ(node->getUserData(), &marker);
    // No camera was set, yet one comes back, and the second request must return the same object
    // and not build another.
    CCCamera* camera = node->getCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(node->getCamera(), camera);

    // The cached inverse follows a move made after it was read.
    node->setPosition(CCPoint(10, 0));
    CCPoint origin = CCPointApplyAffineTransform(CCPoint(10, 0), node->parentToNodeTransform());
    EXPECT_NEAR(origin.x, 0, 1e-5);
    node->setPosition(CCPoint(0, 10));
    // The inverse read for position (10, 0) subtracts 10 from x. If it were still in use, (0, 10)
    // would map to (-10, 10) and not to the origin.
    origin = CCPointApplyAffineTransform(CCPoint(0, 10), node->parentToNodeTransform());
    EXPECT_NEAR(origin.x, 0, 1e-5);
    EXPECT_NEAR(origin.y, 0, 1e-5);

    node->release();
    EXPECT_EQ(second->retainCount(), 1u);
    first->release();
    second->release();
}

// Nodes share their shader programs: a program lives while some node uses
// it, however many programs are in use at once, and goes with the last.
TEST_F(NodeTest, ShaderProgramLivesWhileANodeUsesIt)
{
    // Each program reports its own destruction through its flag, which is how the test sees the
    // moment when the last user lets go.
    struct Program : CCGLProgram {
        explicit Program(bool* gone) : gone(gone) { }
        ~Program() override { *gone = true; }
        bool* gone;
    };
    // More programs than a node can name by place: the last ones are kept
    // beside the shared list.
    const int count = 300;
    std::vector<CCNode*> nodes;
    // The flags are chars because std::vector<bool> packs its elements and cannot give out a bool
    // pointer to one of them.
    std::vector<char> gone(count, 0);
    for (int i = 0; i < count; ++i) {
        Program* program = new Program(reinterpret_cast<bool*>(&gone[i]));
        CCNode* node = new CCNode();
        node->setShaderProgram(program);
        // After this release the node holds the sole reference, so the program's life depends on
        // its users from here on.
        program->release();
        nodes.push_back(node);
    }
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(nodes[i]->getShaderProgram(), nullptr);
        // The flag's address identifies the program. A node that had picked up another node's
        // program would pass the null check above but fail here.
        EXPECT_EQ(
            static_cast<Program*>(nodes[i]->getShaderProgram())->gone, reinterpret_cast<bool*>(&gone[i]));
        EXPECT_FALSE(gone[i]);
    }
    // A second user of the first and the last program; setting the same
    // program again changes nothing.
    CCNode* other = new CCNode();
    CCGLProgram* first = nodes.front()->getShaderProgram();
    CCGLProgram* last = nodes.back()->getShaderProgram();
    // The first program now has two users. Releasing its original node must leave it alive, and it
    // goes when the second user switches to the last program.
    other->setShaderProgram(first);
    // Setting the program already in use must not count the node twice. Otherwise the first
    // program would survive after both of its users have left.
    nodes.front()->setShaderProgram(first);
    nodes.front()->release();
    EXPECT_FALSE(gone.front());
    EXPECT_EQ(other->getShaderProgram(), first);
    other->setShaderProgram(last);
    EXPECT_TRUE(gone.front());
    nodes.back()->release();
    EXPECT_FALSE(gone.back());
    EXPECT_EQ(other->getShaderProgram(), last);
    // Setting null drops the node's use without destroying the node. The last program's original
    // node is gone by now, so this ends the program too.
    other->setShaderProgram(nullptr);
    EXPECT_TRUE(gone.back());
    EXPECT_EQ(other->getShaderProgram(), nullptr);
    other->release();
    // Runs from 1 to 298, since the first and last nodes were already released above.
    for (int i = 1; i + 1 < count; ++i)
        nodes[i]->release();
    for (int i = 0; i < count; ++i)
        EXPECT_TRUE(gone[i]) << i;
    // Places freed are taken again.
    bool again = false;
    Program* program = new Program(&again);
    CCNode* node = new CCNode();
    node->setShaderProgram(program);
    program->release();
    EXPECT_EQ(node->getShaderProgram(), program);
    node->release();
    EXPECT_TRUE(again);
}

// A node keeps the action manager and scheduler it was made with or given,
// whatever other nodes use and however many different ones they use.
TEST_F(NodeTest, ActionManagerAndSchedulerStayWithTheirNode)
{
    CCDirector* director = CCDirector::sharedDirector();
    CCActionManager* directorsManager = director->getActionManager();
    CCNode* plain = new CCNode();

    std::vector<CCNode*> nodes;
    std::vector<CCScheduler*> schedulers;
    std::vector<CCActionManager*> managers;
    for (int i = 0; i < 300; ++i) {
        CCNode* node = new CCNode();
        schedulers.push_back(new CCScheduler());
        node->setScheduler(schedulers.back());
        // Every third node also gets its own action manager, so the two choices are seen to be
        // independent. Node 6 holds managers[2], while node 7 stays with the director's manager.
        if (i % 3 == 0) {
            managers.push_back(new CCActionManager());
            node->setActionManager(managers.back());
        }
        nodes.push_back(node);
    }
    // A new director's pair goes to the nodes made after it only.
    CCScheduler* replaced = new CCScheduler();
    // Held across the swap because the director may drop its reference when given another
    // scheduler, and this one is put back a few lines later.
    scheduler->retain();
    director->setScheduler(replaced);
    CCNode* later = new CCNode();
    EXPECT_EQ(later->getScheduler(), replaced);
    director->setScheduler(scheduler);
    scheduler->release();
    replaced->release();

    for (int i = 0; i < 300; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(nodes[i]->getScheduler(), schedulers[i]);
        EXPECT_EQ(nodes[i]->getActionManager(), i % 3 == 0 ? managers[i / 3] : directorsManager);
        // The test's reference and the node's. A higher count would mean that a node had taken its
        // scheduler more than once.
        EXPECT_EQ(schedulers[i]->retainCount(), 2u);
    }
    EXPECT_EQ(plain->getScheduler(), scheduler);
    EXPECT_EQ(plain->getActionManager(), directorsManager);
    EXPECT_EQ(replaced->retainCount(), 1u) << "the later node holds it";
    later->release();

    // A timer scheduled through a node's own scheduler runs there.
    int ticks = 0;
    struct Ticker : CCNode {
        int* ticks = nullptr;
        void tick(float) { ++*ticks; }
    };
    Ticker* ticker = new Ticker();
    ticker->ticks = &ticks;
    // The scheduler has to be set before the timer is scheduled, since the registration goes to
    // whichever scheduler the node has then. Entering the scene comes before scheduling as well,
    // so the timer does not start paused.
    ticker->setScheduler(schedulers[299]);
    ticker->onSceneEnter();
    ticker->scheduleTimer(CC_TIMER_HANDLER(Ticker::tick));
    // The first step only starts the timer's clock.
    schedulers[299]->update(0.1f);
    schedulers[299]->update(0.1f);
    // Steps of the director's scheduler must not reach this timer. Of the four updates, the second
    // one on the node's own scheduler gives the single tick.
    step();
    step();
    EXPECT_EQ(ticks, 1);
    // Cleanup takes the timer off the scheduler, which lets go of the ticker. The release below
    // can then destroy it, and its hold on schedulers[299] ends before the counts are checked.
    ticker->onSceneExit();
    ticker->cleanup();
    ticker->release();

    // Nodes go before their schedulers and managers, so a count of 1 afterwards shows that each
    // node gave back what it had taken.
    for (CCNode* node : nodes)
        node->release();
    plain->release();
    for (CCScheduler* own : schedulers) {
        EXPECT_EQ(own->retainCount(), 1u);
        own->release();
    }
    for (CCActionManager* own : managers) {
        EXPECT_EQ(own->retainCount(), 1u);
        own->release();
    }
}

// Skew, vertex z and the script handler live apart from the node until
// first set; the anchor point in points is the node's object, kept current.
TEST_F(NodeTest, ValuesKeptApartReadBackAndFollowChanges)
{
    CCNode* node = CCNode::create();
    // Reading before any setter must give the defaults.
    EXPECT_FLOAT_EQ(node->getSkewX(), 0);
    EXPECT_FLOAT_EQ(node->getVertexZ(), 0);
    EXPECT_EQ(node->getScriptHandler(), 0);
    node->setSkewX(30);
    node->setSkewY(-15);
    node->setVertexZ(2);
    EXPECT_FLOAT_EQ(node->getSkewX(), 30);
    EXPECT_FLOAT_EQ(node->getSkewY(), -15);
    EXPECT_FLOAT_EQ(node->getVertexZ(), 2);
    // Going back to zero must clear just that value: the y skew set earlier stays at -15.
    node->setSkewX(0);
    node->setVertexZ(0);
    EXPECT_FLOAT_EQ(node->getSkewX(), 0);
    EXPECT_FLOAT_EQ(node->getSkewY(), -15);
    EXPECT_FLOAT_EQ(node->getVertexZ(), 0);

    node->setContentSize(CCSize(10, 20));
    node->setAnchorPoint(CCPoint(0.5f, 0.25f));
    // Kept as a reference on purpose. The later checks read it without calling the getter again,
    // so the setters must update this same object: 0.5 * 40 = 20 and 0.25 * 8 = 2 after the
    // resize.
    const CCPoint& inPoints = node->getAnchorPointInPoints();
    EXPECT_FLOAT_EQ(inPoints.x, 5);
    EXPECT_FLOAT_EQ(inPoints.y, 5);
    node->setContentSize(CCSize(40, 8));
    EXPECT_FLOAT_EQ(inPoints.x, 20);
    EXPECT_FLOAT_EQ(inPoints.y, 2);
    node->setAnchorPoint(CCPoint(1, 1));
    EXPECT_FLOAT_EQ(inPoints.x, 40);
    EXPECT_FLOAT_EQ(inPoints.y, 8);

    // The objects the geometry getters hand out follow the setters, whether
    // they were first asked for before or after a change.
    CCNode* other = CCNode::create();
    other->setPosition(3, 4);
    other->setContentSize(CCSize(6, 7));
    // These references are taken after the first setters, so they must start with the values
    // already stored and then follow the second round of changes.
    const CCPoint& position = other->getPosition();
    const CCPoint& anchor = other->getAnchorPoint();
    const CCSize& size = other->getContentSize();
    EXPECT_FLOAT_EQ(position.x, 3);
    EXPECT_FLOAT_EQ(position.y, 4);
    EXPECT_FLOAT_EQ(size.width, 6);
    EXPECT_FLOAT_EQ(size.height, 7);
    other->setPositionX(8);
    other->setAnchorPoint(CCPoint(0.5f, 1));
    other->setContentSize(CCSize(2, 9));
    EXPECT_FLOAT_EQ(position.x, 8);
    EXPECT_FLOAT_EQ(position.y, 4);
    EXPECT_FLOAT_EQ(anchor.x, 0.5f);
    EXPECT_FLOAT_EQ(anchor.y, 1);
    EXPECT_FLOAT_EQ(size.width, 2);
    EXPECT_FLOAT_EQ(size.height, 9);
    EXPECT_FLOAT_EQ(other->getPositionLua().x, 8);
    EXPECT_FLOAT_EQ(other->getAnchorPointInPoints().y, 9);
}

TEST_F(NodeTest, ChildrenDrawByZOrderThenArrival)
{
    NodeProbe* parent = NodeProbe::make("parent");
    // Added out of z order so that the visit has to sort. Children with negative z draw before the
    // parent itself, the rest after it, and equal z keeps the order of adding.
    parent->addChild(NodeProbe::make("z1"), 1);
    parent->addChild(NodeProbe::make("a-1"), -1);
    parent->addChild(NodeProbe::make("z0"), 0);
    parent->addChild(NodeProbe::make("b-1"), -1);
    parent->visit();
    EXPECT_EQ(g_nodeLog, (std::vector<std::string> {"a-1", "b-1", "parent", "z0", "z1"}));

    // Reordering to the same z moves a child behind its equal-z siblings.
    g_nodeLog.clear();
    // The visit above has sorted the array, so index 0 is "a-1", the first of the two children at
    // z -1.
    CCNode* first = static_cast<CCNode*>(parent->getChildren()->objectAtIndex(0));
    parent->reorderChild(first, -1);
    parent->visit();
    EXPECT_EQ(g_nodeLog, (std::vector<std::string> {"b-1", "a-1", "parent", "z0", "z1"}));

    // After sorting, the first child with a tag is the one with the lower z.
    CCNode* low = CCNode::create();
    CCNode* high = CCNode::create();
    // The child with the higher z is added first, so an unsorted search would find it. Sorting is
    // what makes the lookup return the other one.
    parent->addChild(high, 5, 77);
    parent->addChild(low, -5, 77);
    parent->sortAllChildren();
    EXPECT_EQ(parent->getChildByTag(77), low);
    EXPECT_EQ(parent->getChildByTag(78), nullptr);
}

TEST_F(NodeTest, InvisibleNodeSkipsItsSubtreeAndKeepsItsArrival)
{
    CCNode* root = CCNode::create();
    NodeProbe* hidden = NodeProbe::make("hidden");
    hidden->addChild(NodeProbe::make("child"));
    root->addChild(hidden);
    // Adding gives the child a non-zero arrival number. A completed visit sets it back to 0, while
    // the visit of an invisible node returns before that and leaves the number alone.
    const int arrival = hidden->getOrderOfArrival();
    ASSERT_NE(arrival, 0);
    hidden->setVisible(false);
    root->visit();
    EXPECT_TRUE(g_nodeLog.empty());
    EXPECT_EQ(hidden->getOrderOfArrival(), arrival);
    hidden->setVisible(true);
    root->visit();
    EXPECT_EQ(g_nodeLog, (std::vector<std::string> {"hidden", "child"}));
    EXPECT_EQ(hidden->getOrderOfArrival(), 0);
}

TEST_F(NodeTest, ChildLeavingItsParentWhileDrawnOutlivesItsVisit)
{
    CCNode* root = CCNode::create();
    bool destroyed = false;
    LeavesWhileDrawn* leaving = new LeavesWhileDrawn(&destroyed);
    // At z -1 the node is drawn ahead of the root and of its sibling, so the root's child array
    // shrinks while the root is still going through it.
    root->addChild(leaving, -1);
    leaving->release();  // the parent holds the only reference
    root->addChild(NodeProbe::make("stays"));

    // The removal inside draw takes away the parent's reference while the node's own visit is
    // still running. Something must keep the node until that visit returns, yet not for longer
    // than the root's visit.
    root->visit();
    EXPECT_TRUE(destroyed) << "released once its visit returned";
    ASSERT_EQ(root->getChildrenCount(), 1u);
    g_nodeLog.clear();
    root->visit();
    EXPECT_EQ(g_nodeLog, (std::vector<std::string> {"stays"}));
}

TEST_F(NodeTest, LifeCycleStepsWhenAddingAndRemoving)
{
    NodeProbe* stage = NodeProbe::make("stage");
    NodeProbe* idle = NodeProbe::make("idle");
    idle->addChild(NodeProbe::make("kid"));
    stage->addChild(idle);
    EXPECT_TRUE(g_nodeLog.empty()) << "adding to a parent that is not running runs nothing";

    stage->onSceneEnter();
    EXPECT_EQ(g_nodeLog, (std::vector<std::string> {"stage:enter", "idle:enter", "kid:enter"}));
    EXPECT_TRUE(idle->isRunning());

    g_nodeLog.clear();
    NodeProbe* late = NodeProbe::make("late");
    // The stage is already running, so a late child goes through both entering steps inside
    // addChild, with no call from the test.
    stage->addChild(late);
    EXPECT_EQ(g_nodeLog, (std::vector<std::string> {"late:enter", "late:enterDone"}));

    g_nodeLog.clear();
    // The count is compared by difference because the autorelease pool holds a reference as well
    // as the parent.
    const unsigned int held = late->retainCount();
    stage->removeChild(late, true);
    EXPECT_EQ(g_nodeLog, (std::vector<std::string> {"late:exitStart", "late:exit", "late:cleanup"}));
    EXPECT_EQ(late->getParent(), nullptr);
    EXPECT_FALSE(late->isRunning());
    EXPECT_EQ(late->retainCount(), held - 1) << "the parent dropped its reference";

    g_nodeLog.clear();
    // Without cleanup the log has no cleanup entries. The exit start runs through the whole
    // subtree before the first exit, so "kid:exitStart" comes before "idle:exit".
    stage->removeAllChildrenWithCleanup(false);
    EXPECT_EQ(
        g_nodeLog, (std::vector<std::string> {"idle:exitStart", "kid:exitStart", "idle:exit", "kid:exit"}));
    EXPECT_EQ(stage->getChildrenCount(), 0u);
}

TEST_F(NodeTest, RemovalWithoutCleanupKeepsTimersAndActionsPaused)
{
    CCNode* stage = CCNode::create();
    stage->onSceneEnter();
    NodeProbe* probe = NodeProbe::make("probe");
    stage->addChild(probe);
    // Taken before the timer and the action exist, so it covers the pool and the stage alone and
    // can show later that nothing else still holds the probe.
    const unsigned int held = probe->retainCount();
    probe->scheduleTimer(CC_TIMER_HANDLER(NodeProbe::tick));
    Hold* hold = new Hold();
    probe->runAction(hold);
    // From here the action manager keeps the action alive. The pointer may be read while the
    // action is registered, but not after the removal with cleanup below.
    hold->release();
    step();
    step();
    EXPECT_EQ(probe->m_ticks, 1) << "the first step only starts the timer";
    EXPECT_EQ(hold->m_ticks, 2);

    probe->retain();
    stage->removeChild(probe, false);
    step();
    EXPECT_EQ(probe->m_ticks, 1);
    EXPECT_EQ(hold->m_ticks, 2);
    EXPECT_EQ(probe->numberOfRunningActions(), 1u);

    // Adding the probe again resumes what was paused. The timer's clock has already started, so
    // one step is enough for the next tick, unlike after scheduling.
    stage->addChild(probe);
    step();
    EXPECT_EQ(probe->m_ticks, 2);
    EXPECT_EQ(hold->m_ticks, 3);

    stage->removeChild(probe, true);
    EXPECT_EQ(probe->numberOfRunningActions(), 0u);
    stage->addChild(probe);
    step();
    EXPECT_EQ(probe->m_ticks, 2) << "cleanup stops the timer for good";
    // The extra one is the test's own retain from before the first removal; the stage holds the
    // probe again, as it did when the count was taken.
    EXPECT_EQ(probe->retainCount(), held + 1) << "the scheduler and the action manager let go";
    probe->release();
    stage->onSceneExit();
}

TEST_F(NodeTest, NewRegistrationsOfANodeThatIsNotRunningStartPaused)
{
    NodeProbe* probe = NodeProbe::make("probe");
    // Scheduled before the node runs, so these two steps do not even start the timer's clock.
    // Entering the scene lifts the pause, and the first step after it is still spent on starting
    // the clock.
    probe->scheduleTimer(CC_TIMER_HANDLER(NodeProbe::tick));
    step();
    step();
    EXPECT_EQ(probe->m_ticks, 0);
    probe->onSceneEnter();
    step();
    step();
    EXPECT_EQ(probe->m_ticks, 1) << "its first running step only starts the clock";
    // The shared scheduler would otherwise carry this timer into the next test; cleanup is what
    // removes it.
    probe->onSceneExit();
    probe->cleanup();
}

TEST_F(NodeTest, AddingAChildThatHasAParentIsRefused)
{
    CCNode* a = CCNode::create();
    CCNode* b = CCNode::create();
    CCNode* child = CCNode::create();
    a->addChild(child);
    b->addChild(child);
    // A node is refused as its own child too, although it has no parent at this point. The count
    // of 1 below is the child added first.
    a->addChild(a);
    EXPECT_EQ(child->getParent(), a);
    EXPECT_EQ(b->getChildrenCount(), 0u);
    EXPECT_EQ(a->getChildrenCount(), 1u);
}

TEST_F(NodeTest, DestroyedParentClearsItsChildrensParent)
{
    CCNode* parent = new CCNode();
    CCNode* child = new CCNode();
    // The child survives its parent through the test's own reference. Its back pointer must be
    // cleared, or it would point at freed memory.
    parent->addChild(child);
    parent->release();
    EXPECT_EQ(child->getParent(), nullptr);
    EXPECT_EQ(child->retainCount(), 1u);
    child->release();
}

TEST_F(NodeTest, ScriptEventsFollowTheKindAtConstruction)
{
    struct Case {
        // The numbers follow the order of the four calls below. Kind 2 hears all four steps, kind
        // 1 just the enter and the exit, and a node made with no engine hears none.
        int kind;  // 0: no engine at construction
        std::vector<int> expected;
    } cases[] = {
        {0, {}},
        {1, {0, 1}},
        {2, {2, 0, 3, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Takes away the recorder left by the previous case, so that kind 0 really constructs its
        // node with no engine installed.
        CCScriptEngineRegistry::sharedRegistry()->installScriptEngine(nullptr);
        if (c.kind != 0)
            CCScriptEngineRegistry::sharedRegistry()->installScriptEngine(new ScriptRecorder(c.kind));
        CCNode* node = CCNode::create();
        // A fresh recorder replaces the engine after construction. In the kind 0 case it reports
        // kind 1 and must still stay empty, which shows that the node does not look at the kind
        // again.
        ScriptRecorder* recorder = new ScriptRecorder(c.kind == 0 ? 1 : c.kind);
        CCScriptEngineRegistry::sharedRegistry()->installScriptEngine(recorder);

        node->onSceneEnterTransitionDone();
        node->onSceneEnter();
        node->onSceneExitTransitionStart();
        node->onSceneExit();
        EXPECT_EQ(recorder->events, c.expected);
    }
}
