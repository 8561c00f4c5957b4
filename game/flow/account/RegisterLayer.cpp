/*
 * Runs the new-account form: checks the three text fields on confirm, posts them and acts on the
 * reply. When the stored account info reports a visitor, a bind question comes between the checks
 * and the post, and both of its answers end in sendRegister(). The reply takes one of three ways:
 * nothing readable removes the panel with a message left on the container, success stores the
 * account and opens a login panel, and a refusal keeps the form for another try. The fields are
 * hidden while a message on a kept form is up, and its OK returns them through showFields().
 */
#include "game/flow/account/RegisterLayer.h"

#include <string>

#include "engine/actions/CCActionInterval.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/network/CCHttpResponse.h"
#include "engine/platform/CCUserDefault.h"
#include "engine/scene/CCDirector.h"
#include "engine/text/CCLabelBMFont.h"
#include "engine/text/CCLabelTTF.h"
#include "game/flow/account/AccountForms.h"
#include "game/flow/account/FormFields.h"
#include "game/flow/account/TitleHost.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/device/SndModule.h"
#include "game/foundation/plugins/GameEventTracker.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/dialogs/NUIAlertView.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"

using namespace engine;
using namespace engine::extension;
using formfields::fieldText;
using JsonBox::JsonValue;

namespace {

// Account names are kept in lower case: the login panel shows what the
// server matches without regard to case.
std::string lowerAscii(std::string value)
{
    for (char& c : value)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return value;
}

}  // namespace

RegisterLayer* RegisterLayer::create()
{
    return createPanelWithLayerInit<RegisterLayer>();
}

// ------------------------------------------------------------ the layout

PANEL_BINDINGS(RegisterLayer, AccountFormLayer, PANEL_MEMBER(RegisterLayer, m_pLabelPasswordConfirm),
    PANEL_MEMBER(RegisterLayer, m_pLabelOK), PANEL_MEMBER(RegisterLayer, m_pLabelCancel),
    PANEL_MEMBER(RegisterLayer, m_pButtonOK), PANEL_MEMBER(RegisterLayer, m_pButtonCancel),
    PANEL_MEMBER(RegisterLayer, m_pBmfLabelUser), PANEL_MEMBER(RegisterLayer, m_pBmfLabelPwd),
    PANEL_MEMBER(RegisterLayer, m_pBmfLabelPwdR),
    PANEL_MENU(RegisterLayer, "onButtonConfirm", onButtonConfirm),
    PANEL_MENU(RegisterLayer, "onButtonCancel", onButtonCancel))

void RegisterLayer::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    // The fields are laid over the labels, so they are made here, once the layout has bound those
    // labels, and not in create().
    usernameField = formfields::fieldOverLabel(m_pLabelUsername, this, false);
    passwordField = formfields::fieldOverLabel(m_pLabelPassword, this, true);
    confirmField = formfields::fieldOverLabel(m_pLabelPasswordConfirm, this, true);
}

// ------------------------------------------------------------ confirm and cancel

void RegisterLayer::showMessage(const char* key)
{
    NUIAlert* alert = NUIAlert::createWithText(
        this, getLocalizedString(key).c_str(), getLocalizedString("globe_accpect").c_str());
    // Without an alert there would be no OK to bring the fields back, so they are hidden only
    // after one exists.
    if (!alert)
        return;
    alert->setCallback(this, CC_MENU_HANDLER(RegisterLayer::showFields));
    addChild(alert, kAlertZOrder, kAlertTag);
    hideFields();
}

// The checks run password, e-mail, confirmation, and the first to fail is the only one reported: a
// blank form gives item_hint_091, and "abc" with an empty confirmation gives item_hint_093.
void RegisterLayer::onButtonConfirm(CCObject*)
{
    playClickSound();
    onButtonHideKeyboard(nullptr);
    const std::string email = fieldText(usernameField);
    const std::string password = fieldText(passwordField);
    const std::string confirmation = fieldText(confirmField);
    if (password.empty()) {
        showMessage("item_hint_091");
        return;
    }
    if (email.empty()) {
        showMessage("item_hint_092");
        return;
    }
    if (confirmation != password) {
        showMessage("item_hint_093");
        return;
    }
    // Read without inserting: a missing member is no visitor account.
    const JsonValue& status = DatModule::sharedDatModule()->_accountInfo;
    // Both members must be 1; a result of 1 with data 0 registers without a question.
    const bool hasVisitor =
        status.holdsObject() && status["result"].intOrZero() == 1 && status["data"].intOrZero() == 1;
    CCNode* parent = container();
    // With no container or no question the code falls through to an unbound registration, so the
    // visitor is not taken over without the player's word.
    if (hasVisitor && parent) {
        NUIAlertView* question =
            NUIAlertView::createWithText(this, getLocalizedString("item_hint_118").c_str(), nullptr, nullptr);
        if (question) {
            question->setOkCallback(this, CC_MENU_HANDLER(RegisterLayer::onBindConfirmed));
            question->setCancelCallback(this, CC_MENU_HANDLER(RegisterLayer::onBindDeclined));
            question->setPosition(formfields::titleAlertPosition());
            parent->addChild(question, kAlertZOrder, kAlertTag);
            hideFields();
            return;
        }
    }
    sendRegister(false);
}

