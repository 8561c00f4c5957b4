// The social panels against replies that come after they left the screen:
// a leaderboard's tab, the mail box's list and a sent mail, a friend's
// removal, the friend search and a player's card, a player's details, the
// messages and their replay, and the board, each closed or the screen gone
// before the reply (answered and refused).
#include <gtest/gtest.h>

#include <string>

#include "engine/base/CCArray.h"
#include "engine/menus/CCMenuItem.h"
#include "game/social/friends/CMFriendList.h"
#include "game/social/friends/MFormationUserInfo.h"
#include "game/social/friends/MFriendInfo.h"
#include "game/social/friends/MFriendResult.h"
#include "game/social/mail/Announcement.h"
#include "game/social/mail/CMMessage.h"
#include "game/social/mail/MMail.h"
#include "game/social/rankings/CMLeaderboard.h"
#include "game/social/rankings/CMLeaderboardSub.h"
#include "game/ui/dialogs/NUIAlertView.h"
#include "game/ui/links/SocialLink.h"
#include "game/ui/lists/HGHList.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/text/HGNativeTextField.h"
#include "game/ui/text/HGNativeTextView.h"
#include "social_panel_test.h"

using namespace engine;
using JsonBox::JsonValue;

namespace {

// The world's players 30001 to 30005 (tools/devserver/content/world.json).
const char kLateRepliesPlayer[] = R"({"friends": [
    {"uuid": "30003", "status": 2, "can_help": 0},
    {"uuid": "30001", "status": 1, "can_help": 1}],
    "mail": [{"mail_id": "1", "title": "First", "reply": "Answered.", "reply_time": 1700000000, "is_read": 0}],
    "user": {"coin": 800}, "tutorial": {"friendlist": 1}, "new_board": 0,
    "arena": {"today_rivals": [{"uid": "30005", "user_name": "Date", "hq_level": 16, "rank": -1, "status": 3},
                               {"uid": "30002", "user_name": "Hojo", "hq_level": 12, "rank": 7, "status": 2}]},
    "messages": [{"type": 1, "status": 0, "create_time": 1700000001,
                  "content": {"id": "1", "sender": "上杉谦信", "replay_id": 1}}]})";

// The openers bring up a screen of their own on each call, seeding the player again and replacing
// the HUD, so one case's changes to the player do not carry over to the next. They return null
// when the panel could not be opened.
class SocialLateReplyTest : public socialtest::SocialPanelTest {
protected:
    // `file` on a fresh HUD screen, under tag 1000 as the game puts it.
    CCNode* openPanel(const char* file)
    {
        // The player is seeded before the panel is loaded because some panels ask while they are
        // being read, as the friend list does; seeded later, such a request could go out for the
        // wrong player.
        seedPlayer(kLateRepliesPlayer);
        hud = socialtest::RecordingHud::create();
        run(hud);
        CCNode* panel = loadPanel(file, hud);
        if (panel)
            hud->addChild(panel, 1000, 1000);
        return panel;
    }
    // The board `index` of the leaderboards open, its first tab's reply
    // handled unless `asking`.
    CCNode* openBoard(int index = 0, bool asking = false)
    {
        // The cast gives null both for a failed load and for a panel of another class, so one
        // check covers the two.
        auto* menu = dynamic_cast<CMLeaderboard*>(openPanel("menu_leaderboard.ccbi"));
        if (!menu)
            return nullptr;
        // The card's button is reached by position: the child tagged `index`, its child 0, that
        // one's child 0, then the first item of the first menu inside. Index 2, for example, is
        // the arena's board.
        CCNode* board = menu->list()->getContainer()->getChildByTag(index);
        CCNode* holder = board ? board->getChildByTag(0)->getChildByTag(0) : nullptr;
        if (!holder || !holder->getChildren())
            return nullptr;
        auto* items = static_cast<CCNode*>(holder->getChildren()->objectAtIndex(0));
        static_cast<CCMenuItem*>(items->getChildren()->objectAtIndex(0))->activate();
        // With `asking` the first tab's reply stays outstanding, which is what a case about that
        // reply needs. Otherwise it is taken here, so that a later tap on the second tab leaves
        // only its own reply to come.
        if (!asking)
            deliverReplies();
        return menu->getChildByTag(1);
    }
    // The friends come with the reply, so it is delivered before the half second passes; the steps
    // that follow pick rows by tag and need them in place.
    CCNode* openFriends()
    {
        CCNode* list = openPanel("menu_friend_list.ccbi");
        deliverReplies();
        stepSeconds(0.5);
        return list;
    }

