#pragma once

#include <cstdint>
#include <vector>

#include "engine/layout/CCLayerLoader.h"
#include "game/flow/account/AccountFormLayer.h"
#include "game/ui/panels/PanelLoader.h"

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
class RegisterLayer : public AccountFormLayer {
public:
    PANEL_BINDINGS_DECLARE(RegisterLayer)

    static constexpr int kOverlayTag = 1;
    static constexpr int kOverlayZOrder = 1;
    static constexpr int kAlertZOrder = 127;
    static constexpr int kAlertTag = 127;
    static constexpr int kLoginZOrder = 1;
    static constexpr int kLoginTag = 1;

    static RegisterLayer* create();

    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    void onButtonConfirm(engine::CCObject* sender);
    void onButtonCancel(engine::CCObject* sender);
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

    HGNativeTextField* getConfirmField() const { return confirmField; }

private:
    std::vector<HGNativeTextField*> fields() const override
    {
        return {usernameField, passwordField, confirmField};
    }
    // The login panel in this panel's place.
    void backToLogin();

    engine::CCLabelTTF* m_pLabelPasswordConfirm = nullptr;
    HGNativeTextField* confirmField = nullptr;
    engine::CCLabelTTF* m_pLabelOK = nullptr;
    engine::CCLabelTTF* m_pLabelCancel = nullptr;
    engine::CCMenuItemImage* m_pButtonOK = nullptr;
    engine::CCMenuItemImage* m_pButtonCancel = nullptr;
    engine::CCLabelBMFont* m_pBmfLabelUser = nullptr;
    engine::CCLabelBMFont* m_pBmfLabelPwd = nullptr;
    engine::CCLabelBMFont* m_pBmfLabelPwdR = nullptr;
};

PANEL_LOADER(RegisterLayer, engine::extension::CCLayerLoader);
