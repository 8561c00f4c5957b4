#pragma once

#include "engine/layout/CCLayerLoader.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "engine/scene/CCLayer.h"
#include "game/foundation/json/JsonBox.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"

namespace engine {
class CCLabelTTF;
class CCMenu;
class CCSprite;
}  // namespace engine
class NetModule;

// The choice between the temple and the church research lines, offered
// while the player has built neither: the two sides compared, the side whose
// mark shows sent to the server, the chosen building revealed in the city.
class MHqChooseTech : public engine::CCLayer,
                      public PanelBinding,
                      public engine::extension::CCNodeLoaderListener {
public:
    PANEL_BINDINGS_DECLARE(MHqChooseTech)
    static MHqChooseTech* create();

    void onSceneEnter() override;
    void onSceneExit() override;
    bool touchBegan(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchMoved(engine::CCTouch*, engine::CCEvent*) override { }
    void touchEnded(engine::CCTouch*, engine::CCEvent*) override { }
    void touchCancelled(engine::CCTouch*, engine::CCEvent*) override { }
    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    void onButtonClose(engine::CCObject* sender);
    void onButtonShowInfoTemple(engine::CCObject* sender);
    void onButtonShowInfoChurch(engine::CCObject* sender);
    void onButtonChoose(engine::CCObject* sender);
    void onChooseReply(NetModule* net, JsonBox::JsonValue& reply);

    // "temple" while the temple's mark shows, else "church".
    const char* chosenSide() const;

private:
    engine::CCSprite* m_pSpriteTempleOn = nullptr;
    engine::CCMenu* m_pMenuTemple = nullptr;
    engine::CCSprite* m_pSpriteChurchOn = nullptr;
    engine::CCMenu* m_pMenuChurch = nullptr;
    engine::CCLabelTTF* m_pLabelInfo = nullptr;
};

PANEL_LOADER(MHqChooseTech, engine::extension::CCLayerLoader);
