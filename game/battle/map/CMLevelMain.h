#pragma once

#include <string>

#include "engine/layout/CCLayerLoader.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "engine/scene/CCLayer.h"
#include "game/battle/map/LevelViews.h"
#include "game/foundation/json/JsonBox.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"

namespace engine {
class CCLabelTTF;
class CCMenuItemImage;
class CCProgressTimer;
class CCSprite;
class CCTouch;
class CCEvent;
namespace extension {
class CCBAnimationManager;
class CCControlButton;
}  // namespace extension
}  // namespace engine

// The HUD of the level map: the level's name and progress, the formation's
// strength, energy and its regrowth countdown, broadcasts, the zoom toggle
// and the scrolling menu (city, store, formation, bag, samurai, options,
// levels). It plays the level's story once, the dialogue before a battle,
// and hosts what follows a battle: the rewards panel, the "defeated"
// introduction and the level result popup.
class CMLevelMain : public engine::CCLayer,
                    public PanelBinding,
                    public engine::extension::CCNodeLoaderListener,
                    public LevelDialogueHost {
public:
    PANEL_BINDINGS_DECLARE(CMLevelMain)
    static constexpr int kMenuPanelTag = 1000;
    static constexpr int kStoryLineId = 1000001;
    static constexpr int kTutorialStep = 8;

    ~CMLevelMain() override;
    static CMLevelMain* create();

    void onSceneEnter() override;
    void onSceneExit() override;
    // The timelines hold the HUD as their root: a HUD taken down without
    // leaving a running scene lets them go here.
    void cleanup() override;
    bool touchBegan(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchMoved(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchEnded(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchCancelled(engine::CCTouch* touch, engine::CCEvent* event) override;
    bool init() override;
    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    void setAnimationManager(engine::extension::CCBAnimationManager* manager);
    engine::extension::CCBAnimationManager* getAnimationManager() const { return m_pAnimationManager; }
    void refresh();
    void showDialogue(const std::string& lineId) override;
    void showResult(engine::CCObject* sender = nullptr);
    void openRewardsView(engine::CCObject* sender = nullptr);
    void showStoryLine(const std::string& lineId);
    void updateEnergy(float delta = 0);
    void updateBroadcast(float delta = 0);
    JsonBox::JsonValue getDialogueEntry(const std::string& lineId) const;

    void onButtonBack(engine::CCObject* sender = nullptr, unsigned int event = 0);
    void onButtonStore(engine::CCObject* sender = nullptr, unsigned int event = 0);
    void onButtonFormation(engine::CCObject* sender = nullptr, unsigned int event = 0);
    void onButtonBag(engine::CCObject* sender = nullptr, unsigned int event = 0);
    void onButtonSamuri(engine::CCObject* sender = nullptr, unsigned int event = 0);
    void onButtonOptions(engine::CCObject* sender = nullptr, unsigned int event = 0);
    void onButtonLevel(engine::CCObject* sender = nullptr, unsigned int event = 0);
    // The new-mission mark tapped: the level list, as its button opens it.
    void onButtonMissionNew(engine::CCObject* sender = nullptr);
    void onButtonScale(engine::CCObject* sender = nullptr, unsigned int event = 0);
    void toggleScrollMenu(engine::CCObject* sender = nullptr);
    void onButtonNextDialogue(engine::CCObject* sender = nullptr);
    void onButtonNextDialogueStory(engine::CCObject* sender = nullptr);

    bool isScrollMenuOpen() const { return m_bScrollMenuOpen; }
    const std::string& getCurrentDialogueId() const { return m_currentDialogueId; }
    engine::CCProgressTimer* getHpBar() const { return m_pHpBar; }
    engine::CCLabelTTF* getLabelLevelName() const { return m_pLabelLevelName; }
    engine::CCLabelTTF* getLabelLevelProgress() const { return m_pLabelLevelProgress; }
    engine::CCLabelTTF* getLabelHP() const { return m_pLabelHP; }
    engine::CCLabelTTF* getLabelCooldown() const { return m_pLabelCooldown; }
    engine::CCLabelTTF* getLabelEnergyValue() const { return m_pLabelEnergyValue; }
    engine::CCNode* getNodeEnergyStatus1() const { return m_pNodeEnergyStatus1; }
    engine::CCNode* getNodeEnergyStatus2() const { return m_pNodeEnergyStatus2; }
    engine::CCNode* getNodeDialogueStory() const { return m_pNodeDialogueStory; }
    engine::CCLabelTTF* getLabelDialogueStory() const { return m_pLabelDialogueStory; }
    engine::CCNode* getNodeBoardcast() const { return m_pNodeBoardcast; }
    engine::CCMenuItemImage* getMenuItemNextDialogue() const { return m_pMenuItemNextDialogue; }
    // Whether one of the two dialogue boxes shows a line.
    bool isDialogueShown();
    engine::CCSprite* getMissionNew() const { return m_pMissionNew; }
    engine::CCProgressTimer* getProgressBar() const { return m_pProgressBar; }

    // Whether the player left the scrolling menu closed; outlives the HUD.
    static bool& scrollMenuClosed();
    // Set by the city before it sends the player here for the tutorial.
    static bool& resumeTutorial();

    // The level's progress in per cent: beaten positions over all; a level
    // without positions counts as done.
    static int levelProgress(const JsonBox::JsonValue& levelData, const std::string& levelId);
    // Whether some unfinished level (fewer than two positions open) has not
    // been entered yet: its map never opened, so its story is still to come.
    static bool hasUnfinishedLevelNotEntered();

private:
    int levelId() const;
    void startBattle();
    void openMenuPanel(const char* loaderName, const char* file);
    void setScaleButtonFrame(const char* frame);

    engine::extension::CCBAnimationManager* m_pAnimationManager = nullptr;
    bool m_bScrollMenuOpen = true;
    engine::extension::CCControlButton* m_pButtonScale = nullptr;
    engine::CCLabelTTF* m_pLabelLevelName = nullptr;
    engine::CCLabelTTF* m_pLabelLevelProgress = nullptr;
    engine::CCLabelTTF* m_pLabelHP = nullptr;
    engine::CCLabelTTF* m_pLabelCooldown = nullptr;
    engine::CCLabelTTF* m_pLabelEnergyValue = nullptr;
    engine::CCNode* m_pNodeBoardcast = nullptr;
    engine::CCMenuItemImage* m_pMenuItemNextDialogue = nullptr;
    std::string m_currentDialogueId;
    int m_dialogueCount = 0;
    engine::CCSprite* m_pSpriteProgress = nullptr;
    engine::CCSprite* m_pSpriteHp = nullptr;
    engine::CCNode* m_pNodeEnergyStatus1 = nullptr;
    engine::CCNode* m_pNodeEnergyStatus2 = nullptr;
    engine::CCNode* m_pNodeDialogueStory = nullptr;
    engine::CCLabelTTF* m_pLabelDialogueStory = nullptr;
    engine::CCSprite* m_pMissionNew = nullptr;
    bool m_bHasIncompleteLevel = false;
    engine::CCProgressTimer* m_pHpBar = nullptr;  // children of the pictures' parents
    engine::CCProgressTimer* m_pProgressBar = nullptr;
};

PANEL_LOADER(CMLevelMain, engine::extension::CCLayerLoader);
