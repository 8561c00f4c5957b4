// The recommendation code: the own code, the one entry of another player's
// code (and none once there is a recommender), the alerts over the panel,
// the slide out of the keyboard's way and the link to the code's page.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/menus/CCMenuItem.h"
#include "engine/scene/CCDirector.h"
#include "engine/text/CCLabelTTF.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/device/desktop/DesktopUrlOpener.h"
#include "game/social/info/CMRecommend.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "support/info_screen_test.h"
#include "support/keyboard_room.h"
#include "tools/devserver/HandlerKit.h"

using namespace engine;
using JsonBox::JsonValue;

namespace {

// Drives the recommendation panel against the local test server, from a seeded player record to
// the request, the reply and the alert that follows. open() seeds the record, starts the server on
// its first call and puts a new panel on a new layer kept in holder. serverTakes() has to install
// its handler before confirm is tapped, and deliverReplies() has to run before a test looks at
// what the reply changed. The outcome is read from three places: the panel's nodes, the recorded
// gateway requests and the player's record.
class RecommendTest : public vmtest::InfoScreenTest {
protected:
    CMRecommend* open(const std::string& seed = "{}")
    {
        // The record is written before the panel is loaded, so the panel meets code_from and
        // code_url as the test gave them.
        seedPlayer(seed);
        // A test may call open() more than once, as the loop over refused codes does, and the
        // server must not be started twice.
        if (!started)
            startServer();
        started = true;
        holder = CCLayer::create();
        run(holder);
        CMRecommend* panel = loadPanel<CMRecommend>("info_recommend.ccbi", holder);
        // A panel that failed to load is handed back as null and not added; the calling test's
        // ASSERT_NE then reports it.
        if (panel) {
            holder->addChild(panel, 1, 1);
            frame();
        }
        return panel;
    }
    NUIAlert* alert(CMRecommend* panel) { return panel->codeAlert(); }
    // Expects an alert to be up. The ASSERT leaves this helper alone, not the calling test, so the
    // test goes on after a missing alert with the failure recorded.
    void closeAlert(CMRecommend* panel)
    {
        NUIAlert* shown = alert(panel);
        ASSERT_NE(shown, nullptr);
        tap(shown->getMenuItemButtonOK());
        frame();
        EXPECT_EQ(alert(panel), nullptr);
    }
    // The server takes any code but "BAD" and records it as the recommender
    // when asked to.
    void serverTakes(bool setsRecommender)
    {
        // The flag is captured by value because the handler runs when the request arrives, after
        // this function has returned.
        handleRequest("friends.code", [setsRecommender](devserver::GatewayContext& context) {
            // The code is item 1 of the request here, while the recorded request that the tests
            // read has it as params[0].
            const std::string code = context.request[1].stringOrEmpty();
            // The refusal returns before any Changes are made, so a refused code leaves the
            // player's record as it was.
            if (code == "BAD")
                return devserver::failure(1612);
            devserver::Changes changes(context);
            // Without the flag the reply is still a success but names no recommender, which is the
            // second case of the refused-code test.
            if (setsRecommender)
                changes.set({"code_from"}, code);
            return changes.reply();
        });
    }

    CCLayer* holder = nullptr;
    bool started = false;
};

// The typed code has blanks at both ends, one inside and mixed case. The request and the record
// must both hold that same string, so trimming it or changing its case anywhere on the way fails
// here.
TEST_F(RecommendTest, TheOwnCodeShowsAndACodeGoesOutExactlyAsTyped)
{
    serverTakes(true);
    CMRecommend* panel = open();
    ASSERT_NE(panel, nullptr) << allLines();
    EXPECT_STREQ(member<CCLabelTTF>("m_pLabelMyCode", panel)->getString(), "VM10001");
    HGNativeTextField* field = panel->getCodeField();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->getTag(), CMRecommend::kFieldTag);
    EXPECT_EQ(field->getZOrder(), CMRecommend::kFieldTag);
    // Field and placeholder label share a parent, so their positions are measured from the same
    // origin.
    EXPECT_EQ(field->getParent(), member("m_pLabelCode", panel)->getParent());

