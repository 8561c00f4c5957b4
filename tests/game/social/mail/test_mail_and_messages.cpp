// The mail box and its detail, the messages with their replays, and the
// notice board in both modes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/CCAffineTransform.h"
#include "engine/base/CCArray.h"
#include "engine/menus/CCMenu.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/scene/CCDirector.h"
#include "engine/text/CCLabelTTF.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/social/mail/Announcement.h"
#include "game/social/mail/CMMailInfo.h"
#include "game/social/mail/CMMessage.h"
#include "game/social/mail/MMail.h"
#include "game/social/social_panel_test.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/links/SocialLink.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/PanelButtons.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/scenes/TransitionScene.h"
#include "game/ui/text/HGNativeTextField.h"
#include "game/ui/text/HGNativeTextView.h"
#include "support/recording_links.h"
#include "support/window_input.h"
#include "tools/devserver/HandlerKit.h"

using namespace engine;
using JsonBox::JsonValue;

namespace {

// Drives the mail box, its letters, the message list and the notice board against the local test
// server, and compares what they show with the requests sent and the data kept in DatModule.
// open() seeds the player, loads a panel and answers its first request, so a test starts with the
// data there, though list rows may still need frames to be built. Tests that set up a fault or a
// handler for each case load their panels by hand, seeding once. DatModule outlives a panel, so
// tests that depend on its contents set or clear them first.
class MailAndMessagesTest : public socialtest::SocialPanelTest {
protected:
    template <class T> T* open(const char* file, const std::string& seed)
    {
        seedPlayer(seed);
        // Starting a server that already runs is avoided, so open() may be called again within a
        // test.
        if (!server().isRunning())
            startServer();
        holder = CCLayer::create();
        run(holder);
        T* panel = loadPanel<T>(file, holder);
        // An EXPECT, because gtest's ASSERT macros cannot be used in a function that returns a
        // value. The caller gets the null and has to ASSERT on it.
        EXPECT_NE(panel, nullptr) << allLines();
        // Tag 1000 is how the tests find the mail panel on the layer again; letters go on the same
        // layer under their row's index, starting at 0.
        if (panel)
            holder->addChild(panel, 1000, 1000);
        // The panel gets two frames to enter and send its request before the replies are
        // delivered.
        frames(2);
        deliverReplies();
        return panel;
    }
    // The names of the recorded requests in order, so that one comparison shows a missing, an
    // extra or a misplaced request.
    std::vector<std::string> names()
    {
        std::vector<std::string> out;
        for (const vmtest::GatewayRequest& request : gatewayRequests())
            out.push_back(request.name);
        return out;
    }

    // The layer of the panel opened last. The mail box puts its alerts and letters here, beside
    // itself, so the tests look for them on holder and not on the panel.
    CCLayer* holder = nullptr;
};

// One unread and one read mail, so that the unread mark can be checked both ways.
const char kMail[] = R"({"mail": [
    {"mail_id": "1", "title": "First", "reply": "Answered.", "reply_time": 1700000000, "is_read": 0},
    {"mail_id": "2", "title": "Second", "reply": "Also answered.", "reply_time": 1700000100, "is_read": 1}]})";

// Follows the unread mail from its row to its letter. The rows carry their index as tag; inside a
// row, child 1 is the unread mark and child 3 holds the menu with the title.
TEST_F(MailAndMessagesTest, MailRowsBuildOnePerFrameOnTheReceiveTab)
{
    MMail* mail = open<MMail>("menu_options_mail.ccbi", kMail);
    ASSERT_NE(mail, nullptr);
    EXPECT_TRUE(mail->onReceiveTab()) << "mail there: the receive tab";
    EXPECT_TRUE(visible(member("m_newIconSprite")));
    // The count so far is read and not assumed, as the frames already run may have built a row.
    const int before = mail->rowCount();
    frames(1);
    EXPECT_EQ(mail->rowCount(), before + 1) << "one row per frame";
    frames(3);
    ASSERT_EQ(mail->list()->getContainer()->getChildrenCount(), 2u);
    CCNode* first = mail->list()->getContainer()->getChildByTag(0);
    EXPECT_TRUE(visible(first->getChildByTag(1))) << "unread mark";
    EXPECT_FALSE(visible(mail->list()->getContainer()->getChildByTag(1)->getChildByTag(1)));
    EXPECT_EQ(mail->titleField()->getParent(), nullptr) << "the entries stay off the receive tab";

    // Opening an unread mail marks it on the server and shows its reply.
    server().forgetRequests();
    // From the row to its area (3), to the menu in it (1), to the menu's first item, the title.
    // Activating the item stands in for a touch.
    CCNode* area = first->getChildByTag(3);
    CCNode* item = static_cast<CCNode*>(area->getChildByTag(1)->getChildren()->objectAtIndex(0));
    static_cast<CCMenuItem*>(item)->activate();
    frames(2);
    deliverReplies();
    // Comparing the whole list also shows that opening a letter does not fetch the mail list
    // again.
    EXPECT_EQ(names(), (std::vector<std::string> {"mail.set_mail_status"}));
    EXPECT_FALSE(visible(first->getChildByTag(1)));
    // The letter's tag is the index of the row it was opened from, here 0.
    CMMailInfo* info = dynamic_cast<CMMailInfo*>(holder->getChildByTag(0));
    ASSERT_NE(info, nullptr) << allLines();
    EXPECT_EQ(info->list()->getContainer()->getChildrenCount(), 1u);
}

