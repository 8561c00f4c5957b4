/*
 * Redeems gift codes: it sends the typed code with the player's account id in one request and
 * shows the outcome in an alert. nodeDidLoad has to run first, since it creates the field that the
 * confirm handler reads. Confirming hides the entry, the reply opens the alert, and closing the
 * alert restores the entry for the next code. Label and field work as a pair, the label showing
 * the hint while the field is empty.
 */
#include "game/shop/CMGiftPackage.h"

#include <cstring>
#include <string>

#include "engine/menus/CCMenuItem.h"
#include "engine/text/CCLabelTTF.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/device/SndModule.h"
#include "game/foundation/net/NetModule.h"
#include "game/ui/CodeEntry.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/replies/ReplyStep.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

PANEL_BINDINGS(CMGiftPackage, PanelBinding, PANEL_MEMBER(CMGiftPackage, m_pLabelConfirm),
    PANEL_MEMBER(CMGiftPackage, m_pLabelCode), PANEL_MEMBER(CMGiftPackage, m_pNodeInput),
    PANEL_MEMBER(CMGiftPackage, m_pButtonConfirm),
    PANEL_MENU(CMGiftPackage, "onButtonCloseForm", onButtonCloseForm),
    PANEL_MENU(CMGiftPackage, "onButtonConfirm", onButtonConfirm))

CMGiftPackage* CMGiftPackage::create()
{
    return createPanelWithoutInit<CMGiftPackage>();
}

void CMGiftPackage::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    m_pCodeField = placeCodeField(m_pLabelCode, kFieldTag, kFieldTag, this);
}

void CMGiftPackage::onButtonCloseForm(CCObject*)
{
    SndModule::sharedSndModule()->playEffect("sfx_click");
    removeFromParentAndCleanup(true);
}

void CMGiftPackage::onButtonConfirm(CCObject*)
{
    SndModule::sharedSndModule()->playEffect("sfx_click");
    if (!m_pCodeField)
        return;
    m_pCodeField->closeKeyboard();
    // Sent as typed: codes may hold spaces and either case.
    const std::string code = m_pCodeField->getText();
    if (code.empty()) {
        showCodeAlert(
            this, getLocalizedString("item_hint_104"), CC_MENU_HANDLER(CMGiftPackage::onAlertClosed));
        // A zero height keeps the field out of sight behind the alert until onAlertClosed passes
        // it to restoreCodeEntry.
        m_pCodeField->setScaleY(0);
        return;
    }
    if (m_pLabelCode)
        m_pLabelCode->setVisible(false);
    m_pCodeField->setVisible(false);
    // The account server's user id, which the game server's own data lacks.
    const JsonValue& login = DatModule::sharedDatModule()->_loginData;
    const JsonValue& loginUid = login["data"]["player_data"]["uid"];
    if (NetModule* net = NetModule::create(this, 0)) {
        const JsonValue name("admin.get_gift_bag");
        // The id may be stored as a number or as text; it goes out as text either way, so 42 and
        // "42" give the same request.
        const JsonValue uid(
            loginUid.holdsInt() ? std::to_string(loginUid.intOrZero()) : loginUid.stringOrEmpty());
        const JsonValue value(code);
        net->addRequestWithValues(
            this, NET_REPLY_HANDLER(CMGiftPackage::onGiftBagResponse), &name, &uid, &value, nullptr);
        net->send();
    }
    showLoadingOverlay(this, this, LoadingLayer::kLoadingOverlayTag);
}

void CMGiftPackage::onGiftBagResponse(NetModule*, JsonValue& reply)
{
    const ReplyStep step(reply);
    std::string text;
    if (step.succeeded()) {
        step.mergeBaseData();
        text = getLocalizedString("item_hint_136");
    } else {
        text = step.errorText("item_hint_008");
    }
    // Success and failure share this alert, because closing it is what brings back the entry that
    // onButtonConfirm hid.
    showCodeAlert(this, text, CC_MENU_HANDLER(CMGiftPackage::onAlertClosed));
    removeLoadingOverlay(this);
    step.takeNews();
}

void CMGiftPackage::onAlertClosed(CCObject*)
{
    restoreCodeEntry(m_pLabelCode, m_pCodeField);
}

void CMGiftPackage::onTextFieldBeginEditing(HGNativeTextField*)
{
    if (m_pLabelCode)
        m_pLabelCode->setString("");
    // The 1 here is taken back by the -1 in onTextFieldEndEditing; change them together or the
    // panel stays displaced.
    slideForKeyboard(this, 1);
}

void CMGiftPackage::onTextFieldEndEditing(HGNativeTextField* sender)
{
    // The hint returns only if nothing was typed; after "AB 12" the label stays blank behind the
    // code.
    if (m_pLabelCode && sender && std::strlen(sender->getText()) == 0)
        m_pLabelCode->setString(getLocalizedString("item_hint_105").c_str());
    slideForKeyboard(this, -1);
}

// The return key does not redeem; a code is sent only from onButtonConfirm.
void CMGiftPackage::onTextFieldReturn(HGNativeTextField*)
{ }
