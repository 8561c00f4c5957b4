// The touch-aware menu: a press on a row's button inside a list is told
// from a drag by the distance moved, the delayed press by its time, and the
// node of a droppable slot is carried to another slot, which may refuse it.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "engine/base/CCArray.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScene.h"
#include "game/ui/lists/HGDroppableMenuItemImage.h"
#include "game/ui/lists/HGMenu.h"
#include "game/ui/lists/HGVList.h"
#include "list_test.h"
#include "support/touch_pad.h"

using namespace engine;
using listtest::ListTest;

namespace {

// Drives menus through simulated touches and checks which button activates, when it highlights and
// where a dragged node ends up. MenuTest builds a scrolling list whose first row holds a button,
// and its tests send press, move and release through the shared pad, then read the recorder, the
// button and the list's container. DropTest builds on it with two slots and a DropLog that answers
// drop requests and records changes. The raw pointers in the fixtures are set by the builder
// helpers, so a builder has to run before a test touches them.
class MenuTest : public ListTest {
protected:
    // A list of ten 200 × 50 rows at (100, 100) whose first row holds a
    // menu with one 100 × 40 button centred at (200, 175) on screen.
    HGVList* listWithButton(bool delayTouch = false)
    {
        // Ten rows of 50 make a container 500 high in a view of 100, so it rests at y -400. The
        // first row then spans 150 to 200 on screen, which puts a button at (100, 25) inside it at
        // (200, 175).
        HGVList* list = HGVList::create();
        list->setContentSize(CCSize(200, 100));
        list->setPosition(CCPoint(100, 100));
        for (int i = 0; i < 10; ++i) {
            CCNode* row = plainRow(200, 50, i);
            if (i == 0) {
                button = CCMenuItem::create(recorder, CC_MENU_HANDLER(listtest::Recorder::onActivate));
                button->setContentSize(CCSize(100, 40));
                button->setPosition(CCPoint(100, 25));
                button->setTag(5);
                menu = HGMenu::create(button, nullptr);
                menu->delayTouch = delayTouch;
                menu->setPosition(CCPoint(0, 0));
                row->addChild(menu);
            }
            list->addItem(row);
        }
        return list;
    }