// The letter is a dialog over the mail, as the options open it: a click
// beside it, on the row it came from or on the mail's ✕, does nothing; it
// closes by its button or Escape, and the next Escape closes the mail.
TEST_F(MailAndMessagesTest, TheLetterHoldsTheWindowUntilItsButtonOrEscapeClosesIt)
{
    seedPlayer(kMail);
    startServer();
    holder = CCLayer::create();
    run(holder);
    auto* mail = loadPanel<MMail>("menu_options_mail.ccbi", holder);
    ASSERT_NE(mail, nullptr) << allLines();
    // The clicks below go by position in the window, so the panel is centred before it is added;
    // open() does not do this.
    centerPanel(mail);
    holder->addChild(mail, 1000, 1000);
    frames(2);
    deliverReplies();
    // Enough frames for both rows, which are built one at a time.
    frames(4);
    // Row 1 is the mail already read.
    CCNode* row = mail->list()->getContainer()->getChildByTag(1);
    ASSERT_NE(row, nullptr);
    CCNode* title =
        static_cast<CCNode*>(row->getChildByTag(3)->getChildByTag(1)->getChildren()->objectAtIndex(0));
    // The close button is found by the handler bound to it, not by a place in the layout.
    CCNode* close = buttonBoundTo(mail, "onButtonCloseView");
    ASSERT_NE(close, nullptr);

    vmtest::mouseClick(vmtest::centreOf(title));
    deliverReplies();
    frames(2);
    // Tag 1 matches the index of the clicked row.
    auto* letter = dynamic_cast<CMMailInfo*>(holder->getChildByTag(1));
    ASSERT_NE(letter, nullptr) << "the row's title opens its letter";
    CCPoint beside;
    // Both targets lie on the mail panel beneath the letter: the title would open a letter, the
    // close button would remove the mail.
    for (CCNode* node : {title, close}) {
        SCOPED_TRACE(node == close ? "the mail's close" : "the row's title");
        // Finds a point of the target that the letter does not cover. Without such a point the
        // click would land on the letter and prove nothing, so the test stops here.
        ASSERT_TRUE(vmtest::pointBeside(node, letter, beside)) << "the letter hides it";
        vmtest::mouseClick(beside);
        frames(2);
        // Three things could go wrong: another letter opens, the mail closes, or the letter is
        // replaced. The last two are checked against the very same objects.
        EXPECT_EQ(vmtest::findAll<CMMailInfo>(holder).size(), 1u) << "a second letter";
        EXPECT_EQ(holder->getChildByTag(1000), mail);
        EXPECT_EQ(holder->getChildByTag(1), letter);
    }

    // One key press may close one dialog only, so the mail has to outlast the first Escape.
    vmtest::pressEscape();
    frames(1);
    EXPECT_EQ(holder->getChildByTag(1), nullptr) << "Escape closes the letter";
    EXPECT_EQ(holder->getChildByTag(1000), mail);
    vmtest::pressEscape();
    frames(1);
    EXPECT_EQ(holder->getChildByTag(1000), nullptr) << "then the mail";
}

