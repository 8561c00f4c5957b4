/*
 * Runs the title screen from its opening timeline to the login panels. onSceneEnter prepares panel
 * loaders and texts and requests the configuration, whose reply fills _routerConfig; until then
 * onStartClicked does nothing. A start sets up the plug-ins and posts the visitor check; its reply
 * is kept in _accountInfo, and the end of the ShowMenuLogin timeline reads it to choose the login
 * panel. Plug-ins report on a second path, onLoginResult, which posts the token and hands the
 * reply to handleLoginReply. They keep the layer as their listener, so scene exit and destructor
 * both call detachFromChannel.
 */
#include "game/flow/boot/TitleLayer.h"

#include <algorithm>

#include <strings.h>

#include <cstring>
#include <string>

#include "engine/actions/CCActionInstant.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/base/CCCommon.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/network/CCHttpClient.h"
#include "engine/network/CCHttpRequest.h"
#include "engine/network/CCHttpResponse.h"
#include "engine/platform/desktop/CCApplication.h"
#include "engine/scene/CCDirector.h"
#include "engine/sprites/CCSprite.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/transitions/CCTransition.h"
#include "engine/ui/CCControlButton.h"
#include "game/city/hud/CityHud.h"
#include "game/flow/account/AccountForms.h"
#include "game/flow/account/LoginLayer.h"
#include "game/flow/account/LoginReply.h"
#include "game/flow/account/LoginStyleLayer.h"
#include "game/flow/account/RegisterLayer.h"
#include "game/flow/account/ServerListLayer.h"
#include "game/flow/account/UpgradeLayer.h"
#include "game/flow/options/TitleOptions.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/RouterConfig.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/device/DeviceHelper.h"
#include "game/foundation/device/SndModule.h"
#include "game/foundation/net/NetModule.h"
#include "game/foundation/plugins/PluginManager.h"
#include "game/foundation/plugins/ProtocolDynamic.h"
#include "game/foundation/plugins/ProtocolIAP.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/dialogs/NUIAlertView.h"
#include "game/ui/panels/NUIEffectsView.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"

using namespace engine;
using namespace engine::extension;
using engine::plugin::PluginManager;
using engine::plugin::ProtocolDynamic;
using engine::plugin::ProtocolIAP;
using engine::plugin::StringMap;
using JsonBox::JsonArray;
using JsonBox::JsonValue;

// onSceneEnter registers these names with the shared loader library, right after
// provideLoginRoadLoaders has supplied the login panels' loaders. A new login panel therefore
// needs both an entry here and a loader there.
const char* const kTitleLoaderNames[] = {
    "HGMenu",
    "HGVList",
    "HGHList",
    "HGUILayer",
    "HGDroppableMenuItemImage",
    "LoginLayer",
    "LoginStyleLayer",
    "RegisterLayer",
    "ServerListLayer",
    "UpgradeLayer",
    "LoadingLayer",
    "OptionsLayer",
    "HelpLayer",
    "AboutLayer",
    "VolumnLayer",
};
// Taken from the array's size, so the count follows when a name is added or removed.
const std::size_t kTitleLoaderCount = sizeof(kTitleLoaderNames) / sizeof(kTitleLoaderNames[0]);

namespace {

// Tag of the fade a button or backdrop runs, so that a new one replaces it.
const int kButtonFadeActionTag = 0x7171;

bool isWebAddress(const std::string& url)
{
    for (const char* scheme : {"http://", "https://"}) {
        const std::size_t length = std::strlen(scheme);
        if (url.size() > length && strncasecmp(url.c_str(), scheme, length) == 0)
            return true;
    }
    return false;
}

}  // namespace

TitleLayer* TitleLayer::create()
{
    return createPanelWithLayerInit<TitleLayer>();
}

TitleLayer::~TitleLayer()
{
    // Covers a layer destroyed without a scene exit. After an exit the pointer is null and the
    // list empty, so this second call changes nothing.
    detachFromChannel();
}

// ------------------------------------------------------------ the layout

