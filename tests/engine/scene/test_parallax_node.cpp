// Parallax nodes: children placed by their ratio of the node's absolute
// position plus their offset, where they end up on screen, when they are
// placed again, and the entries kept for added and removed children.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/base/CCArray.h"
#include "engine/base/CCAutoreleasePool.h"
#include "engine/scene/CCNode.h"
#include "engine/scene/CCParallaxNode.h"
#include "support/gl_context.h"

using namespace engine;

namespace {

// Fixture that needs a GL context before any node is made. The assertion in SetUp is fatal, so
// without a context the test body is skipped and not run into GL calls.
class ParallaxNodeTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(vmtest::ensureGLContext()); }
    void TearDown() override { CCAutoreleasePoolStack::sharedPoolStack()->popPool(); }

    // The parallax placement happens during a visit, so tests move the node first, call this, and
    // then read the children's positions.
    static void visit(CCNode* root) { root->visit(); }
    // Checks both axes to within 1e-4 and returns a result with both points in it, so that a
    // failure prints the values and not just "false".
    static ::testing::AssertionResult at(const CCPoint& actual, const CCPoint& expected)
    {
        if (std::abs(actual.x - expected.x) < 1e-4f && std::abs(actual.y - expected.y) < 1e-4f)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << "), expected ("
                                             << expected.x << ", " << expected.y << ")";
    }
};

}  // namespace