    // Not owned here: each call of listWithButton overwrites both pointers, so they refer to the
    // newest list only.
    CCMenuItem* button = nullptr;
    HGMenu* menu = nullptr;
    vmtest::TouchPad pad;
};

TEST_F(MenuTest, ATapOnARowButtonIsToldFromADrag)
{
    struct Case {
        const char* name;
        float dx, dy;
        float liftX, liftY;
        bool activated;
    };
    // The threshold is tried from both sides: 20 points of movement keep the press, 21 on either
    // axis drop it. The last case lifts at (450, 300), outside button and list, with no move sent
    // to that place, so the button is judged by its state and not by where the finger lifts.
    const Case cases[] = {
        {"21 points up scrolls", 0, 21, 200, 196, false},
        {"21 points sideways is a drag too", -21, 0, 179, 175, false},
        {"20 points up is still a tap", 0, 20, 200, 195, true},
        {"a tap lifts anywhere", 0, -20, 450, 300, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorder outlives each pass, so an activation left from the case before would spoil
        // the comparison.
        recorder->activated.clear();
        HGVList* list = listWithButton();
        show(list);
        pad.touch(kCCTouchBegan, {200, 175});
        EXPECT_TRUE(button->isSelected());
        pad.touch(kCCTouchMoved, {200 + c.dx, 175 + c.dy});
        // The button lets go during the move itself, before the release, when the press has become
        // a drag.
        EXPECT_EQ(button->isSelected(), c.activated);
        wait(1);
        pad.touch(kCCTouchEnded, {c.liftX, c.liftY});
        EXPECT_EQ(recorder->activated, c.activated ? std::vector<int> {5} : std::vector<int> {});
        EXPECT_FALSE(button->isSelected());
        // The list heard the touch all the same.
        EXPECT_FLOAT_EQ(list->getContainer()->getPositionY(), -400 + (c.dy > 0 ? c.dy : c.dy * 0.3f));
    }
}

TEST_F(MenuTest, ADelayedPressWaitsBeforeItHighlights)
{
    HGVList* list = listWithButton(true);
    run(list);
    pad.touch(kCCTouchBegan, {200, 175});
    EXPECT_FALSE(button->isSelected());
    pad.touch(kCCTouchEnded, {200, 175});  // shorter than the delay
    // Five frames outlast the delay, so a pending press that survived its release would highlight
    // the button here.
    frames(5);
    EXPECT_TRUE(recorder->activated.empty());
    EXPECT_FALSE(button->isSelected());

    pad.touch(kCCTouchBegan, {200, 175});
    frames(2);  // 0.033 s
    EXPECT_FALSE(button->isSelected());
    frame();  // 0.05 s
    EXPECT_TRUE(button->isSelected());
    pad.touch(kCCTouchEnded, {200, 175});
    EXPECT_EQ(recorder->activated, std::vector<int> {5});
    EXPECT_FALSE(button->isSelected());

    // A held press that turns into a scroll lets go of the button.
    pad.touch(kCCTouchBegan, {200, 175});
    frames(4);
    // 25 points down, past the 20 that a tap may wander.
    pad.touch(kCCTouchMoved, {200, 150});
    EXPECT_FALSE(button->isSelected());
    pad.touch(kCCTouchEnded, {200, 150});
    // The one activation is the earlier completed press; the scroll adds none.
    EXPECT_EQ(recorder->activated.size(), 1u);
}

TEST_F(MenuTest, TouchesUnderAnInvisibleParentAreNotTaken)
{
    HGVList* list = listWithButton();
    run(list);
    // The row is hidden, not the menu, so the menu has to look at its ancestors' visibility as
    // well as its own.
    static_cast<CCNode*>(list->getContainer()->getChildren()->objectAtIndex(0))->setVisible(false);
    pad.tap({200, 175});
    EXPECT_TRUE(recorder->activated.empty());

    // Nor outside the menu's touch rectangle.
    static_cast<CCNode*>(list->getContainer()->getChildren()->objectAtIndex(0))->setVisible(true);
    // The row is visible again by now, leaving the rectangle as the sole reason for the tap to be
    // refused.
    menu->setTouchRect(CCRect(0, 0, 100, 100));
    pad.tap({200, 175});
    EXPECT_TRUE(recorder->activated.empty());
}

// Answers drops as told and logs every change of a slot as (slot, node).
class DropLog : public CCObject {
public:
    bool accept(HGDroppableMenuItemImage* source, CCNode* node, HGDroppableMenuItemImage* target)
    {
        // Logged before answering, so a refused request is counted too.
        asked.push_back({source->getTag(), target->getTag()});
        (void)node;
        return answer;
    }
    void change(HGDroppableMenuItemImage* slot, CCNode* node)
    {
        // Reads the node's tag unconditionally: a slot has to pass a real node even when it is
        // being emptied, in which case it is the one that left.
        changes.push_back({slot->getTag(), node->getTag()});
    }
    bool answer = true;
    std::vector<std::pair<int, int>> asked;
    std::vector<std::pair<int, int>> changes;
};

class DropTest : public MenuTest {
protected:
    // Slot 1 spans (100, 100)-(160, 160) and holds node 42; slot 2 spans
    // (300, 100)-(360, 160) and is empty; each in a menu of its own.
    void makeSlots(bool acceptHandler, bool answer)
    {
        // The log is shared by all cases of a test, so the answer is set anew for each set of
        // slots.
        log.answer = answer;
        CCNode* root = CCNode::create();
        for (int tag : {1, 2}) {
            HGDroppableMenuItemImage* slot = HGDroppableMenuItemImage::create();
            slot->setContentSize(CCSize(60, 60));
            slot->setPosition(CCPoint(tag == 1 ? 130 : 330, 130));
            slot->setTag(tag);
            slot->setChangeCallback(&log, HG_DROP_CHANGE_HANDLER(DropLog::change));
            if (acceptHandler)
                slot->setAcceptCallback(&log, HG_DROP_ACCEPT_HANDLER(DropLog::accept));
            HGMenu* slots = HGMenu::create(slot, nullptr);
            slots->setPosition(CCPoint(0, 0));
            root->addChild(slots);
            (tag == 1 ? source : target) = slot;
        }
        node = CCNode::create();
        node->setTag(42);
        node->setPosition(CCPoint(30, 30));
        source->setDraggable(node);
        // Filling slot 1 above already reported (1, 42), as the change handler was set first;
        // clearing leaves only what the test itself causes.
        log.changes.clear();
        show(root);
    }

    DropLog log;
    HGDroppableMenuItemImage* source = nullptr;
    HGDroppableMenuItemImage* target = nullptr;
    CCNode* node = nullptr;
};

TEST_F(DropTest, ANodeIsCarriedToTheSlotThatTakesIt)
{
    struct Case {
        const char* name;
        bool acceptHandler, answer;
        float liftX, liftY;
        bool cancel;
        bool taken;
    };
    const Case cases[] = {
        {"taken by the slot's handler", true, true, 330, 130, false, true},
        {"refused by the slot's handler", true, false, 330, 130, false, false},
        {"taken without a handler", false, false, 330, 130, false, true},
        {"dropped on no slot", true, true, 240, 300, false, false},
        {"cancelled over a slot", true, true, 330, 130, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeSlots(c.acceptHandler, c.answer);
        pad.touch(kCCTouchBegan, {130, 130});
        pad.touch(kCCTouchMoved, {200, 130});  // beyond 20 points: picked up
        // While carried, the node belongs to neither slot: it hangs from the running scene at a
        // high z-order, and its position there equals the touch point.
        EXPECT_EQ(source->getDraggable(), nullptr);
        EXPECT_EQ(node->getParent(), director->getRunningScene());
        EXPECT_EQ(node->getZOrder(), 1024);
        pad.touch(kCCTouchMoved, {c.liftX, c.liftY});
        EXPECT_POINT(node->getPosition(), c.liftX, c.liftY);
        pad.touch(c.cancel ? kCCTouchCancelled : kCCTouchEnded, {c.liftX, c.liftY});

        // A drop that is refused, missed or cancelled returns the node to its source, at the same
        // (30, 30) it had before.
        HGDroppableMenuItemImage* holder = c.taken ? target : source;
        EXPECT_EQ(holder->getDraggable(), node);
        EXPECT_EQ(node->getParent(), holder);
        EXPECT_POINT(node->getPosition(), 30, 30);
        EXPECT_EQ((c.taken ? source : target)->getDraggable(), nullptr);
        // The first entry is the pick-up emptying slot 1, the second the landing. A failed drop
        // therefore logs (1, 42) twice, a successful one (1, 42) and then (2, 42).
        const std::vector<std::pair<int, int>> changes = {{1, 42}, {holder->getTag(), 42}};
        EXPECT_EQ(log.changes, changes);
        // The handler is consulted only for a real release over slot 2, whose centre has x 330; a
        // cancel there asks nothing.
        const bool asked = c.acceptHandler && !c.cancel && c.liftX == 330;
        EXPECT_EQ(log.asked.size(), asked ? 1u : 0u);
        if (asked)
            EXPECT_EQ(log.asked[0], (std::pair<int, int> {1, 2}));
        log.asked.clear();
        log.changes.clear();
    }
}

TEST_F(DropTest, AMenuLeavingMidDragPutsTheNodeBack)
{
    makeSlots(true, true);
    CCNode* menuOfSource = source->getParent();
    // Keeps the menu, and with it the source slot, alive after removal from the scene so that both
    // can still be inspected.
    menuOfSource->retain();
    pad.touch(kCCTouchBegan, {130, 130});
    pad.touch(kCCTouchMoved, {200, 130});
    ASSERT_EQ(node->getParent(), director->getRunningScene());
    menuOfSource->removeFromParentAndCleanup(true);
    EXPECT_EQ(source->getDraggable(), node);
    EXPECT_EQ(node->getParent(), source);
    EXPECT_POINT(node->getPosition(), 30, 30);
    // The late release over slot 2 must find no drag left to finish, or the node would move there
    // after being put back.
    pad.touch(kCCTouchEnded, {330, 130});
    EXPECT_EQ(target->getDraggable(), nullptr);
    menuOfSource->release();
}

TEST_F(DropTest, SlotsTellChangesAsTheirNodeComesAndGoes)
{
    makeSlots(false, true);
    CCNode* other = CCNode::create();
    other->setTag(7);
    // Replacing a node is told once, with the new one; emptying with the old.
    source->setDraggable(other);
    EXPECT_EQ(log.changes, (std::vector<std::pair<int, int>> {{1, 7}}));
    EXPECT_EQ(other->getParent(), source);
    source->setDraggable(nullptr);
    source->setDraggable(nullptr);
    // Emptying a slot that is already empty reports nothing, so two calls with null add a single
    // entry.
    EXPECT_EQ(log.changes, (std::vector<std::pair<int, int>> {{1, 7}, {1, 7}}));
    // Without a change target nothing is called; a null handler clears both.
    source->setChangeCallback(&log, nullptr);
    source->setDraggable(other);
    EXPECT_EQ(log.changes.size(), 2u);
    // These slots were made without an accept handler, in which case a slot takes whatever it is
    // offered.
    EXPECT_TRUE(target->canAccept(source, other));

    // A press on an empty slot starts no drag.
    pad.drag({330, 130}, {200, 130}, 1);
    // The drag ran from slot 2 to (200, 130), between the slots; neither slot's content may
    // change.
    EXPECT_EQ(target->getDraggable(), nullptr);
    EXPECT_EQ(source->getDraggable(), other);
}

}  // namespace