// The timelines reach the layer through setAnimationManager, never as a
// node of the file: the table has no member of theirs.
PANEL_BINDINGS(TitleLayer, PanelBinding, PANEL_MEMBER(TitleLayer, _labelVersion),
    PANEL_MEMBER(TitleLayer, _buttonStart), PANEL_MEMBER(TitleLayer, _buttonOption),
    PANEL_MEMBER(TitleLayer, _bgStart), PANEL_MEMBER(TitleLayer, _bgOption),
    PANEL_MEMBER(TitleLayer, m_pNodeTitle), PANEL_MEMBER(TitleLayer, m_pSpriteBg),
    PANEL_CONTROL(TitleLayer, "onStartClicked", onStartClicked),
    PANEL_CONTROL(TitleLayer, "onOptionClicked", onOptionClicked))

void TitleLayer::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    const CCSize window = CCDirector::sharedDirector()->getWinSize();
    // The label keeps to the window's corner when the layer, laid out for
    // the design size, is centred in a larger window.
    if (_labelVersion) {
        _labelVersion->setString(DeviceHelper::sharedDeviceHelper()->getAppVersion().c_str());
        const CCSize size = getContentSize();
        const CCPoint at = _labelVersion->getPosition();
        // For a layer 960 wide in a window 1136 wide, the label moves by (960 - 1136) / 2 = -88.
        // Centring moves the layer itself by +88, so the label ends up as far from the window's
        // edge as the layout put it from the layer's.
        _labelVersion->setPosition(
            CCPoint(at.x + (size.width - window.width) * 0.5f, at.y + (size.height - window.height) * 0.5f));
    }
    // The buttons wait, invisible, for the opening timeline to end.
    for (CCControlButton* button : {_buttonStart, _buttonOption}) {
        if (button) {
            // Disabled as well as transparent, because opacity alone does not stop a button from
            // taking taps. showStartButtons reverses both.
            button->setOpacity(0);
            button->setEnabledState(false);
        }
    }
    // May come back null, so sequenceDidComplete tests effectsView again before it plays the halo.
    effectsView = NUIEffectsView::create(this);
    if (effectsView)
        addChild(effectsView, 0, kEffectsViewTag);
}

void TitleLayer::setAnimationManager(CCBAnimationManager* manager)
{
    // onSceneExit calls this with nullptr, so the methods that play a timeline test
    // mAnimationManager first.
    keepTimelines(mAnimationManager, manager, this);
}

// ------------------------------------------------------------ the stage

void TitleLayer::provideLoginRoadLoaders()
{
    providePanelLoader<LoginLayerLoader>("LoginLayer");
    providePanelLoader<LoginStyleLayerLoader>("LoginStyleLayer");
    providePanelLoader<RegisterLayerLoader>("RegisterLayer");
    providePanelLoader<ServerListLayerLoader>("ServerListLayer");
    providePanelLoader<UpgradeLayerLoader>("UpgradeLayer");
    provideTitleOptionLoaders();
}

void TitleLayer::onSceneEnter()
{
    CCLayer::onSceneEnter();
    SndModule::sharedSndModule()->playBackgroundMusic("bgm_op", true, false);
    CityHud::resetEntryDialogFlags();
    // The delay runs as the layer's own action, so the sound is dropped if the layer is removed
    // before it ends.
    runAction(CCSequence::createWithTwoActions(CCDelayTime::create(kOpeningSoundDelay),
        CCCallFunc::create(this, CC_CALLFUNC_HANDLER(TitleLayer::playOpeningSound))));
    // The login road's panels are this feature's own.
    provideLoginRoadLoaders();
    registerPanelLoaders(CCNodeLoaderLibrary::sharedLoaderLibrary(), kTitleLoaderNames, kTitleLoaderCount);
    // Loaded before the restart notice and before requestConfiguration, since both may show an
    // alert whose text is looked up by key.
    DatModule::sharedDatModule()->loadStringTable();
    // After a restart the server caused (the session ended), the title says
    // why the player is back here.
    const std::string notice = NetModule::takeRestartNotice();
    if (!notice.empty() && getParent()) {
        if (NUIAlert* alert = NUIAlert::createWithText(
                this, getLocalizedString(notice).c_str(), getLocalizedString("globe_accpect").c_str()))
            getParent()->addChild(alert, kAlertZOrder, kAlertTag);
    }
    requestConfiguration();
    // The channel gets its listener as soon as the title is up, before any start, so a result it
    // reports on its own is heard too. The pointer is kept so that detachFromChannel needs no
    // second lookup by name.
    if (ProtocolDynamic* channel = channelPlugin()) {
        channel->setLoginResultListener(this);
        m_pListenedChannel = channel;
        channel->setTitleShown(true);
    }
}