// A new player's box says on its receive tab that nothing is there yet; a
// mail sent is listed from the next opening on, first waiting for its
// answer (its detail says so), then answered and unread once the answer
// is due on the server's clock.
TEST_F(MailAndMessagesTest, ASentMailIsListedWaitingThenWithItsAnswer)
{
    MMail* mail = open<MMail>("menu_options_mail.ccbi", R"({"mail": []})");
    ASSERT_NE(mail, nullptr);
    // With no mail the panel opens on the send tab, so the receive tab has to be chosen before its
    // notice can be seen.
    ASSERT_FALSE(mail->onReceiveTab());
    EXPECT_EQ(listSays(mail->list()), "") << "the send tab shows no list";
    mail->onButtonReceiveBox(nullptr);
    EXPECT_EQ(listSays(mail->list()), localized("ui_mail_empty"));

    mail->onButtonSendBox(nullptr);
    typeText(mail->titleField(), "铁匠铺");
    // The keyboard is closed on the title before typing moves on to the body.
    mail->titleField()->closeKeyboard();
    typeText(mail->contentView(), "何时能打造名刀？");
    mail->contentView()->closeKeyboard();
    mail->onButtonSendMail(nullptr);
    deliverReplies();
    auto* alert = dynamic_cast<NUIAlert*>(holder->getChildByTag(MMail::kAlertTag));
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(text(alert->getLabelText()), "邮箱已发送成功");
    alert->onButtonOk(nullptr);
    // The panel goes away so that the next opening has to ask the server for the list again.
    mail->removeFromParentAndCleanup(true);

    // The order matters: both openings look at the one mail sent above, the first with the
    // server's clock unmoved, the second with it put forward by 3600.
    const struct {
        const char* when;
        long long leap;
        bool unread;
        const char* says;  // the detail's note; null: the answer shows
    } openings[] = {
        {"just sent", 0, false, "ui_mail_no_reply"},
        {"answered", 3600, true, nullptr},
    };
    for (const auto& opening : openings) {
        SCOPED_TRACE(opening.when);
        ASSERT_TRUE(server().server().advanceClock(opening.leap));
        auto* box = loadPanel<MMail>("menu_options_mail.ccbi", holder);
        ASSERT_NE(box, nullptr) << allLines();
        holder->addChild(box, 1000, 1000);
        frames(2);
        deliverReplies();
        // Frames for the list to build its single row.
        frames(3);
        EXPECT_TRUE(box->onReceiveTab());
        EXPECT_EQ(listSays(box->list()), "");
        ASSERT_EQ(box->list()->getContainer()->getChildrenCount(), 1u);
        CCNode* row = box->list()->getContainer()->getChildByTag(0);
        // A mail still waiting for its answer carries no unread mark, though its letter has never
        // been opened.
        EXPECT_EQ(visible(row->getChildByTag(1)), opening.unread) << "unread mark";
        auto* item = static_cast<CCMenuItemLabel*>(
            row->getChildByTag(3)->getChildByTag(1)->getChildren()->objectAtIndex(0));
        EXPECT_EQ(text(item->getLabel()), "铁匠铺");

        server().forgetRequests();
        item->activate();
        deliverReplies();
        // Opening the waiting mail sends nothing; opening the answered one sends the one request
        // that marks it read.
        EXPECT_EQ(gatewayRequests().size(), opening.unread ? 1u : 0u) << "the read mark sent for an answer";
        auto* info = dynamic_cast<CMMailInfo*>(holder->getChildByTag(0));
        ASSERT_NE(info, nullptr) << allLines();
        // While the mail waits, the letter's list shows a notice. Once answered the notice is gone
        // and the list holds the reply.
        if (opening.says) {
            EXPECT_EQ(listSays(info->list()), localized(opening.says));
        } else {
            EXPECT_EQ(listSays(info->list()), "");
            // The server's answer, as the list brought it.
            const std::string reply =
                DatModule::sharedDatModule()->_mailList[std::size_t(0)]["reply"].stringOrEmpty();
            EXPECT_FALSE(reply.empty());
            ASSERT_EQ(info->list()->getContainer()->getChildrenCount(), 1u);
            // The text is the first child of the list's single entry.
            auto* shown = static_cast<CCNode*>(info->list()->getContainer()->getChildren()->objectAtIndex(0));
            EXPECT_EQ(text(static_cast<CCNode*>(shown->getChildren()->objectAtIndex(0))), reply);
        }
        // Letter and mail box are both removed, so tags 0 and 1000 are free for the next opening.
        info->removeFromParentAndCleanup(true);
        box->removeFromParentAndCleanup(true);
    }
}

// Fills both entries to their limit and then types past it: the surplus must be dropped and the
// earlier text kept. The full title then goes through a change of tab and a send, to show that
// neither shortens it.
TEST_F(MailAndMessagesTest, TheSendTabTakesAtMostEighteenAndTwoHundredCharacters)
{
    MMail* mail = open<MMail>("menu_options_mail.ccbi", R"({"mail": []})");
    ASSERT_NE(mail, nullptr);
    EXPECT_FALSE(mail->onReceiveTab()) << "no mail: the send tab";
    EXPECT_FALSE(visible(member("m_newIconSprite")));
    ASSERT_NE(mail->titleField()->getParent(), nullptr);
    typeText(mail->titleField(), std::string(MMail::kTitleLength, 'T'));
    // The title is already full, so none of these four letters may be added.
    typeText(mail->titleField(), "more");
    EXPECT_EQ(std::string(mail->titleField()->getText()), std::string(MMail::kTitleLength, 'T'));
    mail->titleField()->closeKeyboard();
    // Ten pieces of 20 make 200 characters, which has to match kContentLength; the single letter
    // after them is one too many.
    for (int i = 0; i < 10; ++i)
        typeText(mail->contentView(), std::string(20, 'b'));
    typeText(mail->contentView(), "b");
    EXPECT_EQ(std::string(mail->contentView()->getText()), std::string(MMail::kContentLength, 'b'));
    mail->contentView()->closeKeyboard();

    // The receive tab takes the entries away; the send tab brings them back
    // with their text.
    mail->onButtonReceiveBox(nullptr);
    // The entries are taken off their parent, not hidden, so getParent() tells whether they are on
    // the screen.
    EXPECT_EQ(mail->titleField()->getParent(), nullptr);
    EXPECT_EQ(mail->contentView()->getParent(), nullptr);
    mail->onButtonSendBox(nullptr);
    ASSERT_NE(mail->titleField()->getParent(), nullptr);
    EXPECT_EQ(std::string(mail->titleField()->getText()), std::string(MMail::kTitleLength, 'T'));

    server().forgetRequests();
    // The send tab is showing again at this point, with both texts still in place.
    mail->onButtonSendMail(nullptr);
    deliverReplies();
    std::vector<vmtest::GatewayRequest> sent = gatewayRequests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].name, "mail.send_mail");
    EXPECT_EQ(sent[0].params[0].stringOrEmpty(), std::string(MMail::kTitleLength, 'T'));
    // The alert hides the entries until it is answered.
    NUIAlert* alert = dynamic_cast<NUIAlert*>(holder->getChildByTag(MMail::kAlertTag));
    ASSERT_NE(alert, nullptr);
    // While the alert is up the entries are off the panel. Answering it puts them back, and the
    // title is then empty because the mail has been sent.
    EXPECT_EQ(mail->titleField()->getParent(), nullptr);
    alert->onButtonOk(nullptr);
    EXPECT_NE(mail->titleField()->getParent(), nullptr);
    EXPECT_EQ(std::string(mail->titleField()->getText()), "");
}

