/*
 * Runs the options panel: two volume sliders, a form that binds an email and password to the
 * current account, the logout, a partner entry and the buttons that open further panels. Loading
 * the layout builds the sliders and native text fields over its placeholders, and leaving the
 * stage stores the volumes. The form is checked here, posted to the account server and answered in
 * onBindResponse, with m_pBindOverlay kept between the two. Message boxes and further panels are
 * added to the panel's parent, one z above it, so they need the panel to be on the stage. Since
 * the native fields draw over everything, they are hidden while a message box is up.
 */
#include "game/flow/ingame/CMOptions.h"

#include <string>

#include "engine/base/CCCommon.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenu.h"
#include "engine/network/CCHttpResponse.h"
#include "engine/platform/CCUserDefault.h"
#include "engine/platform/SimpleAudioEngine.h"
#include "engine/platform/desktop/CCApplication.h"
#include "engine/scene/CCDirector.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/transitions/CCTransition.h"
#include "engine/ui/CCControlSlider.h"
#include "game/flow/account/AccountForms.h"
#include "game/flow/account/FormFields.h"
#include "game/flow/boot/TitleScene.h"
#include "game/flow/options/VolumeSlider.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/device/DeviceHelper.h"
#include "game/foundation/device/SndModule.h"
#include "game/foundation/plugins/PluginManager.h"
#include "game/foundation/plugins/ProtocolDynamic.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/links/SocialLink.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"

using namespace engine;
using namespace engine::extension;
using engine::plugin::PluginManager;
using engine::plugin::ProtocolDynamic;
using formfields::fieldOverLabel;
using formfields::fieldText;
using JsonBox::JsonValue;

namespace {

// Without an application object this answers iPhone, so onButtonEnterLingQian then takes its
// channel branch.
int targetPlatform()
{
    CCApplication* application = CCApplication::sharedApplication();
    return application ? application->getTargetPlatform() : kTargetIphone;
}

}  // namespace

CMOptions* CMOptions::create()
{
    return createPanelWithLayerInit<CMOptions>();
}

// The overlay is still held here when the panel goes before onBindResponse has run; this gives
// back the reference taken in onButtonBind.
CMOptions::~CMOptions()
{
    CC_SAFE_RELEASE(m_pBindOverlay);
}

// ------------------------------------------------------------ the layout

PANEL_BINDINGS(CMOptions, PanelBinding, PANEL_MEMBER(CMOptions, m_pNodeBind),
    PANEL_MEMBER(CMOptions, m_pSpriteSliderSound), PANEL_MEMBER(CMOptions, m_pNodeVolumn),
    PANEL_MEMBER(CMOptions, m_pNodeOptions), PANEL_MEMBER(CMOptions, m_pSpriteSliderMusic),
    PANEL_MEMBER(CMOptions, m_pLabelUsername), PANEL_MEMBER(CMOptions, m_pMenuEnterLingQian),
    PANEL_MEMBER(CMOptions, m_pLabelPasswordConfirm), PANEL_MEMBER(CMOptions, m_pLabelEnterLingQian),
    PANEL_MEMBER(CMOptions, m_pLabelPassword), PANEL_MEMBER(CMOptions, m_pLabelVersion),
    PANEL_MENU(CMOptions, "onButtonCredit", onButtonCredit),
    PANEL_MENU(CMOptions, "onButtonLogout", onButtonLogout),
    PANEL_MENU(CMOptions, "onButtonEnterLingQian", onButtonEnterLingQian),
    PANEL_MENU(CMOptions, "onButtonCloseForm", onButtonCloseForm),
    PANEL_MENU(CMOptions, "onButtonBind", onButtonBind), PANEL_MENU(CMOptions, "onButtonFaq", onButtonFaq),
    PANEL_MENU(CMOptions, "onButtonMail", onButtonMail))

