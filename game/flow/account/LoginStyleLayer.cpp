/*
 * Offers the ways to log in and brings those that need a server to one reply handler. A visitor
 * login posts its form at once; a plugin login first registers this panel as listener, and its
 * token is posted when onLoginResult reports success. Both end in onLoginReply, where
 * visitorLoginPending tells them apart, and handleLoginReply closes the panel. The account button
 * only hands over to the title's login menu. Since a plugin may still refer to this panel as its
 * listener, the panel detaches itself before it goes away.
 */
#include "game/flow/account/LoginStyleLayer.h"

#include <string>

#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/text/CCLabelTTF.h"
#include "game/flow/account/AccountForms.h"
#include "game/flow/account/FormFields.h"
#include "game/flow/account/LoginReply.h"
#include "game/flow/account/TitleHost.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/plugins/PluginManager.h"
#include "game/foundation/plugins/ProtocolDynamic.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/panels/PanelLoading.h"

using namespace engine;
using namespace engine::extension;
using engine::plugin::PluginManager;
using engine::plugin::ProtocolDynamic;
using JsonBox::JsonValue;

namespace {

// The login buttons and detachFromPlugins look plugins up by these names. A further plugin has to
// join the loop there too, or it would keep a listener that no longer exists.
const char* const kFacebookPlugin = "DynamicFacebook";
const char* const kQihooPlugin = "DynamicQihooPay";

// Null when there is no such plugin or it is of another type, so callers must check the result.
ProtocolDynamic* dynamicPlugin(const char* name)
{
    return dynamic_cast<ProtocolDynamic*>(PluginManager::sharedPluginManager()->getPlugin(name));
}

}  // namespace

LoginStyleLayer* LoginStyleLayer::create()
{
    return createPanelWithLayerInit<LoginStyleLayer>();
}

// Covers a panel that is destroyed without a scene exit. After an exit the call finds nothing of
// its own left and does nothing.
LoginStyleLayer::~LoginStyleLayer()
{
    detachFromPlugins();
}

void LoginStyleLayer::onSceneExit()
{
    detachFromPlugins();
    CCLayer::onSceneExit();
}

// The listener is cleared only if it is still this panel. When another one has registered since,
// for instance a newly opened panel, its registration must survive the old panel's end.
void LoginStyleLayer::detachFromPlugins()
{
    for (const char* name : {kFacebookPlugin, kQihooPlugin})
        if (ProtocolDynamic* plugin = dynamicPlugin(name))
            if (plugin->getLoginResultListener() == this)
                plugin->setLoginResultListener(nullptr);
}

PANEL_BINDINGS(LoginStyleLayer, PanelBinding, PANEL_MEMBER(LoginStyleLayer, m_lButtonAccount),
    PANEL_MEMBER(LoginStyleLayer, m_lButtonVisitor), PANEL_MEMBER(LoginStyleLayer, m_lLabelVisitor),
    PANEL_MEMBER(LoginStyleLayer, m_lLabelAccount),
    PANEL_MENU(LoginStyleLayer, "onButtonLoginVisitor", onButtonLoginVisitor),
    PANEL_MENU(LoginStyleLayer, "onButtonLoginAccount", onButtonLoginAccount),
    PANEL_MENU(LoginStyleLayer, "onButtonLoginFacebook", onButtonLoginFacebook),
    PANEL_MENU(LoginStyleLayer, "onButtonLoginQiHoo", onButtonLoginQiHoo))

void LoginStyleLayer::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    const JsonValue& status = DatModule::sharedDatModule()->_accountInfo;
    const int data = status["data"].intOrZero();
    // The visitor login is shown for "result" 1 with "data" 0 or 1. "data" 2 hides it, and so does
    // any other "result"; a missing "data" reads as 0 and counts as offered.
    const bool offered = status["result"].intOrZero() == 1 && (data == 0 || data == 1);
    if (m_lButtonVisitor)
        m_lButtonVisitor->setVisible(offered);
    if (m_lLabelVisitor)
        m_lLabelVisitor->setVisible(offered);
}

void LoginStyleLayer::showOverlay()
{
    // The overlay is a child of this panel and disappears with it. If its layout cannot be loaded,
    // the request runs on without one.
    if (CCNode* overlay =
            loadCCBPanel("loading.ccbi", this, CCNodeLoaderLibrary::sharedLoaderLibrary(), nullptr))
        addChild(overlay, kOverlayZOrder, kOverlayTag);
}

