// The friend list: the order and pace of its rows, the card and the buttons
// per relation, the confirmed requests, helping, and a list that fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/menus/CCMenuItem.h"
#include "game/foundation/net/NetModule.h"
#include "game/social/friends/CMFriendList.h"
#include "game/social/social_panel_test.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/dialogs/NUIAlertView.h"
#include "game/ui/lists/HGVList.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/HandlerKit.h"

using namespace engine;
using JsonBox::JsonValue;
using socialtest::RecordingHud;

namespace {

// The world's players 30001 to 30005 (tools/devserver/content/world.json).
const char kRelations[] = R"({"friends": [
    {"uuid": "30004", "status": 0, "can_help": 0},
    {"uuid": "30003", "status": 2, "can_help": 0},
    {"uuid": "30001", "status": 1, "can_help": 1},
    {"uuid": "30002", "status": 1, "can_help": 0}],
    "user": {"coin": 800}, "tutorial": {"friendlist": 1}})";

// Tests seed the player's relations, open the panel on a recording HUD, let the rows fill by
// stepping time, then press buttons and compare the requests sent, the rows and the messages. Rows
// are addressed by their place in the sorted list, not by their place in the seed.
class FriendListTest : public socialtest::SocialPanelTest {
protected:
    // Can be called again within a test: it seeds afresh, leaves a running server running and
    // builds a new HUD. The list's own request is answered before it returns, but the rows are
    // still unfilled; call fillAll() next. When the load fails the panel has already left the HUD,
    // so the returned pointer must not be used then.
    CMFriendList* open(const std::string& seed = kRelations)
    {
        seedPlayer(seed);
        if (!server().isRunning())
            startServer();
        hud = RecordingHud::create();
        run(hud);
        CMFriendList* list = loadPanel<CMFriendList>("menu_friend_list.ccbi", hud);
        EXPECT_NE(list, nullptr) << allLines();
        if (list)
            hud->addChild(list, 1000, 1000);
        deliverReplies();
        return list;
    }
    // Every row filled: one per 0.1 s.
    void fillAll(CMFriendList* list) { stepSeconds(0.1 * (list->friends().size() + 2)); }
    static CCNode* row(CMFriendList* list, int index)
    {
        // A row's tag is its index in friends(). An index without a row gives nullptr.
        return list->list()->getContainer()->getChildByTag(index);
    }
    void touchRow(CMFriendList* list, int index)
    {
        // The row's button is the item with tag 1 inside the child with tag 1. The row must exist,
        // as nothing here checks for null.
        static_cast<CCMenuItem*>(row(list, index)->getChildByTag(1)->getChildByTag(1))->activate();
    }
    // OK in the open confirmation dialog.
    void confirm(CMFriendList* list)
    {
        // A failed ASSERT leaves only this helper, not the test that called it; the test goes on
        // with the dialog unconfirmed.
        NUIAlertView* dialog = dynamic_cast<NUIAlertView*>(list->getChildByTag(CMFriendList::kDialogTag));
        ASSERT_NE(dialog, nullptr);
        dialog->onButtonOk(nullptr);
    }
    std::vector<std::string> names()
    {
        // Names in the order sent, since the last forgetRequests(). Comparing the whole vector
        // therefore also proves that nothing else was sent.
        std::vector<std::string> out;
        for (const vmtest::GatewayRequest& request : gatewayRequests())
            out.push_back(request.name);
        return out;
    }

    // Set anew by each open(), so its messages and refresh count start over with every panel.
    RecordingHud* hud = nullptr;
};