void RegisterLayer::onBindConfirmed(CCObject*)
{
    playClickSound();
    sendRegister(true);
}

void RegisterLayer::onBindDeclined(CCObject*)
{
    playClickSound();
    sendRegister(false);
}

// Reads the fields again instead of taking the checked strings, because the bind question's
// buttons call it later with nothing but the answer. The request goes out before the overlay is
// loaded, so a missing overlay does not stop it.
void RegisterLayer::sendRegister(bool bind)
{
    account::postAccountForm(account::kRegisterPath,
        account::registerForm(fieldText(usernameField), fieldText(passwordField), bind), "register", this,
        CC_HTTP_RESPONSE_HANDLER(RegisterLayer::onRegisterReply));
    CCNodeLoaderLibrary* library = CCNodeLoaderLibrary::sharedLoaderLibrary();
    registerPanelLoader(library, "LoadingLayer");
    if (CCNode* overlay = loadCCBPanel("loading.ccbi", this, library, nullptr)) {
        overlay->setTag(kOverlayTag);
        addChild(overlay, kOverlayZOrder, kOverlayTag);
    }
}

// The container is fetched and the login panel added before this panel goes. Removal comes last
// because it may drop the final reference to this object; it happens even when the login panel
// does not load.
void RegisterLayer::backToLogin()
{
    CCNode* parent = container();
    CCNode* login = parent
        ? loadCCBPanel("menu_login.ccbi", this, CCNodeLoaderLibrary::sharedLoaderLibrary(), nullptr)
        : nullptr;
    if (login) {
        centerPanel(login);
        parent->addChild(login, kLoginZOrder, kLoginTag);
    }
    removeFromParentAndCleanup(true);
}

void RegisterLayer::onButtonCancel(CCObject*)
{
    playClickSound();
    onButtonHideKeyboard(nullptr);
    backToLogin();
}

void RegisterLayer::onRegisterReply(CCHttpClient*, CCHttpResponse* response)
{
    bool transferred = false;
    const JsonValue reply = account::readReply(response, &transferred);
    CCNode* parent = container();
    // No JSON to read: item_hint_083 when the transfer itself succeeded, item_hint_082 when it did
    // not. The alert goes on the container because the panel is about to be removed.
    if (reply.holdsNull()) {
        if (parent) {
            if (NUIAlert* alert = NUIAlert::createWithText(this,
                    getLocalizedString(transferred ? "item_hint_083" : "item_hint_082").c_str(),
                    getLocalizedString("globe_accpect").c_str()))
                parent->addChild(alert, kAlertZOrder, kAlertTag);
            if (TitleHost* title = titleHostIn(parent))
                title->hideMenuLogin();
        }
        removeFromParentAndCleanup(true);
        return;
    }
    if (reply["result"].intOrZero() == 1) {
        // The account is stored and flushed before backToLogin(), while the fields still exist to
        // be read. Only the stored name is lowered; the tracker gets the e-mail as typed.
        const std::string email = fieldText(usernameField);
        CCUserDefault* defaults = CCUserDefault::sharedUserDefault();
        defaults->setStringForKey("username", lowerAscii(email));
        defaults->setStringForKey("password", fieldText(passwordField));
        defaults->flush();
        trackCpaRegister(email.c_str());
        backToLogin();
        return;
    }
    // After the bind question the fields are already hidden, after a direct send they still show;
    // hiding them here brings both cases to the same state before the alert.
    hideFields();
    if (parent) {
        const int code = reply["data"].intOrZero();
        if (NUIAlert* alert = NUIAlert::createWithText(this,
                account::refusalText(code, account::registerRefusalKey(code)).c_str(),
                getLocalizedString("globe_accpect").c_str())) {
            alert->setCallback(this, CC_MENU_HANDLER(RegisterLayer::showFields));
            parent->addChild(alert, kAlertZOrder, kAlertTag);
        } else {
            // No alert means no OK button, so the fields return at once.
            showFields();
        }
    }
    // Only a refusal needs to take the overlay off; on the other paths it leaves as a child of the
    // removed panel.
    removeChildByTag(kOverlayTag, true);
}