    // typeText() can fail fatally inside itself, which would not stop this test; the macro turns
    // that into a stop here.
    ASSERT_NO_FATAL_FAILURE(typeText(field, " Vm 10002x "));
    field->closeKeyboard();
    frames(10);
    tap(member("m_pButtonConfirm", panel));
    // These two checks belong between the tap and deliverReplies(): while the request is under way
    // the field is hidden and child 128 is up, and the reply takes that child away again.
    EXPECT_FALSE(field->isVisible());
    EXPECT_NE(panel->getChildByTag(128), nullptr);
    deliverReplies();
    frame();
    const auto requests = gatewayRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].name, "friends.code");
    EXPECT_EQ(requests[0].params[0].stringOrEmpty(), " Vm 10002x ");
    EXPECT_EQ(panel->getChildByTag(128), nullptr);
    ASSERT_NE(alert(panel), nullptr);
    EXPECT_STREQ(alert(panel)->getLabelText()->getString(), getLocalizedString("item_hint_102").c_str());
    EXPECT_EQ(playerData()["code_from"].stringOrEmpty(), " Vm 10002x ");
    // Done: the entry goes for good.
    EXPECT_FALSE(member("m_pNodeInput", panel)->isVisible());
    closeAlert(panel);
}

// Two ways to end without a recommender: "BAD" is refused with 1612 and shows item_hint_103, while
// "GOOD" is accepted and shows item_hint_102 but leaves code_from unset. The entry closes on a
// recorded recommender, not on a successful reply, so in both cases the field comes back with its
// text.
TEST_F(RecommendTest, ARefusedCodeOrAReplyWithoutARecommenderLeavesTheEntryUsable)
{
    const struct {
        const char* code;
        bool setsRecommender;
        const char* text;
    } cases[] = {{"BAD", false, "item_hint_103"}, {"GOOD", false, "item_hint_102"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        serverTakes(c.setsRecommender);
        CMRecommend* panel = open();
        ASSERT_NE(panel, nullptr);
        HGNativeTextField* field = panel->getCodeField();
        ASSERT_NO_FATAL_FAILURE(typeText(field, c.code));
        field->closeKeyboard();
        frames(10);
        tap(member("m_pButtonConfirm", panel));
        deliverReplies();
        frame();
        ASSERT_NE(alert(panel), nullptr);
        EXPECT_STREQ(alert(panel)->getLabelText()->getString(), getLocalizedString(c.text).c_str());
        closeAlert(panel);
        EXPECT_TRUE(member("m_pNodeInput", panel)->isVisible());
        EXPECT_TRUE(field->isVisible());
        EXPECT_STREQ(field->getText(), c.code);
        EXPECT_FALSE(member("m_pLabelCode", panel)->isVisible()) << "no placeholder under the kept code";
        // Takes this pass's panel off its layer before open() puts a new layer in holder.
        holder->removeAllChildrenWithCleanup(true);
    }
}

// Confirming with nothing typed is settled inside the panel: an alert comes up and no request
// leaves.
TEST_F(RecommendTest, AnEmptyEntrySendsNothingAndCollapsesTheFieldUntilTheAlertCloses)
{
    CMRecommend* panel = open();
    ASSERT_NE(panel, nullptr);
    tap(member("m_pButtonConfirm", panel));
    frame();
    EXPECT_TRUE(gatewayRequests().empty());
    ASSERT_NE(alert(panel), nullptr);
    EXPECT_EQ(alert(panel)->getZOrder(), 127);
    EXPECT_STREQ(alert(panel)->getLabelText()->getString(), getLocalizedString("item_hint_104").c_str());
    // The field is collapsed by its vertical scale and not by its visibility, so isVisible() alone
    // would miss a field left at zero height. Closing the alert has to bring the scale back to 1.
    EXPECT_FLOAT_EQ(panel->getCodeField()->getScaleY(), 0);
    closeAlert(panel);
    EXPECT_FLOAT_EQ(panel->getCodeField()->getScaleY(), 1);
    EXPECT_TRUE(panel->getCodeField()->isVisible());
}

TEST_F(RecommendTest, WithARecommenderThereIsNoFieldAndConfirmDoesNothing)
{
    CMRecommend* panel = open(R"({"code_from": "VM20002"})");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getCodeField(), nullptr);
    EXPECT_FALSE(member("m_pNodeInput", panel)->isVisible());
    EXPECT_EQ(vmtest::findAll<HGNativeTextField>(panel).size(), 0u);
    // The handler is called directly because the entry's node is hidden. It has to cope with
    // getCodeField() being null.
    panel->onButtonConfirm();
    // Replies are run through before the checks, so a request sent by mistake would have had its
    // chance to bring up an alert.
    deliverReplies();
    frame();
    EXPECT_TRUE(gatewayRequests().empty());
    EXPECT_EQ(alert(panel), nullptr);
    EXPECT_EQ(panel->getChildByTag(128), nullptr);
}

