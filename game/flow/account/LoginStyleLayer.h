#pragma once

#include "engine/layout/CCLayerLoader.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "engine/scene/CCLayer.h"
#include "game/foundation/plugins/PluginListeners.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"

namespace engine {
class CCLabelTTF;
class CCMenuItemImage;
namespace extension {
class CCHttpClient;
class CCHttpResponse;
}  // namespace extension
}  // namespace engine

// The title's choice of login ("menu_login_style.ccbi"): visitor, e-mail
// account, Facebook and 360. It sits on the node that holds the title layer
// under tag 0. A plug-in keeps the panel as its login-result listener
// without owning it, so the panel detaches itself from every plug-in it
// attached to when it leaves the stage: a late result reaches no freed panel.
class LoginStyleLayer : public engine::CCLayer,
                        public PanelBinding,
                        public engine::extension::CCNodeLoaderListener,
                        public engine::plugin::LoginResultListener {
public:
    PANEL_BINDINGS_DECLARE(LoginStyleLayer)

    static constexpr int kOverlayTag = 128;
    static constexpr int kOverlayZOrder = 128;
    static constexpr int kMessageZOrder = 1;
    static constexpr int kMessageTag = 1;
    static constexpr int kAlertZOrder = 127;
    static constexpr int kAlertTag = 127;

    static LoginStyleLayer* create();
    ~LoginStyleLayer() override;

    void onSceneExit() override;

    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    void onLoginResult(int code, const char* message, const char* userId, const char* token) override;

    void onButtonLoginVisitor(engine::CCObject* sender);
    void onButtonLoginAccount(engine::CCObject* sender);
    void onButtonLoginFacebook(engine::CCObject* sender);
    void onButtonLoginQiHoo(engine::CCObject* sender);
    void onLoginReply(engine::extension::CCHttpClient* client, engine::extension::CCHttpResponse* response);

    // The message on the container, the title buttons back, the panel gone.
    void failAndReturn(const char* key);

    engine::CCMenuItemImage* getButtonVisitor() const { return m_lButtonVisitor; }
    engine::CCLabelTTF* getLabelVisitor() const { return m_lLabelVisitor; }
    bool isVisitorLoginPending() const { return visitorLoginPending; }

private:
    void showOverlay();
    void detachFromPlugins();

    engine::CCMenuItemImage* m_lButtonAccount = nullptr;
    engine::CCMenuItemImage* m_lButtonVisitor = nullptr;
    engine::CCLabelTTF* m_lLabelVisitor = nullptr;
    engine::CCLabelTTF* m_lLabelAccount = nullptr;
    bool visitorLoginPending = false;
};

PANEL_LOADER(LoginStyleLayer, engine::extension::CCLayerLoader);