// Writing the body keeps the panel inside the window: the desktop's keyboard
// covers nothing, so nothing lifts the panel away from it.
TEST_F(MailAndMessagesTest, WritingTheBodyLeavesThePanelInPlace)
{
    MMail* mail = open<MMail>("menu_options_mail.ccbi", R"({"mail": []})");
    ASSERT_NE(mail, nullptr);
    const CCPoint before = mail->getPosition();
    // The callbacks are called directly, so the panel's own answer to the start and end of editing
    // is tested without a keyboard.
    mail->onTextViewBeginEditing(mail->contentView());
    // Ten frames are enough for a slide to show itself, if one had been started.
    frames(10);
    EXPECT_FLOAT_EQ(mail->getPositionY(), before.y) << "the panel slid out of the window";
    mail->onTextViewEndEditing(mail->contentView());
    frames(10);
    EXPECT_FLOAT_EQ(mail->getPositionY(), before.y);
}

// A title without a body is stopped in the panel: the player gets an alert, and the server hears
// nothing.
TEST_F(MailAndMessagesTest, AnEmptyMailIsNotSent)
{
    MMail* mail = open<MMail>("menu_options_mail.ccbi", R"({"mail": []})");
    ASSERT_NE(mail, nullptr);
    typeText(mail->titleField(), "Only a title");
    mail->titleField()->closeKeyboard();
    server().forgetRequests();
    mail->onButtonSendMail(nullptr);
    // Replies are run through before the check, so that a request under way would have been
    // recorded.
    deliverReplies();
    EXPECT_TRUE(gatewayRequests().empty());
    NUIAlert* alert = dynamic_cast<NUIAlert*>(holder->getChildByTag(MMail::kAlertTag));
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(text(alert->getLabelText()), "标题和内容不能为空。");
}