TEST_F(FriendListTest, ReceivedRequestsComeFirstThenFriendsThenSentAndRowsFillOnePerTick)
{
    // A canned reply stands in for the seeded relations. It mixes the statuses and includes a 3,
    // which the friend list does not show.
    handleRequest("friends.get_friends_info", [](devserver::GatewayContext&) {
        JsonValue reply = devserver::ok();
        reply["friends_info"] = JsonValue::parseString(R"([
            {"uuid": "a", "status": 0, "user_name": "A", "rank": 5},
            {"uuid": "b", "status": 2, "user_name": "B", "rank": 0},
            {"uuid": "c", "status": 1, "user_name": "C", "rank": -1, "rate": 45},
            {"uuid": "d", "status": 2, "user_name": "D"},
            {"uuid": "e", "status": 3, "user_name": "E"}])");
        return reply;
    });
    CMFriendList* list = open();
    ASSERT_NE(list, nullptr);
    std::vector<std::string> order;
    for (const JsonValue& entry : list->friends())
        order.push_back(entry["uuid"].stringOrEmpty());
    // Status 2 comes first, then 1, then 0, and entries of equal status keep the reply's order: b
    // and d, then c, then a. Entry e, with status 3, is dropped, which leaves four rows.
    EXPECT_EQ(order, (std::vector<std::string> {"b", "d", "c", "a"}));
    // All the rows are created at once and only their contents wait for the ticks, so the count is
    // right before any name appears.
    ASSERT_EQ(list->list()->getContainer()->getChildrenCount(), 4u);
    EXPECT_EQ(text(row(list, 0)->getChildByTag(4)), "") << "rows appear empty";
    EXPECT_EQ(list->selectedIndex(), -1);

    // Exactly one tick, so row 0 is filled and row 1 is not.
    stepSeconds(0.1);
    EXPECT_EQ(text(row(list, 0)->getChildByTag(4)), "B");
    EXPECT_EQ(text(row(list, 1)->getChildByTag(4)), "") << "one row per tick";
    EXPECT_EQ(list->selectedIndex(), 0) << "the first row selects itself once filled";
    // Tag 3 is the row's highlight.
    EXPECT_TRUE(visible(row(list, 0)->getChildByTag(3)));

    // Four entries make 0.1 * (4 + 2) = 0.6 s, two ticks more than the rows need.
    fillAll(list);
    EXPECT_TRUE(visible(row(list, 0)->getChildByTag(8))) << "received mark";
    EXPECT_TRUE(visible(row(list, 2)->getChildByTag(5))) << "friend details";
    EXPECT_TRUE(visible(row(list, 3)->getChildByTag(6))) << "sent mark";
    // Row 2 is c, whose rank is -1.
    EXPECT_EQ(text(row(list, 2)->getChildByTag(5)->getChildByTag(4)), "N/A");

    // Rank 0 reads N/A in the row but 0 on the card; -1 reads N/A on both.
    EXPECT_EQ(text(row(list, 0)->getChildByTag(5)->getChildByTag(4)), "N/A");
    // The card still shows row 0, entry b, which selected itself; its rank is 0.
    EXPECT_EQ(text(member("_labelValueRank")), "0");
    touchRow(list, 2);
    EXPECT_EQ(text(member("_labelValueRank")), "N/A");
    // The rate arrives as the number 45 and is shown with two decimals.
    EXPECT_EQ(text(member("_labelValueWins")), "45.00%");
    EXPECT_FALSE(visible(row(list, 0)->getChildByTag(3))) << "one highlight at a time";
    EXPECT_TRUE(visible(row(list, 2)->getChildByTag(3)));
}

TEST_F(FriendListTest, ButtonsFollowTheSelectedRelation)
{
    CMFriendList* list = open();
    ASSERT_NE(list, nullptr);
    fillAll(list);
    // Sorted: 30003 (received), 30001 (friend, may help), 30002 (friend,
    // helped), 30004 (sent).
    struct Case {
        // Row index after sorting; the seed lists the same players in another order.
        int row;
        const char* helpCaption;
        bool help;
        bool remove;
    };
    // Help is enabled for a received request, where the button accepts it, and for a friend whose
    // can_help is 1. It is disabled for a friend already helped and for a request the player sent.
    // Only the received request changes the caption, and Remove stays enabled for all four.
    const Case cases[] = {{0, "item_hint_052", true, true}, {1, "item_hint_051", true, true},
        {2, "item_hint_051", false, true}, {3, "item_hint_051", false, true}};
    for (const Case& c : cases) {
        touchRow(list, c.row);
        EXPECT_EQ(text(member("_labelButtonHelp")), localized(c.helpCaption)) << c.row;
        EXPECT_EQ(enabled(member("_menuItemHelp")), c.help) << c.row;
        EXPECT_EQ(enabled(member("_menuItemRemove")), c.remove) << c.row;
    }
    // Row 2 is 30002, seeded with can_help 0.
    EXPECT_TRUE(visible(row(list, 2)->getChildByTag(10))) << "helped mark";
}