void CMOptions::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    if (m_pLabelVersion)
        m_pLabelVersion->setString(("Ver " + DeviceHelper::sharedDeviceHelper()->getAppVersion()).c_str());
    // The sheet goes into the frame cache first, so its frames are there by the time the two
    // sliders are built.
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(volumeslider::kSheet);
    m_pSliderMusic =
        volumeslider::create(m_pSpriteSliderMusic, this, CC_CONTROL_HANDLER(CMOptions::onMusicSliderChanged));
    m_pSliderSound = volumeslider::create(
        m_pSpriteSliderSound, this, CC_CONTROL_HANDLER(CMOptions::onEffectSliderChanged));
    // Setting a value tells the handlers, so the audio takes the saved
    // volumes now.
    if (m_pSliderMusic)
        m_pSliderMusic->setSliderValue(volumeslider::savedMusicVolume());
    if (m_pSliderSound)
        m_pSliderSound->setSliderValue(volumeslider::savedEffectVolume());
    m_pTextFieldUsername = fieldOverLabel(m_pLabelUsername, this, false);
    m_pTextFieldPassword = fieldOverLabel(m_pLabelPassword, this, true);
    m_pTextFieldPasswordConfirm = fieldOverLabel(m_pLabelPasswordConfirm, this, true);
}

// ------------------------------------------------------------ the stage

void CMOptions::onSceneEnter()
{
    CCLayer::onSceneEnter();
    // The partner entry shows on every platform; what it does differs.
    if (m_pLabelEnterLingQian)
        m_pLabelEnterLingQian->setVisible(true);
    if (m_pMenuEnterLingQian)
        m_pMenuEnterLingQian->setVisible(true);
}

void CMOptions::onSceneExit()
{
    CCLayer::onSceneExit();
    // Every way out passes here, so the volumes are saved whichever way the
    // panel closes.
    volumeslider::saveVolumes(m_pSliderMusic, m_pSliderSound);
}

// Reached from onButtonLogout when no channel will report, and otherwise from the channel's own
// report. The click is played here because onButtonLogout plays none. If the reload scene or the
// fade cannot be made, the current scene simply stays.
void CMOptions::onLogout()
{
    playClickSound();
    if (ReloadScene* reload = ReloadScene::create()) {
        if (CCTransitionFade* fade = CCTransitionFade::create(1.0f, reload, ccBLACK))
            CCDirector::sharedDirector()->replaceScene(fade);
    }
}

// ------------------------------------------------------------ volumes

void CMOptions::onMusicSliderChanged(CCObject* sender, unsigned int)
{
    // The slider's value is passed on unscaled and heard while it is being moved; storing it waits
    // for onSceneExit.
    if (CCControlSlider* slider = dynamic_cast<CCControlSlider*>(sender))
        SimpleAudioEngine::sharedEngine()->setBackgroundMusicVolume(slider->sliderValue());
}

void CMOptions::onEffectSliderChanged(CCObject* sender, unsigned int)
{
    if (CCControlSlider* slider = dynamic_cast<CCControlSlider*>(sender))
        SimpleAudioEngine::sharedEngine()->setEffectsVolume(slider->sliderValue());
}

// ------------------------------------------------------------ fields

void CMOptions::onTextFieldBeginEditing(HGNativeTextField*)
{
    m_slide.begin(this, nullptr);
}

void CMOptions::onTextFieldEndEditing(HGNativeTextField*)
{
    m_slide.end(this, nullptr);
}

// Return submits nothing: the form is sent from onButtonBind alone.
void CMOptions::onTextFieldReturn(HGNativeTextField*)
{ }

// A field can be null, so each is tested. Hiding and showing are paired through showFormAlert and
// onFormAlertClosed, except after a successful bind, where the fields stay hidden until the panel
// closes.
void CMOptions::showFields(bool shown)
{
    for (HGNativeTextField* field : {m_pTextFieldUsername, m_pTextFieldPassword, m_pTextFieldPasswordConfirm})
        if (field)
            field->setFieldVisible(shown);
}

void CMOptions::showFormAlert(const char* key)
{
    // The box becomes a sibling of this panel, not a child: with the panel at z 1 it stands at z
    // 2. Without a parent or an alert the function leaves before hiding the fields, so they cannot
    // be left hidden with no box to bring them back.
    CCNode* parent = getParent();
    NUIAlert* alert = parent ? NUIAlert::createWithText(this, getLocalizedString(key).c_str(),
                                   getLocalizedString("globe_accpect").c_str())
                             : nullptr;
    if (!alert)
        return;
    // This handler is what shows the fields again; a form alert without it would leave them
    // hidden.
    alert->setCallback(this, CC_MENU_HANDLER(CMOptions::onFormAlertClosed));
    parent->addChild(alert, getZOrder() + 1, kAlertTag);
    // The fields draw above everything, the message box included.
    showFields(false);
}

