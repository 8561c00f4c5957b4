/*
 * Turns a login reply into a refusal message, a forced upgrade message or the server list, the
 * last with an upgrade prompt when one is due. handleLoginReply sorts out failures first, then
 * stores the account and the login data, and only then compares versions and opens anything. What
 * it opens goes on the layer's parent, so it survives when the sending panel is closed at the end.
 * The layer is retained at the start and released on every way out, and each new return has to do
 * the same.
 */
#include "game/flow/account/LoginReply.h"
#include "game/flow/account/FormFields.h"

#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/network/CCHttpResponse.h"
#include "engine/platform/CCUserDefault.h"
#include "engine/scene/CCDirector.h"
#include "game/flow/account/AccountForms.h"
#include "game/flow/account/TitleHost.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/device/DeviceHelper.h"
#include "game/foundation/plugins/GameEventTracker.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/dialogs/NUIAlertView.h"
#include "game/ui/panels/PanelLoading.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

namespace {

// Null when there is no container or the alert could not be created. Otherwise the alert is
// already on the container, and the caller gets it to move it or to give its button another
// handler.
NUIAlert* showAlertText(CCNode* owner, CCNode* container, const std::string& text)
{
    if (!container)
        return nullptr;
    NUIAlert* alert =
        NUIAlert::createWithText(owner, text.c_str(), getLocalizedString("globe_accpect").c_str());
    if (alert)
        container->addChild(alert, LoginReplyPlaces::kAlertZOrder, LoginReplyPlaces::kAlertTag);
    return alert;
}

NUIAlert* showAlert(CCNode* owner, CCNode* container, const char* key)
{
    return showAlertText(owner, container, getLocalizedString(key));
}

// A panel's way back to the title buttons.
void closePanel(CCNode* panel, CCNode* container, bool backToTitle)
{
    // True after a refusal or a forced upgrade, where the player needs the title buttons again;
    // false when the server list has taken the panel's place.
    if (backToTitle) {
        if (TitleHost* title = titleHostIn(container))
            title->hideMenuLogin();
    }
    panel->removeFromParentAndCleanup(true);
}

}  // namespace

// The container is checked before loading, so nothing is built that could not be shown.
CCNode* openServerList(CCNode* owner, CCNode* container, int zOrder, int tag)
{
    if (!container)
        return nullptr;
    CCNode* list =
        loadCCBPanel("menu_server_list.ccbi", owner, CCNodeLoaderLibrary::sharedLoaderLibrary(), nullptr);
    if (!list)
        return nullptr;
    centerPanel(list);
    container->addChild(list, zOrder, tag);
    return list;
}

