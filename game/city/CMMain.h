#pragma once

#include "engine/layout/CCBAnimationManager.h"
#include "engine/layout/CCBMemberVariableAssigner.h"
#include "engine/layout/CCBSelectorResolver.h"
#include "engine/layout/CCLayerLoader.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "engine/scene/CCLayer.h"
#include "game/ui/PanelLoader.h"

namespace engine {
class CCLabelTTF;
class CCSprite;
namespace extension {
class CCControlButton;
}  // namespace extension
}  // namespace engine
class HGHPages;
class NUIEffectsView;

// The city's main form, root of "hud_c.ccbi": the player's name, level and
// counters, the scrolling menu of buttons, their "new" badges and the
// broadcast line. The city HUD holds it under tag 100.
class CMMain : public engine::CCLayer,
               public engine::extension::CCBSelectorResolver,
               public engine::extension::CCBMemberVariableAssigner,
               public engine::extension::CCNodeLoaderListener,
               public engine::extension::CCBAnimationManagerDelegate {
public:
    CMMain() = default;
    ~CMMain() override;
    static CMMain* create();

    void onSceneEnter() override;
    void onSceneEnterTransitionDone() override;
    void onSceneExit() override;
    bool touchBegan(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchMoved(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchEnded(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchCancelled(engine::CCTouch* touch, engine::CCEvent* event) override;
    bool init() override;
    void sequenceDidComplete(const char* sequenceName) override;
    engine::CCMenuHandler resolveMenuItemSelector(
        engine::CCObject* target, const char* selectorName) override;
    engine::extension::ControlHandler resolveControlSelector(
        engine::CCObject* target, const char* selectorName) override;
    bool assignMemberVariable(
        engine::CCObject* target, const char* memberName, engine::CCNode* node) override;
    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    // The timelines of the form's file, handed over by the HUD that read it
    // (retained); the form hears when a timeline completes.
    void setAnimationManager(engine::extension::CCBAnimationManager* manager);
    engine::extension::CCBAnimationManager* getAnimationManager() const { return mAnimationManager; }

    // Shows the player's current figures. The first time (`initial`) sets
    // them at once; later ones count up over 1.5 s and report gold gained or
    // spent to the game analytics.
    void refresh(bool initial);
    // Fits the player's name into the name label.
    void layoutUsername();
    void hideNewBadge();

    engine::CCLabelTTF* getLabelUsername() const { return m_pLabelUsername; }
    engine::CCLabelTTF* getLabelLevel() const { return m_pLabelLevel; }
    engine::CCLabelTTF* getLabelCoin() const { return m_pLabelCoin; }
    engine::CCLabelTTF* getLabelGold() const { return m_pLabelGold; }
    engine::CCLabelTTF* getLabelPopulation() const { return m_pLabelPopulation; }
    engine::CCLabelTTF* getLabelKizuna() const { return m_pLabelKizuna; }
    engine::CCSprite* getBadgeNew() const { return m_pBadgeNew; }
    engine::CCLayerColor* getLayerColorUsername() const { return m_pLayerColorUsername; }
    bool isScrollMenuOpen() const { return scrollMenuOpen; }
    bool wasRoleInfoSent() const { return roleInfoSent; }

    // Remembers, across city entries, that the player left the menu closed.
    static bool scrollMenuClosed;

    // The name label may not grow wider than this (points at content scale 1).
    static constexpr float kUsernameWidth = 140.0f;
    static constexpr float kUsernameFontStep = 3.0f;
    // Below this a name is unreadable anyway: the fitting stops there.
    static constexpr float kUsernameSmallestFont = 6.0f;
    static constexpr float kCountUpSeconds = 1.5f;

private:
    void addPlayerTip();
    void sendRoleInfo();
    void reportMilestones(int hqLevel);

    engine::CCLabelTTF* m_pLabelUsername = nullptr;
    engine::CCLabelTTF* m_pLabelLevel = nullptr;
    engine::CCLabelTTF* m_pLabelCoin = nullptr;
    engine::CCLabelTTF* m_pLabelGold = nullptr;
    engine::CCLabelTTF* m_pLabelPopulation = nullptr;
    engine::CCLabelTTF* m_pLabelKizuna = nullptr;
    engine::CCLabelTTF* m_pLabelMsgNum = nullptr;
    engine::CCLabelTTF* m_pLabelMagLens = nullptr;
    engine::CCSprite* m_pSpriteCoin = nullptr;
    engine::CCSprite* m_pSpriteKizuna = nullptr;
    engine::CCSprite* m_pSpriteGold = nullptr;
    engine::CCSprite* m_pSpritePopulation = nullptr;
    engine::CCLayerColor* m_pLayerColorUsername = nullptr;
    engine::CCNode* m_pNodeBoardcast = nullptr;
    HGHPages* m_pHPages = nullptr;
    engine::extension::CCControlButton* m_pButtonScale = nullptr;
    engine::extension::CCControlButton* m_pButtonOptions = nullptr;
    engine::extension::CCControlButton* m_pButtonStore = nullptr;
    engine::extension::CCControlButton* m_pButtonMission = nullptr;
    engine::extension::CCControlButton* m_pButtonSamuri = nullptr;
    engine::extension::CCControlButton* m_pButtonBag = nullptr;
    engine::extension::CCControlButton* m_pButtonAchievements = nullptr;
    engine::extension::CCControlButton* m_pButtonVassal = nullptr;
    engine::extension::CCControlButton* m_pButtonSocial = nullptr;
    engine::extension::CCControlButton* m_pButtonAnnouncement = nullptr;
    engine::extension::CCControlButton* m_pButtonFirstPurchase = nullptr;
    engine::extension::CCControlButton* m_pButtonPushReward = nullptr;
    engine::extension::CCControlButton* m_pButtonIllustration = nullptr;
    engine::extension::CCControlButton* m_pButtonArena = nullptr;
    engine::CCNode* m_pNodeAnnouncement = nullptr;
    engine::CCNode* m_pArenaEventTag = nullptr;
    engine::CCSprite* m_pBadgeNew = nullptr;
    engine::CCSprite* m_pRewardNew = nullptr;
    engine::CCSprite* m_pAchievementNew = nullptr;
    engine::CCSprite* m_pMissionNew = nullptr;
    engine::CCSprite* m_pStoreNew = nullptr;
    engine::CCSprite* m_pBoardNew = nullptr;
    engine::CCSprite* m_pRankNew = nullptr;
    engine::CCSprite* m_pArenaNew = nullptr;
    engine::CCSprite* m_pSocialNew = nullptr;
    engine::CCSprite* m_pFeedBackNew = nullptr;
    engine::extension::CCBAnimationManager* mAnimationManager = nullptr;

    bool scrollMenuOpen = true;
    bool hasIncompleteInstance = false;
    bool roleInfoSent = false;
    NUIEffectsView* cashEffectsView = nullptr;
};

PANEL_LOADER(CMMain, engine::extension::CCLayerLoader);
