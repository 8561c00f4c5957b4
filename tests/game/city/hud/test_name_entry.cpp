// The name entry dialog: the local name rules, the name sent and stored,
// the alerts that hide the field until their OK, the random name, and the
// dialog moving out of the keyboard's way.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/menus/CCMenuItem.h"
#include "engine/scene/CCDirector.h"
#include "engine/text/CCLabelTTF.h"
#include "game/city/city_dialog_test.h"
#include "game/city/hud/HudNameEntry.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/text/desktop/HGTextOverlay.h"
#include "support/keyboard_room.h"

using namespace engine;
using JsonBox::JsonValue;

namespace {

// Drives the name dialog through its own buttons and checks what reaches the test server, the
// player's record and the HUD. open() seeds the player and hangs the dialog on the HUD, then a
// press on OK or the dice either raises an alert at once or leaves a request waiting. The tests
// hand the answer over with deliverReplies(), so what they check between the press and that call
// is the waiting state. A test that wants a different answer installs it with handleRequest()
// before pressing.
class NameEntryTest : public citytest::CityDialogTest {
protected:
    HudNameEntry* open(const std::string& seed = R"({"user": {"username": ""}})")
    {
        seedPlayer(seed);
        // The server is started once per test: the keyboard loop and the late-reply sweep call
        // open() again while it is still running.
        if (!server().isRunning())
            startServer();
        HudNameEntry* dialog = loadPanel<HudNameEntry>("hud_name_entry.ccbi", hud);
        // EXPECT rather than ASSERT, since a fatal check cannot return from a function with a
        // value; callers check the returned pointer themselves.
        EXPECT_NE(dialog, nullptr) << allLines();
        if (dialog) {
            // Both the z order and the tag are 1000. The tests look up tag 1000 to tell whether
            // this dialog still stands or another has taken its place.
            hud->addChild(dialog, 1000, 1000);
            frame();
        }
        return dialog;
    }
    CCMenuItem* button(HudNameEntry* dialog, size_t index)
    {
        // Buttons are known only by the order in which the search finds them, 0 for OK and 1 for
        // the dice, so a menu item added ahead of them in the layout would shift both helpers.
        const auto items = vmtest::findAll<CCMenuItem>(dialog);
        return index < items.size() ? items[index] : nullptr;
    }
    void pressOK(HudNameEntry* dialog) { tap(button(dialog, 0)); }
    void pressDice(HudNameEntry* dialog) { tap(button(dialog, 1)); }
    NUIAlert* alert(int tag = HudNameEntry::kAlertTag)
    {
        // Null when nothing has the tag or when the node there is not an alert, so a null result
        // serves as "no alert is up".
        return dynamic_cast<NUIAlert*>(hud->getChildByTag(tag));
    }
    static std::string text(const char* key) { return getLocalizedString(key); }

    // Types as the keyboard does: a tap on the field, the text, the keyboard
    // left open.
    void typeInto(HGNativeTextField* field, const std::string& typed)
    {
        ASSERT_NO_FATAL_FAILURE(typeText(field, typed));
        frame();
    }
};

TEST_F(NameEntryTest, NamesAreCheckedByteForByteBeforeAnyIsSent)
{
    HudNameEntry* dialog = open();
    ASSERT_NE(dialog, nullptr);
    // The server refuses every name here, so the dialog stays for the next case.
    handleRequest("player.set_user_name",
        [](devserver::GatewayContext&) { return JsonValue::parseString(R"({"result": 0, "data": 0})"); });
    // The limit is 24 bytes, not characters: 24 letters pass and 25 fail. The wide character takes
    // 3 bytes in UTF-8, so eight make 24 and pass, while nine make 27 and fail.
    std::string letters24(24, 'a'), letters25(25, 'a'), wide8, wide9;
    for (int i = 0; i < 8; ++i)
        wide8 += "名";
    wide9 = wide8 + "名";
    // A lone space, a lone ideographic space (the bytes E3 80 80) and a lone tab are refused as
    // blank, yet two spaces are sent: the rule matches those exact strings and does not trim.
    const struct {
        std::string name;
        const char* refusal;  // null: sent
    } cases[] = {{"", "town_friendz_hint10018"}, {" ", "item_hint_080"}, {"\xE3\x80\x80", "item_hint_080"},
        {"\t", "item_hint_080"}, {letters25, "item_hint_079"}, {wide9, "item_hint_079"}, {letters24, nullptr},
        {wide8, nullptr}, {"  ", nullptr}};
    // The request list keeps growing across the cases, so a refused name must leave its size at
    // this count and a sent one must raise it by exactly one.
    size_t sent = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE("name of " + std::to_string(c.name.size()) + " bytes: " + c.name);
        dialog->getNameField()->setText(c.name.c_str());
        pressOK(dialog);
        deliverReplies();
        const auto requests = gatewayRequests();
        if (c.refusal) {
            EXPECT_EQ(requests.size(), sent);
        } else {
            ASSERT_EQ(requests.size(), ++sent);
            EXPECT_EQ(requests.back().name, "player.set_user_name");
            EXPECT_EQ(requests.back().params[0].stringOrEmpty(), c.name);
        }
        NUIAlert* shown = alert();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->getZOrder(), HudNameEntry::kAlertZOrder);
        // Names that were sent end in an alert too, because the handler above refuses them, but
        // with a text of its own that tells a server refusal from a local one.
        EXPECT_EQ(shown->getLabelText()->getString(), text(c.refusal ? c.refusal : "item_hint_081"));
        EXPECT_FALSE(dialog->getNameField()->isVisible());
        tap(shown->getMenuItemButtonOK());
        frame();
        EXPECT_EQ(alert(), nullptr);
        EXPECT_TRUE(dialog->getNameField()->isVisible());
        EXPECT_EQ(hud->getChildByTag(1000), dialog);
        // The child with tag 128 is on the dialog while a request waits for its reply; one left
        // behind here would mean the dialog still counts itself as waiting.
        EXPECT_EQ(dialog->getChildByTag(128), nullptr);
    }
}