void TitleLayer::onSceneExit()
{
    CCLayer::onSceneExit();
    // A login result that comes after the title has gone has nobody to
    // reach: the layer may be freed before the plug-in reports.
    detachFromChannel();
    setAnimationManager(nullptr);
}

void TitleLayer::playOpeningSound()
{
    SndModule::sharedSndModule()->playEffect("sfx_op");
}

ProtocolDynamic* TitleLayer::channelPlugin()
{
    // The result is null when no protocol type is set, when no plug-in has that name or when the
    // plug-in is not a ProtocolDynamic. Callers take null as a title without a channel.
    const std::string name = getProtocolType();
    if (name.empty())
        return nullptr;
    return dynamic_cast<ProtocolDynamic*>(PluginManager::sharedPluginManager()->getPlugin(name.c_str()));
}

void TitleLayer::detachFromChannel()
{
    // Only a listener that is still this layer is cleared. When one title replaces another, the
    // new one may have registered before the old one exits, and clearing without the test would
    // cut it off. The loop below keeps the same rule.
    if (m_pListenedChannel && m_pListenedChannel->getLoginResultListener() == this)
        m_pListenedChannel->setLoginResultListener(nullptr);
    m_pListenedChannel = nullptr;
    for (ProtocolDynamic* plugin : m_attachedPlugins)
        if (plugin->getLoginResultListener() == this)
            plugin->setLoginResultListener(nullptr);
    m_attachedPlugins.clear();
}

void TitleLayer::sequenceDidComplete(const char* sequenceName)
{
    if (!sequenceName)
        return;
    // Timelines other than the two below end without any action here, "HideMenuLogin" among them.
    const std::string name = sequenceName;
    if (name == "Default Timeline") {
        showStartButtons();
        // The title plays one effect, the halo: whatever the effects table
        // held, its rows are now that one.
        JsonValue& effects = DatModule::sharedDatModule()->_effects;
        // The entry 0 is the halo's index in the array under "base", which is replaced below by
        // one holding just that row. The two must agree for a lookup by ID to find it.
        effects["dict"]["fx_halo"] = 0;
        JsonValue halo;
        halo["ID"] = "fx_halo";
        halo["spr"] = "anim/fx_halo.sprites";
        halo["ani"] = "anim/fx_halo.hanims";
        effects["base"]["base"] = JsonValue(JsonArray {halo});
        if (effectsView) {
            const float scale = CCDirector::sharedDirector()->getContentScaleFactor();
            // (480, 320) is the middle of a 960 x 640 layout; at a content scale of 2 it becomes
            // (240, 160).
            effectsView->playEffect(
                "fx_halo", CCPoint(480.0f / scale, 320.0f / scale), 0, "run", 0, 10.0f, 0, 0.0f);
        }
    } else if (name == "ShowMenuLogin") {
        // Read without inserting: a missing or non-integer "data" counts as 0.
        const JsonValue& status = DatModule::sharedDatModule()->_accountInfo;
        const JsonValue& result = status["result"];
        const JsonValue& data = status["data"];
        const int offered = data.holdsInt() ? data.intOrZero() : 0;
        // Result 1 with data 0, 1 or no data opens the style menu. Result 1 with data 2, or any
        // other result, opens the plain login menu.
        if (result.holdsInt() && result.intOrZero() == 1 && (offered == 0 || offered == 1))
            openLoginStyleMenu();
        else
            openLoginMenu();
    }
}

// ------------------------------------------------------------ buttons

