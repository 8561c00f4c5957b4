// The horizontal list and the page view: item layout, the snap to an item,
// an end or a page on release, a tap that moves nothing, paging by hand, the current page while dragging,
// the swipe flag, the arrows and which items the culling keeps visible.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/base/CCArray.h"
#include "game/ui/lists/HGHList.h"
#include "game/ui/lists/HGHPages.h"
#include "list_test.h"

using namespace engine;
using listtest::ListTest;

namespace {

class HListTest : public ListTest {
protected:
    // A 300 × 100 list at (100, 100) with `items` items of 100 × 80.
    HGHList* makeList(int items, float padding = 0)
    {
        HGHList* list = HGHList::create();
        list->setContentSize(CCSize(300, 100));
        list->setPosition(CCPoint(100, 100));
        list->setPadding(padding);
        for (int i = 0; i < items; ++i)
            list->addItem(plainRow(100, 80, i));
        return list;
    }
    static CCNode* item(HGHList* list, int i)
    {
        return static_cast<CCNode*>(list->getContainer()->getChildren()->objectAtIndex(i));
    }
    static float containerX(HGHList* list) { return list->getContainer()->getPositionX(); }
};

TEST_F(HListTest, ItemsStandSideBySideAfterTheInset)
{
    HGHList* list = makeList(3, 10);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_POINT(item(list, i)->getPosition(), 10 + 100 * i, 20);  // top edge at the list's top
    }
    EXPECT_SIZE(list->getContainer()->getContentSize(), 300, 80);
    list->removeAllItems();
    EXPECT_SIZE(list->getContainer()->getContentSize(), 0, 0);
    EXPECT_EQ(list->currentPage, 0);
}

