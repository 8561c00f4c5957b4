// The battle reward lottery: the strip of drops, the roll's speed profile
// tick by tick, the stop on the won cell, the skip, the result and the
// hand-over to the level result.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/base/CCArray.h"
#include "engine/platform/CCUserDefault.h"
#include "engine/text/CCLabelTTF.h"
#include "game/foundation/data/TableLookups.h"
#include "game/rewards/MRewards.h"
#include "game/ui/links/RewardsLink.h"
#include "game/ui/lists/HGHList.h"
#include "game/ui/panels/PanelButtons.h"
#include "game/ui/panels/PanelLoading.h"
#include "rewards_panel_test.h"
#include "support/window_input.h"

using namespace engine;
using JsonBox::JsonValue;

namespace {

// Won: three of 7002, the third of four drops (7002 is listed twice, once
// with another count).
const char kFourDrops[] = R"({"iid": 7002, "num": 3, "drop_list": [
    {"iid": 7001, "num": 1}, {"iid": 7002, "num": 1}, {"iid": 7002, "num": 3}, {"iid": 5001, "num": 2}]})";

// Drives the lottery panel from a hand-written battle record to its closing. openLottery loads the
// panel, hands it the record through RewardsLinks, stores the same battle in DatModule and puts
// the panel on the hud under tag 1. A test then presses the roll button and either steps frames or
// takes the roll's timer off and calls tickRoll itself, which makes the speed and phase of a given
// tick exact. In the tests the button state reads 2 while rolling, 3 once stopped and 5 with the
// result box open, and phase 6 means the strip has stopped. The cells helper and highlighted read
// the strip through its container, whose cells are tagged from 0.
class RewardLotteryTest : public rewardstest::RewardsPanelTest {
protected:
    // The shared user defaults outlive a single panel, and two tests write open_result_view_flag
    // into them, so they are purged once the base fixture has finished its own teardown.
    void TearDown() override
    {
        RewardsPanelTest::TearDown();
        CCUserDefault::purgeSharedUserDefault();
    }
    // Returns null when the panel cannot be loaded, so callers assert on the result first. With
    // `running` false the panel is filled but left off the hud, and the caller adds it after
    // placing it.
    MRewards* openLottery(const std::string& record, bool running = true)
    {
        engine::extension::CCBAnimationManager* manager = nullptr;
        open<MRewards>("menu_rewards.ccbi");  // registers the loaders
        // This second load is the one under test, because it also hands out the animation manager
        // that setBattleRewards takes.
        MRewards* lottery = loadPanel<MRewards>("menu_rewards.ccbi", hud, &manager);
        if (!lottery)
            return nullptr;
        JsonValue battle;
        battle["base"]["rewards"] = JsonValue::parseString(record);
        // The battle is stored here besides being passed to the panel, since a later test checks
        // that showing the result leaves this copy null.
        DatModule::sharedDatModule()->_battleData = battle;
        EXPECT_TRUE(RewardsLinks::get().setBattleRewards(lottery, battle["base"]["rewards"], manager));
        // Tag 1 is how the closing tests find out whether the panel is still on the hud.
        if (running)
            hud->addChild(lottery, 1, 1);
        return lottery;
    }
    static int cells(MRewards* lottery)
    {
        return static_cast<int>(lottery->getRewardsList()->getContainer()->getChildrenCount());
    }
    // The cell whose highlight shows; -1 for none.
    static int highlighted(MRewards* lottery)
    {
        CCNode* container = lottery->getRewardsList()->getContainer();
        for (int tag = 0; tag < cells(lottery); ++tag) {
            CCNode* cell = container->getChildByTag(tag);
            // The child with tag 2 is the cell's highlight. The search goes up from tag 0, so the
            // lowest highlighted cell is returned.
            if (cell && cell->getChildByTag(2)->isVisible())
                return tag;
        }
        return -1;
    }
};

