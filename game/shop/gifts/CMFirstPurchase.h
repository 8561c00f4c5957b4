#pragma once

#include "engine/layout/CCLayerLoader.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "engine/scene/CCLayer.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"

namespace engine {
class CCLabelTTF;
class CCSprite;
}  // namespace engine

// The first-purchase offer: what the first purchase of gold brings (a text
// and up to five rewards from the tables), a link to its page, and the way
// to the store's recharge tab.
class CMFirstPurchase : public engine::CCLayer,
                        public PanelBinding,
                        public engine::extension::CCNodeLoaderListener {
public:
    PANEL_BINDINGS_DECLARE(CMFirstPurchase)
    static constexpr int kStoreTag = 1;

    static CMFirstPurchase* create();
    ~CMFirstPurchase() override;
    bool init() override;
    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;
    void onSceneEnter() override;
    bool touchBegan(engine::CCTouch* touch, engine::CCEvent* event) override;

    void onButtonCloseView(engine::CCObject* sender = nullptr);
    void onButtonLink(engine::CCObject* sender = nullptr);
    void onButtonStore(engine::CCObject* sender = nullptr);

    engine::CCSprite* _descLableBg = nullptr;
    engine::CCSprite* _rewardPanel = nullptr;
    engine::CCLabelTTF* _mlinkLable = nullptr;
};

PANEL_LOADER(CMFirstPurchase, engine::extension::CCLayerLoader);