// Whatever way the list's request fails, the alert says what failed and
// why, the loading overlay goes, and no list is built: one case per kind of
// failure the server can show a panel.
TEST_F(MailAndMessagesTest, EveryFailureOfTheListSaysWhatFailed)
{
    // Seeded once for all cases, since seeding again would end the session.
    seedPlayer(kMail);
    startServer();
    // The faults that spoil the reply itself all give the player this one reason; a refusal brings
    // its own.
    const std::string network = getLocalizedString("item_hint_061");
    // A case sets either a fault or a refusal. An empty reason marks the refusal in words, whose
    // text is shown by itself.
    const struct {
        const char* name;
        devserver::Fault fault;
        const char* refusal;  // a handler's own reply instead of a fault
        std::string reason;
    } cases[] = {
        {"error status", devserver::Fault::Http500, nullptr, network},
        {"garbage", devserver::Fault::Garbage, nullptr, network},
        {"no result", devserver::Fault::NoResult, nullptr, network},
        {"a body cut short", devserver::Fault::CutShort, nullptr, network},
        {"a bad checksum", devserver::Fault::BadCrc, nullptr, network},
        {"a result short", devserver::Fault::ShortResult, nullptr, network},
        {"a result that is no list", devserver::Fault::ResultNotArray, nullptr, network},
        {"a refusal with a code", devserver::Fault::None, R"({"result": 0, "data": 1300})",
            getLocalizedString("sys_error1300")},
        {"a refusal in words", devserver::Fault::None, R"({"result": 0, "data": "Closed today."})", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous pass set, as the refusal cases need a server that passes
        // replies on undamaged.
        server().server().clearFaults();
        if (c.fault != devserver::Fault::None)
            ASSERT_TRUE(server().server().setFault("gateway", c.fault, 1));
        // The null is turned into an empty string first, because a std::string must not be made
        // from a null pointer. The handler keeps a copy.
        const std::string refusal = c.refusal ? c.refusal : "";
        // When the case is a fault, the handler gives a proper list from the player's record, so
        // the failure comes from the fault alone.
        handleRequest("mail.get_all_mail", [refusal](devserver::GatewayContext& context) {
            if (!refusal.empty())
                return JsonValue::parseString(refusal);
            JsonValue reply;
            reply["result"] = 1;
            reply["data"] = context.player["mail"];
            return reply;
        });
        // Opened as open() does, without seeding the record again (which
        // would end the session).
        holder = CCLayer::create();
        run(holder);
        MMail* mail = loadPanel<MMail>("menu_options_mail.ccbi", holder);
        ASSERT_NE(mail, nullptr) << allLines();
        holder->addChild(mail, 1000, 1000);
        frames(2);
        deliverReplies();
        NUIAlert* alert = dynamic_cast<NUIAlert*>(holder->getChildByTag(MMail::kAlertTag));
        ASSERT_NE(alert, nullptr) << allLines();
        // Code 1300 gives the ui_mail_list_failed heading followed by the text of sys_error1300.
        // "Closed today." appears without a heading.
        const std::string expected =
            c.reason.empty() ? "Closed today." : getLocalizedString("ui_mail_list_failed") + c.reason;
        EXPECT_EQ(text(alert->getLabelText()), expected);
        EXPECT_EQ(mail->getChildByTag(128), nullptr) << "the loading overlay stays";
        // Three frames would have built rows, had there been a list to build them from.
        frames(3);
        EXPECT_EQ(mail->rowCount(), 0);
        // The list's tip says the list could not be read, and only over the list.
        CCLabelTTF* tip = mail->messageTips();
        ASSERT_NE(tip, nullptr);
        EXPECT_EQ(std::string(tip->getString()), getLocalizedString("ui_mail_list_unread"));
        EXPECT_TRUE(tip->isVisible());
        // The tip belongs to the receive tab: it goes with the tab and has to return with it,
        // without another request.
        mail->onButtonSendBox(nullptr);
        EXPECT_FALSE(tip->isVisible()) << "the tip over the letter being written";
        mail->onButtonReceiveBox(nullptr);
        EXPECT_TRUE(tip->isVisible());
    }
}

// The letter picks its mail from DatModule's list by its own tag. With one mail in the list, tag 0
// gives one row, while tag 1 (past the end), tag -1 (before the start) and a null list give none
// and must do no harm.
TEST_F(MailAndMessagesTest, TheMailDetailShowsNothingOutsideTheList)
{
    seedPlayer("{}");
    startServer();
    holder = CCLayer::create();
    run(holder);
    struct Case {
        const char* list;
        int tag;
        unsigned rows;
    };
    const Case cases[] = {{R"([{"reply": "Yes."}])", 0, 1}, {R"([{"reply": "Yes."}])", 1, 0},
        {R"([{"reply": "Yes."}])", -1, 0}, {"null", 0, 0}};
    for (const Case& c : cases) {
        // The list is put straight into DatModule, so no mail box has to be opened first.
        DatModule::sharedDatModule()->_mailList = JsonValue::parseString(c.list);
        CMMailInfo* info = loadPanel<CMMailInfo>("menu_options_mail_info.ccbi", holder);
        ASSERT_NE(info, nullptr) << allLines();
        // The index reaches the panel as its tag, which is why the case's tag is given while
        // adding it.
        holder->addChild(info, 1001, c.tag);
        EXPECT_EQ(info->list()->getContainer()->getChildrenCount(), c.rows) << c.list << " at " << c.tag;
        info->removeFromParentAndCleanup(true);
    }
}

// Twelve replayable messages, newest first, then one of another type.
std::string messages()
{
    std::string list;
    // Message i gets the time 1700000000 + i and the replay id i + 1, so the ids run from 1 to 12
    // and the highest time is 1700000011. Every entry can end in a comma because one more message
    // follows the loop.
    for (int i = 0; i < 12; ++i)
        list += R"({"type": 1, "status": 0, "create_time": )" + std::to_string(1700000000 + i) +
            R"(, "content": {"id": "1", "sender": "上杉谦信", "replay_id": )" + std::to_string(i + 1) + "}},";
    list += R"({"type": 3, "status": 0, "create_time": 1600000000, "content": {"id": "4", "replay_id": 5}})";
    // A lineup of one, for the replayed battle's own side.
    return R"({"corp": {"leader": "a", "5": "a"}, "samuri": {"a": {"sid": "1", "tid": "1", "mhp": 300, "atk": 60,
        "def": 20}}, "messages": [)" +
        list + "]}";
}

