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
class HGVList;

// The sign-in tab of the reward form: one row per sign-in stamp with its
// items, stamped for the days the player has signed in ("signin"."num"),
// the extra reward's picture and description, and its samurai. It only
// shows and sends nothing.
class CMFeedbackRewardSignIn : public engine::CCLayer,
                               public PanelBinding,
                               public engine::extension::CCNodeLoaderListener {
public:
    PANEL_BINDINGS_DECLARE(CMFeedbackRewardSignIn)
    static CMFeedbackRewardSignIn* create();

    static constexpr int kInfoTag = 1001;

    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;
    void onSceneEnter() override;

    void onButtonMergeInfo(engine::CCObject* sender);
    void onButtonItemInfo(engine::CCObject* sender);

    HGVList* getItemList() const { return m_pItemList; }
    engine::CCLabelTTF* getCountLabel() const { return m_pCountLabel; }
    engine::CCLabelTTF* getDescLabel() const { return m_pDescLabel; }

private:
    void buildTab();

    HGVList* m_pItemList = nullptr;
    engine::CCSprite* m_pMergeSprite = nullptr;
    engine::CCLabelTTF* m_pDescLabel = nullptr;
    engine::CCLabelTTF* m_pCountLabel = nullptr;
};

PANEL_LOADER(CMFeedbackRewardSignIn, engine::extension::CCLayerLoader);
