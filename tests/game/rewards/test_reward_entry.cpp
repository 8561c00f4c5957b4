// The reward form through the city HUD's real entry chain: a start from the
// push reward's notification opens it on its limited tab.
#include <gtest/gtest.h>

#include "game/city/hud/city_hud_test.h"
#include "game/rewards/CMFeedbackReward.h"
#include "game/rewards/MPushReward.h"
#include "game/rewards/RewardsNavigation.h"

namespace {

class RewardEntryTest : public citytest::CityHudTest {
protected:
    void SetUp() override
    {
        CityHudTest::SetUp();
        if (HasFatalFailure())
            return;
        // The real form and its tabs in place of the chain's stand-ins.
        registerRewardsNavigation();
        writePictures("content/images/rewards.json");
        writeGamePanels("rewards",
            {"menu_feedback_reward", "menu_feedback_reward_update", "menu_feedback_reward_signin",
                "menu_push_reward"});
        DatModule* data = DatModule::sharedDatModule();
        loadGameTables(
            {{"item_base", &data->_itemBase}, {"sing_in", &data->_singIn}, {"base_push", &data->_basePush}});
    }
};

TEST_F(RewardEntryTest, ANotificationStartOpensTheFormOnItsLimitedTab)
{
    ASSERT_NO_FATAL_FAILURE(startServer());
    rewardNotificationOpened = true;
    setPlayer(R"({"city": {"hq": {"lv": 2}}})");
    CityHud* hud = enterCity();
    ASSERT_NE(hud, nullptr);
    runChain(hud);
    auto* form = dynamic_cast<CMFeedbackReward*>(hud->entryDialog());
    ASSERT_NE(form, nullptr) << allLines();
    EXPECT_EQ(form->getType(), CMFeedbackReward::kTypeLimited);
    EXPECT_NE(dynamic_cast<MPushReward*>(form->currentTab()), nullptr);
    EXPECT_EQ(form->getTabContents()->getChildrenCount(), 1u);
    EXPECT_FALSE(CityHud::openPushRewardOnEnter);

    // Without the notification the form is not part of the chain.
    form->removeFromParentAndCleanup(true);
    rewardNotificationOpened = false;
    CityHud::resetEntryDialogFlags();
    hud = enterCity();
    runChain(hud);
    EXPECT_EQ(dynamic_cast<CMFeedbackReward*>(hud->entryDialog()), nullptr);
}

}  // namespace
