#pragma once

#include <string>

#include "engine/layout/CCLayerLoader.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "engine/scene/CCLayer.h"
#include "game/foundation/json/JsonBox.h"
#include "game/ui/panels/EditSlide.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"
#include "game/ui/text/HGNativeTextField.h"

namespace engine {
class CCLabelTTF;
}
class NetModule;

// The dialog in which a new player chooses the name other players see: typed
// into a text field over the name label, or proposed by the server (the
// dice). The name is checked here, sent, and once the server takes it the
// city's next entry dialog follows and this one goes.
class HudNameEntry : public engine::CCLayer,
                     public PanelBinding,
                     public engine::extension::CCNodeLoaderListener,
                     public HGNativeTextFieldDelegate {
public:
    PANEL_BINDINGS_DECLARE(HudNameEntry)

    static constexpr int kAlertTag = 20000;
    static constexpr int kAlertZOrder = 20000;

    HudNameEntry() = default;
    static HudNameEntry* create();

    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    void onTextFieldBeginEditing(HGNativeTextField* sender) override;
    void onTextFieldEndEditing(HGNativeTextField* sender) override;
    void onTextFieldReturn(HGNativeTextField* sender) override;

    void onButtonOK(engine::CCObject* sender);
    void onButtonDice(engine::CCObject* sender);

    void onSetUserNameReply(NetModule* module, JsonBox::JsonValue& reply);
    void onRandomNameReply(NetModule* module, JsonBox::JsonValue& reply);

    // The string-table key of the alert a name is refused with locally, or
    // empty when the name may be sent.
    static const char* refusalOf(const std::string& name);

    HGNativeTextField* getNameField() const { return m_pNameField; }
    engine::CCLabelTTF* getLabelName() const { return _labelName; }

private:
    void showNameAlert(const std::string& text);
    void onAlertClosed(engine::CCObject* sender);

    engine::CCLabelTTF* _labelTitle = nullptr;
    engine::CCLabelTTF* _labelTips = nullptr;
    engine::CCLabelTTF* _labelName = nullptr;
    engine::CCLabelTTF* _labelOK = nullptr;
    HGNativeTextField* m_pNameField = nullptr;  // owned by _labelName's parent
    // Out of an on-screen keyboard's way while the name is typed.
    EditSlide m_slide {1.0f / 8};
};

PANEL_LOADER(HudNameEntry, engine::extension::CCLayerLoader);