TEST_F(RewardLotteryTest, TheStripRepeatsTheDropsAndTargetsTheLastMatchingOne)
{
    // The target counts from 0 within the drop list and needs both iid and num to match. In
    // kFourDrops, index 1 has the right iid but a count of 1, so the target is 2; in the second
    // record, indexes 1 and 4 both match and the later one is taken. Four drops fill 12 cells and
    // two fill 6, three rounds each, while five fill 10, two rounds.
    struct Case {
        const char* record;
        int cells;
        int target;
    } cases[] = {
        {kFourDrops, 12, 2},
        {R"({"iid": 5001, "num": 2, "drop_list": [{"iid": 7001, "num": 1}, {"iid": 5001, "num": 2},
            {"iid": 7002, "num": 1}, {"iid": 7003, "num": 1}, {"iid": 5001, "num": 2}]})",
            10, 4},
        // No drop matches: the first cell is the target, so the roll stops.
        {R"({"iid": 7003, "num": 9, "drop_list": [{"iid": 7001, "num": 1}, {"iid": 7002, "num": 1}]})", 6, 0},
    };
    for (const Case& c : cases) {
        MRewards* lottery = openLottery(c.record);
        ASSERT_NE(lottery, nullptr);
        EXPECT_EQ(cells(lottery), c.cells) << c.record;
        EXPECT_EQ(lottery->getTargetIndex(), c.target) << c.record;
        EXPECT_FALSE(lottery->getRewardsList()->scrollEnabled);
        // Each record gets a fresh panel, so the old one has to leave the hud before the next
        // takes tag 1.
        lottery->removeFromParentAndCleanup(true);
    }
}

TEST_F(RewardLotteryTest, EachCellsCountSitsInsideItsItemPicture)
{
    MRewards* lottery = openLottery(kFourDrops);
    ASSERT_NE(lottery, nullptr);
    CCNode* container = lottery->getRewardsList()->getContainer();
    int counts = 0;
    for (int tag = 0; tag < cells(lottery); ++tag) {
        CCNode* cell = container->getChildByTag(tag);
        ASSERT_NE(cell, nullptr);
        CCArray* parts = cell->getChildren();
        // A node without children may have no array at all, hence the null test in both loops.
        for (unsigned int i = 0; parts && i < parts->count(); ++i) {
            CCNode* frame = dynamic_cast<CCNode*>(parts->objectAtIndex(i));
            CCArray* inner = frame ? frame->getChildren() : nullptr;
            for (unsigned int j = 0; inner && j < inner->count(); ++j) {
                auto* count = dynamic_cast<CCLabelTTF*>(inner->objectAtIndex(j));
                if (!count)
                    continue;
                ++counts;
                const CCSize size = count->getContentSize();
                const CCPoint anchor = count->getAnchorPoint();
                // A label's position is that of its anchor, so the edge lies anchor times size
                // before it: a label 20 wide at x 60 with anchor 1 spans 40 to 60. The result is
                // in the frame's own coordinates and can be compared with its content size
                // directly.
                const float left = count->getPositionX() - anchor.x * size.width;
                const float bottom = count->getPositionY() - anchor.y * size.height;
                EXPECT_GE(left, 0) << tag;
                EXPECT_LE(left + size.width, frame->getContentSize().width) << tag;
                EXPECT_GE(bottom, 0) << tag;
                EXPECT_LE(bottom + size.height, frame->getContentSize().height) << tag;
            }
        }
    }
    // The bounds above are checked only where a label was found, so this total is what catches a
    // cell without a count. The name label is a direct child of the cell, one level higher, and is
    // not counted.
    EXPECT_EQ(counts, cells(lottery)) << "one count a cell";
}

