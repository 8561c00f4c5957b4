#pragma once

#include "engine/layout/CCNodeLoaderListener.h"
#include "engine/scene/CCLayer.h"
#include "game/ui/panels/PanelBinding.h"

namespace engine {
class CCLabelTTF;
class CCSprite;
namespace extension {
class CCControlButton;
}  // namespace extension
}  // namespace engine

// What the arena's main panel and the statue's country war are alike in: the
// player's name and figures in the top bar, the broadcast board, the menu of
// the bottom right (formation, samurai, store, info, back) and the
// full-screen panels that menu opens on the hub.
class ArenaHubPanel : public engine::CCLayer,
                      public PanelBinding,
                      public engine::extension::CCNodeLoaderListener {
public:
    PANEL_BINDINGS_DECLARE(ArenaHubPanel)
    static constexpr float kNameWidth = 140.0f;
    static constexpr float kCountSeconds = 1.5f;

    bool init() override;
    bool touchBegan(engine::CCTouch*, engine::CCEvent*) override { return true; }
    void touchMoved(engine::CCTouch*, engine::CCEvent*) override { }
    void touchEnded(engine::CCTouch*, engine::CCEvent*) override { }
    void touchCancelled(engine::CCTouch*, engine::CCEvent*) override { }

    // The player's name, within kNameWidth (drawn one label a character when
    // it holds a character the label's font lacks).
    void refreshUsername();
    void updateBroadcast(float delta = 0);

    virtual void onButtonBack(engine::CCObject* sender = nullptr, unsigned int controlEvent = 0) = 0;
    void onButtonFormation(engine::CCObject* sender = nullptr, unsigned int controlEvent = 0);
    void onButtonSamuri(engine::CCObject* sender = nullptr, unsigned int controlEvent = 0);
    void onButtonStore(engine::CCObject* sender = nullptr, unsigned int controlEvent = 0);
    void onButtonInfo(engine::CCObject* sender = nullptr, unsigned int controlEvent = 0);

    engine::CCNode* m_pNodeBottomRight = nullptr;
    engine::CCNode* m_pNodeTop = nullptr;
    engine::CCNode* m_pNodeBoardcast = nullptr;
    engine::CCLabelTTF* m_pLabelUsername = nullptr;
    engine::CCLabelTTF* m_pLabelLevel = nullptr;
    engine::CCLabelTTF* m_pLabelCoin = nullptr;
    engine::CCLabelTTF* m_pLabelKizuna = nullptr;
    engine::CCLabelTTF* m_pLabelPopulation = nullptr;
    engine::CCLabelTTF* m_pLabelGold = nullptr;
    engine::CCSprite* m_pSpriteCoin = nullptr;
    engine::CCSprite* m_pSpriteKizuna = nullptr;
    engine::CCSprite* m_pSpriteGold = nullptr;
    engine::CCSprite* m_pSpritePopulation = nullptr;
    engine::CCLabelTTF* _labelDailyScore = nullptr;
    engine::CCLabelTTF* _labelWeeklyScore = nullptr;
    engine::CCLabelTTF* _labelCurrentRank = nullptr;
    engine::CCLabelTTF* _labelDailyScoreValue = nullptr;
    engine::CCLabelTTF* _labelWeeklyScoreValue = nullptr;
    engine::CCLabelTTF* _labelCurrentRankValue = nullptr;
    engine::extension::CCControlButton* _btnMenuHome = nullptr;
    engine::extension::CCControlButton* _btnMenuForm = nullptr;
    engine::extension::CCControlButton* _btnMenuSamuri = nullptr;

protected:
    // The bars at the window's edges: the top bar centred at the top, the
    // menu parked beyond the right edge.
    void placeHubBars();
    // Gold, coin, population, kizuna and the headquarters' level, at once or
    // counted up to (a count still running stops where it is).
    void showPlayerFigures(bool immediate);
    // Reads `file` for the panel of `className` and lays it over the whole
    // hub; a store opens at `storeTab` (-1 for none).
    void openFullScreen(const char* file, const char* className, int storeTab);
    // Leaves the arena for the screen of `sceneType`.
    static void leaveFor(int sceneType);
};