// Thirteen messages come in, twelve of them replayable. All get a row, but the links stop after
// the first ten rows, so rows 10 and 11 go without one although they could be replayed.
TEST_F(MailAndMessagesTest, MessagesAreMarkedReadUpToTheLatestAndOfferTenReplaysAtMost)
{
    // Records the calls made to the city, so the hidden badge can be counted without a city on the
    // screen.
    vmtest::Installed<vmtest::RecordingCityLink> city;
    CMMessage* panel = open<CMMessage>("menu_message.ccbi", messages());
    ASSERT_NE(panel, nullptr);
    std::vector<vmtest::GatewayRequest> sent = gatewayRequests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].name, "message.mark_as_read");
    // The time has to go out as a number; a string with the same digits would fail here.
    ASSERT_TRUE(sent[0].params[0].holdsInt());
    // The highest time in the list: 1700000000 + 11.
    EXPECT_EQ(sent[0].params[0].intOrZero(), 1700000011);
    EXPECT_EQ(city.count("hideNewBadge"), 1u);
    // Twenty frames leave room for all thirteen rows to be built.
    frames(20);
    ASSERT_EQ(panel->rowCount(), 13);
    EXPECT_EQ(panel->replayLinks(), CMMessage::kMostReplayLinks);
    for (int i = 0; i < 13; ++i) {
        CCNode* area = panel->list()->getContainer()->getChildByTag(i)->getChildByTag(3);
        // A row with a replay has a menu under tag 1 of its area; the cast gives null when there
        // is something else or nothing at all.
        const bool linked = dynamic_cast<CCMenu*>(area->getChildByTag(1)) != nullptr;
        EXPECT_EQ(linked, i < 10) << i;
    }
    // Each row's frame holds its date and text, and no two frames overlap.
    auto box = [](CCNode* node) {
        // Takes the node's own rectangle, from its origin to its content size, into world
        // coordinates, so that nodes with different parents can be compared.
        return CCRectApplyAffineTransform(
            CCRect(0, 0, node->getContentSize().width, node->getContentSize().height),
            node->nodeToWorldTransform());
    };
    for (int i = 0; i < 13; ++i) {
        CCNode* row = panel->list()->getContainer()->getChildByTag(i);
        // The frame is the first child of its row.
        const CCRect frame = box(static_cast<CCNode*>(row->getChildren()->objectAtIndex(0)));
        for (CCLabelTTF* label : vmtest::findAll<CCLabelTTF>(row)) {
            const CCRect text = box(label);
            // Half a unit is allowed for rounding, here and in the checks below.
            EXPECT_GE(text.getMinY(), frame.getMinY() - 0.5f) << i << ": " << label->getString();
            EXPECT_LE(text.getMaxY(), frame.getMaxY() + 0.5f) << i << ": " << label->getString();
        }
        // The last row has nothing beneath it to compare with.
        if (i + 1 < 13) {
            CCNode* next = panel->list()->getContainer()->getChildByTag(i + 1);
            const CCRect below = box(static_cast<CCNode*>(next->getChildren()->objectAtIndex(0)));
            // World y grows upwards, so the top of the next row may not lie above the bottom of
            // this one.
            EXPECT_LE(below.getMaxY(), frame.getMinY() + 0.5f)
                << "rows " << i << " and " << i + 1 << " overlap";
        }
    }
}

// The messages' list that cannot be had says so, with what failed, and
// builds no rows: it never shows itself empty as if there were none.
TEST_F(MailAndMessagesTest, AFailedMessageListSaysItFailed)
{
    seedPlayer(messages());
    startServer();
    const std::string network = getLocalizedString("item_hint_061");
    const struct {
        const char* name;
        devserver::Fault fault;
        const char* refusal;  // a handler's own reply instead of a fault
        std::string reason;
    } cases[] = {
        {"error status", devserver::Fault::Http503, nullptr, network},
        {"garbage", devserver::Fault::Garbage, nullptr, network},
        {"a reply for another request", devserver::Fault::OtherReply, nullptr, network},
        {"a refusal with a code the table lacks", devserver::Fault::None, R"({"result": 0, "data": 424242})",
            "Unknown Error Code 424242!"},
        {"a refusal without a code", devserver::Fault::None, R"({"result": 0})",
            getLocalizedString("item_hint_008")},
    };
    // With an empty heading the comparison below could not tell whether the alert names what
    // failed.
    ASSERT_FALSE(getLocalizedString("ui_message_list_failed").empty());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fault left from the previous pass would hide the refusals at the end of the table.
        server().server().clearFaults();
        if (c.fault != devserver::Fault::None)
            ASSERT_TRUE(server().server().setFault("gateway", c.fault, 1));
        const std::string refusal = c.refusal ? c.refusal : "";
        // The messages themselves come with the player's record, so a good reply is nothing but a
        // result of 1.
        handleRequest("message.mark_as_read", [refusal](devserver::GatewayContext&) {
            if (!refusal.empty())
                return JsonValue::parseString(refusal);
            JsonValue reply;
            reply["result"] = 1;
            return reply;
        });
        holder = CCLayer::create();
        run(holder);
        CMMessage* panel = loadPanel<CMMessage>("menu_message.ccbi", holder);
        ASSERT_NE(panel, nullptr) << allLines();
        holder->addChild(panel, 1000, 1000);
        frames(2);
        deliverReplies();
        // The message panel puts its alert on itself, under tag 1, unlike the mail box, whose
        // alert goes on the layer.
        NUIAlert* alert = dynamic_cast<NUIAlert*>(panel->getChildByTag(1));
        ASSERT_NE(alert, nullptr) << allLines();
        // The heading comes first in all five cases, even for a code without a text of its own and
        // for a refusal that gives no code.
        EXPECT_EQ(text(alert->getLabelText()), getLocalizedString("ui_message_list_failed") + c.reason);
        frames(3);
        EXPECT_EQ(panel->rowCount(), 0);
    }
}