// Each cell names its drop under the picture, inside the cell and the strip,
// so the player reads what each count is of.
TEST_F(RewardLotteryTest, EachCellNamesItsDropUnderItsPicture)
{
    MRewards* lottery = openLottery(kFourDrops);
    ASSERT_NE(lottery, nullptr);
    const char* const drops[] = {"7001", "7002", "7002", "5001"};
    HGHList* strip = lottery->getRewardsList();
    CCNode* container = strip->getContainer();
    for (int tag = 0; tag < cells(lottery); ++tag) {
        SCOPED_TRACE(tag);
        CCNode* cell = container->getChildByTag(tag);
        ASSERT_NE(cell, nullptr);
        auto* name = dynamic_cast<CCLabelTTF*>(cell->getChildByTag(MRewards::kCellNameTag));
        ASSERT_NE(name, nullptr);
        // The strip repeats the drops in order, so the remainder leads back to the list: tag 6 is
        // drops[2], 7002.
        const std::string expected = itemName(drops[tag % 4]);
        // Without this, a failed name lookup would match an empty label and the test would pass.
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(textOf(name), expected);
        EXPECT_TRUE(name->isVisible());
        // The bounding box is in the cell's coordinates, as is the picture's below, so the two can
        // be compared without conversion.
        const CCRect label = name->boundingBox();
        EXPECT_GE(label.getMinY(), 0);
        EXPECT_GE(label.getMinX(), 0);
        EXPECT_LE(label.getMaxX(), cell->getContentSize().width);
        EXPECT_LE(cell->getContentSize().height, strip->getContentSize().height)
            << "the strip shows whole cells";
        // The item's picture: the cell's part holding the count.
        CCNode* picture = nullptr;
        CCArray* parts = cell->getChildren();
        for (unsigned int i = 0; parts && i < parts->count(); ++i) {
            auto* part = static_cast<CCNode*>(parts->objectAtIndex(i));
            // The picture is recognised by its last child being a label, so this search depends on
            // the count being added to it after everything else.
            if (part->getChildren() && dynamic_cast<CCLabelTTF*>(part->getChildren()->lastObject()))
                picture = part;
        }
        ASSERT_NE(picture, nullptr);
        EXPECT_LE(label.getMaxY(), picture->boundingBox().getMinY()) << "the name clear of the picture";
        EXPECT_LE(picture->boundingBox().getMaxY(), cell->getContentSize().height);
    }
}

TEST_F(RewardLotteryTest, TheRollSpeedsUpSlowsDownAndStopsWithTheWonCellUnderTheMiddle)
{
    MRewards* lottery = openLottery(kFourDrops);
    ASSERT_NE(lottery, nullptr);
    frames(1);
    tap(member("_labelBtnRoll")->getParent());
    ASSERT_EQ(lottery->getButtonState(), 2);
    EXPECT_EQ(textOf(member("_labelBtnRoll")), getLocalizedString("item_hint_098"));
    lottery->unscheduleTimer(CC_TIMER_HANDLER(MRewards::tickRoll));  // ticked by hand below
    // The speed is negative and changes by 0.5 a tick. It grows to -30.5 at tick 61, then shrinks:
    // 51 ticks later, at tick 112, it is -30.5 + 25.5 = -5. It reaches -4.5 at tick 113 and stays
    // there, as the equal mark at 114 shows.
    struct Mark {
        int tick;
        float speed;
    } marks[] = {{1, -0.5f}, {30, -15}, {61, -30.5f}, {62, -30}, {112, -5}, {113, -4.5f}, {114, -4.5f}};
    int tick = 0;
    for (const Mark& m : marks) {
        // The tick count carries over from mark to mark, so the marks must be listed in rising
        // order.
        while (tick < m.tick && lottery->getPhase() != 6) {
            lottery->tickRoll(MRewards::kTick);
            ++tick;
        }
        EXPECT_FLOAT_EQ(lottery->getSpeed(), m.speed) << "tick " << m.tick;
    }
    // The limit turns a roll that never stops into a failed assertion instead of an endless loop.
    for (int more = 0; more < 2000 && lottery->getPhase() != 6; ++more)
        lottery->tickRoll(MRewards::kTick);
    ASSERT_EQ(lottery->getPhase(), 6);
    EXPECT_EQ(lottery->getButtonState(), 3);
    // The highlighted cell holds the won drop and sits under the view's middle.
    const int cell = highlighted(lottery);
    ASSERT_GE(cell, 0);
    // The won drop is at index 2 of four, so cells 2, 6 and 10 are all right answers; which round
    // the strip stops in is left open.
    EXPECT_EQ(cell % 4, 2);
    const float w = static_cast<float>(lottery->getCellWidth());
    const float middle = lottery->getRewardsList()->getContentSize().width / 2;
    // The middle of a cell lies half a width past its left edge, so cell 6 is centred 6.5 widths
    // from the strip's start. The check below allows a distance of up to one cell width from the
    // view's middle.
    const float at = lottery->getStripX() + (static_cast<float>(cell) + 0.5f) * w;
    EXPECT_LE(std::fabs(at - middle), w) << "cell " << cell << " at " << at;
}