// Over a phone's on-screen keyboard the panel rises a fifth of the window,
// or to its top, while the code is typed; the desktop's covers nothing, and
// the panel stays.
TEST_F(RecommendTest, EditingSlidesThePanelAFifthOfTheWindowUpAndBack)
{
    CMRecommend* panel = open();
    ASSERT_NE(panel, nullptr);
    const CCPoint start = panel->getPosition();
    HGNativeTextField* field = panel->getCodeField();
    auto* placeholder = member<CCLabelTTF>("m_pLabelCode", panel);
    // Four passes: the desktop's keyboard with nothing typed and with "AB12", then the phone's
    // with the same two. The panel has to be back at start after each, since the next pass
    // measures from there.
    for (bool phone : {false, true})
        for (const std::string typed : {"", "AB12"}) {
            SCOPED_TRACE(std::string(phone ? "a phone's keyboard" : "the desktop's keyboard") + ", typed '" +
                typed + "'");
            // The on-screen keyboard exists for one pass only and is destroyed at its end; in the
            // desktop passes the pointer stays null.
            std::unique_ptr<vmtest::OnScreenKeyboard> keyboard(
                phone ? new vmtest::OnScreenKeyboard() : nullptr);
            // typeText() adds to what is there, so the "AB12" of the second pass would still stand
            // in the third without this.
            field->setText("");
            ASSERT_NO_FATAL_FAILURE(typeText(field, typed));
            // Gives the slide time to finish before the position is compared.
            stepSeconds(0.2);
            if (phone)
                EXPECT_EQ(vmtest::raisedForTheKeyboard(panel, start), "");
            else
                EXPECT_FLOAT_EQ(panel->getPosition().y, start.y);
            // The placeholder goes as soon as editing starts, even when nothing has been typed.
            EXPECT_STREQ(placeholder->getString(), "");
            field->closeKeyboard();
            stepSeconds(0.2);
            EXPECT_FLOAT_EQ(panel->getPosition().y, start.y);
            // Once editing ends, an empty field gets its hint back, while "AB12" keeps the
            // placeholder blank so that the two texts do not overlap.
            EXPECT_STREQ(
                placeholder->getString(), typed.empty() ? getLocalizedString("item_hint_105").c_str() : "");
        }
}

TEST_F(RecommendTest, TheLinkOpensTheCodesPageAndHidesWithoutOne)
{
    CMRecommend* panel = open(R"({"code_url": "https://example.org/code"})");
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(member("_mLinkBtn", panel)->isVisible());
    tap(member("_mLinkBtn", panel));
    // The whole list is compared, so a tap that opened the page twice would fail too.
    EXPECT_EQ(DesktopUrlOpener::openedUrls(), std::vector<std::string> {"https://example.org/code"});
    holder->removeAllChildrenWithCleanup(true);

    // The second opening seeds an empty code_url; the button, its picture and its label then all
    // have to be hidden, not the button alone.
    panel = open(R"({"code_url": ""})");
    ASSERT_NE(panel, nullptr);
    for (const char* name : {"_mLinkBtn", "_mLinkImg", "_mLinkLable"})
        EXPECT_FALSE(member(name, panel)->isVisible()) << name;
}

}  // namespace
