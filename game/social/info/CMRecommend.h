#pragma once

#include "engine/layout/CCNodeLoader.h"
#include "game/foundation/json/JsonBox.h"
#include "game/ui/CodeEntry.h"
#include "game/ui/panels/PanelLoader.h"

namespace engine {
class CCSprite;
}  // namespace engine
class NetModule;

// The recommendation code: the player's own code to hand on, and, until the
// player has named a recommender, a field to enter another player's code
// once. A link opens the page the server names for it.
class CMRecommend : public CodeEntryPanel {
public:
    PANEL_BINDINGS_DECLARE(CMRecommend)

    static constexpr int kFieldTag = 126;

    static CMRecommend* create();

    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    void onButtonHelp(engine::CCObject* sender = nullptr);
    void onCodeResponse(NetModule* module, JsonBox::JsonValue& reply);

protected:
    void sendCode(const std::string& code) override;

private:
    engine::CCLabelTTF* m_pLabelMyCode = nullptr;
    engine::CCMenuItemImage* _mLinkBtn = nullptr;
    engine::CCSprite* _mLinkImg = nullptr;
    engine::CCLabelTTF* _mLinkLable = nullptr;
};

PANEL_LOADER(CMRecommend, engine::extension::CCNodeLoader);
