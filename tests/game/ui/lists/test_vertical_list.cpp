// The vertical list: how rows are stacked, the damped drag, the throw and
// the snap to a row or an end on release (also a release with no time
// elapsed), a tap that moves nothing, the hooks at the ends, leaving the
// list while dragging, the knob, and the culling that builds placeholder
// rows only as they scroll in.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/base/CCArray.h"
#include "engine/input/CCTouchDelegateProtocol.h"
#include "engine/input/CCTouchDispatcher.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCLayer.h"
#include "game/ui/lists/HGVList.h"
#include "list_test.h"

using namespace engine;
using listtest::ListTest;

namespace {

class HookedList : public HGVList {
public:
    static HookedList* make()
    {
        HookedList* list = new HookedList();
        list->init();
        list->autorelease();
        return list;
    }
    void onReachStart() override { ++starts; }
    void onReachEnd() override { ++ends; }
    int starts = 0;
    int ends = 0;
};

class VListTest : public ListTest {
protected:
    // A 200 × 100 list at (100, 100) with rows of 200 × 50.
    HookedList* makeList(int rows, bool placeholders = false)
    {
        HookedList* list = HookedList::make();
        list->setContentSize(CCSize(200, 100));
        list->setPosition(CCPoint(100, 100));
        for (int i = 0; i < rows; ++i)
            list->addItem(
                placeholders ? static_cast<CCNode*>(placeholder(200, 50, i)) : plainRow(200, 50, i));
        return list;
    }
    static float containerY(HGVList* list) { return list->getContainer()->getPositionY(); }
    static std::vector<int> visibleTags(HGVList* list)
    {
        std::vector<int> tags;
        CCObject* each = nullptr;
        CCARRAY_FOREACH(list->getVisibleItems(), each)
        tags.push_back(static_cast<CCNode*>(each)->getTag());
        return tags;
    }
};

TEST_F(VListTest, RowsStackFromTheTopAndRestartAfterRemoval)
{
    HookedList* list = makeList(3);
    CCNode* container = list->getContainer();
    EXPECT_EQ(container->getContentSize().height, 150);
    EXPECT_EQ(containerY(list), -50);  // minY: the first row at the top
    const float expected[] = {100, 50, 0};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(
            static_cast<CCNode*>(container->getChildren()->objectAtIndex(i))->getPositionY(), expected[i]);

    // Padding leaves space above every row; a node's own offset is undone.
    list->removeAllItems();
    EXPECT_POINT(container->getPosition(), 0, 0);
    list->setPadding(10);
    CCNode* shifted = plainRow(120, 40);
    shifted->setPosition(CCPoint(30, 70));
    list->addItem(shifted);
    list->addItem(plainRow(200, 20));
    EXPECT_SIZE(container->getContentSize(), 200, 80);
    EXPECT_POINT(shifted->getPosition(), 0, 30);
    EXPECT_EQ(containerY(list), 20);  // 100 - 80: the first row still at the top
}

TEST_F(VListTest, DragIsDampedBeyondTheBounds)
{
    HookedList* list = makeList(3);
    run(list);
    touch(kCCTouchBegan, 150, 150);
    touch(kCCTouchMoved, 150, 110);  // 40 down from rest at minY
    EXPECT_FLOAT_EQ(containerY(list), -62);
    touch(kCCTouchMoved, 150, 170);  // 20 up: inside the bounds, as the finger goes
    EXPECT_FLOAT_EQ(containerY(list), -30);
    touch(kCCTouchMoved, 150, 250);  // 100 up: 50 to maxY, then 50 × 0.3
    EXPECT_FLOAT_EQ(containerY(list), 15);
}

TEST_F(VListTest, ReleaseThrowsWithTheGestureSpeedAndSnapsToARow)
{
    struct Case {
        const char* name;
        float dy;
        double seconds;
        bool paging;
        float settled;
    };
    // Ten rows of 50 in a list of 100: minY -400, maxY 0, row stops every 50;
    // each push goes past the drag threshold (20 points).
    const Case cases[] = {
        {"slow push snaps to the nearest row", 30, 1.0, true, -350},  // R = -364
        {"quick flick throws on a row", 30, 0.1, true, -300},  // R = -310
        {"fast flick stops at maxY", 100, 0.05, true, 0},  // R = 100
        {"no paging keeps the thrown place", 30, 0.1, false, -310},  // R = -310
        {"release in the same instant throws nothing", 30, 0.0, true, -350},  // R = -370
        {"no time and no paging stays where the drag left it", 30, 0.0, false, -370},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HookedList* list = makeList(10);
        list->pagingEnabled = c.paging;
        show(list);
        touch(kCCTouchBegan, 150, 120);
        touch(kCCTouchMoved, 150, 120 + c.dy);
        wait(c.seconds);
        touch(kCCTouchEnded, 150, 120 + c.dy);
        settle();
        EXPECT_TRUE(std::isfinite(containerY(list)));
        EXPECT_FLOAT_EQ(containerY(list), c.settled);
    }
}

// Where a press leaves the rows, on lists whose rows leave a remainder: a
// tap (no motion, or less than the drag threshold) moves nothing wherever
// the rows stand, and a drag's release rests with a row's slot at the
// list's top or at one of its ends. The rows are layers (placed by their
// corner whatever their anchor, as a row read from a layout is), rows of
// unequal height, padded rows, and rows shorter than the list.
TEST_F(VListTest, ATapMovesNothingAndADragRestsOnARowOrAnEnd)
{
    struct Shape {
        const char* name;
        std::vector<float> heights;
        bool layers;
        float padding;
    };
    // In the list of 100: four layers of 30 (minY -20, maxY 0; the second
    // row's stop, 10, lies past the end); rows of 60, 20, 50, 30 (minY -60,
    // stops -60, 0, 20, 70); four rows of 40 under 10 of padding (minY -100,
    // stops every 50); two rows of 30 (minY = maxY = 40).
    const Shape remainder {"layers leaving a remainder", {30, 30, 30, 30}, true, 0};
    const Shape unequal {"rows of unequal height", {60, 20, 50, 30}, false, 0};
    const Shape padded {"padded rows", {40, 40, 40, 40}, false, 10};
    const Shape shorter {"a list shorter than its view", {30, 30}, false, 0};
    struct Case {
        const Shape& shape;
        const char* what;
        float from;  // the container's place before the press
        float dy;  // how far the pointer goes before the release (0: a click)
        double seconds;
        float settled;
    };
    const Case cases[] = {
        {remainder, "a click at the top", -20, 0, 0.1, -20},
        {remainder, "a click in the middle", -10, 0, 0.1, -10},
        {remainder, "a click at the end", 0, 0, 0.1, 0},
        {remainder, "a press that wanders 15 points is a tap still", -20, 15, 0.1, -20},
        {remainder, "a drag up from the top rests at the end", -20, 40, 1.0, 0},
        {remainder, "a drag down from the end rests at the top", 0, -40, 1.0, -20},
        {unequal, "a click at the top", -60, 0, 0.1, -60},
        {unequal, "a click between rows", -35, 0, 0.1, -35},
        {unequal, "a click at the end", 0, 0, 0.1, 0},
        {unequal, "a drag up half the first row rests on the second", -60, 30, 1.0, 0},
        {unequal, "a drag back rests on the first", 0, -35, 1.0, -60},
        {padded, "a click in the middle", -75, 0, 0.1, -75},
        {padded, "a drag rests on the second row's slot", -100, 30, 1.0, -50},
        {padded, "a slow drag rests on the nearest slot", -100, 22, 10.0, -100},
        {shorter, "a click", 40, 0, 0.1, 40},
        {shorter, "a drag up comes back", 40, 30, 1.0, 40},
        {shorter, "a drag down comes back", 40, -30, 1.0, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.shape.name) + ": " + c.what);
        HookedList* list = HookedList::make();
        list->setContentSize(CCSize(200, 100));
        list->setPosition(CCPoint(100, 100));
        list->setPadding(c.shape.padding);
        for (float height : c.shape.heights) {
            CCNode* row = c.shape.layers ? CCLayer::create() : CCNode::create();
            row->setContentSize(CCSize(200, height));
            list->addItem(row);
        }
        show(list);
        list->getContainer()->setPositionY(c.from);
        touch(kCCTouchBegan, 150, 150);
        if (c.dy != 0)
            touch(kCCTouchMoved, 150, 150 + c.dy);
        wait(c.seconds);
        touch(kCCTouchEnded, 150, 150 + c.dy);
        settle();
        EXPECT_FLOAT_EQ(containerY(list), c.settled);
    }
}

