// The info reward panel: its strip shared among three still cells, each
// with its picture at the top and its name and count at the bottom.
#include <gtest/gtest.h>

#include <string>

#include "engine/base/CCArray.h"
#include "game/foundation/data/TableLookups.h"
#include "game/rewards/CMInfoReward.h"
#include "game/ui/lists/HGHList.h"
#include "support/info_screen_test.h"

using namespace engine;
using JsonBox::JsonValue;

namespace {

// Checks the reward panel by loading its real layout with the strip's width swapped for one the
// test picks. The fixture edits the parsed layout, writes it under the name the loader asks for,
// then attaches the loaded panel to a running layer and lets a frame pass. From there one test
// measures the cells inside the strip's container, and the other drags a cell and presses OK. The
// layout has to be written before the panel is loaded, or the chosen width has no effect.
class InfoRewardTest : public vmtest::InfoScreenTest {
protected:
    // The game's panel with its strip `width` wide.
    CMInfoReward* open(float width)
    {
        JsonValue layout =
            JsonValue::parseString(description("content/layouts/rewards/menu_info_reward.json"));
        JsonValue& children = layout["root"]["children"];
        // Looks only at the direct children of the root, so a strip nested deeper would keep the
        // layout's own width. Element 0 of contentSize is the width; the height in the element
        // after it stays as the layout has it.
        for (std::size_t i = 0; i < children.size(); ++i)
            if (children[i]["class"].stringOrEmpty() == "HGHList")
                for (std::size_t p = 0; p < children[i]["properties"].size(); ++p)
                    if (children[i]["properties"][p]["name"].stringOrEmpty() == "contentSize")
                        children[i]["properties"][p]["value"][0] = JsonValue(static_cast<double>(width));
        writePanel("menu_info_reward.ccbi", layout.toCompactString());
        CCLayer* holder = CCLayer::create();
        run(holder);
        CMInfoReward* panel = loadPanel<CMInfoReward>("menu_info_reward.ccbi", holder);
        // A failed load returns null instead of stopping here, so the calling test can assert on
        // it.
        if (panel) {
            holder->addChild(panel);
            frame();
        }
        return panel;
    }
};

TEST_F(InfoRewardTest, ThreeCellsShareTheStripWhateverItsWidth)
{
    // The widths give cells of 100, 120 and 150.5, so the last one catches a cell size rounded to
    // whole units.
    for (float width : {300.0f, 360.0f, 451.5f}) {
        SCOPED_TRACE(width);
        CMInfoReward* panel = open(width);
        ASSERT_NE(panel, nullptr) << allLines();
        HGHList* strip = panel->getList();
        ASSERT_NE(strip, nullptr);
        EXPECT_TRUE(strip->isClippingEnabled());
        CCNode* container = strip->getContainer();
        ASSERT_EQ(container->getChildrenCount(), 3u);
        const float cell = width / 3;
        // Starts below zero because the comparison is strict and the first cell may sit at x = 0.
        float lastX = -1;
        for (int tag = 0; tag < 3; ++tag) {
            CCNode* item = container->getChildByTag(tag);
            ASSERT_NE(item, nullptr) << tag;
            EXPECT_FLOAT_EQ(item->getContentSize().width, cell);
            EXPECT_FLOAT_EQ(item->getContentSize().height, strip->getContentSize().height);
            EXPECT_GT(item->getPosition().x, lastX) << "cells left to right by tag";
            lastX = item->getPosition().x;
            // Stops the test on a missing holder, since the lines below dereference both.
            ASSERT_TRUE(item->getChildByTag(1) && item->getChildByTag(2));
            // Both holders stand on the cell's middle line, the picture's at the top edge and the
            // text's at the bottom. In a strip 300 wide that is x = 50 for both.
            EXPECT_FLOAT_EQ(item->getChildByTag(1)->getPosition().x, cell / 2);
            EXPECT_FLOAT_EQ(item->getChildByTag(1)->getPosition().y, strip->getContentSize().height);
            EXPECT_FLOAT_EQ(item->getChildByTag(2)->getPosition().x, cell / 2);
            EXPECT_FLOAT_EQ(item->getChildByTag(2)->getPosition().y, 0);
            // Under the picture, clear of it: the reward's name, then its count.
            CCNode* bottom = item->getChildByTag(2);
            ASSERT_EQ(bottom->getChildrenCount(), 2u);
            auto* name = static_cast<CCNode*>(bottom->getChildren()->objectAtIndex(0));
            EXPECT_EQ(textOf(name), getLocalizedString("ui_info_reward_item"));
            auto* count = static_cast<CCNode*>(bottom->getChildren()->objectAtIndex(1));
            EXPECT_EQ(textOf(count), "x1");
            // The name and the picture hang under different holders, so their own coordinates
            // can't be compared; world space gives them a common origin.
            const CCPoint nameTop = name->convertToWorldSpace(CCPoint(0, name->getContentSize().height));
            EXPECT_LT(nameTop.y, item->getChildByTag(1)->convertToWorldSpace(CCPoint(0, 0)).y);
            // The name's right edge may touch the count's left edge but not pass it.
            EXPECT_LE(name->convertToWorldSpace(CCPoint(name->getContentSize().width, 0)).x,
                count->convertToWorldSpace(CCPoint(0, 0)).x);
        }
    }
}

TEST_F(InfoRewardTest, DraggingTheStripDoesNotMoveItAndOKCloses)
{
    CMInfoReward* panel = open(360);
    ASSERT_NE(panel, nullptr);
    CCNode* container = panel->getList()->getContainer();
    // Kept as a copy, so a later move of the container can't change the value compared against.
    const CCPoint before = container->getPosition();
    CCNode* cell = container->getChildByTag(1);
    drag(cell, CCPoint(100, 300), 6, 2);
    // Movement that goes on after the finger lifts would show up within these frames, before the
    // position is read.
    frames(30);
    EXPECT_FLOAT_EQ(container->getPosition().x, before.x);
    EXPECT_FLOAT_EQ(container->getPosition().y, before.y);

    tap(member("m_pButtonOK", panel));
    frame();
    EXPECT_EQ(panel->getParent(), nullptr);
}

}  // namespace