TEST_F(RewardLotteryTest, TheStripRollsInsideTheLotteryWindowAndStopsUnderItsArrow)
{
    MRewards* lottery = openLottery(kFourDrops);
    ASSERT_NE(lottery, nullptr);
    CCNode* lotteryNode = member("_nodeLottery");
    // Asserted first because the two lookups below take the window at index 0 and the arrow at
    // index 1.
    ASSERT_EQ(lotteryNode->getChildrenCount(), 2u) << "the window and its arrow";
    CCNode* window = dynamic_cast<CCNode*>(lotteryNode->getChildren()->objectAtIndex(0));
    CCNode* arrow = dynamic_cast<CCNode*>(lotteryNode->getChildren()->objectAtIndex(1));
    struct Box {
        float left, bottom, right, top;
    };
    // The list, the window and the arrow are compared in world coordinates since they need not
    // share a parent. The size is added unscaled, so the box is exact only for nodes at scale 1.
    auto boxOf = [](CCNode* node) {
        const CCPoint low = node->convertToWorldSpace(CCPoint(0, 0));
        const CCSize size = node->getContentSize();
        return Box {low.x, low.y, low.x + size.width, low.y + size.height};
    };
    const Box view = boxOf(lottery->getRewardsList());
    const Box frame = boxOf(window);
    EXPECT_GE(view.left, frame.left);
    EXPECT_LE(view.right, frame.right);
    EXPECT_GE(view.bottom, frame.bottom);
    EXPECT_LE(view.top, frame.top);
    const float arrowX = (boxOf(arrow).left + boxOf(arrow).right) / 2;
    EXPECT_NEAR(arrowX, (view.left + view.right) / 2, 1) << "the arrow points at the strip's middle";

    frames(1);
    lottery->onButtonRoll(nullptr);
    lottery->onButtonRoll(nullptr);  // straight to the stop
    // With the timer off, the single tick below is the only thing that can move the strip, which
    // proves that one is enough after a skip.
    lottery->unscheduleTimer(CC_TIMER_HANDLER(MRewards::tickRoll));
    lottery->tickRoll(MRewards::kTick);
    ASSERT_EQ(lottery->getPhase(), 6);
    CCNode* won = lottery->getRewardsList()->getContainer()->getChildByTag(highlighted(lottery));
    ASSERT_NE(won, nullptr);
    const Box cell = boxOf(won);
    EXPECT_LE(cell.left, arrowX);
    EXPECT_GE(cell.right, arrowX);
    EXPECT_GE(cell.bottom, view.bottom);
    EXPECT_LE(cell.top, view.top);
}

TEST_F(RewardLotteryTest, ASecondPressStopsOnTheNextTickAndTheResultClearsTheBattle)
{
    MRewards* lottery = openLottery(kFourDrops);
    ASSERT_NE(lottery, nullptr);
    frames(1);
    lottery->onButtonRoll(nullptr);
    lottery->unscheduleTimer(CC_TIMER_HANDLER(MRewards::tickRoll));
    // Ten ticks at 0.5 each bring the speed to -5, so the second press comes while the roll is
    // still speeding up.
    for (int i = 0; i < 10; ++i)
        lottery->tickRoll(MRewards::kTick);
    lottery->onButtonRoll(nullptr);
    EXPECT_EQ(lottery->getPhase(), 4);
    lottery->tickRoll(MRewards::kTick);
    EXPECT_EQ(lottery->getPhase(), 6);
    EXPECT_EQ(highlighted(lottery) % 4, 2);

    // The next button tick shows the result.
    frames(3);
    EXPECT_EQ(lottery->getButtonState(), 5);
    EXPECT_TRUE(member("_nodeAlert")->isVisible());
    EXPECT_EQ(textOf(member("_labelItemName")), "中经验卡");
    // The count separates the won drop from the other 7002 in the list, which has a count of 1.
    EXPECT_EQ(textOf(member("_labelItemNum")), "x 3");
    EXPECT_EQ(member<CCLabelTTF>("_labelItemName")->getColor().b, 255);  // rarity 3
    EXPECT_TRUE(DatModule::sharedDatModule()->_battleData.holdsNull());
}

