#pragma once

#include "engine/layout/CCLayerLoader.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "engine/scene/CCLayer.h"
#include "game/arena/shared/ArenaHub.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"

namespace engine {
class CCLabelTTF;
class CCSprite;
}  // namespace engine

// The box that tells what a won arena battle brought: the reward item's page
// (frame, icon, name and count), then the league score page. It shows the
// last battle's reward entry once and forgets the battle.
class CMArenaRewards : public engine::CCLayer,
                       public PanelBinding,
                       public engine::extension::CCNodeLoaderListener,
                       public ArenaRewardsView {
public:
    PANEL_BINDINGS_DECLARE(CMArenaRewards)
    static constexpr int kScoreRewardId = 900000;
    static constexpr float kCloseDelay = 1.0f;

    static CMArenaRewards* create();
    bool init() override;
    void nodeDidLoad(engine::CCNode*, engine::extension::CCNodeLoader*) override { }
    bool touchBegan(engine::CCTouch*, engine::CCEvent*) override { return true; }
    void touchMoved(engine::CCTouch*, engine::CCEvent*) override { }
    void touchEnded(engine::CCTouch*, engine::CCEvent*) override { }
    void touchCancelled(engine::CCTouch*, engine::CCEvent*) override { }

    // Fills the box from the last battle's reward entry in the data module
    // (`rewards` is that entry as the opener found it).
    void showBattleRewards(const JsonBox::JsonValue& rewards) override;
    void onButtonCloseDetail(engine::CCObject* sender);

    int pageCount() const { return m_nPageCount; }

    engine::CCNode* m_pNodeAlert = nullptr;
    engine::CCNode* m_pItemNode = nullptr;
    engine::CCSprite* m_pItemFrame = nullptr;
    engine::CCLabelTTF* m_pLabelAlertTitle = nullptr;
    engine::CCLabelTTF* m_pLabelItemName = nullptr;
    engine::CCLabelTTF* m_pLabelItemNum = nullptr;
    engine::CCLabelTTF* m_pLabelGetScore = nullptr;

private:
    void fillItemPage(int iid, int num);
    void showScorePage(bool hideTitle);

    int m_nPage = 0;
    int m_nPageCount = 1;
};

PANEL_LOADER(CMArenaRewards, engine::extension::CCLayerLoader);
