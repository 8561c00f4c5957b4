// The friend search: today's rivals first, the rows' actions by relation,
// friend requests written back into the rivals, and the typed search.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/menus/CCMenuItem.h"
#include "game/social/friends/CMFriendList.h"
#include "game/social/friends/MFriendResult.h"
#include "game/social/social_panel_test.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/lists/HGVList.h"
#include "tools/devserver/HandlerKit.h"

using namespace engine;
using JsonBox::JsonValue;

namespace {

// The four rivals cover each status once: 3 no relation yet, 0 request sent, 1 friend, 2 request
// received. Their order here is the order of the rows.
const char kRivals[] = R"({"tutorial": {"friendlist": 1}, "friends": [], "arena": {"today_rivals": [
    {"uid": "30005", "user_name": "Date", "hq_level": 16, "rank": -1, "status": 3},
    {"uid": "30004", "user_name": "Shimazu", "hq_level": 20, "rank": 3, "status": 0},
    {"uid": "30003", "user_name": "Mori", "hq_level": 15, "rank": 30, "status": 1},
    {"uid": "30002", "user_name": "Hojo", "hq_level": 12, "rank": 7, "status": 2}]}})";

// The search lives inside the friend list, so the fixture opens that first and presses its Add
// button. Tests then work on the search panel, its rows and the requests sent after it opened.
class FriendSearchTest : public socialtest::SocialPanelTest {
protected:
    // Returns nullptr when either panel is missing, so tests assert on the result before they use
    // search or a row.
    MFriendResult* open(const std::string& seed = kRivals)
    {
        seedPlayer(seed);
        if (!server().isRunning())
            startServer();
        holder = CCLayer::create();
        run(holder);
        friends = loadPanel<CMFriendList>("menu_friend_list.ccbi", holder);
        if (!friends)
            return nullptr;
        // The friend list must be in the running scene and have its reply before Add is pressed,
        // as the search is opened from it.
        holder->addChild(friends);
        deliverReplies();
        static_cast<CCMenuItem*>(member("_menuItemAdd"))->activate();
        // The search is a child of the friend list, not of the holder.
        search = dynamic_cast<MFriendResult*>(friends->getChildByTag(CMFriendList::kSearchTag));
        // The rows fill over time: four rivals get 0.1 * (4 + 2) = 0.6 s.
        if (search)
            stepSeconds(0.1 * (search->players().size() + 2));
        // Forgets the friend list's own loading, so tests count requests from zero.
        server().forgetRequests();
        return search;
    }
    CCNode* row(int index) { return search->list()->getContainer()->getChildByTag(index); }
    CCMenuItem* action(int index)
    {
        // The row's button is the item with tag 1 inside the child with tag 7.
        return static_cast<CCMenuItem*>(row(index)->getChildByTag(7)->getChildByTag(1));
    }

    CCLayer* holder = nullptr;
    CMFriendList* friends = nullptr;
    MFriendResult* search = nullptr;
};