void TitleLayer::fadeNode(CCNode* node, bool in)
{
    // A node the layout did not bind stays null, so callers may pass the members untested.
    if (!node)
        return;
    node->stopActionByTag(kButtonFadeActionTag);
    // The casts give both branches one type; the conditional operator cannot join pointers to two
    // unrelated action classes.
    CCAction* fade = in ? static_cast<CCAction*>(CCFadeIn::create(kButtonFadeSeconds))
                        : static_cast<CCAction*>(CCFadeOut::create(kButtonFadeSeconds));
    fade->setTag(kButtonFadeActionTag);
    node->runAction(fade);
}

// The unused parameter lets this serve as an alert's callback too, which is how a failed visitor
// check brings the buttons back. They take taps from the start of the fade-in, not from its end.
void TitleLayer::showStartButtons(CCObject*)
{
    for (CCControlButton* button : {_buttonStart, _buttonOption}) {
        if (button) {
            button->setEnabledState(true);
            fadeNode(button, true);
        }
    }
    fadeNode(_bgOption, true);
    fadeNode(_bgStart, true);
}

void TitleLayer::hideStartButtons()
{
    for (CCControlButton* button : {_buttonStart, _buttonOption}) {
        if (button) {
            // Takes effect at once, while the fade-out is still running, so a quick second tap
            // cannot start the login twice.
            button->setEnabledState(false);
            fadeNode(button, false);
        }
    }
    fadeNode(_bgOption, false);
    fadeNode(_bgStart, false);
}

void TitleLayer::hideMenuLogin()
{
    // The buttons do not wait for this timeline: they are enabled and begin to fade in while it
    // plays.
    if (mAnimationManager)
        mAnimationManager->playSequenceNamed("HideMenuLogin");
    showStartButtons();
}

void TitleLayer::onStartClicked(CCObject*, unsigned int)
{
    // Until the configuration has come the account server's address is not
    // known: a start then would post its checks to nowhere. The tap waits
    // for it (its overlay is up, or its failure's message offers to ask
    // again).
    if (DatModule::sharedDatModule()->_routerConfig.holdsNull())
        return;
    // Hiding comes first, so one tap makes one visitor check. The plug-ins' logins are begun
    // before the check is posted, and their results come separately through onLoginResult.
    hideStartButtons();
    configurePlugins();
    sendVisitorCheck();
}

void TitleLayer::configurePlugins()
{
    PluginManager* manager = PluginManager::sharedPluginManager();
    // Base of the payment notify addresses and of the channel's login server. It comes from the
    // configuration, so this method must not run before the reply has been stored.
    const std::string url = DatModule::sharedDatModule()->_routerConfig["url"].stringOrEmpty();
    // A channel plug-in of another build: set up, heard and asked to log in.
    auto startDynamic = [this, manager](const char* name, const StringMap& info, bool overlay) {
        ProtocolDynamic* plugin = dynamic_cast<ProtocolDynamic*>(manager->getPlugin(name));
        if (!plugin)
            return;
        plugin->setDebugMode(true);
        plugin->configDeveloperInfo(info);
        // Set before login, so a result reported from inside that call still reaches
        // onLoginResult.
        plugin->setLoginResultListener(this);
        // After a failed check the player can press start again, and each press comes through
        // here. The search keeps a plug-in from being listed twice.
        if (std::find(m_attachedPlugins.begin(), m_attachedPlugins.end(), plugin) == m_attachedPlugins.end())
            m_attachedPlugins.push_back(plugin);
        plugin->login();
        if (overlay)
            showLoadingOverlay(this, this, kPluginOverlayZOrder);
    };
    // Payment plug-ins are only given their settings: they get no listener and no login here. One
    // that is absent or of another type is passed over.
    auto configureIap = [manager](const char* name, const StringMap& info) {
        if (ProtocolIAP* plugin = dynamic_cast<ProtocolIAP*>(manager->getPlugin(name)))
            plugin->configDeveloperInfo(info);
    };
    // The secrets are placeholders of each service's form; a deployment
    // puts its own in.
    startDynamic(
        "DynamicWdjPay", {{"WdjPayAppId", "000000000"}, {"WdjPayAppKey", std::string(32, '0')}}, false);
    startDynamic(
        "DynamicMZW", {{"WdjPayAppId", std::string(13, '0')}, {"WdjPayAppKey", std::string(13, '0')}}, false);
    configureIap("IAPGooglePlay", {{"test", "test"}});
    configureIap("IAPGrlpay",
        {{"GlrPayNotifyUrl", url + "/pay_qz_callback.php"}, {"GlrPayMerId", "abcd000"},
            {"GlrPayEncryptKey", "Ab000000"}});
    configureIap("IAPAlipay",
        {{"AlipayNotifyUrl", url + "/alipay_notify.php"}, {"AlipayPartner", std::string(16, '0')},
            {"AlipaySeller", std::string(16, '0')}, {"AlipayRsaPrivate", std::string(848, 'A')},
            {"AlipayPublic", std::string(216, 'A')}, {"AlipayPluginName", "alipay_plugin_20120428msp.apk"}});
    configureIap("IAPChinaMobile",
        {{"CMCPName", "示例内容提供示例内容提供"}, {"CMCPID", "000000"},
            {"CPServiceID", std::string(12, '0')}});
    // The channel's listener was set in onSceneEnter, so only its settings and the login remain.
    if (ProtocolDynamic* channel = channelPlugin()) {
        channel->configDeveloperInfo({{"loginServer", url}});
        channel->login();
        showLoadingOverlay(this, this, kPluginOverlayZOrder);
    }
    // This one needs no settings. Its overlay comes up only when the plug-in is present, because
    // the lambda returns early otherwise.
    startDynamic("DynamicNd91", {}, true);
}