void CMOptions::onFormAlertClosed(CCObject*)
{
    showFields(true);
}

// ------------------------------------------------------------ binding

void CMOptions::onButtonBind(CCObject*)
{
    playClickSound();
    // The three texts are read once, so the checks and the request work on the same values. The
    // first failing check decides the message: a completely empty form reports the password,
    // item_hint_091, and not the email.
    const std::string email = fieldText(m_pTextFieldUsername);
    const std::string password = fieldText(m_pTextFieldPassword);
    const std::string confirmation = fieldText(m_pTextFieldPasswordConfirm);
    // Only emptiness is checked here: the account server judges the rest.
    if (password.empty()) {
        showFormAlert("item_hint_091");
        return;
    }
    if (email.empty()) {
        showFormAlert("item_hint_092");
        return;
    }
    // Both other texts are non-empty by now, so an empty confirmation is caught here too: "abc"
    // against "" gives item_hint_093.
    if (confirmation != password) {
        showFormAlert("item_hint_093");
        return;
    }
    // Binding goes through the register path, which is why onBindResponse turns refusal codes into
    // text with registerRefusalKey.
    account::postAccountForm(account::kRegisterPath, account::bindAccountForm(email, password), "register",
        this, CC_HTTP_RESPONSE_HANDLER(CMOptions::onBindResponse));
    if (CCNode* parent = getParent()) {
        CCNode* overlay = showLoadingOverlay(parent, this, getZOrder() + 1);
        if (overlay) {
            // The overlay belongs to the parent, so it is retained to keep the pointer valid
            // whatever happens to it there. The new one is retained before the old one is
            // released, which also holds if both are the same object.
            overlay->retain();
            CC_SAFE_RELEASE(m_pBindOverlay);
            m_pBindOverlay = overlay;
        }
    }
}

void CMOptions::onBindResponse(CCHttpClient*, CCHttpResponse* response)
{
    // This comes before every early return, so the overlay goes away whatever the reply says, and
    // even when the panel itself is already gone.
    if (m_pBindOverlay) {
        m_pBindOverlay->removeFromParentAndCleanup(true);
        CC_SAFE_RELEASE_NULL(m_pBindOverlay);
    }
    // A panel closed while the request was out has nobody to show the
    // answer to; the account stays as the server left it until the next
    // login reads it.
    if (!getParent())
        return;
    // Failures are told apart in order: nothing transferred gives item_hint_082, an unreadable
    // reply item_hint_083, and a readable refusal its own text.
    bool transferred = false;
    const JsonValue reply = account::readReply(response, &transferred);
    if (!transferred) {
        showFormAlert("item_hint_082");
        return;
    }
    // A reply without an integer "result" is no answer: it could not be
    // read (a missing result would read as a refusal naming the wrong cause).
    if (reply.holdsNull() || !reply["result"].holdsInt()) {
        showFormAlert("item_hint_083");
        return;
    }
    // Only 1 means accepted. With "result" 0 and "data" 2, for example, the text is the one
    // registerRefusalKey gives for 2.
    if (reply["result"].intOrZero() != 1) {
        showFormAlert(account::registerRefusalKey(reply["data"].intOrZero()));
        return;
    }
    // Stored only once the server has accepted, so a refused form leaves the earlier stored login
    // as it was.
    CCUserDefault* defaults = CCUserDefault::sharedUserDefault();
    defaults->setStringForKey("username", fieldText(m_pTextFieldUsername));
    defaults->setStringForKey("password", fieldText(m_pTextFieldPassword));
    // Clears the visitor mark in the data held in memory, so code reading it sees the bound
    // account without a new login.
    DatModule::sharedDatModule()->_accountInfo["is_visitor"] = JsonValue(false);
    defaults->flush();
    NUIAlert* alert = NUIAlert::createWithText(
        this, getLocalizedString("item_hint_084").c_str(), getLocalizedString("globe_accpect").c_str());
    if (alert) {
        getParent()->addChild(alert, getZOrder() + 1, kAlertTag);
        // OK closes the whole panel here instead of bringing the fields back, as the form has done
        // its work.
        alert->setCallback(this, CC_MENU_HANDLER(CMOptions::onButtonCloseForm));
    }
    showFields(false);
}