TEST_F(RewardLotteryTest, ClosingHandsOverToTheLevelResultOnlyWhenAsked)
{
    // False has to come first: the recorded calls add up over both rounds, so the expected count
    // is 0 and then 1.
    for (bool flag : {false, true}) {
        CCUserDefault::sharedUserDefault()->setBoolForKey("open_result_view_flag", flag);
        MRewards* lottery = openLottery(kFourDrops);
        ASSERT_NE(lottery, nullptr);
        frames(1);
        lottery->onButtonRoll(nullptr);
        lottery->onButtonRoll(nullptr);
        frames(5);
        ASSERT_EQ(lottery->getButtonState(), 5);
        // The same handler serves all three presses: the first starts the roll, the second stops
        // it, and this one, in state 5, closes the panel.
        lottery->onButtonRoll(nullptr);
        stepSeconds(0.2);
        EXPECT_EQ(hud->getChildByTag(1), nullptr) << flag;
        EXPECT_EQ(links.battle.count("showLevelResult"), flag ? 1u : 0u);
    }
    EXPECT_EQ(links.battle.callsOf("showLevelResult")[0].node(), hud);
}

// The won item's box (获得奖励) is a dialog over the draw: a click on the
// draw's ✕ beside the box does nothing, and Escape presses the box's OK,
// which hands over to the level result, not the ✕.
TEST_F(RewardLotteryTest, TheWonItemsBoxHoldsTheWindowAndEscapePressesItsOk)
{
    CCUserDefault::sharedUserDefault()->setBoolForKey("open_result_view_flag", true);
    // An empty drop list brings up the box without a roll. The panel is kept off the hud until it
    // is centred, because this test clicks at window positions instead of calling the handlers.
    MRewards* lottery = openLottery(R"({"iid": 7001, "num": 2, "drop_list": []})", false);
    ASSERT_NE(lottery, nullptr);
    centerPanel(lottery);
    hud->addChild(lottery, 1, 1);
    frames(2);
    CCNode* box = member("_nodeAlert", lottery);
    ASSERT_TRUE(box->isVisible());
    CCPoint beside;
    // Finds a point on the close button that the box does not cover; a click on the box itself
    // would prove nothing.
    ASSERT_TRUE(vmtest::pointBeside(buttonBoundTo(lottery, "onButtonClose"), box, beside));
    vmtest::mouseClick(beside);
    stepSeconds(0.2);
    // The wait before this is as long as the one that suffices for a real close after Escape, so
    // an unwanted close would have shown by now.
    EXPECT_EQ(hud->getChildByTag(1), lottery) << "the ✕ beside the box closed the draw";
    EXPECT_TRUE(box->isVisible());

    vmtest::pressEscape();
    stepSeconds(0.2);
    EXPECT_EQ(hud->getChildByTag(1), nullptr);
    EXPECT_EQ(links.battle.count("showLevelResult"), 1u) << "the box's OK leads on to the result";
}

TEST_F(RewardLotteryTest, AnEmptyDropListShowsTheResultAtOnceAndAMissingRewardShowsNone)
{
    MRewards* lottery = openLottery(R"({"iid": 7001, "num": 2, "drop_list": []})");
    ASSERT_NE(lottery, nullptr);
    EXPECT_EQ(cells(lottery), 0);
    frames(2);
    EXPECT_TRUE(member("_nodeAlert")->isVisible());
    EXPECT_EQ(textOf(member("_labelItemName")), "小经验卡");
    lottery->removeFromParentAndCleanup(true);

    // A battle whose reward has no item shows no detail box.
    lottery = openLottery(R"({"drop_list": [{"iid": 7001, "num": 1}]})");
    ASSERT_NE(lottery, nullptr);
    // The stored battle is emptied too, so no reward can be found there either.
    DatModule::sharedDatModule()->_battleData = JsonValue();
    frames(1);
    lottery->onButtonRoll(nullptr);
    lottery->onButtonRoll(nullptr);
    frames(3);
    // The presses and frames match those that open the box for a proper reward, yet the state
    // stays at 3 instead of going on to 5.
    EXPECT_EQ(lottery->getButtonState(), 3);
    EXPECT_FALSE(member("_nodeAlert")->isVisible());
}

}  // namespace
