// The assistance report: both counts with their 500 per help filled into the
// string table's template, the counters marked reported before the server
// answers, and the reset request that hands over to the next entry dialog.
#include <gtest/gtest.h>

#include <string>

#include "engine/menus/CCMenuItem.h"
#include "engine/text/CCLabelTTF.h"
#include "game/city/city_dialog_test.h"
#include "game/city/hud/HudAssist.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/text/NUITextBox.h"

using namespace engine;
using JsonBox::JsonValue;

namespace {

class AssistTest : public citytest::CityDialogTest {
protected:
    HudAssist* open(const std::string& seed)
    {
        seedPlayer(seed);
        // A test may open the popup several times, so a server already running is kept.
        if (!server().isRunning())
            startServer();
        HudAssist* popup = loadPanel<HudAssist>("hud_assist.ccbi", hud);
        EXPECT_NE(popup, nullptr) << allLines();
        if (popup) {
            // The popup sits under tag 1000, the same tag the recorder gives the next dialog, so a
            // lookup of that tag tells which of the two holds the place.
            hud->addChild(popup, 1000, 1000);
            frame();
        }
        return popup;
    }
    // The text the report box laid out, its pieces joined again.
    static std::string reportOf(HudAssist* popup)
    {
        NUITextBox* box = vmtest::findFirst<NUITextBox>(popup->getNodeInfo());
        // A missing box yields a text no expectation matches, so the test fails with a readable
        // message instead of following a null pointer.
        if (!box)
            return "<no box>";
        std::string text;
        for (const JsonValue& word : box->getTokenHolder()["words"].arrayOrEmpty())
            text += word.stringOrEmpty();
        return text;
    }
};

TEST_F(AssistTest, TheReportShowsBothCountsWithTheirFiguresAndMarksThemReported)
{
    HudAssist* popup = open(R"({"helped_friends_times": 3, "help_friends_times": 0})");
    ASSERT_NE(popup, nullptr);
    // 3 helps received give 3 x 500 = 1500, and 0 given cost 0; a zero count is still written out.
    EXPECT_EQ(reportOf(popup), "好友帮助了你3次，你获得了1500铜钱；你帮助了好友0次，花费了0铜钱。");
    // Before any reply: the entry dialogs must not offer the report again.
    EXPECT_EQ(playerData()["helped_friends_times"].intOrZero(), -1);
    EXPECT_EQ(playerData()["help_friends_times"].intOrZero(), -1);
    EXPECT_TRUE(gatewayRequests().empty());
}

TEST_F(AssistTest, TheTemplateIsFilledWhateverItsLengthAndNeverReadAsAFormat)
{
    const std::string longText(600, 'x');
    // Values go in the order 2, 1000, 5, 2500. In the second case %s takes the 2, %n stays as
    // text, three %d take the rest, and the placeholders left over stay as written. In the third,
    // %% becomes one % and %d takes the 2.
    const struct {
        std::string text, expected;
    } cases[] = {{longText + " %d %d %d %d", longText + " 2 1000 5 2500"},
        {"%s%n %d %d %d %d %d %x", "2%n 1000 5 2500 %d %d %x"}, {"%%%d", "%2"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        setText("item_hint_072", c.text);
        EXPECT_EQ(HudAssist::reportText(2, 5), c.expected);
    }
    // With a single placeholder only the first value, 4, is used and the other three are dropped.
    setText("item_hint_072", longText + " %d");
    DatModule::sharedDatModule()->_userDataServer =
        JsonValue::parseString(R"({"helped_friends_times": 4, "help_friends_times": 1})");
    // Loaded without open(), so no server and no frame are involved: the report is already laid
    // out when loading returns.
    HudAssist* popup = loadPanel<HudAssist>("hud_assist.ccbi", hud);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(reportOf(popup), longText + " 4");
}

TEST_F(AssistTest, ASuccessfulResetRefreshesTheFormThenLeavesForTheNextDialog)
{
    HudAssist* popup = open(R"({"helped_friends_times": 2, "help_friends_times": 1})");
    ASSERT_NE(popup, nullptr);
    tap(vmtest::findFirst<CCMenuItem>(popup));
    // This child is there only while the reply is awaited; the failure test below finds it gone
    // afterwards.
    ASSERT_NE(popup->getChildByTag(128), nullptr);
    deliverReplies();
    frame();
    ASSERT_EQ(gatewayRequests().size(), 1u);
    EXPECT_EQ(gatewayRequests()[0].name, "friends.reset_friends_help");
    // The order matters: the main form is refreshed before the next dialog is asked for.
    ASSERT_EQ(city.calls.size(), 2u);
    EXPECT_EQ(city.calls[0], "refresh");
    EXPECT_EQ(city.calls[1], "next");
    EXPECT_TRUE(vmtest::findAll<HudAssist>(hud).empty());
    EXPECT_EQ(hud->getChildByTag(1000), city.nextDialog);
    // The reply's outcome replaces the -1 set on opening with 0.
    EXPECT_EQ(playerData()["helped_friends_times"].intOrZero(), 0);
}

TEST_F(AssistTest, AFailedResetKeepsThePopupWithItsAlertAndTheCountersReported)
{
    HudAssist* popup = open(R"({"helped_friends_times": 2, "help_friends_times": 1})");
    ASSERT_NE(popup, nullptr);
    // A result of 0 stands for the server's refusal.
    handleRequest("friends.reset_friends_help",
        [](devserver::GatewayContext&) { return JsonValue::parseString(R"({"result": 0})"); });
    tap(vmtest::findFirst<CCMenuItem>(popup));
    deliverReplies();
    frame();
    NUIAlert* alert = dynamic_cast<NUIAlert*>(popup->getChildByTag(1));
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->getZOrder(), 1);
    EXPECT_EQ(alert->getLabelText()->getString(), getLocalizedString("item_hint_008"));
    EXPECT_EQ(popup->getChildByTag(128), nullptr);
    EXPECT_EQ(hud->getChildByTag(1000), popup);
    EXPECT_TRUE(city.calls.empty());
    // The refusal does not bring back the old counts 2 and 1, so the report stays marked as shown.
    EXPECT_EQ(playerData()["helped_friends_times"].intOrZero(), -1);
    EXPECT_EQ(playerData()["help_friends_times"].intOrZero(), -1);

    // Sending again would meet the same refusal: OK now leads on to the
    // city's next dialog without asking the server.
    alert->removeFromParentAndCleanup(true);
    // The alert was a child of the popup, so it had to go first for this search to be sure of
    // finding the popup's own button.
    tap(vmtest::findFirst<CCMenuItem>(popup));
    deliverReplies();
    frame();
    // Still the one request from the first tap.
    EXPECT_EQ(gatewayRequests().size(), 1u);
    ASSERT_EQ(city.calls.size(), 2u);
    EXPECT_EQ(city.calls[0], "refresh");
    EXPECT_EQ(city.calls[1], "next");
    EXPECT_TRUE(vmtest::findAll<HudAssist>(hud).empty());
    EXPECT_EQ(hud->getChildByTag(1000), city.nextDialog);
}

TEST_F(AssistTest, AResetsReplyAfterThePopupLeftTouchesNothingFreed)
{
    // Each run needs a HUD of its own, since a departure may take the whole scene; the member is
    // replaced before open(), which adds the popup to it.
    const auto opened = [this]() -> CCNode* {
        hud = citytest::HudStandIn::make();
        run(hud);
        return open(R"({"helped_friends_times": 2, "help_friends_times": 1})");
    };
    const auto reset = [this](CCNode* popup) { tap(vmtest::findFirst<CCMenuItem>(popup)); };
    const auto taken = [](CCNode* popup) { popup->removeFromParentAndCleanup(true); };
    sweepLateReplies({
        {"a reset, the popup taken away", "friends.reset_friends_help", opened, reset, taken},
        {"a reset, the screen gone", "friends.reset_friends_help", opened, reset, leaveScene()},
    });
}

}  // namespace
