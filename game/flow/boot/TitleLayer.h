#pragma once

#include <vector>

#include <cstddef>

#include "engine/layout/CCBAnimationManager.h"
#include "engine/layout/CCLayerLoader.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "engine/scene/CCLayer.h"
#include "game/flow/account/TitleHost.h"
#include "game/foundation/plugins/PluginListeners.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"

namespace engine {
class CCLabelTTF;
class CCSprite;
namespace extension {
class CCControlButton;
class CCHttpClient;
class CCHttpResponse;
}  // namespace extension
namespace plugin {
class ProtocolDynamic;
}  // namespace plugin
}  // namespace engine

class NUIAlert;
class NUIAlertView;
class NUIEffectsView;

// The loaders the title registers in the shared library on every entry, in
// this order, for the panels of the login road and the toolkit's widgets
// they use. A name the library already holds keeps its first loader.
extern const char* const kTitleLoaderNames[];
extern const std::size_t kTitleLoaderCount;

// The title screen, root of "title.ccbi" and hub of the login road. Entering,
// it plays the opening music, registers the login road's loaders, loads the
// string table and asks the configuration service (the address "routerURL"
// of "router.lua") where the account server is; a good answer is kept in the
// data module and the installation is reported to that server. Its start and
// option buttons wait, invisible and disabled, for the opening timeline to
// end. Start asks the account server whether this device may play as a
// visitor; the answer plays "ShowMenuLogin", at whose end the login-style or
// the login menu opens on the title scene. The login road's panels call
// hideMenuLogin when they close or fail, which brings the buttons back.
//
// Failures are shown as title alerts: one-button boxes placed so that their
// design rectangle sits in the window's middle, with the text of a string
// table key and the button text "globe_accpect".
class TitleLayer : public engine::CCLayer,
                   public PanelBinding,
                   public engine::extension::CCNodeLoaderListener,
                   public engine::extension::CCBAnimationManagerDelegate,
                   public engine::plugin::LoginResultListener,
                   public engine::plugin::LogoutListener,
                   public TitleHost {
public:
    PANEL_BINDINGS_DECLARE(TitleLayer)

    // Provides the loaders of the panels the title opens: the login road's
    // (login style, login, register, server list, upgrade) and its options'.
    static void provideLoginRoadLoaders();

    // Where the title puts what it shows: its message boxes on itself (no
    // network, an unusable configuration answer) or on the title scene (the
    // rest), the login menus on the title scene, the options panel on itself.
    static constexpr int kPanelTag = 1;
    static constexpr int kPanelZOrder = 1;
    static constexpr int kAlertTag = 127;
    static constexpr int kAlertZOrder = 127;
    static constexpr int kOverlayZOrder = 1;
    static constexpr int kEffectsViewTag = 0;
    // The seconds the buttons take to fade in or out.
    static constexpr float kButtonFadeSeconds = 0.5f;
    // The seconds after entering at which the opening sound plays.
    static constexpr float kOpeningSoundDelay = 1.5f;
    // The seconds of the fade to the restart after a logout.
    static constexpr float kLogoutFadeSeconds = 1.0f;

    static TitleLayer* create();
    ~TitleLayer() override;

    void onSceneEnter() override;
    void onSceneExit() override;
    void sequenceDidComplete(const char* sequenceName) override;
    // The channel account logged out: back to the title through the restart.
    void onLogout() override;

    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    // Both buttons enabled and faded in, then their backdrops. Also the OK
    // handler of the visitor-check alerts (the sender is not read).
    void showStartButtons(engine::CCObject* sender = nullptr) override;
    // A channel login's outcome: a failed or cancelled one brings the
    // buttons back and removes one loading overlay.
    void onLoginResult(int code, const char* message, const char* userId, const char* token) override;
    // The account server's answer to a successful channel login.
    void onChannelLoginResponse(
        engine::extension::CCHttpClient* client, engine::extension::CCHttpResponse* response);

    // Both buttons disabled and faded out, then their backdrops.
    void hideStartButtons();
    // "HideMenuLogin", then the buttons come back.
    void hideMenuLogin() override;
    // "menu_login_style.ccbi" / "menu_login.ccbi", centred, on the title
    // scene at z 1 with tag 1.
    void openLoginStyleMenu();
    void openLoginMenu() override;
    // The upgrade prompts' OK: the click, then openUpgradeUrl (the sender is
    // not read).
    void onUpgradeConfirmed(engine::CCObject* sender = nullptr);
    // Opens the last account login's "upgrade_url" in the browser, but only
    // an http or https address; anything else is logged and left alone.
    void openUpgradeUrl();
    void confirmUpgradeWith(NUIAlert* alert) override;
    void confirmUpgradeWith(NUIAlertView* prompt) override;
    // The layout's timelines; this layer becomes their delegate.
    void setAnimationManager(engine::extension::CCBAnimationManager* manager);

    // Sends the configuration request with the loading overlay, unless the
    // data module already holds an answer. Also the OK handler of every
    // configuration alert (the sender is not read).
    void requestConfiguration(engine::CCObject* sender = nullptr);
    void onConfigurationResponse(
        engine::extension::CCHttpClient* client, engine::extension::CCHttpResponse* response);
    // Counts the install at the account server; the answer is not read.
    void sendInstallReport();
    // Asks the account server whether this device may play as a visitor,
    // with the loading overlay.
    void sendVisitorCheck();
    void onVisitorCheckResponse(
        engine::extension::CCHttpClient* client, engine::extension::CCHttpResponse* response);

    void onStartClicked(engine::CCObject* sender, unsigned int controlEvent);
    void onOptionClicked(engine::CCObject* sender, unsigned int controlEvent);
    void playOpeningSound();

    engine::CCLabelTTF* getLabelVersion() const { return _labelVersion; }
    engine::extension::CCControlButton* getButtonStart() const { return _buttonStart; }
    engine::extension::CCControlButton* getButtonOption() const { return _buttonOption; }
    engine::CCSprite* getBgStart() const { return _bgStart; }
    engine::CCSprite* getBgOption() const { return _bgOption; }
    engine::CCNode* getNodeTitle() const override { return m_pNodeTitle; }
    engine::CCSprite* getSpriteBg() const { return m_pSpriteBg; }
    engine::extension::CCBAnimationManager* getAnimationManager() const { return mAnimationManager; }
    NUIEffectsView* getEffectsView() const { return effectsView; }

private:
    // A title alert with the text of `key`, added to `parent` (nothing when
    // there is none); `onOk`, when set, is called on this layer.
    NUIAlert* showTitleAlert(
        const char* key, engine::CCNode* parent, int zOrder, int tag, engine::CCMenuHandler onOk);
    // The loading overlay on this layer.
    void showOverlay();
    // The route configuration's channel plug-in when it is an account
    // plug-in; null otherwise.
    static engine::plugin::ProtocolDynamic* channelPlugin();
    // Stops being the login-result listener of the plug-in it attached to.
    void detachFromChannel();
    // Fades a button or backdrop to full or no opacity, in place of a fade
    // still running on it.
    static void fadeNode(engine::CCNode* node, bool in);

    engine::CCLabelTTF* _labelVersion = nullptr;
    engine::extension::CCControlButton* _buttonStart = nullptr;
    engine::extension::CCControlButton* _buttonOption = nullptr;
    engine::CCSprite* _bgStart = nullptr;
    engine::CCSprite* _bgOption = nullptr;
    engine::CCNode* m_pNodeTitle = nullptr;
    engine::CCSprite* m_pSpriteBg = nullptr;
    engine::extension::CCBAnimationManager* mAnimationManager = nullptr;
    NUIEffectsView* effectsView = nullptr;  // a child, not retained here
    // The channel plug-in this layer listens to (plug-ins live as long as
    // the process), so that letting go needs no second look-up.
    // Sets up the channel and payment plug-ins of every build and starts
    // the channel login where there is one.
    void configurePlugins();
    static constexpr int kPluginOverlayZOrder = 1;

    engine::plugin::ProtocolDynamic* m_pListenedChannel = nullptr;
    // Every plug-in the start walk made this layer the login listener of.
    std::vector<engine::plugin::ProtocolDynamic*> m_attachedPlugins;
};

PANEL_LOADER(TitleLayer, engine::extension::CCLayerLoader);
