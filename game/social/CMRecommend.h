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
class CCSprite;
}  // namespace engine
class NetModule;

// The recommendation code: the player's own code to hand on, and, until the
// player has named a recommender, a field to enter another player's code
// once. A link opens the page the server names for it.
class CMRecommend : public engine::CCNode,
                    public PanelBinding,
                    public engine::extension::CCNodeLoaderListener,
                    public HGNativeTextFieldDelegate {
public:
    PANEL_BINDINGS_DECLARE(CMRecommend)

    static constexpr int kFieldTag = 126;

    static CMRecommend* create();

    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    void onButtonCloseForm(engine::CCObject* sender = nullptr);
    void onButtonConfirm(engine::CCObject* sender = nullptr);
    void onButtonHelp(engine::CCObject* sender = nullptr);
    void onCodeResponse(NetModule* module, JsonBox::JsonValue& reply);
    void onAlertClosed(engine::CCObject* sender = nullptr);

    void onTextFieldBeginEditing(HGNativeTextField* sender) override;
    void onTextFieldEndEditing(HGNativeTextField* sender) override;
    void onTextFieldReturn(HGNativeTextField* sender) override;

    // Null once the player has a recommender: there is nothing to enter.
    HGNativeTextField* getCodeField() const { return m_pCodeField; }

private:
    engine::CCLabelTTF* m_pLabelMyCode = nullptr;
    engine::CCLabelTTF* m_pLabelCode = nullptr;
    engine::CCMenuItemImage* m_pButtonConfirm = nullptr;
    engine::CCLabelTTF* m_pLabelConfirm = nullptr;
    engine::CCNode* m_pNodeInput = nullptr;
    engine::CCMenuItemImage* _mLinkBtn = nullptr;
    engine::CCSprite* _mLinkImg = nullptr;
    engine::CCLabelTTF* _mLinkLable = nullptr;
    HGNativeTextField* m_pCodeField = nullptr;  // owned by m_pLabelCode's parent
};

PANEL_LOADER(CMRecommend, engine::extension::CCNodeLoader);