TEST_F(FriendListTest, AnEmptyListOffersOnlySearchAndArena)
{
    CMFriendList* list = open(R"({"friends": [], "tutorial": {"friendlist": 1}})");
    ASSERT_NE(list, nullptr);
    // Three ticks pass over a list with nothing to fill, which must neither create a row nor
    // select one.
    stepSeconds(0.3);
    EXPECT_EQ(list->list()->getContainer()->getChildrenCount(), 0u);
    EXPECT_EQ(text(member("_labelTagTableTips")), localized("town_friendz_hint10014"));
    EXPECT_TRUE(visible(member("_nodeTagTableTips")));
    // Both buttons act on a selected entry, and here there is none.
    EXPECT_FALSE(enabled(member("_menuItemHelp")));
    EXPECT_FALSE(enabled(member("_menuItemRemove")));
    EXPECT_TRUE(enabled(member("_menuItemAdd")));
    EXPECT_TRUE(enabled(member("_menuItemFight")));
}

TEST_F(FriendListTest, EachDialogSendsItsRequestForTheSelectedEntryAndReloads)
{
    struct Case {
        int row;
        const char* button;
        const char* request;
        const char* uuid;
        // Whether a fresh friends.get_friends_info must follow the action.
        bool reloads;
    };
    // The buttons' meaning depends on the relation. Help on a received request sends
    // friends.accept. Remove sends friends.cancel for a request in either direction, but
    // friends.delete for a friend. Accepting is the one case here that does not reload.
    const Case cases[] = {
        {0, "_menuItemHelp", "friends.accept", "30003", false},
        {0, "_menuItemRemove", "friends.cancel", "30003", true},
        {1, "_menuItemRemove", "friends.delete", "30001", true},
        {3, "_menuItemRemove", "friends.cancel", "30004", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " on row " + std::to_string(c.row));
        // Opening reseeds the same four relations, so a case does not see what the one before it
        // removed.
        CMFriendList* list = open();
        ASSERT_NE(list, nullptr);
        fillAll(list);
        touchRow(list, c.row);
        // Drops the request made by opening the list, so that sent[0] below is the action itself.
        server().forgetRequests();
        static_cast<CCMenuItem*>(member(c.button))->activate();
        ASSERT_NE(list->getChildByTag(CMFriendList::kDialogTag), nullptr);
        EXPECT_TRUE(gatewayRequests().empty()) << "nothing before OK";
        confirm(list);
        deliverReplies();
        std::vector<vmtest::GatewayRequest> sent = gatewayRequests();
        // Must stay an ASSERT: sent[0] is read right after it.
        ASSERT_GE(sent.size(), 1u);
        EXPECT_EQ(sent[0].name, c.request);
        EXPECT_EQ(sent[0].params[0].stringOrEmpty(), c.uuid);
        // The left side is true only for exactly two requests with the reload second. After
        // friends.accept there is one request, so false is compared with false.
        EXPECT_EQ(sent.size() == 2 && sent[1].name == "friends.get_friends_info", c.reloads);
        NUIAlert* alert = dynamic_cast<NUIAlert*>(list->getChildByTag(CMFriendList::kAlertTag));
        EXPECT_NE(alert, nullptr) << "the outcome is told";
        // Takes the panel and its alert off the HUD before the next case opens its own.
        hud->removeAllChildrenWithCleanup(true);
    }
}

