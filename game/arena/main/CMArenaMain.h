#pragma once

#include <string>

#include "engine/layout/CCLayerLoader.h"
#include "game/arena/shared/ArenaHubPanel.h"
#include "game/ui/panels/PanelLoader.h"
#include "game/ui/panels/PlayerDataView.h"

namespace engine {
class CCLabelTTF;
class CCSprite;
namespace extension {
class CCBAnimationManager;
class CCControlButton;
}  // namespace extension
}  // namespace engine

// The arena's main panel: the player's figures, the league and challenge
// summaries with their pay-off countdowns, the broadcast board and the arena
// menu. It switches the hub's sub-panels: the chooser, a mode's panel, the
// rankings, and back out to the city.
class CMArenaMain : public ArenaHubPanel, public PlayerDataView {
public:
    PANEL_BINDINGS_DECLARE(CMArenaMain)
    static constexpr int kRewardsTag = 1;
    static constexpr float kSlideSeconds = 0.1f;
    static CMArenaMain* create();
    ~CMArenaMain() override;

    void onSceneEnter() override;
    void onSceneEnterTransitionDone() override;
    void onSceneExit() override;
    void onSceneExitTransitionStart() override;
    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    void setAnimationManager(engine::extension::CCBAnimationManager* manager);

    void refreshUserInfo(bool immediate);
    // The player's data read again: both summaries and their pay-off
    // countdowns.
    void showPlayerData() override;
    void refreshLeagueInfo();
    void refreshChallengeInfo();
    void refreshPayoffTime(float delta = 0);
    void refreshChallengePayoffTime(float delta = 0);
    void onRewardsTimer(float delta = 0);
    void showArenaRewards();

    // The two menu states: Home at the top level, Back over a sub-panel.
    void setTopLevelMenu();
    void setSubPanelMenu();

    void moveToLeague();
    void moveToChallenge();
    void moveBackFromLeague();
    void moveBackFromChallenge();
    void moveToRanking();
    void moveBackFromRanking();
    void disableButtons();
    void enableButtons();

    void onButtonBack(engine::CCObject* sender = nullptr, unsigned int controlEvent = 0) override;
    void onButtonRanking(engine::CCObject* sender = nullptr, unsigned int controlEvent = 0);

    // The sub-panel opened last (0 match, 1 league, 2 challenge); -1 until
    // one is, so Back after rankings opened from the chooser shows the chooser.
    int m_nSubPanelTag = -1;
    // Set while the rankings stand in for a sub-panel that Back re-opens.
    bool m_bReturnToSubPanel = false;

    engine::CCNode* m_pNodeBottomLeague = nullptr;
    engine::CCNode* m_pNodeBottomChallenge = nullptr;
    engine::CCLabelTTF* _labelRemainingTime = nullptr;
    engine::CCLabelTTF* _labelWinningPercentage = nullptr;
    engine::CCLabelTTF* _labelChallengeRemainingTime = nullptr;
    engine::CCLabelTTF* m_pLabelContinuousWinning = nullptr;
    engine::CCLabelTTF* m_pLabelChallengeReputation = nullptr;
    engine::CCLabelTTF* m_pLabelChallengeTitle = nullptr;
    engine::CCLabelTTF* m_pLabelChallengeCurrentRank = nullptr;
    engine::CCLabelTTF* m_pLabelChallengeReputationValue = nullptr;
    engine::CCLabelTTF* m_pLabelChallengeTitleValue = nullptr;
    engine::CCLabelTTF* m_pLabelChallengeCurrentRankValue = nullptr;
    engine::CCLabelTTF* m_pLabelChallengeRankChange = nullptr;
    engine::CCLabelTTF* m_pLabelArrow = nullptr;
    engine::extension::CCControlButton* _btnMenuBack = nullptr;
    engine::extension::CCControlButton* _btnMenuRank = nullptr;
    engine::extension::CCBAnimationManager* mAnimationManager = nullptr;

private:
    engine::CCNode* hub() const { return getParent(); }
    void slide(engine::CCNode* node, const engine::CCPoint& offset, bool by);
    void slideRightBlock(bool in);
};

PANEL_LOADER(CMArenaMain, engine::extension::CCLayerLoader);
