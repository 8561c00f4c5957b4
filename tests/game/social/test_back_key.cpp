// Escape, pressed in the window as a player presses it, on the social
// panels where the city puts them: the panel on top closes as its close
// button would, one a press, whether it lies on the HUD, on a panel or on
// the HUD's parent (the lineup a ranked player's card opens); a message box
// on top is answered first (its cancel, or its only button), and a panel
// waiting for a reply stays.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/base/CCArray.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/scene/CCLayer.h"
#include "game/social/friends/CMFriendList.h"
#include "game/social/friends/MFormationUserInfo.h"
#include "game/social/friends/MFriendInfo.h"
#include "game/social/rankings/CMLeaderboard.h"
#include "game/social/rankings/CMLeaderboardSub.h"
#include "game/social/social_panel_test.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/dialogs/NUIAlertView.h"
#include "game/ui/links/SocialLink.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/PanelNodes.h"
#include "support/window_input.h"
#include "tools/devserver/HandlerKit.h"

using namespace engine;

namespace {

// The world's players 30001 to 30005 (tools/devserver/content/world.json).
const char kBackKeyPlayer[] = R"({"friends": [
    {"uuid": "30003", "status": 2, "can_help": 0},
    {"uuid": "30001", "status": 1, "can_help": 1}],
    "user": {"coin": 800}, "tutorial": {"friendlist": 1}, "mail": []})";

// Where the city's panels lie: the HUD (its dialogs at z 1000) on the city
// core, which a panel reaches as the HUD's parent.
constexpr int kBackKeyDialogTag = 1000;

class SocialBackKeyTest : public socialtest::SocialPanelTest {
protected:
    void SetUp() override
    {
        SocialPanelTest::SetUp();
        if (HasFatalFailure())
            return;
        seedPlayer(kBackKeyPlayer);
        startServer();
        core = CCLayer::create();
        hud = CCLayer::create();
        core->addChild(hud, 1, 1);
        run(core);
    }

    // Escape down and up in the window, then a frame.
    void pressEscape()
    {
        vmtest::pressEscape();
        frame();
    }

    // The panel read from `file` as the HUD's dialog, set up by `prepare`
    // when given, its replies in.
    CCNode* openOnHud(const char* file, const std::function<void(CCNode*)>& prepare = nullptr)
    {
        CCNode* panel = loadPanel<CCNode>(file, hud);
        EXPECT_NE(panel, nullptr) << allLines();
        if (!panel)
            return nullptr;
        if (prepare)
            prepare(panel);
        hud->addChild(panel, kBackKeyDialogTag, kBackKeyDialogTag);
        frames(2);
        deliverReplies();
        frames(2);
        return panel;
    }

    // The leaderboard on the HUD with its first board open, the rows in.
    CMLeaderboardSub* openBoard()
    {
        auto* menu = dynamic_cast<CMLeaderboard*>(openOnHud("menu_leaderboard.ccbi"));
        CCNode* board = menu ? menu->boardCard(0) : nullptr;
        CCNode* holder = board ? board->getChildByTag(0)->getChildByTag(0) : nullptr;
        CCArray* menus = holder ? holder->getChildren() : nullptr;
        CCNode* buttons = menus && menus->count() ? static_cast<CCNode*>(menus->objectAtIndex(0)) : nullptr;
        auto* button =
            buttons ? dynamic_cast<CCMenuItem*>(buttons->getChildren()->objectAtIndex(0)) : nullptr;
        EXPECT_NE(button, nullptr);
        if (!button)
            return nullptr;
        button->activate();
        deliverReplies();
        frames(2);
        return dynamic_cast<CMLeaderboardSub*>(menu->getChildByTag(1));
    }

    CCLayer* core = nullptr;
    CCLayer* hud = nullptr;
};