    // The friend search over the friend list, its rivals listed.
    CCNode* openSearch()
    {
        CCNode* list = openFriends();
        if (!list)
            return nullptr;
        static_cast<CCMenuItem*>(member("_menuItemAdd", list))->activate();
        auto* search = dynamic_cast<MFriendResult*>(list->getChildByTag(CMFriendList::kSearchTag));
        // The wait grows with the number of rivals, a tenth of a second each and two tenths more:
        // two rivals give 0.1 * (2 + 2) = 0.4 seconds.
        if (search)
            stepSeconds(0.1 * (search->players().size() + 2));
        return search;
    }
    // The details of `uuid`, which ask for them as they enter.
    CCNode* openDetails(const std::string& uuid)
    {
        // This repeats openPanel's steps instead of calling it, because the player has to be set
        // between loading and adding: the form asks as it enters, and by then it must know whom to
        // ask for.
        seedPlayer(kLateRepliesPlayer);
        hud = socialtest::RecordingHud::create();
        run(hud);
        CCNode* form = loadPanel("menu_form_userinfo.ccbi", hud);
        // A form whose player could not be set is never added, so it sends nothing and the caller
        // gets null.
        if (!form || !SocialLinks::get().setFormationUserInfoPlayer(form, uuid, false))
            return nullptr;
        hud->addChild(form, 1000, 1000);
        return form;
    }

    // The HUD of the screen opened last. Every opener replaces it, so it is not to be kept from
    // one case to the next.
    socialtest::RecordingHud* hud = nullptr;
};