// ------------------------------------------------------------ buttons

void CMOptions::onButtonCloseForm(CCObject*)
{
    playClickSound();
    // Removal can free this panel, so no member may be used after it. It also runs onSceneExit,
    // which saves the volumes.
    removeFromParentAndCleanup(true);
}

void CMOptions::onButtonLogout(CCObject*)
{
    DatModule::sharedDatModule()->trackOnlineDuration();
    const std::string channel = getProtocolType();
    bool channelReports = false;
    // The channel and two fixed plug-ins are each asked to log out. An empty channel name is
    // skipped, and a name with no matching plug-in is passed over.
    const std::string names[] = {channel, "DynamicWdjPay", "DynamicFacebook"};
    for (const std::string& name : names) {
        if (name.empty())
            continue;
        if (auto* plugin = dynamic_cast<ProtocolDynamic*>(
                PluginManager::sharedPluginManager()->getPlugin(name.c_str()))) {
            plugin->logout();
            // Only the channel's plug-in counts as one that will report. If just "DynamicFacebook"
            // is present, it is logged out but the flag stays false and the title is reached
            // directly.
            channelReports = channelReports || name == channel;
        }
    }
    // With a channel the restart comes from its logout report. Without one
    // nobody reports: the panel goes back to the title itself.
    if (channelReports) {
        CCConsoleLog("Logout: waiting for the channel %s to report the logout", channel.c_str());
        return;
    }
    CCConsoleLog("Logout: no channel account to wait for; back to the title");
    onLogout();
}

void CMOptions::onButtonEnterLingQian(CCObject*)
{
    // Android closes the panel with a click sound. On iPhone and iPad a channel plug-in opens its
    // user centre and the panel stays open; without one, and on other platforms, the panel just
    // closes.
    const int platform = targetPlatform();
    if (platform == kTargetAndroid) {
        playClickSound();
        // The partner's game client exists only in Android builds; the
        // desktop has none to start.
        CCConsoleLog("ProtocolPinMoney start");
        removeFromParentAndCleanup(true);
        return;
    }
    if (platform == kTargetIphone || platform == kTargetIpad) {
        const std::string channel = getProtocolType();
        auto* plugin = channel.empty()
            ? nullptr
            : dynamic_cast<ProtocolDynamic*>(
                  PluginManager::sharedPluginManager()->getPlugin(channel.c_str()));
        if (plugin) {
            plugin->enterUserCenter();
            return;
        }
    }
    removeFromParentAndCleanup(true);
}

void CMOptions::openSubPanel(const char* file, const char* className)
{
    CCNode* parent = getParent();
    if (!parent)
        return;
    // The class's loader has to be in the library before the file is read, so that the layout's
    // root can be built as that class.
    CCNodeLoaderLibrary* library = CCNodeLoaderLibrary::sharedLoaderLibrary();
    registerPanelLoader(library, className);
    CCNode* panel = loadCCBPanel(file, this, library, nullptr);
    if (!panel)
        return;
    centerPanel(panel);
    // The new panel is a sibling one z above this one, so it covers the options while they stay in
    // place underneath.
    parent->addChild(panel, getZOrder() + 1, kSubPanelTag);
}

void CMOptions::onButtonCredit(CCObject*)
{
    playClickSound();
    openSubPanel("menu_credit.ccbi", "MCredit");
}

void CMOptions::onButtonMail(CCObject*)
{
    playClickSound();
    openSubPanel("menu_options_mail.ccbi", "MMail");
}

void CMOptions::onButtonFaq(CCObject*)
{
    playClickSound();
    CCNode* parent = getParent();
    if (!parent)
        return;
    // The FAQ is opened from the data module's _faq instead of a layout file, but takes the same
    // parent, z and tag as the panels of openSubPanel.
    SocialLinks::get().openAnnouncement(
        this, parent, getZOrder() + 1, kSubPanelTag, DatModule::sharedDatModule()->_faq, "FAQ", 0);
}
