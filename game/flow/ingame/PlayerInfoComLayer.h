#pragma once

#include "game/ui/panels/EditSlide.h"

#include "engine/layout/CCLayerLoader.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "engine/scene/CCLayer.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"
#include "game/ui/text/HGNativeTextField.h"

#include <string>

namespace engine {
class CCLabelTTF;
class CCMenuItemImage;
namespace extension {
class CCHttpClient;
class CCHttpResponse;
}  // namespace extension
}  // namespace engine

// The account details of the city ("menu_user_info.ccbi"): the player gives
// an e-mail address for the account and the account server sends it a
// verification mail; the outcome comes as a message box on the panel. An
// underlined label opens the game's web site. The city's entry dialogs and
// the announcement board open it.
class PlayerInfoComLayer : public engine::CCLayer,
                           public PanelBinding,
                           public engine::extension::CCNodeLoaderListener,
                           public HGNativeTextFieldDelegate {
public:
    PANEL_BINDINGS_DECLARE(PlayerInfoComLayer)

    static constexpr int kMessageTag = 129;
    static constexpr int kMessageZOrder = 129;
    // The link hears touches before the menus (-128) without taking them.
    static constexpr int kLinkTouchPriority = -129;
    static constexpr float kLinkPressedScale = 1.1f;
    static const char* const kWebSiteUrl;

    static PlayerInfoComLayer* create();

    void onSceneEnter() override;
    void onSceneExit() override;
    bool touchBegan(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchMoved(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchEnded(engine::CCTouch* touch, engine::CCEvent* event) override;

    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    void onTextFieldBeginEditing(HGNativeTextField* sender) override;
    void onTextFieldEndEditing(HGNativeTextField* sender) override;
    void onTextFieldReturn(HGNativeTextField* sender) override;

    void onCommitMail(engine::CCObject* sender);
    void onButtonHideKeyboard(engine::CCObject* sender);
    void onButtonCloseForm(engine::CCObject* sender);
    // Asks the account server to verify `email` for the player's account.
    void sendVerifyEmail(const std::string& email);
    void onVerifyEmailResponse(
        engine::extension::CCHttpClient* client, engine::extension::CCHttpResponse* response);
    // A message box on the panel with the text of `key`; the field comes back
    // with its OK.
    void showMessage(const char* key);
    void onMessageClosed(engine::CCObject* sender);
    void openWebSite();

    HGNativeTextField* getMailField() const { return mailField; }
    engine::CCLabelTTF* getLabelMail() const { return m_pLabelMail; }
    engine::CCLabelTTF* getTipsLabel() const { return m_pTTFTipsLabel; }
    engine::CCLabelTTF* getWebSiteLabel() const { return m_pWebSiteLabel; }
    engine::CCMenuItemImage* getButtonCommit() const { return m_pBtnCommit; }
    engine::CCMenuItemImage* getButtonClose() const { return m_pBtnClose; }
    int getEditingCount() const { return m_slide.editingCount(); }

private:
    bool isOnLink(engine::CCTouch* touch) const;

    engine::CCLabelTTF* m_pLabelMail = nullptr;
    engine::CCLabelTTF* m_pTTFTipsLabel = nullptr;
    engine::CCLabelTTF* m_pWebSiteLabel = nullptr;
    HGNativeTextField* mailField = nullptr;  // a child of the label's parent
    engine::CCMenuItemImage* m_pBtnCommit = nullptr;
    engine::CCMenuItemImage* m_pBtnClose = nullptr;
    // Counts the begin-editing notices not yet ended; the panel rises for
    // the first.
    EditSlide m_slide;
};

PANEL_LOADER(PlayerInfoComLayer, engine::extension::CCLayerLoader);
