/*
 * Posts the panel's login, visitor check and password reset forms, and turns each reply into the
 * next panel or a message. A button handler posts its form and then puts up the loading overlay,
 * which the matching reply handler takes down once the panel stays or goes. Login replies are
 * passed on to handleLoginReply, which also closes the panel; other failures leave through
 * failAndReturn. The remember tick is read from the user defaults when the layout loads, changed
 * in memory by the button, and stored only with a successful login.
 */
#include "game/flow/account/LoginLayer.h"

#include <string>

#include "engine/actions/CCActionInterval.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/network/CCHttpResponse.h"
#include "engine/platform/CCUserDefault.h"
#include "engine/scene/CCDirector.h"
#include "engine/sprites/CCSprite.h"
#include "engine/text/CCLabelTTF.h"
#include "game/flow/account/AccountForms.h"
#include "game/flow/account/FormFields.h"
#include "game/flow/account/LoginReply.h"
#include "game/flow/account/TitleHost.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/device/SndModule.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/dialogs/NUIAlertView.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoading.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

LoginLayer* LoginLayer::create()
{
    return createPanelWithLayerInit<LoginLayer>();
}

// ------------------------------------------------------------ the layout

PANEL_BINDINGS(LoginLayer, AccountFormLayer, PANEL_MEMBER(LoginLayer, m_pButtonFP),
    PANEL_MEMBER(LoginLayer, m_pButtonRP), PANEL_MEMBER(LoginLayer, m_pMenuItemRP),
    PANEL_MEMBER(LoginLayer, m_pSpriteChecked), PANEL_MEMBER(LoginLayer, mTipLabel),
    PANEL_MENU(LoginLayer, "onButtonLogin", onButtonLogin),
    PANEL_MENU(LoginLayer, "onButtonRegister", onButtonRegister),
    PANEL_MENU(LoginLayer, "onButtonClose", onButtonClose),
    PANEL_MENU(LoginLayer, "onButtonForgotPassword", onButtonForgotPassword),
    PANEL_MENU(LoginLayer, "onButtonRememberPassword", onButtonRememberPassword),
    PANEL_MENU(LoginLayer, "onMenuItemRememberPassword", onButtonRememberPassword))

void LoginLayer::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    CCUserDefault* defaults = CCUserDefault::sharedUserDefault();
    usernameField =
        formfields::fieldOverLabel(m_pLabelUsername, this, false, defaults->getStringForKey("username", ""));
    // The tick has to be read before the password field is built, because it decides whether the
    // stored password is put into it. With nothing stored yet the tick is on; with the tick off
    // the field starts empty.
    rememberPassword = defaults->getBoolForKey("rememberPass", true);
    if (m_pSpriteChecked)
        m_pSpriteChecked->setVisible(rememberPassword);
    passwordField = formfields::fieldOverLabel(m_pLabelPassword, this, true,
        rememberPassword ? defaults->getStringForKey("password", "") : std::string());
}

void LoginLayer::onButtonClose(CCObject*)
{
    CCNode* parent = container();
    // The overlay is looked for on this layer and the question and message on the container,
    // because that is where the handlers put them. With one of them open, or without a container,
    // the tap is dropped before the click sound.
    if (!parent || getChildByTag(kOverlayTag) || parent->getChildByTag(kQuestionTag) ||
        parent->getChildByTag(kAlertTag))
        return;
    playClickSound();
    onButtonHideKeyboard(nullptr);
    if (TitleHost* title = titleHostIn(parent))
        title->hideMenuLogin();
    // The removal comes last, as it can release the last reference to this panel; no member may be
    // used after it.
    removeFromParentAndCleanup(true);
}

// ------------------------------------------------------------ fields

void LoginLayer::onButtonRememberPassword(CCObject*)
{
    // Only the member and the picture change here. The user defaults keep the old choice until
    // handleLoginReply stores the new one, so closing the panel without a login discards the
    // change.
    rememberPassword = !rememberPassword;
    if (m_pSpriteChecked)
        m_pSpriteChecked->setVisible(rememberPassword);
}

// ------------------------------------------------------------ requests

void LoginLayer::showOverlay(int zOrder)
{
    showLoadingOverlay(this, this, zOrder);
}

// The message hangs on the container, not on this panel, so it stays on screen after the panel is
// removed. Without a container there is no message and no call to the title, only the removal.
// Callers return right after this call, since the panel may be gone by then.
void LoginLayer::failAndReturn(const char* key)
{
    CCNode* parent = container();
    if (parent) {
        if (NUIAlert* alert = NUIAlert::createWithText(
                this, getLocalizedString(key).c_str(), getLocalizedString("globe_accpect").c_str()))
            parent->addChild(alert, kAlertZOrder, kAlertTag);
        if (TitleHost* title = titleHostIn(parent))
            title->hideMenuLogin();
    }
    removeFromParentAndCleanup(true);
}

void LoginLayer::onButtonLogin(CCObject*)
{
    playClickSound();
    hideFields();
    // The texts are read after the fields are hidden, so hiding must not clear them; onLoginReply
    // reads them once more. A missing field counts as empty text and is posted that way.
    const std::string email = usernameField ? usernameField->getText() : "";
    const std::string password = passwordField ? passwordField->getText() : "";
    account::postAccountForm(account::kLoginPath, account::loginForm(email, password), "login", this,
        CC_HTTP_RESPONSE_HANDLER(LoginLayer::onLoginReply));
    showOverlay(kOverlayZOrder);
}

