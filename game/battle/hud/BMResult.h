#pragma once

#include "engine/base/CCHandlers.h"
#include "engine/layout/CCLayerLoader.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "engine/scene/CCLayer.h"
#include "game/foundation/json/JsonBox.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"

namespace engine {
class CCLabelTTF;
class CCMenuItemImage;
class CCParticleSystemQuad;
class CCSprite;
}  // namespace engine

// The panel that closes a replayed battle ("b_result.ccbi"): won, lost or
// drawn, the rank, the stars, the player's losses and kills. Its OK button
// leaves the battle for the screen that fits the kind of battle. A picture
// the sheet lacks leaves the layout's in place.
class BMResult : public engine::CCLayer, public PanelBinding, public engine::extension::CCNodeLoaderListener {
public:
    PANEL_BINDINGS_DECLARE(BMResult)
    static BMResult* create();

    // {"result": 1 won, -1 lost, other drawn; "rank", "star", "lost", "kill"}.
    void setResult(const JsonBox::JsonValue& result);
    void onButtonOk(engine::CCObject* sender);

    bool touchBegan(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchMoved(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchEnded(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchCancelled(engine::CCTouch* touch, engine::CCEvent* event) override;
    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    engine::CCNode* _frameBg = nullptr;
    engine::CCLabelTTF* _labelTitle = nullptr;
    engine::CCLabelTTF* _labelLost = nullptr;
    engine::CCLabelTTF* _labelLostCount = nullptr;
    engine::CCLabelTTF* _labelKill = nullptr;
    engine::CCLabelTTF* _labelKillCount = nullptr;
    engine::CCLabelTTF* _labelButtonOk = nullptr;
    engine::CCSprite* _spriteRank = nullptr;
    engine::CCSprite* _spriteRankEffects = nullptr;
    engine::CCSprite* m_pSpriteHalo = nullptr;
    engine::CCParticleSystemQuad* m_pParticleLight = nullptr;
    engine::CCMenuItemImage* m_pMenuItemScreen = nullptr;
};

PANEL_LOADER(BMResult, engine::extension::CCLayerLoader);
