#pragma once

#include <cstdint>
#include <vector>

#include "engine/layout/CCLayerLoader.h"
#include "game/flow/account/AccountFormLayer.h"
#include "game/ui/panels/PanelLoader.h"

namespace engine {
class CCLabelTTF;
class CCMenuItemImage;
class CCSprite;
namespace extension {
class CCHttpClient;
class CCHttpResponse;
}  // namespace extension
}  // namespace engine

// The e-mail account panel of the title screen ("menu_login.ccbi"): e-mail
// and password fields lying over the layout's labels, a remember-password
// tick, and log in, register and forgot-password buttons. It sits on the
// node that holds the title layer (its "container", where the title layer is
// the child with tag 0). Every failure shows its message there, brings the
// title buttons back and closes the panel.
class LoginLayer : public AccountFormLayer {
public:
    PANEL_BINDINGS_DECLARE(LoginLayer)

    static constexpr int kOverlayTag = 128;
    static constexpr int kOverlayZOrder = 128;
    static constexpr int kCheckOverlayZOrder = 1;
    static constexpr int kRegisterZOrder = 125;
    static constexpr int kRegisterTag = 125;
    static constexpr int kQuestionZOrder = 126;
    static constexpr int kQuestionTag = 126;
    static constexpr int kAlertZOrder = 127;
    static constexpr int kAlertTag = 127;

    static LoginLayer* create();

    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    void onButtonLogin(engine::CCObject* sender);
    // The close button (and the back key, which presses it) leaves the panel
    // as a failure does, without a message: the title buttons come back.
    // Nothing while a request or a question is open.
    void onButtonClose(engine::CCObject* sender = nullptr);
    void onButtonRegister(engine::CCObject* sender);
    void onButtonForgotPassword(engine::CCObject* sender);
    void onButtonRememberPassword(engine::CCObject* sender);
    // The forgot-password question's buttons.
    void onForgotConfirmed(engine::CCObject* sender);
    void onForgotDeclined(engine::CCObject* sender);
    void onLoginReply(engine::extension::CCHttpClient* client, engine::extension::CCHttpResponse* response);
    void onVisitorCheckReply(
        engine::extension::CCHttpClient* client, engine::extension::CCHttpResponse* response);
    void onForgotPasswordReply(
        engine::extension::CCHttpClient* client, engine::extension::CCHttpResponse* response);

    // The message on the container, the title buttons back, the panel gone.
    void failAndReturn(const char* key);

    engine::CCSprite* getSpriteChecked() const { return m_pSpriteChecked; }
    engine::CCMenuItemImage* getMenuItemRP() const { return m_pMenuItemRP; }
    engine::CCMenuItemImage* getButtonFP() const { return m_pButtonFP; }
    bool isRememberPassword() const { return rememberPassword; }
    int32_t getEditingCount() const { return m_slide.editingCount(); }

private:
    void showOverlay(int zOrder);

    bool rememberPassword = false;
    engine::CCMenuItemImage* m_pButtonFP = nullptr;
    engine::CCMenuItemImage* m_pButtonRP = nullptr;
    engine::CCMenuItemImage* m_pMenuItemRP = nullptr;
    engine::CCSprite* m_pSpriteChecked = nullptr;
    engine::CCLabelTTF* mTipLabel = nullptr;
};

PANEL_LOADER(LoginLayer, engine::extension::CCLayerLoader);
