#pragma once

#include "game/flow/account/EditSlide.h"

#include <cstdint>

#include "engine/layout/CCLayerLoader.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "engine/scene/CCLayer.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"
#include "game/ui/text/HGNativeTextField.h"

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
class LoginLayer : public engine::CCLayer,
                   public PanelBinding,
                   public engine::extension::CCNodeLoaderListener,
                   public HGNativeTextFieldDelegate {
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

    bool touchBegan(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchMoved(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchEnded(engine::CCTouch* touch, engine::CCEvent* event) override;

    // Leaving with a field still being edited puts the title back at rest.
    void onSceneExit() override;

    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    void onTextFieldBeginEditing(HGNativeTextField* sender) override;
    void onTextFieldEndEditing(HGNativeTextField* sender) override;
    void onTextFieldReturn(HGNativeTextField* sender) override;

    void onButtonLogin(engine::CCObject* sender);
    void onButtonRegister(engine::CCObject* sender);
    void onButtonForgotPassword(engine::CCObject* sender);
    void onButtonRememberPassword(engine::CCObject* sender);
    void onButtonHideKeyboard(engine::CCObject* sender);
    // The forgot-password question's buttons.
    void onForgotConfirmed(engine::CCObject* sender);
    void onForgotDeclined(engine::CCObject* sender);
    // Both fields shown (also the OK of the empty e-mail message).
    void showFields(engine::CCObject* sender = nullptr);
    void hideFields();

    void onLoginReply(engine::extension::CCHttpClient* client, engine::extension::CCHttpResponse* response);
    void onVisitorCheckReply(
        engine::extension::CCHttpClient* client, engine::extension::CCHttpResponse* response);
    void onForgotPasswordReply(
        engine::extension::CCHttpClient* client, engine::extension::CCHttpResponse* response);

    // The message on the container, the title buttons back, the panel gone.
    void failAndReturn(const char* key);

    HGNativeTextField* getUsernameField() const { return usernameField; }
    HGNativeTextField* getPasswordField() const { return passwordField; }
    engine::CCSprite* getSpriteChecked() const { return m_pSpriteChecked; }
    engine::CCMenuItemImage* getMenuItemRP() const { return m_pMenuItemRP; }
    engine::CCMenuItemImage* getButtonFP() const { return m_pButtonFP; }
    bool isRememberPassword() const { return rememberPassword; }
    int32_t getEditingCount() const { return m_slide.editingCount(); }

private:
    engine::CCNode* container() const { return getParent(); }
    void showOverlay(int zOrder);

    engine::CCLabelTTF* m_pLabelPassword = nullptr;
    engine::CCLabelTTF* m_pLabelUsername = nullptr;
    HGNativeTextField* usernameField = nullptr;  // a child of the labels' parent
    HGNativeTextField* passwordField = nullptr;
    bool rememberPassword = false;
    engine::CCMenuItemImage* m_pButtonFP = nullptr;
    engine::CCMenuItemImage* m_pButtonRP = nullptr;
    engine::CCMenuItemImage* m_pMenuItemRP = nullptr;
    engine::CCSprite* m_pSpriteChecked = nullptr;
    engine::CCLabelTTF* mTipLabel = nullptr;
    // Where the panel and the title node rest while no field is edited.
    EditSlide m_slide;
};

PANEL_LOADER(LoginLayer, engine::extension::CCLayerLoader);
