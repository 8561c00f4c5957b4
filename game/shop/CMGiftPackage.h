#pragma once

#include "engine/layout/CCNodeLoader.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "engine/scene/CCNode.h"
#include "game/foundation/json/JsonBox.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"
#include "game/ui/text/HGNativeTextField.h"

namespace engine {
class CCLabelTTF;
class CCMenuItemImage;
}  // namespace engine
class NetModule;

// Gift codes: the player types a code and the server grants the gift behind
// it; the goods arrive with the reply's player data and the panel only says
// how it went. Any number of codes may be redeemed while it is open.
class CMGiftPackage : public engine::CCNode,
                      public PanelBinding,
                      public engine::extension::CCNodeLoaderListener,
                      public HGNativeTextFieldDelegate {
public:
    PANEL_BINDINGS_DECLARE(CMGiftPackage)

    static constexpr int kFieldTag = 1;

    static CMGiftPackage* create();

    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    void onButtonCloseForm(engine::CCObject* sender = nullptr);
    void onButtonConfirm(engine::CCObject* sender = nullptr);
    void onGiftBagResponse(NetModule* module, JsonBox::JsonValue& reply);
    void onAlertClosed(engine::CCObject* sender = nullptr);

    void onTextFieldBeginEditing(HGNativeTextField* sender) override;
    void onTextFieldEndEditing(HGNativeTextField* sender) override;
    void onTextFieldReturn(HGNativeTextField* sender) override;

    HGNativeTextField* getCodeField() const { return m_pCodeField; }

private:
    engine::CCLabelTTF* m_pLabelConfirm = nullptr;
    engine::CCLabelTTF* m_pLabelCode = nullptr;
    engine::CCNode* m_pNodeInput = nullptr;
    engine::CCMenuItemImage* m_pButtonConfirm = nullptr;
    HGNativeTextField* m_pCodeField = nullptr;  // owned by m_pLabelCode's parent
};

PANEL_LOADER(CMGiftPackage, engine::extension::CCNodeLoader);