// Each case opens a panel, takes a step that leaves a request outstanding, and then leaves by
// closing the panel or the scene. Steps take a plain CCNode and mostly cast it unchecked, so a
// step may only be paired with an opener that returns the class it expects.
TEST_F(SocialLateReplyTest, RepliesAfterTheirPanelLeftTouchNothingFreed)
{
    // The server has to be up before the first opener runs, since several panels ask while they
    // open.
    startServer();
    const auto board = [this] { return openBoard(); };
    // Each board asks for its first tab's rankings as it opens.
    const auto asking = [this](int index) { return [this, index] { return openBoard(index, true); }; };
    // The index is captured by value because the inner function outlives this call. boardOf(1) has
    // the gold rankings in, so the second tab then asks for the coin list; asking(1) leaves the
    // gold rankings themselves outstanding.
    const auto boardOf = [this](int index) { return [this, index] { return openBoard(index); }; };
    const auto secondTab = [](CCNode* sub) {
        static_cast<CCMenuItem*>(static_cast<CMLeaderboardSub*>(sub)->tabItem(1))->activate();
    };
    const auto closeBoard = [](CCNode* sub) {
        static_cast<CMLeaderboardSub*>(sub)->onButtonCloseView(nullptr);
    };
    // The mail box asks for its list a frame after it opens.
    const auto mailBox = [this] { return openPanel("menu_options_mail.ccbi"); };
    const auto listAsked = [this](CCNode*) { frames(2); };
    // The list's reply is taken here, so the request that a later step sends, a mail sent or
    // marked as read, is the one left to come late.
    const auto openedMail = [this]() -> CCNode* {
        CCNode* mail = openPanel("menu_options_mail.ccbi");
        frames(2);
        deliverReplies();
        return mail;
    };
    // The form gets a frame before anything is typed, and each field's keyboard is closed before
    // the next step, so both texts are entered by the time the mail is sent.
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
    // The first mail, unread, opened once its rows are built (one a frame).
    const auto readMail = [this](CCNode* panel) {
        frames(3);
        CCNode* first = static_cast<MMail*>(panel)->list()->getContainer()->getChildByTag(0);
        // The row's link is looked up step by step; if a part is missing nothing is tapped, and
        // this step sends no request.
        CCNode* area = first ? first->getChildByTag(3) : nullptr;
        CCNode* items = area ? area->getChildByTag(1) : nullptr;
        if (items && items->getChildrenCount() > 0)
            static_cast<CCMenuItem*>(items->getChildren()->objectAtIndex(0))->activate();
    };
    const auto closeMail = [](CCNode* mail) { static_cast<MMail*>(mail)->onButtonCloseView(nullptr); };
    // The friend list asks for its friends as it is read.
    const auto friendsAsked = [this] { return openPanel("menu_friend_list.ccbi"); };
    const auto friends = [this] { return openFriends(); };
    // The second row (a friend): removed, confirmed.
    const auto removeFriend = [this](CCNode* panel) {
        auto* list = static_cast<CMFriendList*>(panel);
        // The row is chosen first because the remove button below belongs to the list, not to the
        // row, and acts on the chosen friend.
        CCNode* row = list->list()->getContainer()->getChildByTag(1);
        static_cast<CCMenuItem*>(row->getChildByTag(1)->getChildByTag(1))->activate();
        static_cast<CCMenuItem*>(member("_menuItemRemove", list))->activate();
        if (auto* dialog = dynamic_cast<NUIAlertView*>(list->getChildByTag(CMFriendList::kDialogTag)))
            dialog->onButtonOk(nullptr);
    };
    // The row `index` chosen and the button `name` tapped, its question confirmed:
    // row 0 asks to be a friend, row 1 is a friend who can help.
    const auto actOn = [this](unsigned int index, const char* name) {
        // The same two buttons send different requests depending on the row: on row 0
        // `_menuItemHelp` leads to friends.accept and `_menuItemRemove` to friends.cancel, while
        // on row 1 `_menuItemHelp` leads to friends.help. `name` is kept as a bare pointer, so
        // pass a string literal.
        return [this, index, name](CCNode* panel) {
            auto* list = static_cast<CMFriendList*>(panel);
            CCNode* row = list->list()->getContainer()->getChildByTag(static_cast<int>(index));
            if (!row)
                return;
            static_cast<CCMenuItem*>(row->getChildByTag(1)->getChildByTag(1))->activate();
            static_cast<CCMenuItem*>(member(name, list))->activate();
            // The confirmation is given only if a question came up; a button that acts at once
            // needs nothing more.
            if (auto* dialog = dynamic_cast<NUIAlertView*>(list->getChildByTag(CMFriendList::kDialogTag)))
                dialog->onButtonOk(nullptr);
        };
    };
    const auto closeFriends = [](CCNode* list) {
        static_cast<CMFriendList*>(list)->onButtonCloseView(nullptr);
    };
    const auto search = [this] { return openSearch(); };
    // Nothing is typed first: the search is confirmed with whatever the field holds when it opens.
    const auto searched = [](CCNode* panel) { static_cast<MFriendResult*>(panel)->onButtonConfirm(nullptr); };
    // The rival's row `index`: asked to be a friend (row 0) or accepted (row 1).
    const auto rowAction = [](int index) {
        // Rows follow the seeded rivals: row 0 is 30005 with status 3, whose button sends
        // friends.send, and row 1 is 30002 with status 2, whose button sends friends.accept. The
        // row is not checked for null, so it must be built already, which openSearch's wait is
        // for.
        return [index](CCNode* panel) {
            CCNode* row = static_cast<MFriendResult*>(panel)->list()->getContainer()->getChildByTag(index);
            static_cast<CCMenuItem*>(row->getChildByTag(7)->getChildByTag(1))->activate();
        };
    };
    const auto closeSearch = [](CCNode* panel) {
        static_cast<MFriendResult*>(panel)->onButtonCloseView(nullptr);
    };
    const auto card = [this]() -> CCNode* {
        // Unlike the details form, the card is given its player after it is on the HUD. Player
        // 30002 is not among the seeded friends and has status 0 here, so the add button has
        // someone to ask.
        auto* info = dynamic_cast<MFriendInfo*>(openPanel("menu_friend_info.ccbi"));
        if (info)
            info->setPlayerInfo(JsonValue::parseString(R"({"uuid": "30002", "status": 0})"));
        return info;
    };
    const auto askFriend = [](CCNode* info) { static_cast<MFriendInfo*>(info)->onButtonAddFriend(nullptr); };
    const auto closeCard = [](CCNode* info) { static_cast<MFriendInfo*>(info)->onButtonCloseView(nullptr); };
    // The form of the id decides the request: "30001" is asked for through player.player_detail,
    // "3_30001" through country.player_detail.
    const auto details = [this](const char* uuid) { return [this, uuid] { return openDetails(uuid); }; };
    // For panels that ask by opening: the request is already out, so this step has nothing to add.
    const auto entered = [](CCNode*) {};
    const auto closeDetails = [](CCNode* form) {
        static_cast<MFormationUserInfo*>(form)->onButtonClose(nullptr);
    };
    // The messages mark what they show as read a frame after they open.
    const auto messages = [this] { return openPanel("menu_message.ccbi"); };
    const auto readMarked = [this](CCNode*) { frames(2); };
    // The reply to the read mark is taken before the replay is tapped, leaving the battle history
    // as the late one, and the further frames let the rows appear.
    const auto readMessages = [this]() -> CCNode* {
        CCNode* panel = openPanel("menu_message.ccbi");
        frames(2);
        deliverReplies();
        frames(3);
        return panel;
    };
    // The first message's replay link.
    const auto replay = [](CCNode* panel) {
        // The link is the first item under child 1 of the row's child 3. Nothing here is checked
        // for null, so the seeded message, which carries a replay id, must have its row built.
        CCNode* area =
            static_cast<CMMessage*>(panel)->list()->getContainer()->getChildByTag(0)->getChildByTag(3);
        static_cast<CCMenuItem*>(area->getChildByTag(1)->getChildren()->objectAtIndex(0))->activate();
    };
    const auto closeMessages = [](CCNode* panel) {
        static_cast<CMMessage*>(panel)->onButtonCloseView(nullptr);
    };
    const auto announcements = [this] { return openPanel("menu_announcement.ccbi"); };
    const auto closeAnnouncements = [](CCNode* panel) {
        static_cast<Announcement*>(panel)->onButtonCloseForm(nullptr);
    };
    // A row holds its label, the request whose reply comes late, the opener, the asking step and
    // the way out. The named request must be the one still outstanding after the asking step:
    // boardOf(2) with secondTab, for instance, has the arena's first list in and waits for
    // arena.refresh_challenge_rank_list. A new case has to keep these three in agreement.
    sweepLateReplies({
        {"a leaderboard's tab, the board closed", "player.get_population_rank_list", board, secondTab,
            closeBoard},
        {"a leaderboard's tab, the screen gone", "player.get_population_rank_list", board, secondTab,
            leaveScene()},
        {"the levels' board, closed", "hq.get_rank_list", asking(0), entered, closeBoard},
        {"the gold board, the screen gone", "player.get_gold_rank_list", asking(1), entered, leaveScene()},
        {"the coin tab, the board closed", "player.get_coin_rank_list", boardOf(1), secondTab, closeBoard},
        {"the arena's board, closed", "arena.refresh_rank_list", asking(2), entered, closeBoard},
        {"the fame tab, the screen gone", "arena.refresh_challenge_rank_list", boardOf(2), secondTab,
            leaveScene()},
        {"the mail list, the box closed", "mail.get_all_mail", mailBox, listAsked, closeMail},
        {"the mail list, the screen gone", "mail.get_all_mail", mailBox, listAsked, leaveScene()},
        {"a sent mail, the box closed", "mail.send_mail", openedMail, sendMail, closeMail},
        {"a sent mail, the screen gone", "mail.send_mail", openedMail, sendMail, leaveScene()},
        {"a mail read, the box closed", "mail.set_mail_status", openedMail, readMail, closeMail},
        {"a mail read, the screen gone", "mail.set_mail_status", openedMail, readMail, leaveScene()},
        {"the friends, the list closed", "friends.get_friends_info", friendsAsked, entered, closeFriends},
        {"the friends, the screen gone", "friends.get_friends_info", friendsAsked, entered, leaveScene()},
        {"a removed friend, the list closed", "friends.delete", friends, removeFriend, closeFriends},
        {"a removed friend, the screen gone", "friends.delete", friends, removeFriend, leaveScene()},
        {"a request accepted, the list closed", "friends.accept", friends, actOn(0, "_menuItemHelp"),
            closeFriends},
        {"a request declined, the screen gone", "friends.cancel", friends, actOn(0, "_menuItemRemove"),
            leaveScene()},
        {"a friend's help, the list closed", "friends.help", friends, actOn(1, "_menuItemHelp"),
            closeFriends},
        {"a friend's help, the screen gone", "friends.help", friends, actOn(1, "_menuItemHelp"),
            leaveScene()},
        {"a search, the search closed", "friends.search", search, searched, closeSearch},
        {"a search, the screen gone", "friends.search", search, searched, leaveScene()},
        {"a rival asked, the search closed", "friends.send", search, rowAction(0), closeSearch},
        {"a rival accepted, the screen gone", "friends.accept", search, rowAction(1), leaveScene()},
        {"a player's card asked, the card closed", "friends.send", card, askFriend, closeCard},
        {"a player's card asked, the screen gone", "friends.send", card, askFriend, leaveScene()},
        {"a player's details, closed", "player.player_detail", details("30001"), entered, closeDetails},
        {"a ranked player's details, the screen gone", "country.player_detail", details("3_30001"), entered,
            leaveScene()},
        {"messages read, the panel closed", "message.mark_as_read", messages, readMarked, closeMessages},
        {"a replay, the screen gone", "arena.get_battle_history", readMessages, replay, leaveScene()},
        {"the board, closed", "player.get_board", announcements, entered, closeAnnouncements},
        {"the board, the screen gone", "player.get_board", announcements, entered, leaveScene()},
    });
}

}  // namespace