// The accepted friend's Help and helped mark follow its "can_help" as the
// server's record holds it after the accept, whether or not the player had
// helped that player before.
TEST_F(FriendListTest, AnAcceptedRequestMovesToTheFriendsWithoutAskingAgain)
{
    // Run with both values, so that an accept which always set or always cleared can_help would
    // fail one of the rounds.
    for (int canHelp : {1, 0}) {
        SCOPED_TRACE(canHelp);
        // The value is spliced into 30003, the received request that gets accepted. The other
        // three relations stay the same in both rounds.
        CMFriendList* list = open(R"({"friends": [
            {"uuid": "30004", "status": 0, "can_help": 1},
            {"uuid": "30003", "status": 2, "can_help": )" +
            std::to_string(canHelp) + R"(},
            {"uuid": "30001", "status": 1, "can_help": 1},
            {"uuid": "30002", "status": 1, "can_help": 0}],
            "user": {"coin": 800}, "tutorial": {"friendlist": 1}})");
        ASSERT_NE(list, nullptr);
        fillAll(list);
        touchRow(list, 0);
        server().forgetRequests();
        static_cast<CCMenuItem*>(member("_menuItemHelp"))->activate();
        confirm(list);
        deliverReplies();
        // Exact equality is the point: a friends.get_friends_info after the accept would make two
        // names.
        EXPECT_EQ(names(), (std::vector<std::string> {"friends.accept"}));
        fillAll(list);
        std::vector<std::string> order;
        for (const JsonValue& entry : list->friends())
            order.push_back(entry["uuid"].stringOrEmpty());
        // Before the accept the order was 30003 (received), 30001, 30002, 30004. With status 1 the
        // accepted entry joins the friends in front of 30001, so it is still row 0.
        EXPECT_EQ(order, (std::vector<std::string> {"30003", "30001", "30002", "30004"}))
            << "friends keep their order; the accepted one leads them";
        EXPECT_EQ(list->selectedIndex(), 0);
        // Counted over all four rows, because a highlight left behind on another row would not
        // show in selectedIndex().
        int highlighted = 0;
        for (int i = 0; i < 4; ++i)
            highlighted += visible(row(list, i)->getChildByTag(3)) ? 1 : 0;
        EXPECT_EQ(highlighted, 1);

        // Starts at -1, a value that neither round expects, so a relation missing from the
        // player's data fails the check below instead of passing as 0.
        int recorded = -1;
        for (const JsonValue& relation : playerData()["friends"].arrayOrEmpty())
            if (relation["uuid"].stringOrEmpty() == "30003")
                recorded = relation["can_help"].intOrZero();
        EXPECT_EQ(recorded, canHelp) << "the accept keeps what the record held";
        // The caption changes from the one for accepting to the one for helping, since row 0 is
        // now a friend.
        EXPECT_EQ(text(member("_labelButtonHelp")), localized("item_hint_051"));
        EXPECT_EQ(enabled(member("_menuItemHelp")), recorded != 0);
        EXPECT_EQ(visible(row(list, 0)->getChildByTag(10)), recorded == 0) << "helped mark";
        hud->removeAllChildrenWithCleanup(true);
    }
}

TEST_F(FriendListTest, HelpingNeedsFiveHundredCoinsAndMarksTheFriend)
{
    // The two sides of the limit: 499 must be refused and 500 must be just enough.
    for (int coins : {499, 500}) {
        SCOPED_TRACE(coins);
        CMFriendList* list = open(std::string(R"({"user": {"coin": )") + std::to_string(coins) +
            R"(}, "tutorial": {"friendlist": 1}, "friends": [{"uuid": "30001", "status": 1, "can_help": 1}]})");
        ASSERT_NE(list, nullptr);
        fillAll(list);
        server().forgetRequests();
        // No row is touched first; the only row selected itself while the list was filling.
        static_cast<CCMenuItem*>(member("_menuItemHelp"))->activate();
        deliverReplies();
        // With too few coins the panel refuses by itself: a message appears on the HUD and no
        // request is sent. Unlike accepting or removing, helping opens no dialog, so the request
        // goes out on the press.
        if (coins < CMFriendList::kHelpCoins) {
            EXPECT_TRUE(gatewayRequests().empty());
            EXPECT_EQ(hud->messages, (std::vector<std::string> {localized("item_hint_050")}));
            continue;
        }
        EXPECT_EQ(names(), (std::vector<std::string> {"friends.help"}));
        // The same panel is updated in place after the reply: the button goes off and the helped
        // mark comes on without a reload.
        EXPECT_FALSE(enabled(member("_menuItemHelp")));
        EXPECT_TRUE(visible(row(list, 0)->getChildByTag(10)));
        EXPECT_EQ(hud->messages, (std::vector<std::string> {localized("town_friendz_hint10025")}));
        EXPECT_EQ(hud->refreshes, 1);
        // 500 - 500 = 0, taken from the player's data after the reply.
        EXPECT_EQ(playerData()["user"]["coin"].intOrZero(), 0) << "the server's coins arrive";
    }
}

