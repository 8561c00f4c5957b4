// The battle reward box: opened once by the main panel after a won battle,
// its item page and score page by the reward, its closing, and the battle
// forgotten so that it shows no second time.
#include <gtest/gtest.h>

#include <string>

#include "engine/sprites/CCSprite.h"
#include "game/arena/arena_panel_test.h"
#include "game/arena/modes/CMArenaRewards.h"
#include "game/foundation/data/TableLookups.h"

using namespace engine;
using JsonBox::JsonValue;

namespace {

// Plays the return from a won battle and follows the reward box through its pages until it is
// gone. The link between battle and box is the shared _battleData: comeBack fills it, enters the
// arena and runs one frame, and the box empties it on opening. It therefore has to be filled again
// before each entry that should show a box. The tests press the close handler directly and step
// time around the delayed removal, with m_main holding the latest main panel as the box's expected
// parent.
class ArenaRewardsTest : public arenatest::ArenaPanelTest {
protected:
    // The arena back from a battle with reward `iid` × `num`, the player's score bonus `bonus`.
    CMArenaRewards* comeBack(int iid, int num, int bonus)
    {
        // The bonus lives in the player's record, while the item and its count come from the
        // battle, so the box draws on two sources.
        setPlayer(R"({"user": {"username": "织田"}, "tutorial": {"arena": 1},
            "arena": {"score_bonus": )" +
            std::to_string(bonus) + R"(, "today_rivals": []}})");
        JsonValue& battle = DatModule::sharedDatModule()->_battleData;
        // Must be in place before enter, since the main panel looks for a finished battle when it
        // comes up.
        battle = JsonValue::parseString(R"({"data": {"type": 1}, "base": {"result": {"result": 1}}})");
        battle["base"]["rewards"]["iid"] = iid;
        battle["base"]["rewards"]["num"] = num;
        m_main = childOf<CMArenaMain>(enter(ArenaLayer::kModeLeague), ArenaHub::kMainTag);
        frame();  // the box opens one tick after the main panel entered
        return m_main ? childOf<CMArenaRewards>(m_main, CMArenaMain::kRewardsTag) : nullptr;
    }
    static bool shown(CCNode* node) { return node && node->isVisible(); }
    CMArenaMain* m_main = nullptr;
};

TEST_F(ArenaRewardsTest, PagesFollowTheRewardAndTheLastCloseRemovesTheBoxASecondLater)
{
    struct Case {
        const char* name;
        int iid, num, bonus;
        // Only turns on the checks of the item's count and name. The last case has it false
        // although its item page opens, as no score is due.
        bool itemPageFirst;
        // One close per page: 900003 with a bonus of 5 has an item page and a score page, so 2;
        // with a bonus of 0 only the item page, so 1. League item 900000 with a bonus goes
        // straight to the score, so 1.
        int closesToRemove;
        bool scoreShownAtOpen;
    } cases[] = {
        {"league win", 900000, 5, 5, false, 1, true},
        {"friend win with a bonus: the item page, then the score page", 900003, 3, 5, true, 2, false},
        {"challenge win with a bonus: the item page, then the score page", 900006, 3, 5, true, 2, false},
        {"friend win without a bonus", 900003, 3, 0, true, 1, false},
        {"league win without a bonus", 900000, 0, 0, false, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMArenaRewards* box = comeBack(c.iid, c.num, c.bonus);
        ASSERT_NE(box, nullptr) << allLines();
        EXPECT_TRUE(shown(box->m_pNodeAlert));
        EXPECT_TRUE(DatModule::sharedDatModule()->_battleData.holdsNull());
        EXPECT_EQ(shown(box->m_pLabelGetScore), c.scoreShownAtOpen);
        EXPECT_EQ(shown(box->m_pLabelItemName), !c.scoreShownAtOpen);
        EXPECT_EQ(shown(box->m_pLabelAlertTitle), !c.scoreShownAtOpen);
        // The score text is already filled in at opening, even while its label is still hidden
        // behind the item page.
        EXPECT_EQ(box->m_pLabelGetScore->getString(),
            getLocalizedString("item_hint_014") + std::to_string(c.bonus) +
                getLocalizedString("item_hint_016"));
        if (c.itemPageFirst) {
            EXPECT_EQ(std::string(box->m_pLabelItemNum->getString()), "x " + std::to_string(c.num));
            if (c.iid == 900003)
                EXPECT_EQ(std::string(box->m_pLabelItemName->getString()), "羁绊");
            EXPECT_EQ(box->m_pItemNode->getChildrenCount(), 1u);
        }
        // Runs once for two pages and not at all for one; the final close is made after the loop.
        for (int close = 1; close < c.closesToRemove; ++close) {
            box->onButtonCloseDetail(nullptr);
            // Longer than the one-second removal, so a box still attached shows that this close
            // only turned the page.
            stepSeconds(1.5);
            ASSERT_EQ(box->getParent(), m_main);
            // The score page follows without the item; the title stays.
            EXPECT_TRUE(shown(box->m_pLabelGetScore));
            EXPECT_FALSE(shown(box->m_pItemNode));
            EXPECT_FALSE(shown(box->m_pLabelItemNum));
            EXPECT_TRUE(shown(box->m_pLabelAlertTitle));
        }
        box->onButtonCloseDetail(nullptr);
        // 0.9 and then 0.2 seconds bracket the removal: still there before one second, gone by
        // 1.1.
        stepSeconds(0.9);
        EXPECT_EQ(m_main->getChildByTag(CMArenaMain::kRewardsTag), box);
        stepSeconds(0.2);
        EXPECT_EQ(m_main->getChildByTag(CMArenaMain::kRewardsTag), nullptr);
    }
}

TEST_F(ArenaRewardsTest, TheItemsRarityColoursItsName)
{
    struct Case {
        int iid;
        ccColor3B colour;
    } cases[] = {
        {100005, {255, 0, 0}},  // rarity 4
        {100001, {0, 0, 255}},  // rarity 3
        {7001, {0, 0, 0}},  // rarity 1
    };
    // Ends as the last case's colour, the black of 7001, which the rarity 5 item is compared with
    // after the loop.
    ccColor3B laidOut {};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.iid);
        CMArenaRewards* box = comeBack(c.iid, 1, 0);
        ASSERT_NE(box, nullptr) << allLines();
        const ccColor3B colour = box->m_pLabelItemName->getColor();
        EXPECT_EQ(colour.r, c.colour.r);
        EXPECT_EQ(colour.g, c.colour.g);
        EXPECT_EQ(colour.b, c.colour.b);
        laidOut = colour;
    }
    // Rarity 5 keeps the layout's colour.
    CMArenaRewards* box = comeBack(7003, 1, 0);
    ASSERT_NE(box, nullptr);
    const ccColor3B colour = box->m_pLabelItemName->getColor();
    // One differing channel is enough to pass.
    EXPECT_FALSE(colour.r == laidOut.r && colour.g == laidOut.g && colour.b == laidOut.b);
}

TEST_F(ArenaRewardsTest, TheArenaEnteredAgainShowsNoBox)
{
    ASSERT_NE(comeBack(900000, 5, 5), nullptr);
    // Entered without comeBack, so _battleData is still the null left by the first box.
    CMArenaMain* again = childOf<CMArenaMain>(enter(ArenaLayer::kModeLeague), ArenaHub::kMainTag);
    ASSERT_NE(again, nullptr);
    // Far more than the single tick the box needs to open.
    stepSeconds(0.5);
    EXPECT_EQ(again->getChildByTag(CMArenaMain::kRewardsTag), nullptr);
}

}  // namespace