LoginReplyOutcome handleLoginReply(CCHttpResponse* response, LoginReplyVariant variant, CCNode* layer,
    bool visitorLogin, const LoginPanelAccount* account)
{
    const bool isTitle = variant == LoginReplyVariant::Title;
    const bool isPanel = !isTitle;
    // The panel may already have left its container; the reply still owes
    // its messages somewhere, so a panel without one only logs.
    CCNode* container = layer ? layer->getParent() : nullptr;
    // Keep the handler alive while it removes itself below.
    if (layer)
        layer->retain();

    // Only the title layer's overlay is removed here. LoginLayer removes its own before calling,
    // and the login-style panel's overlay is its child and goes when that panel closes.
    if (isTitle) {
        if (TitleHost* title = dynamic_cast<TitleHost*>(layer))
            title->showStartButtons();
        removeLoadingOverlay(layer);
    }

    bool transferred = false;
    const JsonValue reply = account::readReply(response, &transferred);
    // Starts as true so that only the last branch, an integer "result" of 1, counts as success. A
    // "result" of 0 with "data" 5, for example, is a refusal, and refusalText picks the wording
    // from the 5.
    bool failed = true;
    std::string failure;
    if (!transferred)
        failure = getLocalizedString("item_hint_082");
    // A reply without an integer "result" is no answer to the login, so it
    // reads as one that could not be read, not as a refusal.
    else if (reply.holdsNull() || !reply["result"].holdsInt())
        failure = getLocalizedString(isTitle ? "item_hint_082" : "item_hint_083");
    else if (reply["result"].intOrZero() != 1)
        failure = account::refusalText(reply["data"].intOrZero(), "item_hint_086");
    else
        failed = false;
    if (failed) {
        showAlertText(layer, container, failure);
        if (isPanel && layer)
            closePanel(layer, container, true);
        if (layer)
            layer->release();
        return LoginReplyOutcome::Refused;
    }

    DatModule* data = DatModule::sharedDatModule();
    CCUserDefault* defaults = CCUserDefault::sharedUserDefault();
    const bool storesAccount = variant == LoginReplyVariant::LoginPanel && account;
    if (storesAccount) {
        defaults->setStringForKey("username", account->email);
        defaults->setBoolForKey("rememberPass", account->rememberPassword);
    }
    // True only for the login-style panel's visitor login. The other variants write false whatever
    // `visitorLogin` says, so a mark left by an earlier login does not last.
    data->_accountInfo["is_visitor"] = JsonValue(variant == LoginReplyVariant::LoginStyle && visitorLogin);
    if (storesAccount) {
        trackCpaLogin(account->email.c_str());
        // Without the tick an empty text overwrites a password stored by an earlier login, while
        // the e-mail is kept in both cases. The flush then writes e-mail, tick and password
        // together.
        defaults->setStringForKey("password", account->rememberPassword ? account->password : std::string());
        defaults->flush();
    }
    // Kept before the server list is opened, so that code run by its loading finds the new login
    // data.
    data->_loginData = reply;

    // A reference into the kept login data, read again below for "force_upgrade"; _loginData must
    // not be replaced before that.
    const JsonValue& upgrade = data->_loginData["data"]["client_upgrade"];
    const std::string current = upgrade["current_version"].stringOrEmpty();
    const std::string own = DeviceHelper::sharedDeviceHelper()->getAppVersion();
    // The login-style panel compares the two texts, the others count only a negative
    // compareVersion result. With own "1.3.0" and current "1.2.0" the login-style panel therefore
    // has an upgrade due, while for the others a newer app goes straight to the server list.
    const bool upgradeDue =
        variant == LoginReplyVariant::LoginStyle ? own != current : compareVersion(own, current) < 0;
    TitleHost* title = titleHostIn(container);

    if (!upgradeDue) {
        if (isTitle)
            openServerList(layer, container, LoginReplyPlaces::kTitleServerListZOrder,
                LoginReplyPlaces::kTitleServerListTag);
        else
            openServerList(
                layer, container, LoginReplyPlaces::kServerListZOrder, LoginReplyPlaces::kServerListTag);
        if (isPanel && layer)
            closePanel(layer, container, false);
        if (layer)
            layer->release();
        return LoginReplyOutcome::ServerList;
    }

    // A forced upgrade ends before the server list is opened, so the player cannot go on to a
    // server. The title layer is given the alert's confirmation, because a sending panel closes
    // right below while the alert stays.
    if (upgrade["force_upgrade"].intOrZero() != 0) {
        NUIAlert* alert = showAlert(layer, container, "item_hint_113");
        if (alert) {
            if (isTitle)
                alert->setPosition(formfields::titleAlertPosition());
            if (title)
                title->confirmUpgradeWith(alert);
        }
        if (isPanel && layer)
            closePanel(layer, container, true);
        if (layer)
            layer->release();
        return LoginReplyOutcome::ForcedUpgrade;
    }

    // The list is added before the prompt so that the prompt lies over it. For the panels the
    // z-orders 127 and 2 ensure that; for the title layer both are 2, and the later child is drawn
    // on top.
    openServerList(layer, container, LoginReplyPlaces::kServerListZOrder, LoginReplyPlaces::kServerListTag);
    // The e-mail panel joins the version and the second half of the text with a plain comma, the
    // other two variants with a separator of their own.
    const char* separator = variant == LoginReplyVariant::LoginPanel ? "," : "\xEF\xBC\x8C";
    const std::string text =
        getLocalizedString("item_hint_114") + current + separator + getLocalizedString("item_hint_115");
    if (container) {
        NUIAlertView* prompt = NUIAlertView::createWithText(layer, text.c_str(),
            getLocalizedString("globe_accpect").c_str(), getLocalizedString("globe_cancel").c_str());
        if (prompt) {
            prompt->setPosition(formfields::titleAlertPosition());
            if (title)
                title->confirmUpgradeWith(prompt);
            if (isTitle)
                container->addChild(
                    prompt, LoginReplyPlaces::kTitlePromptZOrder, LoginReplyPlaces::kTitlePromptTag);
            else
                container->addChild(prompt, LoginReplyPlaces::kAlertZOrder, LoginReplyPlaces::kAlertTag);
        }
    }
    if (isPanel && layer)
        closePanel(layer, container, false);
    // Matches the retain at the top. The layer may be destroyed here, so a caller that is the
    // layer must not touch its members afterwards.
    if (layer)
        layer->release();
    return LoginReplyOutcome::ServerList;
}
