// Gift codes: the code goes out as typed with the account's user id, the
// world's codes grant their items once, refusals show the server's reason,
// and the entry comes back after every alert.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/menus/CCMenuItem.h"
#include "engine/scene/CCDirector.h"
#include "engine/text/CCLabelTTF.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/shop/gifts/CMGiftPackage.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/text/HGNativeFrame.h"
#include "game/ui/text/TextColours.h"
#include "game/ui/text/desktop/HGTextOverlay.h"
#include "support/info_screen_test.h"
#include "support/keyboard_room.h"

using namespace engine;
using JsonBox::JsonValue;

namespace {

class GiftPackageTest : public vmtest::InfoScreenTest {
protected:
    CMGiftPackage* open()
    {
        startServer();
        return place();
    }
    // The panel on a fresh screen, the server already running.
    CMGiftPackage* place()
    {
        CCLayer* holder = CCLayer::create();
        run(holder);
        CMGiftPackage* panel = loadPanel<CMGiftPackage>("info_gift_package.ccbi", holder);
        if (panel) {
            holder->addChild(panel, 1, 1);
            frame();
        }
        return panel;
    }
    NUIAlert* alert(CMGiftPackage* panel) { return panel->codeAlert(); }
    // Types the code, confirms it and waits for the reply; the alert's text.
    std::string redeem(CMGiftPackage* panel, const std::string& code)
    {
        HGNativeTextField* field = panel->getCodeField();
        field->setText("");
        typeText(field, code);
        field->closeKeyboard();
        stepSeconds(0.2);
        tap(member("m_pButtonConfirm", panel));
        deliverReplies();
        frame();
        NUIAlert* shown = alert(panel);
        if (!shown)
            return "<no alert>";
        const std::string text = shown->getLabelText()->getString();
        tap(shown->getMenuItemButtonOK());
        frame();
        return text;
    }
    int held(const char* iid)
    {
        int count = 0;
        for (const auto& entry : playerData()["item"].objectOrEmpty())
            if (entry.second["iid"].stringOrEmpty() == iid)
                count += entry.second["num"].intOrZero();
        return count;
    }
};

TEST_F(GiftPackageTest, AWorldCodeGrantsItsItemsOnceAndGoesOutAsTypedWithTheAccountsId)
{
    CMGiftPackage* panel = open();
    ASSERT_NE(panel, nullptr) << allLines();
    HGNativeTextField* field = panel->getCodeField();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->getParent(), member("m_pLabelCode", panel)->getParent());
    const std::string account =
        DatModule::sharedDatModule()->_loginData["data"]["player_data"]["uid"].stringOrEmpty();
    ASSERT_FALSE(account.empty());
    // The game server's copy of the id is not the one sent.
    playerData()["user"]["uid"] = "not the account";

    const int before3 = held("7003");
    EXPECT_EQ(redeem(panel, "WELCOME 2026"), getLocalizedString("item_hint_136"));
    EXPECT_EQ(held("7003"), before3 + 1);
    const int before1 = held("7001");
    EXPECT_EQ(redeem(panel, "VASTMEREL"), getLocalizedString("item_hint_136"));
    EXPECT_EQ(held("7001"), before1 + 5);

    const auto requests = gatewayRequests();
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& request : requests) {
        EXPECT_EQ(request.name, "admin.get_gift_bag");
        EXPECT_EQ(request.params[0].stringOrEmpty(), account);
    }
    EXPECT_EQ(requests[0].params[1].stringOrEmpty(), "WELCOME 2026");
    // The entry is ready for the next code, the last one kept in it and
    // no placeholder under it.
    EXPECT_TRUE(field->isVisible());
    EXPECT_STREQ(field->getText(), "VASTMEREL");
    EXPECT_FALSE(member("m_pLabelCode", panel)->isVisible());
    EXPECT_EQ(panel->getChildByTag(128), nullptr);
}