TEST_F(NameEntryTest, OKWithoutTypingKeepsTheFieldsOwnSpaceAndSendsNothing)
{
    HudNameEntry* dialog = open();
    ASSERT_NE(dialog, nullptr);
    // The field starts with one space rather than empty, so an untouched field gets the blank-name
    // alert and not the one for an empty string.
    EXPECT_STREQ(dialog->getNameField()->getText(), " ");
    pressOK(dialog);
    frame();
    EXPECT_TRUE(gatewayRequests().empty());
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->getLabelText()->getString(), text("item_hint_080"));
}

TEST_F(NameEntryTest, AnAcceptedNameIsTheOneSentAndTheHudMovesOn)
{
    HudNameEntry* dialog = open();
    ASSERT_NE(dialog, nullptr);
    typeInto(dialog->getNameField(), "Kenshin");
    dialog->getNameField()->closeKeyboard();
    pressOK(dialog);
    ASSERT_NE(dialog->getChildByTag(128), nullptr);
    // What the field shows when the reply comes is not what the server took.
    dialog->getNameField()->setText("Changed");
    deliverReplies();
    frame();
    EXPECT_EQ(playerData()["user"]["username"].stringOrEmpty(), "Kenshin");
    // Fatal, because the two lines below index into the list. The order matters as well: the step
    // to the next dialog is recorded before the name.
    ASSERT_EQ(city.calls.size(), 2u);
    EXPECT_EQ(city.calls[0], "next");
    EXPECT_EQ(city.calls[1], "name Kenshin");
    // The next dialog now holds tag 1000 and the entry dialog has left the HUD, so the dialog
    // pointer must not be used from here on.
    EXPECT_EQ(hud->getChildByTag(1000), city.nextDialog);
    EXPECT_TRUE(vmtest::findAll<HudNameEntry>(hud).empty());
}

TEST_F(NameEntryTest, ATakenNameIsRefusedByTheServerAndTheDialogStays)
{
    HudNameEntry* dialog = open();
    ASSERT_NE(dialog, nullptr);
    dialog->getNameField()->setText("Nobunaga");
    pressOK(dialog);
    deliverReplies();
    ASSERT_NE(alert(), nullptr);
    // The server's own error text is expected where the string table has one, and the general
    // failure text otherwise.
    EXPECT_EQ(alert()->getLabelText()->getString(),
        getLocalizedString("sys_error1202").empty() ? getLocalizedString("item_hint_008")
                                                    : getLocalizedString("sys_error1202"));
    EXPECT_EQ(playerData()["user"]["username"].stringOrEmpty(), "");
    EXPECT_TRUE(city.calls.empty());
    EXPECT_EQ(hud->getChildByTag(1000), dialog);
}