void LoginStyleLayer::onButtonLoginVisitor(CCObject*)
{
    account::postAccountForm(account::kVisitorLoginPath, account::visitorLoginForm(), "visitorlogin", this,
        CC_HTTP_RESPONSE_HANDLER(LoginStyleLayer::onLoginReply));
    showOverlay();
    // The server list the reply opens is decoded while it comes.
    prefetchPanelPictures("menu_server_list.ccbi");
    prefetchPanelPictures("menu_server_list_item.ccbi");
    // onLoginReply passes this on, and handleLoginReply records it as "is_visitor" in the account
    // data.
    visitorLoginPending = true;
}

void LoginStyleLayer::onButtonLoginAccount(CCObject*)
{
    CCNode* container = getParent();
    // The title is reached through the parent, so the login menu is opened before this panel is
    // removed.
    if (TitleHost* title = titleHostIn(container))
        title->openLoginMenu();
    removeFromParentAndCleanup(true);
}

void LoginStyleLayer::onButtonLoginFacebook(CCObject*)
{
    ProtocolDynamic* plugin = dynamicPlugin(kFacebookPlugin);
    if (!plugin)
        return;
    plugin->setDebugMode(true);
    plugin->configDeveloperInfo({});
    // The listener is set before login() so that a result reported during that call already
    // reaches this panel.
    plugin->setLoginResultListener(this);
    plugin->login();
}

void LoginStyleLayer::onButtonLoginQiHoo(CCObject*)
{
    ProtocolDynamic* plugin = dynamicPlugin(kQihooPlugin);
    if (!plugin)
        return;
    const JsonValue& config = DatModule::sharedDatModule()->_routerConfig;
    plugin->setDebugMode(true);
    // This plugin is told the login server, taken from the router configuration, before its login
    // starts; the Facebook one gets an empty configuration.
    plugin->configDeveloperInfo({{"loginServer", config["url"].stringOrEmpty()}});
    plugin->setLoginResultListener(this);
    plugin->login();
}

void LoginStyleLayer::onLoginResult(int code, const char* message, const char*, const char* token)
{
    // Any code but 0 is a failure. Its message lies on this panel, not on the container, and the
    // panel stays open so that the player can try again or choose another way.
    if (code != 0) {
        if (NUIAlert* alert = NUIAlert::createWithText(this, message ? message : "", "关闭"))
            addChild(alert, kMessageZOrder, kMessageTag);
        removeChildByTag(kOverlayTag, true);
        return;
    }
    // A null token becomes empty text, because a std::string must not be built from a null
    // pointer.
    const std::string tokenText = token ? token : "";
    if (dynamicPlugin(kFacebookPlugin))
        account::postAccountForm(account::kFacebookLoginPath, account::facebookLoginForm(tokenText),
            "facebooklogin", this, CC_HTTP_RESPONSE_HANDLER(LoginStyleLayer::onLoginReply));
    else if (dynamicPlugin(kQihooPlugin))
        account::postAccountForm(account::kQihooLoginPath, account::qihooLoginForm(tokenText), "qihoologin",
            this, CC_HTTP_RESPONSE_HANDLER(LoginStyleLayer::onLoginReply));
    else
        return;
    // The overlay appears only now that a form has been posted; while the plugin's own login runs
    // there is none.
    showOverlay();
    // Clears what an earlier visitor attempt on this panel may have left, so that this login is
    // not recorded as a visitor's.
    visitorLoginPending = false;
}

void LoginStyleLayer::onLoginReply(CCHttpClient*, CCHttpResponse* response)
{
    handleLoginReply(response, LoginReplyVariant::LoginStyle, this, visitorLoginPending);
}

void LoginStyleLayer::failAndReturn(const char* key)
{
    // The removal can drop the last reference to the panel, so it holds one of its own until the
    // release at the end. The message goes on the container to outlive the panel.
    retain();
    if (CCNode* container = getParent()) {
        if (NUIAlert* alert = NUIAlert::createWithText(
                this, getLocalizedString(key).c_str(), getLocalizedString("globe_accpect").c_str()))
            container->addChild(alert, kAlertZOrder, kAlertTag);
        if (TitleHost* title = titleHostIn(container))
            title->hideMenuLogin();
    }
    removeFromParentAndCleanup(true);
    release();
}
