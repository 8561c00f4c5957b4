// The social panels against replies that come after they left the screen:
// a leaderboard's tab, the mail box's list and a sent mail, and a friend's
// removal, each closed or the screen gone before the reply (answered and
// refused).
#include <gtest/gtest.h>

#include <string>

#include "engine/base/CCArray.h"
#include "engine/menus/CCMenuItem.h"
#include "game/social/CMFriendList.h"
#include "game/social/CMLeaderboard.h"
#include "game/social/CMLeaderboardSub.h"
#include "game/social/MMail.h"
#include "game/ui/dialogs/NUIAlertView.h"
#include "game/ui/lists/HGHList.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/text/HGNativeTextField.h"
#include "game/ui/text/HGNativeTextView.h"
#include "social_panel_test.h"

using namespace engine;

namespace {

// The world's players 30001 to 30005 (tools/devserver/content/world.json).
const char kLateRepliesPlayer[] = R"({"friends": [
    {"uuid": "30003", "status": 2, "can_help": 0},
    {"uuid": "30001", "status": 1, "can_help": 1}],
    "mail": [{"mail_id": "1", "title": "First", "reply": "Answered.", "reply_time": 1700000000, "is_read": 0}],
    "user": {"coin": 800}, "tutorial": {"friendlist": 1}})";

class SocialLateReplyTest : public socialtest::SocialPanelTest {
protected:
    // `file` on a fresh HUD screen, under tag 1000 as the game puts it.
    CCNode* openPanel(const char* file)
    {
        seedPlayer(kLateRepliesPlayer);
        hud = socialtest::RecordingHud::create();
        run(hud);
        CCNode* panel = loadPanel(file, hud);
        if (panel)
            hud->addChild(panel, 1000, 1000);
        return panel;
    }
    // The first board of the leaderboards open, its first tab's reply handled.
    CCNode* openBoard()
    {
        auto* menu = dynamic_cast<CMLeaderboard*>(openPanel("menu_leaderboard.ccbi"));
        if (!menu)
            return nullptr;
        CCNode* board = menu->list()->getContainer()->getChildByTag(0);
        CCNode* holder = board ? board->getChildByTag(0)->getChildByTag(0) : nullptr;
        if (!holder || !holder->getChildren())
            return nullptr;
        auto* items = static_cast<CCNode*>(holder->getChildren()->objectAtIndex(0));
        static_cast<CCMenuItem*>(items->getChildren()->objectAtIndex(0))->activate();
        deliverReplies();
        return menu->getChildByTag(1);
    }
    CCNode* openFriends()
    {
        CCNode* list = openPanel("menu_friend_list.ccbi");
        deliverReplies();
        stepSeconds(0.5);
        return list;
    }

    socialtest::RecordingHud* hud = nullptr;
};

TEST_F(SocialLateReplyTest, RepliesAfterTheirPanelLeftTouchNothingFreed)
{
    startServer();
    const auto board = [this] { return openBoard(); };
    const auto secondTab = [](CCNode* sub) {
        static_cast<CCMenuItem*>(static_cast<CMLeaderboardSub*>(sub)->tabItem(1))->activate();
    };
    const auto closeBoard = [](CCNode* sub) {
        static_cast<CMLeaderboardSub*>(sub)->onButtonCloseView(nullptr);
    };
    // The mail box asks for its list a frame after it opens.
    const auto mailBox = [this] { return openPanel("menu_options_mail.ccbi"); };
    const auto listAsked = [this](CCNode*) { frames(2); };
    const auto openedMail = [this]() -> CCNode* {
        CCNode* mail = openPanel("menu_options_mail.ccbi");
        frames(2);
        deliverReplies();
        return mail;
    };
    const auto sendMail = [this](CCNode* panel) {
        auto* mail = static_cast<MMail*>(panel);
        mail->onButtonSendBox(nullptr);
        frames(1);
        typeText(mail->titleField(), "A title");
        mail->titleField()->closeKeyboard();
        typeText(mail->contentView(), "Some words");
        mail->contentView()->closeKeyboard();
        mail->onButtonSendMail(nullptr);
    };
    const auto closeMail = [](CCNode* mail) { static_cast<MMail*>(mail)->onButtonCloseView(nullptr); };
    const auto friends = [this] { return openFriends(); };
    // The second row (a friend): removed, confirmed.
    const auto removeFriend = [this](CCNode* panel) {
        auto* list = static_cast<CMFriendList*>(panel);
        CCNode* row = list->list()->getContainer()->getChildByTag(1);
        static_cast<CCMenuItem*>(row->getChildByTag(1)->getChildByTag(1))->activate();
        static_cast<CCMenuItem*>(member("_menuItemRemove", list))->activate();
        if (auto* dialog = dynamic_cast<NUIAlertView*>(list->getChildByTag(CMFriendList::kDialogTag)))
            dialog->onButtonOk(nullptr);
    };
    const auto closeFriends = [](CCNode* list) {
        static_cast<CMFriendList*>(list)->onButtonCloseView(nullptr);
    };
    sweepLateReplies({
        {"a leaderboard's tab, the board closed", "player.get_population_rank_list", board, secondTab,
            closeBoard},
        {"a leaderboard's tab, the screen gone", "player.get_population_rank_list", board, secondTab,
            leaveScene()},
        {"the mail list, the box closed", "mail.get_all_mail", mailBox, listAsked, closeMail},
        {"the mail list, the screen gone", "mail.get_all_mail", mailBox, listAsked, leaveScene()},
        {"a sent mail, the box closed", "mail.send_mail", openedMail, sendMail, closeMail},
        {"a sent mail, the screen gone", "mail.send_mail", openedMail, sendMail, leaveScene()},
        {"a removed friend, the list closed", "friends.delete", friends, removeFriend, closeFriends},
        {"a removed friend, the screen gone", "friends.delete", friends, removeFriend, leaveScene()},
    });
}

}  // namespace