TEST_F(HListTest, ReleaseSnapsTheNearestItemToTheLeftEdge)
{
    struct Case {
        const char* name;
        float dx;
        double seconds;
        float settled;
    };
    const Case cases[] = {
        {"near -130 snaps to the second item", -130, 100.0, -100},
        {"a quick throw carries on", -60, 0.1, -200},  // R = -60 - 120
        {"no time elapsed throws nothing", -140, 0.0, -100},
        {"past the end stops at the last position", -900, 1.0, -700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HGHList* list = makeList(10);
        show(list);
        touch(kCCTouchBegan, 350, 150);
        touch(kCCTouchMoved, 350 + c.dx, 150);
        wait(c.seconds);
        touch(kCCTouchEnded, 350 + c.dx, 150);
        settle();
        EXPECT_TRUE(std::isfinite(containerX(list)));
        EXPECT_FLOAT_EQ(containerX(list), c.settled);
        EXPECT_EQ(list->currentPage, static_cast<int>(-c.settled / 300));
    }
}

// Items of 80 in a list of 300 leave a remainder: the end (-500) is no
// item's stop. A tap moves nothing wherever the items stand; a drag's
// release rests with an item's left edge at the list's or at an end.
TEST_F(HListTest, ATapMovesNothingAndADragRestsOnAnItemOrAnEnd)
{
    struct Case {
        const char* what;
        float from;
        float dx;  // 0: a click
        float settled;
    };
    const Case cases[] = {
        {"a click at the start", 0, 0, 0},
        {"a click between items", -250, 0, -250},
        {"a click at the end", -500, 0, -500},
        {"a press that wanders 15 points", -500, 15, -500},
        {"a drag back from the end rests on an item", -500, 30, -480},
        {"a drag on past the last item rests at the end", -480, -30, -500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HGHList* list = HGHList::create();
        list->setContentSize(CCSize(300, 100));
        list->setPosition(CCPoint(100, 100));
        for (int i = 0; i < 10; ++i)
            list->addItem(plainRow(80, 80, i));
        show(list);
        list->getContainer()->setPositionX(c.from);
        touch(kCCTouchBegan, 250, 150);
        if (c.dx != 0)
            touch(kCCTouchMoved, 250 + c.dx, 150);
        wait(1.0);
        touch(kCCTouchEnded, 250 + c.dx, 150);
        settle();
        EXPECT_FLOAT_EQ(containerX(list), c.settled);
    }
}

TEST_F(HListTest, PagesByHandAndThePageWhileDragging)
{
    HGHList* list = makeList(10);
    run(list);
    list->scrollToPage(2);
    settle();
    EXPECT_FLOAT_EQ(containerX(list), -602);
    list->scrollToPage(5);
    settle();
    EXPECT_FLOAT_EQ(containerX(list), -700);
    list->scrollToPage(-1);
    EXPECT_FLOAT_EQ(containerX(list), -1);
    EXPECT_EQ(list->currentPage, -1);

    list->scrollToPage(0);
    settle();
    touch(kCCTouchBegan, 200, 150);
    touch(kCCTouchMoved, 220, 150);
    EXPECT_EQ(list->currentPage, -1);
    EXPECT_FLOAT_EQ(containerX(list), 6);  // damped
    wait(1);
    touch(kCCTouchEnded, 220, 150);
    settle();
    EXPECT_EQ(list->currentPage, 0);
    EXPECT_FLOAT_EQ(containerX(list), 0);

    // A frozen list claims the touch and stays.
    list->scrollEnabled = false;
    touch(kCCTouchBegan, 200, 150);
    touch(kCCTouchMoved, 100, 150);
    touch(kCCTouchEnded, 100, 150);
    EXPECT_FLOAT_EQ(containerX(list), 0);
}

TEST_F(HListTest, ItemsHideOnlyWhenWhollyOutside)
{
    HGHList* list = makeList(10);
    list->setClippingEnabled(true);
    run(list);
    struct Case {
        float x;
        bool first, fourth;
    };
    // Item 0 spans [x, x + 100) and item 3 [x + 300, x + 400) against the
    // list's [0, 300), in container terms; the left test keeps a margin of
    // one point.
    const Case cases[] = {{0, true, false}, {-98, true, true}, {-99, false, true}, {-1, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        list->getContainer()->setPositionX(c.x);
        frame();
        EXPECT_EQ(item(list, 0)->isVisible(), c.first);
        EXPECT_EQ(item(list, 3)->isVisible(), c.fourth);
    }
}

class PagesTest : public ListTest {
protected:
    // A 300 × 100 view at (100, 100) with content of the width and arrows.
    HGHPages* makePages(float contentWidth)
    {
        HGHPages* pages = HGHPages::create();
        pages->setContentSize(CCSize(300, 100));
        pages->setPosition(CCPoint(100, 100));
        content = plainRow(contentWidth, 100);
        previous = plainRow(10, 10);
        next = plainRow(10, 10);
        pages->addChild(content, 0, 0);
        pages->addChild(previous, 0, 1);
        pages->addChild(next, 0, 2);
        return pages;
    }
    float contentX() const { return content->getPositionX(); }

    CCNode* content = nullptr;
    CCNode* previous = nullptr;
    CCNode* next = nullptr;
};

TEST_F(PagesTest, ReleaseSettlesOnTheNearestPage)
{
    struct Case {
        float contentWidth;
        std::vector<float> stops;
    };
    const Case cases[] = {
        {900, {0, -301, -600}},
        {950, {0, -301, -602, -650}},
        {901, {0, -301, -601}},
    };
    for (const Case& c : cases) {
        for (float stop : c.stops) {
            SCOPED_TRACE(testing::Message() << c.contentWidth << " to " << stop);
            HGHPages* pages = makePages(c.contentWidth);
            show(pages);
            // A slow drag to 10 points short of the stop.
            const float dx = stop == 0 ? -10 : stop + 10;
            touch(kCCTouchBegan, 400, 150);
            touch(kCCTouchMoved, 400 + dx, 150);
            wait(100);
            touch(kCCTouchEnded, 400 + dx, 150);
            settle();
            EXPECT_FLOAT_EQ(contentX(), stop);
            EXPECT_EQ(pages->currentPage, static_cast<int>(-stop / 300));
            EXPECT_EQ(previous->isVisible(), stop < 0);
            EXPECT_EQ(next->isVisible(), stop > 300 - c.contentWidth);
        }
    }
}

TEST_F(PagesTest, PagesByHandTheSwipeFlagAndFrozenPages)
{
    HGHPages* pages = makePages(900);
    run(pages);
    pages->setPage(1);
    EXPECT_FLOAT_EQ(contentX(), -301);
    EXPECT_EQ(pages->currentPage, 1);
    pages->setPage(-1);
    EXPECT_FLOAT_EQ(contentX(), -1);
    EXPECT_EQ(pages->currentPage, 0);
    pages->scrollToPage(5);
    settle();
    EXPECT_FLOAT_EQ(contentX(), -600);
    EXPECT_EQ(pages->currentPage, 2);
    EXPECT_FALSE(next->isVisible());

    for (float dx : {2.0f, 2.9f, 3.0f, -3.0f}) {
        SCOPED_TRACE(dx);
        touch(kCCTouchBegan, 200, 150);
        touch(kCCTouchMoved, 200 + dx, 150);
        EXPECT_EQ(pages->moved, std::fabs(dx) >= 3);
        touch(kCCTouchEnded, 200 + dx, 150);
        // It keeps its value after the touch, for the buttons to read.
        EXPECT_EQ(pages->moved, std::fabs(dx) >= 3);
    }

    HGHPages* frozen = makePages(900);
    frozen->scrollEnabled = false;
    show(frozen);
    EXPECT_FALSE(previous->isVisible());
    EXPECT_FALSE(next->isVisible());
    touch(kCCTouchBegan, 200, 150);
    touch(kCCTouchMoved, 100, 150);
    touch(kCCTouchEnded, 100, 150);
    EXPECT_FLOAT_EQ(contentX(), 0);
    EXPECT_FALSE(frozen->moved);
    frozen->setPage(1);
    EXPECT_FALSE(previous->isVisible());
    EXPECT_FALSE(next->isVisible());
}

}  // namespace