// The lineup of a ranked player lies on the HUD's parent, above the HUD:
// it closes first, then the board, then the leaderboard.
TEST_F(SocialBackKeyTest, TheLeaderboardsPanelsCloseFromTheLineupDownOnePerPress)
{
    CMLeaderboardSub* sub = openBoard();
    ASSERT_NE(sub, nullptr) << allLines();
    CCNode* leaderboard = hud->getChildByTag(kBackKeyDialogTag);
    // The first row that shows: the list opens where the player's own row
    // shows, which for this player is the board's foot.
    CCArray* shown = sub->list()->getVisibleItems();
    ASSERT_GT(shown->count(), 0u);
    CCNode* row = sub->rowItem(static_cast<CCNode*>(shown->objectAtIndex(0))->getTag());
    ASSERT_NE(row, nullptr);
    static_cast<CCMenuItem*>(row)->activate();
    auto* card = dynamic_cast<MFriendInfo*>(hud->getChildByTag(CMLeaderboardSub::kCardTag));
    ASSERT_NE(card, nullptr) << allLines();
    card->onButtonShowUserInfo(nullptr);
    deliverReplies();
    ASSERT_NE(dynamic_cast<MFormationUserInfo*>(core->getChildByTag(MFriendInfo::kDetailsTag)), nullptr)
        << allLines();

    pressEscape();
    EXPECT_EQ(core->getChildByTag(MFriendInfo::kDetailsTag), nullptr) << "the lineup closes";
    ASSERT_EQ(hud->getChildByTag(kBackKeyDialogTag), leaderboard);
    ASSERT_EQ(leaderboard->getChildByTag(1), sub);

    // A board waiting for its ranking stays until the reply is in.
    static_cast<CCMenuItem*>(sub->tabItem(1))->activate();
    ASSERT_NE(sub->getChildByTag(CMLeaderboardSub::kOverlayTag), nullptr);
    pressEscape();
    EXPECT_EQ(leaderboard->getChildByTag(1), sub);
    deliverReplies();

    pressEscape();
    EXPECT_EQ(leaderboard->getChildByTag(1), nullptr) << "the board closes";
    EXPECT_EQ(hud->getChildByTag(kBackKeyDialogTag), leaderboard);
    pressEscape();
    EXPECT_EQ(hud->getChildByTag(kBackKeyDialogTag), nullptr) << "the leaderboard closes";
}

TEST_F(SocialBackKeyTest, EveryPanelWithACloseButtonClosesOnEscape)
{
    const struct {
        const char* file;
        const char* className;
        std::function<void(CCNode*)> prepare;
    } cases[] = {
        {"menu_leaderboard.ccbi", "CMLeaderboard", nullptr},
        {"menu_friend_info.ccbi", "MFriendInfo", nullptr},
        {"menu_form_userinfo.ccbi", "MFormationUserInfo",
            [](CCNode* panel) { SocialLinks::get().setFormationUserInfoPlayer(panel, "30001", false); }},
        {"menu_friend_list.ccbi", "CMFriendList", nullptr},
        {"menu_options_mail.ccbi", "MMail", nullptr},
        {"menu_message.ccbi", "CMMessage", nullptr},
        {"menu_announcement.ccbi", "Announcement", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        CCNode* panel = openOnHud(c.file, c.prepare);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panelcheck::className(panel), c.className);
        ASSERT_EQ(vmtest::findAll<NUIAlert>(hud).size(), 0u) << "opened without a message";
        pressEscape();
        frames(30);
        EXPECT_EQ(hud->getChildByTag(kBackKeyDialogTag), nullptr);
        hud->removeAllChildrenWithCleanup(true);
    }
}

// A message box over a panel takes the first press: a question by its
// cancel, which sends nothing, a message by its only button; the next press
// closes the panel.
TEST_F(SocialBackKeyTest, AMessageBoxOnTopIsAnsweredFirst)
{
    auto* list = dynamic_cast<CMFriendList*>(openOnHud("menu_friend_list.ccbi"));
    ASSERT_NE(list, nullptr);
    stepSeconds(0.5);
    static_cast<CCMenuItem*>(
        list->list()->getContainer()->getChildByTag(0)->getChildByTag(1)->getChildByTag(1))
        ->activate();
    static_cast<CCMenuItem*>(member("_menuItemRemove", list))->activate();
    ASSERT_NE(dynamic_cast<NUIAlertView*>(list->getChildByTag(CMFriendList::kDialogTag)), nullptr);
    server().forgetRequests();
    pressEscape();
    deliverReplies();
    EXPECT_EQ(list->getChildByTag(CMFriendList::kDialogTag), nullptr) << "the question is declined";
    EXPECT_TRUE(gatewayRequests().empty());
    EXPECT_EQ(hud->getChildByTag(kBackKeyDialogTag), list);
    pressEscape();
    EXPECT_EQ(hud->getChildByTag(kBackKeyDialogTag), nullptr);

    CMLeaderboardSub* sub = openBoard();
    ASSERT_NE(sub, nullptr);
    handleRequest(
        "player.get_population_rank_list", [](devserver::GatewayContext&) { return devserver::failure(1); });
    static_cast<CCMenuItem*>(sub->tabItem(1))->activate();
    deliverReplies();
    ASSERT_NE(dynamic_cast<NUIAlert*>(sub->getChildByTag(CMLeaderboardSub::kAlertTag)), nullptr);
    pressEscape();
    EXPECT_EQ(sub->getChildByTag(CMLeaderboardSub::kAlertTag), nullptr) << "the message is taken";
    CCNode* leaderboard = hud->getChildByTag(kBackKeyDialogTag);
    ASSERT_NE(leaderboard, nullptr);
    EXPECT_EQ(leaderboard->getChildByTag(1), sub);
    pressEscape();
    EXPECT_EQ(leaderboard->getChildByTag(1), nullptr);
}

}  // namespace