// A row's button that closes the list's panel as the press ends: the list
// hears the end off the scene and starts no settling, which would hold its
// rows for good.
TEST_F(VListTest, AnEndHeardOffTheSceneStartsNoSettling)
{
    // Asked before the list, as a row's menu is, and closing it as the press ends.
    class Closer : public CCObject, public CCTouchDelegate {
    public:
        bool touchBegan(CCTouch*, CCEvent*) override { return true; }
        void touchEnded(CCTouch*, CCEvent*) override { list->removeFromParentAndCleanup(true); }
        CCNode* list = nullptr;
    };
    HookedList* list = makeList(10);
    list->retain();
    show(list);
    Closer* closer = new Closer();
    closer->list = list;
    CCDirector::sharedDirector()->getTouchDispatcher()->addTargetedHandler(closer, -200, false);
    touch(kCCTouchBegan, 150, 120);
    touch(kCCTouchMoved, 150, 150);
    touch(kCCTouchEnded, 150, 150);
    CCDirector::sharedDirector()->getTouchDispatcher()->removeHandler(closer);
    closer->release();
    EXPECT_FALSE(list->isRunning());
    EXPECT_EQ(list->getContainer()->numberOfRunningActions(), 0u) << "a settling move holds the rows";
    EXPECT_FALSE(list->isDragging());
    list->release();
}