// The placeholder says what to type only while the field is empty, however
// the code came into it (typed, or set as the tour sets it), and the code is
// drawn as large as the placeholder, in ink that stands out on the field.
TEST_F(GiftPackageTest, TheCodeIsDrawnLegiblyAndNeverUnderThePlaceholder)
{
    CMGiftPackage* panel = open();
    ASSERT_NE(panel, nullptr);
    HGNativeTextField* field = panel->getCodeField();
    auto* placeholder = member<CCLabelTTF>("m_pLabelCode", panel);
    ASSERT_NE(field, nullptr);
    ASSERT_NE(placeholder, nullptr);
    EXPECT_TRUE(placeholder->isVisible());
    EXPECT_STREQ(placeholder->getString(), getLocalizedString("item_hint_105").c_str());

    HGTextOverlay* overlay = field->getNativeField();
    EXPECT_FLOAT_EQ(overlay->getFontSize(), hgNativeFontSize(placeholder->getFontSize()));
    const ccColor3B ink = overlay->getTextColor();
    EXPECT_EQ(
        (std::vector<int> {ink.r, ink.g, ink.b}), (std::vector<int> {kPaperInk.r, kPaperInk.g, kPaperInk.b}))
        << "not the placeholder's faint colour";

    field->setText("VASTMEREL");
    frame();
    EXPECT_FALSE(placeholder->isVisible()) << "a code set without typing";
    field->setText("");
    frame();
    EXPECT_TRUE(placeholder->isVisible());

    // Typed, confirmed and refused: after the alert the code is still there
    // and the placeholder still hidden.
    EXPECT_EQ(redeem(panel, "NO SUCH CODE"), getLocalizedString("sys_error1601"));
    EXPECT_STREQ(field->getText(), "NO SUCH CODE");
    EXPECT_TRUE(field->isVisible());
    EXPECT_FALSE(placeholder->isVisible());

    // Every character taken back: the placeholder says again what to type.
    ASSERT_TRUE(field->openKeyboard());
    field->getNativeField()->setText("");
    field->closeKeyboard();
    frame();
    EXPECT_TRUE(placeholder->isVisible());
    EXPECT_STREQ(placeholder->getString(), getLocalizedString("item_hint_105").c_str());
}

TEST_F(GiftPackageTest, RefusedCodesShowTheServersReasonAndKeepWhatWasTyped)
{
    CMGiftPackage* panel = open();
    ASSERT_NE(panel, nullptr);
    const int before = held("7003");
    const struct {
        const char* code;
        const char* text;
    } cases[] = {{"WELCOME 2026", "item_hint_136"}, {"WELCOME 2026", "sys_error1602"},
        {"welcome 2026", "sys_error1601"}, {" WELCOME 2026", "sys_error1601"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(redeem(panel, c.code), getLocalizedString(c.text));
        EXPECT_STREQ(panel->getCodeField()->getText(), c.code);
    }
    EXPECT_EQ(held("7003"), before + 1);
}

TEST_F(GiftPackageTest, AnEmptyCodeSendsNothingAndCollapsesTheFieldUntilTheAlertCloses)
{
    CMGiftPackage* panel = open();
    ASSERT_NE(panel, nullptr);
    tap(member("m_pButtonConfirm", panel));
    frame();
    EXPECT_TRUE(gatewayRequests().empty());
    ASSERT_NE(alert(panel), nullptr);
    EXPECT_EQ(alert(panel)->getZOrder(), 127);
    EXPECT_STREQ(alert(panel)->getLabelText()->getString(), getLocalizedString("item_hint_104").c_str());
    EXPECT_FLOAT_EQ(panel->getCodeField()->getScaleY(), 0);
    tap(alert(panel)->getMenuItemButtonOK());
    frame();
    EXPECT_FLOAT_EQ(panel->getCodeField()->getScaleY(), 1);
}

// Over a phone's on-screen keyboard the panel rises a fifth of the window,
// or to its top, while the code is typed; the desktop's covers nothing, and
// the panel stays.
TEST_F(GiftPackageTest, EditingSlidesThePanelAFifthOfTheWindowUpAndBack)
{
    CMGiftPackage* panel = open();
    ASSERT_NE(panel, nullptr);
    const float start = panel->getPosition().y;
    for (bool phone : {false, true})
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(phone ? "a phone's keyboard" : "the desktop's keyboard");
            std::unique_ptr<vmtest::OnScreenKeyboard> keyboard(
                phone ? new vmtest::OnScreenKeyboard() : nullptr);
            ASSERT_NO_FATAL_FAILURE(typeText(panel->getCodeField(), "X"));
            stepSeconds(0.2);
            if (phone)
                EXPECT_EQ(vmtest::raisedForTheKeyboard(panel, CCPoint(panel->getPosition().x, start)), "");
            else
                EXPECT_FLOAT_EQ(panel->getPosition().y, start);
            panel->getCodeField()->closeKeyboard();
            stepSeconds(0.2);
            EXPECT_FLOAT_EQ(panel->getPosition().y, start);
        }
}

TEST_F(GiftPackageTest, ACodesReplyAfterThePanelLeftTouchesNothingFreed)
{
    startServer();
    const auto opened = [this]() -> CCNode* { return place(); };
    const auto redeemed = [this](CCNode* node) {
        auto* panel = static_cast<CMGiftPackage*>(node);
        typeText(panel->getCodeField(), "X");
        panel->getCodeField()->closeKeyboard();
        panel->onButtonConfirm();
    };
    const auto close = [](CCNode* panel) { static_cast<CMGiftPackage*>(panel)->onButtonCloseForm(); };
    sweepLateReplies({
        {"a gift code, the panel closed", "admin.get_gift_bag", opened, redeemed, close},
        {"a gift code, the screen gone", "admin.get_gift_bag", opened, redeemed, leaveScene()},
    });
}

}  // namespace