void TitleLayer::onOptionClicked(CCObject*, unsigned int)
{
    hideStartButtons();
    // The options panel becomes a child of this layer, while the login panels are added to the
    // scene and centred there.
    CCNode* options =
        loadCCBPanel("cm_options.ccbi", this, CCNodeLoaderLibrary::sharedLoaderLibrary(), nullptr);
    if (options)
        addChild(options, kPanelZOrder, kPanelTag);
}

void TitleLayer::openLoginStyleMenu()
{
    // The panel goes beside this layer in the scene and not under it, so a layer without a parent
    // opens nothing and does not load the layout either.
    CCNode* scene = getParent();
    CCNode* menu = scene
        ? loadCCBPanel("menu_login_style.ccbi", this, CCNodeLoaderLibrary::sharedLoaderLibrary(), nullptr)
        : nullptr;
    if (!menu)
        return;
    centerPanel(menu);
    scene->addChild(menu, kPanelZOrder, kPanelTag);
}

// Takes the same steps as openLoginStyleMenu with the other layout. Both panels use the same
// z-order and tag on the scene, so code that looks one up by tag cannot tell from the tag which of
// them is open.
void TitleLayer::openLoginMenu()
{
    CCNode* scene = getParent();
    CCNode* menu = scene
        ? loadCCBPanel("menu_login.ccbi", this, CCNodeLoaderLibrary::sharedLoaderLibrary(), nullptr)
        : nullptr;
    if (!menu)
        return;
    centerPanel(menu);
    scene->addChild(menu, kPanelZOrder, kPanelTag);
}

void TitleLayer::onLogout()
{
    playClickSound();
    restartFromTitle(getParent(), kLogoutFadeSeconds);
}

void TitleLayer::onLoginResult(int code, const char*, const char*, const char* token)
{
    // Code 0 is success and any other value a failure, which gives the player the start buttons
    // back. On success the overlay is not touched here, because the login form has yet to be
    // posted and answered.
    if (code != 0) {
        showStartButtons();
        removeLoadingOverlay(this);
        return;
    }
    CCApplication* application = CCApplication::sharedApplication();
    // A missing application object counts as iPhone, which sets the form's flag just as an iPad
    // does.
    const int platform = application ? application->getTargetPlatform() : kTargetIphone;
    const std::string url = DatModule::sharedDatModule()->_routerConfig["url"].stringOrEmpty();
    // A null token goes into the form as an empty string; building a std::string from a null
    // pointer would be undefined.
    account::postForm(url + getLoginPhp(),
        account::channelLoginForm(token ? token : "", platform == kTargetIphone || platform == kTargetIpad),
        "login", this, CC_HTTP_RESPONSE_HANDLER(TitleLayer::onChannelLoginResponse));
}

