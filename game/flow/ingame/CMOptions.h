#pragma once

#include "game/ui/panels/EditSlide.h"

#include "engine/layout/CCLayerLoader.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "engine/scene/CCLayer.h"
#include "game/foundation/plugins/PluginListeners.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"
#include "game/ui/text/HGNativeTextField.h"

namespace engine {
class CCLabelTTF;
class CCMenu;
class CCSprite;
namespace extension {
class CCControlSlider;
class CCHttpClient;
class CCHttpResponse;
}  // namespace extension
}  // namespace engine

// The logged-in player's options ("menu_options.ccbi"), opened on the city
// HUD or the level map: the music and effect volumes, which act at once and
// are saved when the panel leaves the stage; the form that turns a visitor
// account into an e-mail account; logout of the channel accounts; the
// partner entry; the credits, mail and FAQ panels above it; the version.
//
// Its message boxes and the loading overlay go to its parent, one above the
// panel, so the panel's fields are hidden while a message box is up.
class CMOptions : public engine::CCLayer,
                  public PanelBinding,
                  public engine::extension::CCNodeLoaderListener,
                  public HGNativeTextFieldDelegate,
                  public engine::plugin::LogoutListener {
public:
    PANEL_BINDINGS_DECLARE(CMOptions)

    static constexpr int kAlertTag = 1;
    static constexpr int kSubPanelTag = 1;

    static CMOptions* create();
    ~CMOptions() override;

    void onSceneEnter() override;
    void onSceneExit() override;
    // The channel account logged out: back to the title through the restart.
    void onLogout() override;

    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    void onTextFieldBeginEditing(HGNativeTextField* sender) override;
    void onTextFieldEndEditing(HGNativeTextField* sender) override;
    void onTextFieldReturn(HGNativeTextField* sender) override;

    void onButtonCredit(engine::CCObject* sender);
    void onButtonLogout(engine::CCObject* sender);
    void onButtonEnterLingQian(engine::CCObject* sender);
    void onButtonCloseForm(engine::CCObject* sender);
    void onButtonBind(engine::CCObject* sender);
    void onButtonFaq(engine::CCObject* sender);
    void onButtonMail(engine::CCObject* sender);
    void onMusicSliderChanged(engine::CCObject* sender, unsigned int controlEvent);
    void onEffectSliderChanged(engine::CCObject* sender, unsigned int controlEvent);
    void onBindResponse(engine::extension::CCHttpClient* client, engine::extension::CCHttpResponse* response);

    // A message box with the text of `key` above the panel; the fields
    // come back with its OK.
    void showFormAlert(const char* key);
    void onFormAlertClosed(engine::CCObject* sender);

    engine::extension::CCControlSlider* getSliderMusic() const { return m_pSliderMusic; }
    engine::extension::CCControlSlider* getSliderSound() const { return m_pSliderSound; }
    HGNativeTextField* getTextFieldUsername() const { return m_pTextFieldUsername; }
    HGNativeTextField* getTextFieldPassword() const { return m_pTextFieldPassword; }
    HGNativeTextField* getTextFieldPasswordConfirm() const { return m_pTextFieldPasswordConfirm; }
    engine::CCLabelTTF* getLabelVersion() const { return m_pLabelVersion; }
    engine::CCMenu* getMenuEnterLingQian() const { return m_pMenuEnterLingQian; }
    engine::CCLabelTTF* getLabelEnterLingQian() const { return m_pLabelEnterLingQian; }
    int getEditingFields() const { return m_slide.editingCount(); }

private:
    void showFields(bool shown);
    // The sub-panel of `file` for this panel, centred, one above it.
    void openSubPanel(const char* file, const char* className);

    engine::CCNode* m_pNodeBind = nullptr;
    engine::CCSprite* m_pSpriteSliderSound = nullptr;
    engine::CCNode* m_pNodeVolumn = nullptr;
    engine::CCNode* m_pNodeOptions = nullptr;
    engine::CCSprite* m_pSpriteSliderMusic = nullptr;
    engine::CCLabelTTF* m_pLabelUsername = nullptr;
    engine::CCMenu* m_pMenuEnterLingQian = nullptr;
    engine::CCLabelTTF* m_pLabelPasswordConfirm = nullptr;
    engine::CCLabelTTF* m_pLabelEnterLingQian = nullptr;
    engine::CCLabelTTF* m_pLabelPassword = nullptr;
    engine::CCLabelTTF* m_pLabelVersion = nullptr;

    // Children of the placeholders' parents, not retained here.
    engine::extension::CCControlSlider* m_pSliderMusic = nullptr;
    engine::extension::CCControlSlider* m_pSliderSound = nullptr;
    HGNativeTextField* m_pTextFieldUsername = nullptr;
    HGNativeTextField* m_pTextFieldPassword = nullptr;
    HGNativeTextField* m_pTextFieldPasswordConfirm = nullptr;
    // Counts the fields being edited; the panel rises for the first.
    EditSlide m_slide;
    // The loading overlay of the bind request in flight (retained): the
    // reply takes it away even when the panel has left its parent.
    engine::CCNode* m_pBindOverlay = nullptr;
};

PANEL_LOADER(CMOptions, engine::extension::CCLayerLoader);