// Follows a replay from the link to the change of scene: one request for the record, the battle's
// data stored with the way back to the city, and the old arena rivals cleared.
TEST_F(MailAndMessagesTest, AReplayLeavesItsRecordAndSwitchesToTheBattle)
{
    vmtest::Installed<vmtest::RecordingCityLink> city;
    CMMessage* panel = open<CMMessage>("menu_message.ccbi", messages());
    ASSERT_NE(panel, nullptr);
    frames(3);
    // Leftovers of an earlier arena visit, put there so that the test can see the replay clear
    // them.
    DatModule::sharedDatModule()->_arenaBattleRivals = JsonValue::parseString(R"({"data": [1, 2]})");
    server().forgetRequests();
    // Kept for the last check, which only asks that another scene has taken its place.
    CCScene* before = CCDirector::sharedDirector()->getRunningScene();
    CCNode* area = panel->list()->getContainer()->getChildByTag(0)->getChildByTag(3);
    // A finger on the link, as a player presses it.
    tap(static_cast<CCNode*>(area->getChildByTag(1)->getChildren()->objectAtIndex(0)));
    deliverReplies();
    // A refused replay would show an alert here; its text goes into the failure message to say
    // why.
    NUIAlert* refused = dynamic_cast<NUIAlert*>(panel->getChildByTag(1));
    EXPECT_EQ(refused, nullptr) << "refused: " << (refused ? text(refused->getLabelText()) : "");
    std::vector<vmtest::GatewayRequest> sent = gatewayRequests();
    // Stops before sent[0] is read if the link sent nothing.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].name, "arena.get_battle_history");
    EXPECT_EQ(sent[0].params[1].stringOrEmpty(), "1") << "the newest message reports replay 1";
    DatModule* data = DatModule::sharedDatModule();
    EXPECT_EQ(data->_battleData["data"]["type"].intOrZero(), 5);
    EXPECT_EQ(data->_battleData["data"]["back_to_scene"].intOrZero(), TransitionScene::kSceneCity)
        << "the result leads back to the city, not the statue arena";
    // The record's opposing side has to arrive as an object, not as an empty value.
    EXPECT_TRUE(data->_battleData["base"]["opp"].holdsObject()) << "the record's sides";
    EXPECT_TRUE(data->_arenaBattleRivals["data"].arrayOrEmpty().empty());
    // Two frames for the director to make the switch.
    frames(2);
    EXPECT_NE(CCDirector::sharedDirector()->getRunningScene(), before) << "the screen changes to the battle";
}

// A new_board of 0 makes the first opening fetch the board. Closing it sets new_board to 2, and
// the second opening then shows the same three posts without a request.
TEST_F(MailAndMessagesTest, TheBoardIsFetchedOnceThenTakenFromTheCache)
{
    Announcement* board = open<Announcement>("menu_announcement.ccbi", R"({"new_board": 0})");
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(names(), (std::vector<std::string> {"player.get_board"}));
    EXPECT_EQ(board->pane()->getContainer()->getChildrenCount(), 3u)
        << "the welcome post, the maintenance and the account notice";
    EXPECT_EQ(listSays(board->pane()), "");
    EXPECT_EQ(text(member("m_pLabelTitle", board)), localized("ui_board"));
    board->onButtonCloseForm(nullptr);
    EXPECT_EQ(playerData()["new_board"].intOrZero(), 2);

    server().forgetRequests();
    board = loadPanel<Announcement>("menu_announcement.ccbi", holder);
    ASSERT_NE(board, nullptr);
    holder->addChild(board);
    // Delivering first gives a request that should not exist the chance to show up in the check
    // below.
    deliverReplies();
    EXPECT_TRUE(gatewayRequests().empty());
    EXPECT_EQ(board->pane()->getContainer()->getChildrenCount(), 3u);
}

