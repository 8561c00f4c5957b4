// The game's own actions: removing a node at the end of a sequence, fading
// whole subtrees and counting a label's number towards a target.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/actions/CCActionInterval.h"
#include "engine/scene/CCActionManager.h"
#include "engine/scene/CCNode.h"
#include "game/ui/actions/CCLabelCountTo.h"
#include "game/ui/actions/CCNodeFade.h"
#include "game/ui/actions/CCRemove.h"
#include "support/action_test.h"
#include "support/rgba_state.h"

using namespace engine;

namespace {

// Steps the fade, remove and count actions through an action manager with chosen time slices, then
// checks opacities, parents or label text after each slice. Faded nodes add their name to the
// shared g_fades list whenever setOpacity runs, so a test can compare the order in which a fade
// visits a subtree. TextNode gives the counting action a string to read at its start and rewrite
// as it runs. Trees are built with adopt, which leaves the parent as the owner of each child.
std::vector<std::string> g_fades;

// A node with an opacity that notes each time it is set.
class Faded : public CCNode, public vmtest::RGBAState {
public:
    // The fade's target keeps the default empty name, so it shows up as "" in the expected order
    // of g_fades.
    explicit Faded(const char* name = "", uint8_t alpha = 255)
        : RGBAState({255, 255, 255}, alpha), m_name(name)
    { }
    void setOpacity(uint8_t value) override
    {
        // Only calls of setOpacity are noted. A test that writes the opacity member directly, as
        // with a->opacity = 128, changes the value without adding a name.
        RGBAState::setOpacity(value);
        g_fades.push_back(m_name);
    }

private:
    std::string m_name;
};

// A label without a texture: the text only.
class TextNode : public CCNode, public CCLabelProtocol {
public:
    void setString(const char* text) override { m_text = text; }
    const char* getString() override { return m_text.c_str(); }

private:
    std::string m_text;
};

// Hands a new child over to its parent: addChild takes a reference and release drops the one from
// new. The returned pointer is therefore good only while the parent keeps the child, unless the
// caller retains it.
template <class T> T* adopt(CCNode* parent, T* child)
{
    parent->addChild(child);
    child->release();
    return child;
}

using SmallActionTest = actiontest::ActionTest<Faded>;
using LabelCountToTest = actiontest::ActionTest<TextNode>;

TEST_F(SmallActionTest, SubtreeFadesReachEveryDescendantBeforeTheirParents)
{
    g_fades.clear();
    // node -> plain -> (a, b); node -> c -> d. The plain node has no opacity
    // but its children are still reached.
    CCNode* plain = adopt(node, new CCNode());
    // The four starting opacities differ from each other and from 255, so equal values after the
    // first update show that the fade ignores where each node began.
    Faded* a = adopt(plain, new Faded("a", 40));
    Faded* b = adopt(plain, new Faded("b", 90));
    Faded* c = adopt(node, new Faded("c", 10));
    Faded* d = adopt(c, new Faded("d", 0));

    manager->addAction(CCNodeFadeOut::create(2.0f), node, false);
    manager->update(0.0f);
    for (Faded* faded : {a, b, c, d, node})
        EXPECT_EQ(255, faded->opacity) << "t = 0 of a fade out is opaque, whatever the start";
    // The plain node has no entry because it has no opacity to set. Its children a and b come
    // first, then d before its parent c, and the target's empty name closes the list.
    EXPECT_EQ((std::vector<std::string> {"a", "b", "d", "c", ""}), g_fades)
        << "descendants first, the target last";

    manager->update(1.0f);
    for (Faded* faded : {a, b, c, d, node})
        EXPECT_EQ(127, faded->opacity) << "half of 255, truncated";
    manager->update(1.0f);
    for (Faded* faded : {a, b, c, d, node})
        EXPECT_EQ(0, faded->opacity);
    EXPECT_FALSE(running());

    // A fade in ends every part opaque, whatever it was before.
    a->opacity = 128;
    manager->addAction(CCNodeFadeIn::create(1.0f), node, false);
    manager->update(0.0f);
    EXPECT_EQ(0, a->opacity);
    manager->update(0.25f);
    EXPECT_EQ(63, d->opacity);
    // This brings the elapsed time to 1.25 of a 1 second fade. The progress has to stop at 1: 255
    // * 1.25 would not fit the 8-bit opacity.
    manager->update(1.0f);
    for (Faded* faded : {a, b, c, d, node})
        EXPECT_EQ(255, faded->opacity);
}

TEST_F(SmallActionTest, FadesReverseIntoEachOtherAndCopyTheirDuration)
{
    CCNodeFadeIn* in = CCNodeFadeIn::create(3.0f);
    in->setTag(7);
    CCActionInterval* out = in->reverse();
    ASSERT_NE(nullptr, dynamic_cast<CCNodeFadeOut*>(out));
    EXPECT_FLOAT_EQ(3.0f, out->getDuration());
    ASSERT_NE(nullptr, dynamic_cast<CCNodeFadeIn*>(out->reverse()));

    CCNodeFadeIn* copy = static_cast<CCNodeFadeIn*>(in->copy());
    // The cast to CCObject makes this a real check at run time; a dynamic_cast from CCNodeFadeIn
    // to itself would succeed whatever the object is.
    EXPECT_NE(nullptr, dynamic_cast<CCNodeFadeIn*>(static_cast<CCObject*>(copy)));
    EXPECT_EQ(7, copy->getTag());
    EXPECT_FLOAT_EQ(3.0f, copy->getDuration());
    // Unlike the result of create, a copy belongs to the caller, who has to release it.
    copy->release();
    CCObject* outCopy = CCNodeFadeOut::create(0.5f)->copy();
    EXPECT_NE(nullptr, dynamic_cast<CCNodeFadeOut*>(outCopy));
    outCopy->release();
}

TEST_F(SmallActionTest, RemoveTakesTheNodeOutWhenTheSequenceReachesIt)
{
    Faded* shown = adopt(node, new Faded("shown"));
    // The tree holds the only other reference and the action drops it, so without this one the
    // getParent check after the removal would read a destroyed node.
    shown->retain();
    manager->addAction(
        CCSequence::createWithTwoActions(CCNodeFadeOut::create(1.0f), CCRemove::create()), shown, false);
    manager->update(0.0f);
    manager->update(0.5f);
    EXPECT_EQ(node, shown->getParent()) << "still fading";
    manager->update(0.6f);
    EXPECT_EQ(nullptr, shown->getParent()) << "removed once the fade has ended";
    EXPECT_EQ(0u, node->getChildrenCount());
    shown->release();

    CCRemove* remove = CCRemove::create();
    remove->setTag(3);
    CCFiniteTimeAction* reversed = remove->reverse();
    ASSERT_NE(nullptr, dynamic_cast<CCRemove*>(reversed));
    EXPECT_EQ(3, reversed->getTag());
    EXPECT_TRUE(reversed->isDone());
}

TEST_F(LabelCountToTest, CountsFromTheShownNumberToTheTarget)
{
    // half is the value after 0.75 of 1.5 seconds: from 100 to 250 it is 100 + 150 / 2 = 175. In
    // the last row the distance is -4294967295, too large for an int, and the midpoint -0.5 is
    // shown as 0.
    struct Case {
        const char* shown;
        int target;
        int half;
        int start;
    } cases[] = {
        {"100", 250, 175, 100}, {"250", 100, 175, 250},  // counting down
        {"gold", 300, 150, 0},  // no number: from 0
        {"42 coins", 42, 42, 42}, {"-10", 10, 0, -10},
        {"2147483647", -2147483647 - 1, 0, 2147483647},  // the whole range without overflow
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        CCActionManager* cases = new CCActionManager();
        TextNode* label = new TextNode();
        label->setString(c.shown);
        CCLabelCountTo* count = CCLabelCountTo::create(1.5f, c.target);
        cases->addAction(count, label, false);
        // The start is read from the label when the action is added, before any update has run.
        EXPECT_EQ(c.start, count->getStartValue());
        cases->update(0.0f);
        EXPECT_EQ(std::to_string(c.start), label->getString());
        cases->update(0.75f);
        EXPECT_EQ(std::to_string(c.half), label->getString());
        cases->update(0.75f);
        EXPECT_EQ(std::to_string(c.target), label->getString());
        EXPECT_EQ(0u, cases->numberOfRunningActionsInTarget(label));
        cases->release();
        label->release();
    }
}

TEST_F(LabelCountToTest, CopiesKeepTagAndTargetAndAPlainNodeIsLeftAlone)
{
    CCLabelCountTo* count = CCLabelCountTo::create(1.5f, 99);
    count->setTag(11);
    CCLabelCountTo* copy = static_cast<CCLabelCountTo*>(count->copy());
    EXPECT_EQ(11, copy->getTag());
    EXPECT_EQ(99, copy->getTargetValue());
    EXPECT_FLOAT_EQ(1.5f, copy->getDuration());

    CCNode* plain = new CCNode();
    // Started and updated by hand, without a manager. A node that is not a label gives the start
    // value 0.
    copy->startWithTarget(plain);
    EXPECT_EQ(0, copy->getStartValue());
    copy->update(1.0f);  // nothing to write to
    plain->release();
    copy->release();
}

}  // namespace