TEST_F(FriendSearchTest, RivalsRowsOfferWhatTheirRelationAllows)
{
    ASSERT_NE(open(), nullptr) << allLines();
    EXPECT_TRUE(search->showingRivals());
    struct Case {
        int row;
        bool button;
        const char* caption;  // shown on the button, or as the status text
    };
    // Rows 0 and 3 (no relation, request received) get a button; rows 1 and 2 (sent, friend) get a
    // status text instead.
    const Case cases[] = {{0, true, "item_hint_058"}, {1, false, "item_hint_055"},
        {2, false, "item_hint_056"}, {3, true, "item_hint_057"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        // A row that offers nothing may hide its button or disable it; either one counts as no
        // button.
        EXPECT_EQ(visible(action(c.row)) && enabled(action(c.row)), c.button);
        // The caption is in tag 8 when there is a button, the status text in tag 9 when there is
        // none.
        CCNode* shown = row(c.row)->getChildByTag(c.button ? 8 : 9);
        EXPECT_TRUE(visible(shown));
        EXPECT_EQ(text(shown), localized(c.caption));
    }
    EXPECT_EQ(text(row(0)->getChildByTag(4)), "Lv. 16");
    // Row 0 has rank -1, which reads N/A; row 1 has rank 3, shown as it is.
    EXPECT_EQ(text(row(0)->getChildByTag(6)), "N/A");
    EXPECT_EQ(text(row(1)->getChildByTag(6)), "3");
}

TEST_F(FriendSearchTest, ARequestToARivalCarriesItsUidAndIsWrittenBack)
{
    ASSERT_NE(open(), nullptr) << allLines();
    action(0)->activate();
    deliverReplies();
    std::vector<vmtest::GatewayRequest> sent = gatewayRequests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].name, "friends.send");
    // Rivals carry their id under "uid", while friends and search results use "uuid"; the request
    // must still send the right one.
    EXPECT_EQ(sent[0].params[0].stringOrEmpty(), "30005");
    // The seeded 3 has become 0 in the player's own rivals, not just in the row.
    EXPECT_EQ(playerData()["arena"]["today_rivals"][0]["status"].intOrZero(), 0);
    EXPECT_EQ(text(row(0)->getChildByTag(9)), localized("item_hint_055"));
    EXPECT_FALSE(visible(action(0)));

    // Asking twice: the server's 9001 has its own text.
    action(0)->setVisible(true);
    // The first request hid the button, so it is shown and enabled by hand to force a second
    // request for the same player.
    action(0)->setEnabled(true);
    action(0)->activate();
    deliverReplies();
    // The alert is attached to the friend list behind the search, so it is looked up there.
    NUIAlert* alert = dynamic_cast<NUIAlert*>(friends->getChildByTag(MFriendResult::kAlertTag));
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(text(alert->getLabelText()), localized("item_hint_060"));
}

TEST_F(FriendSearchTest, TheSearchSendsTheTypedTextAndListsWhatItFinds)
{
    for (const std::string& typed : {std::string("政"), std::string()}) {
        SCOPED_TRACE(typed);
        ASSERT_NE(open(), nullptr) << allLines();
        // With nothing to type, the field is confirmed as it stands.
        if (!typed.empty())
            typeText(search->textField(), typed);
        search->onButtonConfirm(nullptr);
        deliverReplies();
        std::vector<vmtest::GatewayRequest> sent = gatewayRequests();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].name, "friends.search");
        // Checked on its own because stringOrEmpty() gives "" for a value that is no string too,
        // which would hide a wrong type when nothing was typed.
        ASSERT_TRUE(sent[0].params[0].holdsString());
        EXPECT_EQ(sent[0].params[0].stringOrEmpty(), typed);
        EXPECT_FALSE(search->showingRivals());
        // Ten ticks, enough for the five players the wider search finds.
        stepSeconds(1.0);
        std::vector<std::string> found;
        for (const JsonValue& entry : search->players())
            found.push_back(entry["uuid"].stringOrEmpty());
        if (typed.empty())
            EXPECT_EQ(found.size(), 5u) << "every player of the world";
        else
            EXPECT_EQ(found, (std::vector<std::string> {"30005"}));
        // Removes this round's panels; the next open() makes a new holder and replaces all three
        // pointers.
        holder->removeAllChildrenWithCleanup(true);
    }
}

TEST_F(FriendSearchTest, ClosingReloadsTheFriendList)
{
    ASSERT_NE(open(), nullptr) << allLines();
    // The search is gone from the friend list after this, so the test goes on through friends and
    // leaves search alone.
    search->onButtonCloseView(nullptr);
    deliverReplies();
    EXPECT_EQ(friends->getChildByTag(CMFriendList::kSearchTag), nullptr);
    std::vector<vmtest::GatewayRequest> sent = gatewayRequests();
    // open() cleared the log, so this single request comes from the closing.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].name, "friends.get_friends_info");
}

TEST_F(FriendSearchTest, ADragThatStartsOnARivalsRowScrollsTheList)
{
    ASSERT_NE(open(), nullptr);
    // open() has already let the rows fill, so the rivals' buttons are there for the drag to start
    // on.
    expectRowButtonDragsList(search->list(), CCPoint(0, 100));
}

}  // namespace