TEST_F(FriendListTest, ReadingThePlayersDataInsertsNothing)
{
    // No introduction record and no coins: both are read, neither is made.
    CMFriendList* list =
        open(R"({"friends": [{"uuid": "30001", "status": 1, "can_help": 1}], "tutorial": null,
        "user": {"coin": null}})");
    ASSERT_NE(list, nullptr);
    fillAll(list);
    // Missing coins count as too few, so the press ends in the same message as 499 coins would. It
    // makes the panel read the coins, which is the read being tested.
    static_cast<CCMenuItem*>(member("_menuItemHelp"))->activate();
    // Bound as const so that data["user"] below picks the const operator[]; the check itself then
    // cannot add the member it is looking for.
    const JsonValue& data = playerData();
    EXPECT_FALSE(data.hasMember("tutorial"));
    EXPECT_FALSE(data["user"].hasMember("coin"));
    EXPECT_EQ(hud->messages, (std::vector<std::string> {localized("item_hint_050")}));
}

TEST_F(FriendListTest, AFailedListClosesAndLeavesItsAlertOnTheHud)
{
    // Refused, or its reply unreadable: the list could not be read, which
    // is no action that may have gone through, and nothing is read again.
    startServer();
    // Each case pairs a kind of failure with the reason expected after the fixed opening of the
    // alert. The first three spoil the transport or the reply and share one text; in the last the
    // server answers properly with error code 1.
    const struct {
        const char* name;
        devserver::Fault fault;
        std::string why;
    } cases[] = {
        {"garbage", devserver::Fault::Garbage, localized("item_hint_061")},
        {"another batch's reply", devserver::Fault::OtherReply, localized("item_hint_061")},
        {"503", devserver::Fault::Http503, localized("item_hint_061")},
        // Last: the server's own handler is not put back.
        {"refused", devserver::Fault::None, NetModule::getErrorTextOfCode(1, "")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Fault::None stands for the refusal: the request's handler is replaced by one that fails
        // with code 1, instead of setting a fault on the gateway.
        if (c.fault == devserver::Fault::None)
            handleRequest(
                "friends.get_friends_info", [](devserver::GatewayContext&) { return devserver::failure(1); });
        else
            ASSERT_TRUE(server().server().setFault("gateway", c.fault, 1, {"friends.get_friends_info"}));
        server().forgetRequests();
        // The list has closed itself by the time open() returns, so the pointer is left unused and
        // only the HUD is examined.
        CMFriendList* list = open();
        (void)list;
        // 1000 is the tag under which open() adds the list, so nullptr here means that it was
        // removed.
        EXPECT_EQ(hud->getChildByTag(1000), nullptr);
        // The alert is looked for on the HUD rather than on the list, since a child of the list
        // would have gone with it.
        auto* alert = dynamic_cast<NUIAlert*>(hud->getChildByTag(CMFriendList::kFailedListTag));
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(textOf(alert->getLabelText()), localized("ui_friend_list_failed") + c.why);
        // One request only: the failed read is not tried again.
        EXPECT_EQ(names(), (std::vector<std::string> {"friends.get_friends_info"}));
        server().server().clearFaults();
    }
}

// An answer, a help or a removal whose reply could not be read, after the
// server carried it out: the player's data is read again and the list shows
// each relation as the server keeps it, under words that say so.
TEST_F(FriendListTest, AnActionWhoseReplyWasSpoiltShowsTheRelationsTheServerKeeps)
{
    struct Case {
        int row;
        const char* button;
        // False for helping, which sends its request without a confirmation dialog.
        bool confirmed;
        const char* request;
    };
    // Rows after sorting: 0 is the received request, 1 a friend who may be helped, 3 the request
    // the player sent.
    const Case cases[] = {
        {0, "_menuItemHelp", true, "friends.accept"},
        {1, "_menuItemHelp", false, "friends.help"},
        {1, "_menuItemRemove", true, "friends.delete"},
        {3, "_menuItemRemove", true, "friends.cancel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        CMFriendList* list = open();
        ASSERT_NE(list, nullptr);
        fillAll(list);
        touchRow(list, c.row);
        // Clears what opening may have left, because the last message is used below when there is
        // no alert.
        hud->messages.clear();
        JsonValue before;
        // Taken from the server and not from the client's copy, so that the comparison further
        // down shows what the server really did.
        ASSERT_TRUE(server().server().playerSnapshot(vmtest::GameServer::kPlayerUid, before));
        ASSERT_TRUE(server().server().setFault("gateway", devserver::Fault::OtherReply, 1, {c.request}));
        static_cast<CCMenuItem*>(member(c.button))->activate();
        if (c.confirmed)
            confirm(list);
        // Delivered and filled twice: the first round brings the spoilt reply, and the second
        // answers requests still open after it, so the rows are compared only once they have
        // settled.
        deliverReplies();
        fillAll(list);
        deliverReplies();
        fillAll(list);
        // Proves that the fault really hit the action's request; without it an ordinary success
        // could pass for this case.
        EXPECT_EQ(server().server().faultsFired(), 1);
        server().server().clearFaults();

        JsonValue record;
        ASSERT_TRUE(server().server().playerSnapshot(vmtest::GameServer::kPlayerUid, record));
        // The whole relations are compared, so a help counts as well: it leaves the list's length
        // alone and changes only can_help.
        ASSERT_FALSE(record["friends"] == before["friends"]) << "the server did not carry it out";
        // Each relation the server keeps, listed with its status and help mark.
        std::vector<std::string> held, listed;
        // Each relation becomes one string of uuid, status and can_help, so 30001 after a help
        // reads "30001:1:0".
        for (const JsonValue& relation : record["friends"].arrayOrEmpty())
            held.push_back(relation["uuid"].stringOrEmpty() + ":" +
                std::to_string(relation["status"].intOrZero()) + ":" +
                std::to_string(relation["can_help"].intOrZero()));
        // Entry i is also row i, so the helped mark of each row can be checked against the entry
        // it shows.
        for (size_t i = 0; i < list->friends().size(); ++i) {
            const JsonValue& entry = list->friends()[i];
            listed.push_back(entry["uuid"].stringOrEmpty() + ":" +
                std::to_string(entry["status"].intOrZero()) + ":" +
                std::to_string(entry["can_help"].intOrZero()));
            EXPECT_EQ(visible(row(list, static_cast<int>(i))->getChildByTag(10)),
                entry["can_help"].intOrZero() == 0)
                << "the help mark of " << entry["uuid"].stringOrEmpty();
        }
        // The list orders by relation and the server keeps its own order, so both sides are sorted
        // and only their contents compared.
        std::sort(held.begin(), held.end());
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(listed, held);
        EXPECT_EQ(list->list()->getContainer()->getChildrenCount(), list->friends().size());
        // The words: the action may have gone through, the list is the server's.
        const std::string words = localized("net_reply_unread_reread");
        auto* alert = dynamic_cast<NUIAlert*>(list->getChildByTag(CMFriendList::kAlertTag));
        // The words may come as an alert on the list or as a message on the HUD. The alert is
        // taken first, then the latest message; "<nothing>" makes a silent outcome readable when
        // the check fails.
        const std::string shown = alert ? textOf(alert->getLabelText())
            : hud->messages.empty()     ? std::string("<nothing>")
                                        : hud->messages.back();
        EXPECT_EQ(shown, words);
        hud->removeAllChildrenWithCleanup(true);
    }
}

TEST_F(FriendListTest, ADragThatStartsOnARowScrollsTheList)
{
    CMFriendList* list = open();
    ASSERT_NE(list, nullptr);
    // The rows must be filled before the drag, which begins on a row's button.
    fillAll(list);
    expectRowButtonDragsList(list->list(), CCPoint(0, 100));
}

}  // namespace