// A notch of the wheel over the list moves it 60 points on, towards the
// player the later rows, with paging on to the next row in that direction,
// inside the bounds; the wheel beside the list or over a hidden one passes.
TEST_F(VListTest, TheWheelOverTheListMovesItOnANotchAtATime)
{
    // Ten rows of 50 in a list of 100 at (100, 100): from -400 to 0.
    const struct {
        const char* what;
        float notches;
        bool paging;
        CCPoint at;
        bool taken;
        float y;
    } cases[] = {
        {"a notch towards the player: the next row", -1, true, CCPoint(150, 150), true, -300},
        {"a notch towards the player without paging", -1, false, CCPoint(150, 150), true, -340},
        {"away from the player at the top stays", 1, true, CCPoint(150, 150), true, -400},
        {"many notches stop at the end", -20, true, CCPoint(150, 150), true, 0},
        {"beside the list", -1, true, CCPoint(350, 150), false, -400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HookedList* list = makeList(10);
        list->pagingEnabled = c.paging;
        show(list);
        EXPECT_EQ(list->wheelTurned(c.at, 0, c.notches), c.taken);
        EXPECT_FLOAT_EQ(containerY(list), c.y);
    }
    HookedList* hidden = makeList(10);
    show(hidden);
    hidden->setVisible(false);
    EXPECT_FALSE(hidden->wheelTurned(CCPoint(150, 150), 0, -1));
}

TEST_F(VListTest, HooksAtTheEnds)
{
    struct Case {
        const char* name;
        int rows;
        float dy;
        int starts;
        int ends;
    };
    const Case cases[] = {
        {"settling at the first row", 10, -30, 1, 0},
        {"settling at the last row", 10, 500, 0, 1},
        {"short list thrown down", 1, -30, 0, 1},
        {"short list thrown up", 1, 30, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HookedList* list = makeList(c.rows);
        show(list);
        touch(kCCTouchBegan, 150, 150);
        touch(kCCTouchMoved, 150, 150 + c.dy);
        wait(1.0);
        touch(kCCTouchEnded, 150, 150 + c.dy);
        EXPECT_EQ(list->starts, c.starts);
        EXPECT_EQ(list->ends, c.ends);
    }
}

TEST_F(VListTest, TouchesItRefuses)
{
    HookedList* list = makeList(10);
    run(list);
    touch(kCCTouchBegan, 50, 150);  // outside
    touch(kCCTouchMoved, 50, 250);
    EXPECT_EQ(containerY(list), -400);
    EXPECT_EQ(back->began, 1);

    list->scrollEnabled = false;
    touch(kCCTouchBegan, 150, 150);
    touch(kCCTouchMoved, 150, 190);
    EXPECT_EQ(containerY(list), -400);

    list->scrollEnabled = true;
    list->setVisible(false);
    touch(kCCTouchBegan, 150, 150);
    touch(kCCTouchMoved, 150, 190);
    EXPECT_EQ(containerY(list), -400);
}

TEST_F(VListTest, LeavingTheListEndsTheDragWhenDraggingOutsideIsOff)
{
    for (bool outside : {false, true}) {
        SCOPED_TRACE(outside ? "drag outside on" : "drag outside off");
        HookedList* list = makeList(10);
        list->dragOutsideEnabled = outside;
        show(list);
        touch(kCCTouchBegan, 150, 150);
        touch(kCCTouchMoved, 150, 190);
        wait(1.0);
        touch(kCCTouchMoved, 150, 210);  // out of the top edge
        touch(kCCTouchMoved, 150, 250);
        if (outside) {
            EXPECT_TRUE(list->isDragging());
            EXPECT_EQ(containerY(list), -300);
        } else {
            // Ended at the exit: R = -360 + 0.2 × 60 → the row stop at -350.
            EXPECT_FALSE(list->isDragging());
            settle();
            EXPECT_FLOAT_EQ(containerY(list), -350);
        }
        touch(kCCTouchEnded, 150, 250);
    }
}

TEST_F(VListTest, KnobFollowsTheRowsAndFades)
{
    HookedList* list = makeList(10);
    CCLayerColor* knob = CCLayerColor::create(ccColor4B {255, 255, 255, 255}, 10, 20);
    list->setKnobImage(knob);
    EXPECT_EQ(knob->getOpacity(), 0);
    run(list);
    EXPECT_POINT(knob->getPosition(), 190, 80);  // top while the first row is at the top
    touch(kCCTouchBegan, 150, 150);
    touch(kCCTouchMoved, 150, 550);  // the last row at the bottom
    frames(20);
    EXPECT_EQ(knob->getOpacity(), 255);
    EXPECT_POINT(knob->getPosition(), 190, 0);
    touch(kCCTouchMoved, 150, 350);  // half way
    frame();
    EXPECT_FLOAT_EQ(knob->getPositionY(), 40);
    wait(1);
    touch(kCCTouchEnded, 150, 150);
    frames(20);
    EXPECT_EQ(knob->getOpacity(), 0);

    list->setKnobImage(nullptr);
    EXPECT_EQ(list->getKnobImage(), nullptr);
    EXPECT_EQ(list->getChildrenCount(), 1u);  // the container only
}

TEST_F(VListTest, PlaceholdersAreBuiltOnlyAsTheyScrollIn)
{
    HookedList* list = makeList(10, true);
    list->setClippingEnabled(true);
    run(list);
    EXPECT_EQ(recorder->shown, (std::vector<int> {0, 1}));
    EXPECT_EQ(visibleTags(list), (std::vector<int> {0, 1}));

    touch(kCCTouchBegan, 150, 120);
    touch(kCCTouchMoved, 150, 195);  // 75 up: rows 1 to 3 intersect the list
    frame();
    EXPECT_EQ(visibleTags(list), (std::vector<int> {1, 2, 3}));
    touch(kCCTouchMoved, 150, 120);  // back: no row is built twice
    frame();
    EXPECT_EQ(recorder->shown, (std::vector<int> {0, 1, 2, 3}));
    EXPECT_EQ(visibleTags(list), (std::vector<int> {0, 1}));

    // A reset row hides and is built again by the next culling pass.
    HGListNode* row = static_cast<HGListNode*>(list->getContainer()->getChildren()->objectAtIndex(1));
    row->resetShown();
    EXPECT_FALSE(row->isVisible());
    frame();
    EXPECT_TRUE(row->isVisible());
    EXPECT_EQ(recorder->timesShown(1), 2);
    EXPECT_EQ(recorder->timesShown(5), 0);
    touch(kCCTouchEnded, 150, 120);
}

TEST_F(VListTest, FlingAcrossALongListBuildsOnlyWhatShows)
{
    HookedList* list = makeList(400, true);
    list->setClippingEnabled(true);
    // Rows added while running are culled too.
    run(list);
    touch(kCCTouchBegan, 150, 110);
    touch(kCCTouchMoved, 150, 190);
    wait(0.02);
    touch(kCCTouchEnded, 150, 190);  // 4000 points/s: thrown 800 further
    settle();
    const float y = containerY(list);
    EXPECT_FLOAT_EQ(y, -19000);  // thrown to -19020, snapped to the row stop
    // The rows on screen now are the ones the geometry says, and far fewer
    // rows were built than the fling passed.
    std::vector<int> expected;
    for (int i = 0; i < 400; ++i) {
        const float bottom = 100 + y + (399 - i) * 50;
        if (bottom < 200 && bottom + 50 > 100)
            expected.push_back(i);
    }
    EXPECT_EQ(visibleTags(list), expected);
    EXPECT_LT(recorder->shown.size(), 60u);
    for (int tag : expected)
        EXPECT_EQ(recorder->timesShown(tag), 1) << tag;

    list->addItem(placeholder(200, 50, 400));  // the rows move up by one step
    frame();
    std::vector<int> after;
    for (int i = 0; i <= 400; ++i) {
        const float bottom = 100 + y - 50 + (400 - i) * 50;
        if (bottom < 200 && bottom + 50 > 100)
            after.push_back(i);
    }
    EXPECT_EQ(visibleTags(list), after);
}

TEST_F(VListTest, ARowBroughtIntoViewShowsWholeAndIsBuilt)
{
    struct Case {
        const char* name;
        int rows;
        float from;  // the container's place before
        int row;
        float to;  // and after
    };
    // Rows of 50 in a list of 100; with ten rows minY is -400 (row 0 at the
    // top) and maxY 0 (row 9 at the bottom).
    const Case cases[] = {
        {"the first row, from the end", 10, 0, 0, -400},
        {"a middle row below the view comes up to its bottom", 10, -400, 5, -200},
        {"a middle row above the view comes down to its top", 10, 0, 3, -250},
        {"the last row, from the start", 10, -400, 9, 0},
        {"a row showing whole stays", 10, -400, 1, -400},
        {"a row half shown moves the least", 10, -375, 2, -350},
        {"a list shorter than its view stays at its top", 1, 50, 0, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder->shown.clear();
        HookedList* list = makeList(c.rows, true);
        list->setClippingEnabled(true);
        show(list);
        list->getContainer()->setPositionY(c.from);
        frame();
        CCNode* row = static_cast<CCNode*>(list->getContainer()->getChildren()->objectAtIndex(c.row));
        list->scrollItemIntoView(row);
        frame();
        EXPECT_FLOAT_EQ(containerY(list), c.to);
        EXPECT_TRUE(row->isVisible());
        EXPECT_EQ(recorder->timesShown(c.row), 1);
        // The rows stay where they were put once the list settles.
        settle();
        EXPECT_FLOAT_EQ(containerY(list), c.to);
    }
}

TEST_F(VListTest, BringingARowIntoViewEndsTheSettleAndIgnoresStrangers)
{
    HookedList* list = makeList(10);
    run(list);
    touch(kCCTouchBegan, 150, 120);
    touch(kCCTouchMoved, 150, 160);
    wait(0.05);
    touch(kCCTouchEnded, 150, 160);  // thrown on: a settling move runs
    frame();
    CCNode* last = static_cast<CCNode*>(list->getContainer()->getChildren()->objectAtIndex(9));
    list->scrollItemIntoView(last);
    settle();
    EXPECT_FLOAT_EQ(containerY(list), 0);  // the throw does not carry it off

    list->scrollItemIntoView(plainRow(200, 50, 99));  // not one of its rows
    list->scrollItemIntoView(nullptr);
    EXPECT_FLOAT_EQ(containerY(list), 0);
}

TEST_F(VListTest, PlaceholderWithoutTargetShowsQuietly)
{
    HGListNode* row = HGListNode::create();
    EXPECT_FALSE(row->isVisible());
    EXPECT_FALSE(row->isShown());
    row->setVisible(true);
    EXPECT_TRUE(row->isVisible());
    EXPECT_TRUE(row->isShown());

    HGListNode* counted = placeholder(10, 10, 7);
    counted->setVisible(false);
    EXPECT_TRUE(recorder->shown.empty());
    counted->setVisible(true);
    counted->setVisible(false);
    counted->setVisible(true);
    EXPECT_EQ(recorder->timesShown(7), 1);
}

}  // namespace