TEST_F(NameEntryTest, ARandomNameFillsTheFieldAndHidesThePlaceholder)
{
    HudNameEntry* dialog = open();
    ASSERT_NE(dialog, nullptr);
    pressDice(dialog);
    ASSERT_NE(dialog->getChildByTag(128), nullptr);
    deliverReplies();
    ASSERT_EQ(gatewayRequests().size(), 1u);
    EXPECT_EQ(gatewayRequests()[0].name, "player.get_rand_name");
    EXPECT_STRNE(dialog->getNameField()->getText(), "");
    EXPECT_STRNE(dialog->getNameField()->getText(), " ");
    EXPECT_FALSE(dialog->getLabelName()->isVisible());
    EXPECT_EQ(dialog->getChildByTag(128), nullptr);

    // Cleared and left, the field shows the placeholder again.
    dialog->getNameField()->setText("");
    // Called directly, since no keyboard was opened whose closing would report the end of editing.
    dialog->onTextFieldEndEditing(dialog->getNameField());
    EXPECT_TRUE(dialog->getLabelName()->isVisible());
}

TEST_F(NameEntryTest, AFailedRandomNameAlertsBesideTheDialogAndKeepsTheText)
{
    HudNameEntry* dialog = open();
    ASSERT_NE(dialog, nullptr);
    // This answer carries a failed result and no name at all, so there is nothing to put in the
    // field.
    handleRequest("player.get_rand_name",
        [](devserver::GatewayContext&) { return JsonValue::parseString(R"({"result": 0})"); });
    dialog->getNameField()->setText("Mine");
    pressDice(dialog);
    deliverReplies();
    // This alert uses tag and z order 1001, one above the dialog, and unlike the alerts for a
    // refused name it leaves the field visible.
    NUIAlert* shown = alert(1001);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->getZOrder(), 1001);
    EXPECT_EQ(shown->getLabelText()->getString(), text("item_hint_008"));
    EXPECT_STREQ(dialog->getNameField()->getText(), "Mine");
    EXPECT_TRUE(dialog->getNameField()->isVisible());
}

// Over a phone's on-screen keyboard the dialog rises an eighth of the
// window while the name is typed; the desktop's covers nothing, and the
// dialog stays where it is.
TEST_F(NameEntryTest, EditingMovesTheDialogAnEighthOfTheWindowUpAndBack)
{
    for (bool phone : {false, true}) {
        SCOPED_TRACE(phone ? "a phone's keyboard" : "the desktop's keyboard");
        // The on-screen keyboard lasts for one pass of the loop; the desktop pass holds a null
        // pointer and runs first.
        std::unique_ptr<vmtest::OnScreenKeyboard> keyboard(phone ? new vmtest::OnScreenKeyboard() : nullptr);
        HudNameEntry* dialog = open();
        ASSERT_NE(dialog, nullptr);
        const float start = dialog->getPositionY();
        // A window 640 high, for example, gives a rise of 80.
        const float eighth = CCDirector::sharedDirector()->getWinSize().height / 8;
        typeInto(dialog->getNameField(), "Ko");
        EXPECT_FALSE(dialog->getLabelName()->isVisible());
        // Long enough for the move to finish, so the position is compared at rest and not on the
        // way.
        stepSeconds(0.15f);
        EXPECT_FLOAT_EQ(dialog->getPositionY(), start + (phone ? eighth : 0));
        dialog->getNameField()->closeKeyboard();
        stepSeconds(0.15f);
        EXPECT_FLOAT_EQ(dialog->getPositionY(), start);
        // Text stays, so the placeholder stays hidden.
        EXPECT_FALSE(dialog->getLabelName()->isVisible());
        EXPECT_STREQ(dialog->getNameField()->getText(), "Ko");
        // Clears tag 1000 for the dialog that the next pass opens.
        dialog->removeFromParentAndCleanup(true);
    }
}

TEST_F(NameEntryTest, RepliesAfterTheScreenWentTouchNothingFreed)
{
    // Each opening builds a new HUD and scene, because the sweep leaves the previous one.
    const auto opened = [this]() -> CCNode* {
        hud = citytest::HudStandIn::make();
        run(hud);
        return open();
    };
    // Stops right after the press, with the request unanswered, so that the reply can arrive once
    // the scene is gone.
    const auto sendName = [this](CCNode* panel) {
        auto* dialog = static_cast<HudNameEntry*>(panel);
        typeInto(dialog->getNameField(), "Kenshin");
        dialog->getNameField()->closeKeyboard();
        pressOK(dialog);
    };
    const auto dice = [this](CCNode* panel) { pressDice(static_cast<HudNameEntry*>(panel)); };
    sweepLateReplies({
        {"a name", "player.set_user_name", opened, sendName, leaveScene()},
        {"a random name", "player.get_rand_name", opened, dice, leaveScene()},
    });
}

}  // namespace