TEST_F(ParallaxNodeTest, ChildrenMoveByTheirRatioOfTheAbsolutePosition)
{
    const struct {
        const char* name;
        CCPoint ancestor, node, ratio, offset;
        // Placing on add uses the node's own position without its ancestors: in "with the node" x
        // is 100 * 1 + 5 = 105, although the absolute x is 120.
        CCPoint placed;  // the child's position right after addChild
        // A visit uses the absolute position and first takes it off, giving -absolute + absolute *
        // ratio + offset. For "fixed on screen" that is -120 + 0 + 5 = -115, and adding the node's
        // 120 back gives 5 on screen.
        CCPoint visited;  // the child's position after a visit
        CCPoint screen;  // the child's origin in world space
    } cases[] = {
        {"half speed", CCPoint(0, 0), CCPoint(100, 0), CCPoint(0.5f, 1), CCPoint(0, 0), CCPoint(50, 0),
            CCPoint(-50, 0), CCPoint(50, 0)},
        {"fixed on screen", CCPoint(20, 10), CCPoint(100, 40), CCPoint(0, 0), CCPoint(5, 5), CCPoint(5, 5),
            CCPoint(-115, -45), CCPoint(5, 5)},
        {"with the node", CCPoint(20, 10), CCPoint(100, 40), CCPoint(1, 1), CCPoint(5, 5), CCPoint(105, 45),
            CCPoint(5, 5), CCPoint(125, 55)},
        {"faster", CCPoint(0, 0), CCPoint(30, -20), CCPoint(2, 0.5f), CCPoint(1, 2), CCPoint(61, -8),
            CCPoint(31, 12), CCPoint(61, -8)},
        {"at the initial last position", CCPoint(0, 0), CCPoint(-100, -100), CCPoint(0.5f, 0.5f),
            CCPoint(0, 0), CCPoint(-50, -50), CCPoint(50, 50), CCPoint(-50, -50)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CCNode* root = CCNode::create();
        root->setPosition(c.ancestor);
        CCParallaxNode* parallax = CCParallaxNode::create();
        parallax->setPosition(c.node);
        // The parallax node joins the root before the visit, so its absolute position includes the
        // ancestor's.
        root->addChild(parallax);
        CCNode* child = CCNode::create();
        parallax->addChild(child, 1u, c.ratio, c.offset);
        EXPECT_TRUE(at(child->getPosition(), c.placed));
        visit(root);
        EXPECT_TRUE(at(child->getPosition(), c.visited));
        EXPECT_TRUE(at(child->convertToWorldSpace(CCPoint(0, 0)), c.screen));
        EXPECT_EQ(1u, parallax->getParallaxEntries()->count);
    }
}

TEST_F(ParallaxNodeTest, ChildrenArePlacedAgainOnlyWhenThePositionChanged)
{
    CCParallaxNode* parallax = CCParallaxNode::create();
    CCNode* slow = CCNode::create();
    CCNode* plain = CCNode::create();
    parallax->addChild(slow, 0u, CCPoint(0.25f, 0.25f), CCPoint(0, 0));
    parallax->addChild(plain, 1, 3);  // the node's own addChild: no parallax
    plain->setPosition(CCPoint(7, 7));
    visit(parallax);
    EXPECT_TRUE(at(slow->getPosition(), CCPoint(0, 0)));

    // Moved by hand to a spot the parallax rule would not choose, so a needless second placement
    // would show as a return to (0, 0).
    slow->setPosition(CCPoint(1, 1));
    visit(parallax);
    EXPECT_TRUE(at(slow->getPosition(), CCPoint(1, 1)));  // unchanged position: left alone

    const float xs[] = {40, 80, 120};
    for (float x : xs) {
        parallax->setPosition(CCPoint(x, 0));
        visit(parallax);
        // The local position is -x + 0.25 * x. At x = 40 the child sits at -30 in the node and at
        // 10 in the world, a quarter of the node's way.
        EXPECT_TRUE(at(slow->getPosition(), CCPoint(-0.75f * x, 0)));
        EXPECT_TRUE(at(slow->convertToWorldSpace(CCPoint(0, 0)), CCPoint(0.25f * x, 0)));
        // A child added without a ratio has no entry, so visits leave its local position alone and
        // it moves fully with the node.
        EXPECT_TRUE(at(plain->getPosition(), CCPoint(7, 7)));
    }
    EXPECT_EQ(3, plain->getTag());
    EXPECT_EQ(2u, parallax->getChildren()->count());
}

TEST_F(ParallaxNodeTest, EntriesFollowTheChildren)
{
    CCParallaxNode* parallax = CCParallaxNode::create();
    CCNode* a = CCNode::create();
    CCNode* b = CCNode::create();
    CCNode* c = CCNode::create();

    // Children come with a ratio: the unsigned-z overload adds nothing, and
    // a null child is refused.
    parallax->addChild(a, 1u, 7);
    EXPECT_EQ(nullptr, a->getParent());
    parallax->addChild(nullptr, 1u, CCPoint(1, 1), CCPoint(0, 0));
    EXPECT_EQ(0u, parallax->getParallaxEntries()->count);

    parallax->addChild(a, 1u, CCPoint(0.5f, 0.5f), CCPoint(0, 0));
    parallax->addChild(b, 2u, CCPoint(0.1f, 0.1f), CCPoint(3, 4));
    parallax->addChild(c, 3u, CCPoint(1, 1), CCPoint(0, 0));
    ASSERT_EQ(3u, parallax->getParallaxEntries()->count);
    // Entries keep the order of adding, so index 1 belongs to the second child. Each holds the
    // child together with the ratio and offset it was added with.
    CCPointObject* second = static_cast<CCPointObject*>(parallax->getParallaxEntries()->items[1]);
    EXPECT_EQ(b, second->getTargetChild());
    EXPECT_TRUE(at(second->getParallaxRatio(), CCPoint(0.1f, 0.1f)));
    EXPECT_TRUE(at(second->getChildOffset(), CCPoint(3, 4)));
    EXPECT_EQ(2, b->getZOrder());

    b->retain();
    parallax->removeChild(b, true);
    ASSERT_EQ(2u, parallax->getParallaxEntries()->count);
    // Removing the middle child closes the gap and keeps the order, so each remaining entry must
    // still point at its own child.
    EXPECT_EQ(a, static_cast<CCPointObject*>(parallax->getParallaxEntries()->items[0])->getTargetChild());
    EXPECT_EQ(c, static_cast<CCPointObject*>(parallax->getParallaxEntries()->items[1])->getTargetChild());
    b->setPosition(CCPoint(9, 9));
    parallax->setPosition(CCPoint(50, 50));
    visit(parallax);
    // With its entry gone, the removed child must not be moved by a later visit, while the first
    // child is placed at -50 + 0.5 * 50 = -25.
    EXPECT_TRUE(at(b->getPosition(), CCPoint(9, 9)));
    EXPECT_TRUE(at(a->getPosition(), CCPoint(-25, -25)));
    b->release();

    parallax->removeAllChildrenWithCleanup(true);
    EXPECT_EQ(0u, parallax->getParallaxEntries()->count);
    // The node may have no child array at all once it is empty, so a null array counts as zero
    // children.
    EXPECT_EQ(0u, parallax->getChildren() ? parallax->getChildren()->count() : 0u);
}
