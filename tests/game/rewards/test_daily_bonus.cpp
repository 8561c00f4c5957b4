// The login series: the marks and disabled days for the player's day of
// the series, the rewards with their frames, and the close.
#include <gtest/gtest.h>

#include <string>

#include "engine/base/CCArray.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "game/rewards/CMDailyBonus.h"
#include "rewards_panel_test.h"

using namespace engine;
using JsonBox::JsonValue;

namespace {

// Puts the player's data straight into DatModule, opens the panel over the HUD and reads it back
// through the layout's named holders, whose children are tagged by day from 1 to 5.
class DailyBonusTest : public rewardstest::RewardsPanelTest {
protected:
    CMDailyBonus* openBonus(const std::string& player)
    {
        // Set before the panel is loaded and entered, so either step finds this case's data.
        DatModule::sharedDatModule()->_userDataServer = JsonValue::parseString(player);
        CMDailyBonus* bonus = open<CMDailyBonus>("menu_daily_bonus.ccbi");
        if (bonus)
            hud->addChild(bonus, 1000, 1000);
        // Null when the layout did not open as a CMDailyBonus, so callers assert on it first.
        return bonus;
    }
    // The day must be one the holder has a child for: the lookup's result is used unchecked.
    bool shown(const char* holder, int day) { return member(holder)->getChildByTag(day)->isVisible(); }
    CCMenuItem* dayItem(int day) { return static_cast<CCMenuItem*>(member("m_pMenu")->getChildByTag(day)); }
    // The rarity frame the day's item holds, and the picture inside it.
    CCSprite* frameOf(int day)
    {
        CCArray* children = dayItem(day)->getChildren();
        // The last child is taken as the frame, so anything added behind it in the child order
        // would be picked instead. An item without children, or whose last child is no sprite,
        // gives null.
        return children && children->count()
            ? dynamic_cast<CCSprite*>(static_cast<CCNode*>(children->lastObject()))
            : nullptr;
    }
};

TEST_F(DailyBonusTest, DaysAreReceivedTodayOrToComeByTheSeriesDay)
{
    struct Case {
        const char* player;
        const char* received;  // per day 1..5: 'r' received, 't' today, '-' neither
        const char* enabled;  // per day: 'e' enabled, 'd' disabled
    } cases[] = {
        {R"({"series_login_days": 3})", "rrt--", "eeedd"},
        {R"({"series_login_days": 0})", "-----", "ddddd"},
        {R"({})", "-----", "ddddd"},
        {R"({"series_login_days": 1})", "t----", "edddd"},
        {R"({"series_login_days": 7})", "rrrrr", "eeeee"},
    };
    // Series day 3 marks days 1 and 2 received and day 3 today, and disables 4 and 5. Day 7 lies
    // past the five, so all are received and none is today's; a missing day counts as 0.
    for (const Case& c : cases) {
        CMDailyBonus* bonus = openBonus(c.player);
        ASSERT_NE(bonus, nullptr);
        for (int day = 1; day <= CMDailyBonus::kDays; ++day) {
            EXPECT_EQ(shown("m_pNodeSelected", day), c.received[day - 1] == 'r')
                << c.player << " day " << day;
            EXPECT_EQ(shown("m_pNodeToday", day), c.received[day - 1] == 't') << c.player << " day " << day;
            // Checked apart from the marks, because received days stay enabled along with today's.
            EXPECT_EQ(dayItem(day)->isEnabled(), c.enabled[day - 1] == 'e') << c.player << " day " << day;
        }
        // The panel leaves the HUD before the next case adds its own under the same tag, 1000.
        bonus->removeFromParentAndCleanup(true);
        // Read without inserting what the player's data lacks.
        EXPECT_EQ(playerData().hasMember("series_login_days"), std::string(c.player) != "{}") << c.player;
    }
}

TEST_F(DailyBonusTest, RewardsShowNameCountRarityFrameAndPicture)
{
    // Day 1 gives item 7001 (rarity 1), day 5 item 800014, given a rarity
    // the sheet has no frame for; day 3's item loses its picture.
    JsonValue& items = DatModule::sharedDatModule()->_itemBase;
    for (JsonValue& row : items["base"]["base"].arrayRef()) {
        if (row["ID"].stringOrEmpty() == "302001")
            row["image"]["imageicon"] = "0";
        if (row["ID"].stringOrEmpty() == "800014")
            row["equip"]["rare"] = "8";
    }
    // Rebuilt after the edits and before the panel opens, so lookups by id meet the changed rows.
    DatModule::buildIdIndex(items);
    ASSERT_NE(openBonus(R"({"series_login_days": 2})"), nullptr);

    EXPECT_EQ(textOf(member("m_pNodeLabel")->getChildByTag(1)), "小经验卡");
    EXPECT_EQ(textOf(member("m_pNodeNum")->getChildByTag(1)), "2");
    EXPECT_EQ(textOf(member("m_pNodeLabel")->getChildByTag(5)), "进阶卡");
    CCSpriteFrameCache* frames = CCSpriteFrameCache::sharedSpriteFrameCache();
    ASSERT_NE(frameOf(1), nullptr);
    EXPECT_TRUE(frameOf(1)->isFrameDisplayed(frames->spriteFrameByName("item___rare1.png")));
    ASSERT_NE(frameOf(5), nullptr);
    // Rarity 8 has no frame of its own, so the item falls back to the frame of rarity 0.
    EXPECT_TRUE(frameOf(5)->isFrameDisplayed(frames->spriteFrameByName("item___rare0.png")));
    ASSERT_NE(frameOf(3), nullptr);
    CCArray* inside = frameOf(3)->getChildren();
    ASSERT_TRUE(inside && inside->count() == 1);
    EXPECT_TRUE(showsMissingPicture(static_cast<CCNode*>(inside->objectAtIndex(0))));
    // Day 1 keeps its picture, which shows that the check on day 3 can tell the two apart.
    EXPECT_FALSE(showsMissingPicture(static_cast<CCNode*>(frameOf(1)->getChildren()->objectAtIndex(0))));
}

TEST_F(DailyBonusTest, ConfirmingAsksTheCityHudForItsNextEntryDialog)
{
    ASSERT_NE(openBonus(R"({"series_login_days": 2})"), nullptr);
    tap(member("m_pMenuItemConfirm"));
    // Exactly one call, carrying the HUD itself, and the panel is gone from it.
    ASSERT_EQ(city.count("showNextEntryDialog"), 1u);
    EXPECT_EQ(city.callsOf("showNextEntryDialog")[0].node(), hud);
    EXPECT_EQ(hud->getChildByTag(1000), nullptr);
}

}  // namespace