void TitleLayer::onChannelLoginResponse(CCHttpClient*, CCHttpResponse* response)
{
    handleLoginReply(response, LoginReplyVariant::Title, this);
}

void TitleLayer::onUpgradeConfirmed(CCObject*)
{
    playClickSound();
    openUpgradeUrl();
}

// This and the overload below do the same for the two alert classes: the confirming button leads
// to onUpgradeConfirmed. A null pointer, as from an alert that could not be made, is passed over.
void TitleLayer::confirmUpgradeWith(NUIAlert* alert)
{
    if (alert)
        alert->setCallback(this, CC_MENU_HANDLER(TitleLayer::onUpgradeConfirmed));
}

void TitleLayer::confirmUpgradeWith(NUIAlertView* prompt)
{
    if (prompt)
        prompt->setOkCallback(this, CC_MENU_HANDLER(TitleLayer::onUpgradeConfirmed));
}

void TitleLayer::openUpgradeUrl()
{
    const JsonValue& login = DatModule::sharedDatModule()->_loginData;
    // Read through a const reference, so a reply without these members gives an empty address and
    // is left unchanged.
    const std::string url = login["data"]["client_upgrade"]["upgrade_url"].stringOrEmpty();
    if (url.empty())
        return;
    // The address comes from a server: only a web page goes to the system,
    // never a file, a program's own scheme or anything else it would open.
    if (!isWebAddress(url)) {
        CCConsoleLog("title: upgrade address refused, not an http or https address: %s", url.c_str());
        return;
    }
    DeviceHelper::sharedDeviceHelper()->openUrl(url);
}

// ------------------------------------------------------------ alerts and overlay

NUIAlert* TitleLayer::showTitleAlert(const char* key, CCNode* parent, int zOrder, int tag, CCMenuHandler onOk)
{
    // Without a parent no alert is made, and the caller gets null just as when creation fails.
    if (!parent)
        return nullptr;
    NUIAlert* alert = NUIAlert::createWithText(
        this, getLocalizedString(key).c_str(), getLocalizedString("globe_accpect").c_str());
    if (!alert)
        return nullptr;
    const CCSize window = CCDirector::sharedDirector()->getWinSize();
    const float scale = CCDirector::sharedDirector()->getContentScaleFactor();
    // Centres a 960 x 640 layout in the window. At scale 2 the layout measures 480 x 320, so in a
    // 568 x 320 window the alert sits at (44, 0).
    alert->setPosition(
        CCPoint((window.width - 960.0f / scale) * 0.5f, (window.height - 640.0f / scale) * 0.5f));
    if (onOk)
        alert->setCallback(this, onOk);
    // The alert is added last, with its place and callback already set, so it is complete when it
    // appears.
    parent->addChild(alert, zOrder, tag);
    return alert;
}

void TitleLayer::showOverlay()
{
    showLoadingOverlay(this, this, kOverlayZOrder);
}

// ------------------------------------------------------------ configuration

namespace {

// Every failure of the configuration (no network, a failed transfer, an
// unreadable or refused reply) says the server cannot be reached.
const char* const kUnreachableKey = "item_hint_061";

}  // namespace