// The account to store is taken from the fields again, not from the posted form. That works
// because the fields have been hidden since the login button was pressed.
void LoginLayer::onLoginReply(CCHttpClient*, CCHttpResponse* response)
{
    removeLoadingOverlay(this);
    LoginPanelAccount account;
    account.email = usernameField ? usernameField->getText() : "";
    account.password = passwordField ? passwordField->getText() : "";
    account.rememberPassword = rememberPassword;
    // The account lives on this stack frame, so it is valid only during the call. The panel closes
    // itself in there, which is why nothing follows.
    handleLoginReply(response, LoginReplyVariant::LoginPanel, this, false, &account);
}

// Registration starts with a question to the server, whose answer the next panel needs in
// _accountInfo. The fields stay up until that answer is usable, unlike in onButtonLogin, where
// they go at once.
void LoginLayer::onButtonRegister(CCObject*)
{
    playClickSound();
    account::postAccountForm(account::kCanVisitorPath, account::canVisitorForm(), "can_visitor", this,
        CC_HTTP_RESPONSE_HANDLER(LoginLayer::onVisitorCheckReply));
    showOverlay(kCheckOverlayZOrder);
}

void LoginLayer::onVisitorCheckReply(CCHttpClient*, CCHttpResponse* response)
{
    bool transferred = false;
    const JsonValue reply = account::readReply(response, &transferred);
    // A failed transfer and an unreadable answer share one message here, so `transferred` is not
    // consulted. The value of "result" is not tested either: an integer of 0 opens the register
    // panel just as 1 does.
    if (reply.holdsNull() || !reply["result"].holdsInt()) {
        removeLoadingOverlay(this);
        failAndReturn("item_hint_082");
        return;
    }
    // The whole reply replaces the record, and it does so before the register layout is loaded, so
    // code run by that loading already finds the new one. LoginStyleLayer reads "result" and
    // "data" from the same record.
    DatModule::sharedDatModule()->_accountInfo = reply;
    hideFields();
    CCNode* parent = container();
    CCNode* panel = parent
        ? loadCCBPanel("menu_register.ccbi", this, CCNodeLoaderLibrary::sharedLoaderLibrary(), nullptr)
        : nullptr;
    if (panel) {
        centerPanel(panel);
        parent->addChild(panel, kRegisterZOrder, kRegisterTag);
    }
    removeFromParentAndCleanup(true);
}

void LoginLayer::onButtonForgotPassword(CCObject*)
{
    playClickSound();
    hideFields();
    CCNode* parent = container();
    NUIAlertView* question = parent
        ? NUIAlertView::createWithText(this, getLocalizedString("item_hint_117").c_str(), nullptr, nullptr)
        : nullptr;
    // The fields were hidden above to make room for the question. If it could not be created, no
    // answer will ever bring them back, so they return here.
    if (!question) {
        showFields();
        return;
    }
    question->setOkCallback(this, CC_MENU_HANDLER(LoginLayer::onForgotConfirmed));
    question->setCancelCallback(this, CC_MENU_HANDLER(LoginLayer::onForgotDeclined));
    question->setPosition(formfields::titleAlertPosition());
    parent->addChild(question, kQuestionZOrder, kQuestionTag);
}

void LoginLayer::onForgotConfirmed(CCObject*)
{
    playClickSound();
    const std::string email = usernameField ? usernameField->getText() : "";
    if (email.empty()) {
        // The fields come back with the message's OK: the panel is never
        // left without them.
        if (CCNode* parent = container()) {
            if (NUIAlert* alert = NUIAlert::createWithText(this, getLocalizedString("item_hint_116").c_str(),
                    getLocalizedString("globe_accpect").c_str())) {
                // The OK button takes over the duty of showing the fields, so this path returns
                // without doing it.
                alert->setCallback(this, CC_MENU_HANDLER(LoginLayer::showFields));
                parent->addChild(alert, kAlertZOrder, kAlertTag);
                return;
            }
        }
        // Reached only when no message could be put up, so there is no OK to wait for.
        showFields();
        return;
    }
    account::postAccountForm(account::kForgotPasswordPath, account::forgotPasswordForm(email), "resetpwd",
        this, CC_HTTP_RESPONSE_HANDLER(LoginLayer::onForgotPasswordReply));
    // The fields remain hidden from the forgot-password button until the reply, which either shows
    // them again or closes the panel.
    showOverlay(kOverlayZOrder);
}

void LoginLayer::onForgotDeclined(CCObject*)
{
    playClickSound();
    showFields();
}

void LoginLayer::onForgotPasswordReply(CCHttpClient*, CCHttpResponse* response)
{
    removeLoadingOverlay(this);
    bool transferred = false;
    const JsonValue reply = account::readReply(response, &transferred);
    // The two failures have different messages: 082 when nothing came through, 083 when something
    // came but was no answer.
    if (!transferred) {
        failAndReturn("item_hint_082");
        return;
    }
    // A reply without an integer "result" is no answer: it could not be
    // read (a missing result would read as a refusal naming the wrong cause).
    if (reply.holdsNull() || !reply["result"].holdsInt()) {
        failAndReturn("item_hint_083");
        return;
    }
    // A missing "data" counts as 0. Whatever key comes back closes the panel along with its
    // message; only null keeps the panel open.
    const char* key = account::forgotPasswordKey(reply["result"].intOrZero(), reply["data"].intOrZero());
    if (key)
        failAndReturn(key);
    else
        showFields();  // nothing to say: the panel goes on with its fields
}
