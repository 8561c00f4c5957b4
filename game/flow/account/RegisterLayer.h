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
class CCLabelBMFont;
class CCLabelTTF;
class CCMenuItemImage;
namespace extension {
class CCHttpClient;
class CCHttpResponse;
}  // namespace extension
}  // namespace engine

// The new-account panel ("menu_register.ccbi"): e-mail, password and its
// confirmation. The login panel opens it on the node that holds the title
// layer; a registration that goes through stores the account and hands back
// to a new login panel. When the device already plays as a visitor, the
// player chooses first whether the new account takes that visitor over.
class RegisterLayer : public engine::CCLayer,
                      public PanelBinding,
                      public engine::extension::CCNodeLoaderListener,
                      public HGNativeTextFieldDelegate {
public:
    PANEL_BINDINGS_DECLARE(RegisterLayer)

    static constexpr int kOverlayTag = 1;
    static constexpr int kOverlayZOrder = 1;
    static constexpr int kAlertZOrder = 127;
    static constexpr int kAlertTag = 127;
    static constexpr int kLoginZOrder = 1;
    static constexpr int kLoginTag = 1;

    static RegisterLayer* create();

    bool touchBegan(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchMoved(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchEnded(engine::CCTouch* touch, engine::CCEvent* event) override;

    // Leaving with a field still being edited puts the title back at rest.
    void onSceneExit() override;

    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    void onTextFieldBeginEditing(HGNativeTextField* sender) override;
    void onTextFieldEndEditing(HGNativeTextField* sender) override;
    void onTextFieldReturn(HGNativeTextField* sender) override;

    void onButtonConfirm(engine::CCObject* sender);
    void onButtonCancel(engine::CCObject* sender);
    void onButtonHideKeyboard(engine::CCObject* sender);
    // The bind question's buttons.
    void onBindConfirmed(engine::CCObject* sender);
    void onBindDeclined(engine::CCObject* sender);

    // "/register.php" with the typed account, taking over the device's
    // visitor account when `bind`.
    void sendRegister(bool bind);
    void onRegisterReply(
        engine::extension::CCHttpClient* client, engine::extension::CCHttpResponse* response);

    // A message on the panel with the fields hidden until its OK.
    void showMessage(const char* key);
    void showFields(engine::CCObject* sender = nullptr);
    void hideFields();

    HGNativeTextField* getUsernameField() const { return usernameField; }
    HGNativeTextField* getPasswordField() const { return passwordField; }
    HGNativeTextField* getConfirmField() const { return confirmField; }

private:
    engine::CCNode* container() const { return getParent(); }
    // The login panel in this panel's place.
    void backToLogin();

    engine::CCLabelTTF* m_pLabelPassword = nullptr;
    engine::CCLabelTTF* m_pLabelUsername = nullptr;
    engine::CCLabelTTF* m_pLabelPasswordConfirm = nullptr;
    HGNativeTextField* usernameField = nullptr;  // children of the labels' parent
    HGNativeTextField* passwordField = nullptr;
    HGNativeTextField* confirmField = nullptr;
    engine::CCLabelTTF* m_pLabelOK = nullptr;
    engine::CCLabelTTF* m_pLabelCancel = nullptr;
    engine::CCMenuItemImage* m_pButtonOK = nullptr;
    engine::CCMenuItemImage* m_pButtonCancel = nullptr;
    engine::CCLabelBMFont* m_pBmfLabelUser = nullptr;
    engine::CCLabelBMFont* m_pBmfLabelPwd = nullptr;
    engine::CCLabelBMFont* m_pBmfLabelPwdR = nullptr;
    EditSlide m_slide;
};

PANEL_LOADER(RegisterLayer, engine::extension::CCLayerLoader);