// A board that cannot be read, or has nothing on it: once the failure's
// message is answered the board keeps its title and says what became of
// the read, where it stood blank before.
TEST_F(MailAndMessagesTest, AFailedOrEmptyBoardSaysSoUnderItsTitle)
{
    // Seeded once; the loop resets new_board itself.
    seedPlayer(R"({"new_board": 0})");
    startServer();
    const std::string title = localized("ui_board");
    ASSERT_FALSE(title.empty());
    const struct {
        const char* name;
        devserver::Fault fault;
        const char* reply;  // the handler's own reply, when no fault
        const char* says;
    } cases[] = {
        {"garbage", devserver::Fault::Garbage, nullptr, "announcement_unread"},
        {"a refusal with a code", devserver::Fault::None, R"({"result": 0, "data": 1300})",
            "announcement_unread"},
        {"a board without posts", devserver::Fault::None, R"({"result": 1, "board": {"base": {"base": []}}})",
            "announcement_empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty text would equal the silence of a list that says nothing, and the check at the
        // end of the loop would pass for the wrong reason.
        ASSERT_FALSE(localized(c.says).empty());
        server().server().clearFaults();
        if (c.fault != devserver::Fault::None)
            ASSERT_TRUE(server().server().setFault("gateway", c.fault, 1));
        // The cases without a reply of their own are the faults; the handler still needs something
        // to answer with.
        const std::string reply = c.reply ? c.reply : R"({"result": 1, "board": {}})";
        handleRequest("player.get_board",
            [reply](devserver::GatewayContext&) { return JsonValue::parseString(reply); });
        // Both the stored board and the flag are reset, so that the board is asked for again in
        // every pass.
        DatModule::sharedDatModule()->_boardData = JsonValue();
        playerData()["new_board"] = JsonValue(0);
        holder = CCLayer::create();
        run(holder);
        Announcement* board = loadPanel<Announcement>("menu_announcement.ccbi", holder);
        ASSERT_NE(board, nullptr) << allLines();
        holder->addChild(board, 1000, 1000);
        frames(2);
        deliverReplies();
        // A failed read first brings an alert, on the board itself under tag 128, which has to be
        // answered. A board without posts is a good reply and brings none.
        if (std::string(c.says) == "announcement_unread") {
            NUIAlert* alert = dynamic_cast<NUIAlert*>(board->getChildByTag(128));
            ASSERT_NE(alert, nullptr) << allLines();
            alert->onButtonOk(nullptr);
            // The alert needs a moment to go after it is answered.
            frames(2);
            EXPECT_EQ(board->getChildByTag(128), nullptr);
        }
        // Answering the alert may close the alert only, never the board along with it.
        EXPECT_EQ(holder->getChildByTag(1000), board) << "the board stays";
        EXPECT_EQ(text(member("m_pLabelTitle", board)), title);
        EXPECT_EQ(board->pane()->getContainer()->getChildrenCount(), 0u);
        EXPECT_EQ(listSays(board->pane()), localized(c.says));
        // There is no post to come back from, so the back button stays hidden.
        EXPECT_FALSE(visible(member("m_pButtonBack", board)));
    }
}

// A table handed to openAnnouncement() is shown as it is, without asking the server. The visit and
// read marks are then looked up in the test's own faq, so the board has to write them into the
// caller's table and not into a copy.
TEST_F(MailAndMessagesTest, TheFaqOpensInTableModeWithoutARequest)
{
    seedPlayer("{}");
    startServer();
    holder = CCLayer::create();
    run(holder);
    const JsonValue faq = JsonValue::parseString(R"({"base": {"base": [
        {"id": "100001", "title_sc": "Q1", "board_sc": "A1", "isNew": "1"},
        {"id": "7", "title_sc": "Q2", "board_sc": "A2", "isNew": "0"}]}})");
    server().forgetRequests();
    // The board is found again by its tag, 1.
    ASSERT_TRUE(SocialLinks::get().openAnnouncement(holder, holder, 3, 1, faq, "FAQ", 0)) << allLines();
    deliverReplies();
    Announcement* board = dynamic_cast<Announcement*>(holder->getChildByTag(1));
    ASSERT_NE(board, nullptr);
    EXPECT_TRUE(gatewayRequests().empty());
    EXPECT_EQ(board->pane()->getContainer()->getChildrenCount(), 2u) << "the table keeps 100001";
    EXPECT_EQ(faq["_visited"].intOrZero(), 1);

    // A post and back.
    CCNode* row = board->pane()->getContainer()->getChildren()
        ? static_cast<CCNode*>(board->pane()->getContainer()->getChildren()->objectAtIndex(0))
        : nullptr;
    ASSERT_NE(row, nullptr);
    // The first row's post is opened through the item inside its menu. boardId() then names the
    // open post, and its isNew turns from "1" to "0".
    static_cast<CCMenuItem*>(row->getChildByTag(0)->getChildByTag(1))->activate();
    EXPECT_EQ(board->boardId(), "100001");
    EXPECT_EQ(faq["base"]["base"][0]["isNew"].stringOrEmpty(), "0");
    // Going back leaves no post open, which an empty boardId() stands for.
    board->onButtonBack(nullptr);
    EXPECT_EQ(board->boardId(), "");
}

TEST_F(MailAndMessagesTest, ClosingTheFaqBeforeAnyBoardCameLeavesTheBoardToBeFetched)
{
    // A new player's city shows no board on entering; the FAQ is read first.
    DatModule::sharedDatModule()->_boardData = JsonValue();
    // With the stored board cleared as well, nothing but the server can supply the posts later on.
    seedPlayer(R"({"new_board": 0})");
    startServer();
    holder = CCLayer::create();
    run(holder);
    const JsonValue faq = JsonValue::parseString(R"({"base": {"base": [{"id": "7", "title_sc": "Q"}]}})");
    ASSERT_TRUE(SocialLinks::get().openAnnouncement(holder, holder, 3, 1, faq, "FAQ", 0)) << allLines();
    Announcement* table = dynamic_cast<Announcement*>(holder->getChildByTag(1));
    ASSERT_NE(table, nullptr);
    // Closing the FAQ sets new_board to 2, the value that a read board leaves too. The flag alone
    // therefore does not prove that a board is stored.
    table->onButtonCloseForm(nullptr);
    EXPECT_EQ(playerData()["new_board"].intOrZero(), 2);

    // Only what the board itself sends from here on is to be counted.
    server().forgetRequests();
    Announcement* board = loadPanel<Announcement>("menu_announcement.ccbi", holder);
    ASSERT_NE(board, nullptr);
    holder->addChild(board, 1000, 1000);
    deliverReplies();
    // With new_board at 2 but nothing stored, the board has to go to the server all the same.
    EXPECT_EQ(names(), (std::vector<std::string> {"player.get_board"})) << "no board was there to reuse";
    EXPECT_EQ(board->pane()->getContainer()->getChildrenCount(), 3u)
        << "the board's posts, not an empty list";
}

TEST_F(MailAndMessagesTest, ADragThatStartsOnAPostScrollsTheBoard)
{
    Announcement* board = open<Announcement>("menu_announcement.ccbi", R"({"new_board": 0})");
    ASSERT_NE(board, nullptr);
    // The drag moves 100 along y, the way the posts scroll, and starts on a post's button, which
    // must not keep the touch to itself.
    expectRowButtonDragsList(board->pane(), CCPoint(0, 100));
}

}  // namespace