// Also the callback of the failure alerts shown here and in onConfigurationResponse, so their
// button asks again. The parameter is there for that use and is not read.
void TitleLayer::requestConfiguration(CCObject*)
{
    // Asked once per data module: the restart starts a fresh one.
    if (!DatModule::sharedDatModule()->_routerConfig.holdsNull())
        return;
    // Status 0 is taken as no network: nothing is posted, and the player is told at once instead
    // of waiting for a transfer to fail.
    if (DeviceHelper::sharedDeviceHelper()->getNetworkStatus() == 0) {
        showTitleAlert(kUnreachableKey, this, kAlertZOrder, kAlertTag,
            CC_MENU_HANDLER(TitleLayer::requestConfiguration));
        removeLoadingOverlay(this);
        return;
    }
    // A script without the address gives "", which fails like any transfer.
    const char* address =
        RouterConfig::sharedRouterConfig()->getString(getRouterFileName().c_str(), "routerURL");
    const std::string url = address ? address : "";
    CCConsoleLog("rout_url=%s", url.c_str());
    // The version is encoded so that a character such as "&" or "=" in it cannot break up the
    // form.
    const std::string body =
        "ver=" + NetModule::urlEncode(DeviceHelper::sharedDeviceHelper()->getAppVersion());
    account::postForm(
        url, body, "router", this, CC_HTTP_RESPONSE_HANDLER(TitleLayer::onConfigurationResponse));
    // onConfigurationResponse takes the overlay down before it looks at the reply, so it goes on
    // success and failure alike.
    showOverlay();
    // The login panel the replies lead to is decoded while they come.
    prefetchPanelPictures("menu_login_style.ccbi");
}

void TitleLayer::onConfigurationResponse(CCHttpClient*, CCHttpResponse* response)
{
    bool transferred = false;
    const JsonValue reply = account::readReply(response, &transferred);
    removeLoadingOverlay(this);
    // A null reply covers both a failed transfer and a body that could not be read, so the two
    // need no separate branches here.
    if (reply.holdsNull()) {
        showTitleAlert(kUnreachableKey, getParent(), kPanelZOrder, kPanelTag,
            CC_MENU_HANDLER(TitleLayer::requestConfiguration));
        return;
    }
    const JsonValue& result = reply["result"];
    if (result.holdsInt() && result.intOrZero() == 1) {
        // A value other than null here lets onStartClicked go on and keeps requestConfiguration
        // from asking again. It is stored before the install report, which goes to the account
        // server the configuration names.
        DatModule::sharedDatModule()->_routerConfig = reply["data"];
        sendInstallReport();
        return;
    }
    showTitleAlert(kUnreachableKey, getParent(), kAlertZOrder, kAlertTag,
        CC_MENU_HANDLER(TitleLayer::requestConfiguration));
}

void TitleLayer::sendInstallReport()
{
    // With no tag, target or handler the report is sent and forgotten: its reply is not read and a
    // failure is not shown.
    account::postAccountForm(
        account::kCountInstallPath, account::countInstallForm(), nullptr, nullptr, nullptr);
}

// ------------------------------------------------------------ visitor check

void TitleLayer::sendVisitorCheck()
{
    // The reply comes to onVisitorCheckResponse, which removes the overlay put up below before it
    // judges the reply.
    account::postAccountForm(account::kCanVisitorPath, account::canVisitorForm(), "can_visitor", this,
        CC_HTTP_RESPONSE_HANDLER(TitleLayer::onVisitorCheckResponse));
    showOverlay();
}

void TitleLayer::onVisitorCheckResponse(CCHttpClient*, CCHttpResponse* response)
{
    bool transferred = false;
    const JsonValue reply = account::readReply(response, &transferred);
    removeLoadingOverlay(this);
    // onStartClicked has hidden the buttons, so both failure alerts lead back to showStartButtons.
    // Without that the player could not try again.
    const CCMenuHandler buttonsBack = CC_MENU_HANDLER(TitleLayer::showStartButtons);
    if (!transferred) {
        showTitleAlert("item_hint_082", getParent(), kPanelZOrder, kPanelTag, buttonsBack);
        return;
    }
    // Only the type is checked here. An integer 0 passes as well, because sequenceDidComplete
    // sorts the values; a missing or non-integer result gets its own message, apart from the
    // failed transfer's.
    if (!reply["result"].holdsInt()) {
        showTitleAlert("item_hint_083", getParent(), kPanelZOrder, kPanelTag, buttonsBack);
        return;
    }
    // Kept whole and before the timeline starts, because sequenceDidComplete reads "result" and
    // "data" from it when ShowMenuLogin ends.
    DatModule::sharedDatModule()->_accountInfo = reply;
    if (mAnimationManager)
        mAnimationManager->playSequenceNamed("ShowMenuLogin");
}
