#pragma once

#include "engine/layout/CCLayerLoader.h"
#include "game/city/buildings/BuildingPanel.h"
#include "game/ui/panels/PanelLoader.h"

// The headquarters: the player's coins and population against the ceilings
// of its level, the way to the formation, the leader's choice and (from
// level 20) the family marks, and the building panels' upgrade section. A
// finished upgrade may ask for the research building's choice, announces the
// new level, reports it to the game analytics, unlocks main-form buttons and
// reveals the buildings the new level opens.
class CMHQ : public BuildingPanel {
public:
    PANEL_BINDINGS_DECLARE(CMHQ)

    CMHQ();
    static CMHQ* create();

    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;
    // The coins and population against the ceilings of the level, the
    // family marks' button and the upgrade section.
    void showPlayerData() override;

    void onButtonOpenFormation(engine::CCObject* sender);
    void onButtonOpenLeaderSamuri(engine::CCObject* sender);
    void onButtonFamilyMark(engine::CCObject* sender);
    void onDoNothing(engine::CCObject* sender);

    engine::CCLabelTTF* getLabelCoin() const { return m_pLabelCoin; }
    engine::CCLabelTTF* getLabelPopulation() const { return m_pLabelPopulation; }
    engine::CCLabelTTF* getLabelMaxCoin() const { return m_pLabelMaxCoin; }
    engine::CCLabelTTF* getLabelMaxPopulation() const { return m_pLabelMaxPopulation; }
    engine::CCMenuItemImage* getMenuFamilyMark() const { return m_pMenuFamilyMark; }
    engine::CCMenuItemImage* getMenuItemFormation() const { return m_pMenuItemFormation; }
    engine::CCMenuItemImage* getMenuItemSetLeader() const { return m_pMenuItemSetLeader; }

    // The level from which the family marks open.
    static constexpr int kFamilyMarkLevel = 20;
    // The family-mark box goes to the HUD under this tag and z order.
    static constexpr int kFamilyMarkBoxTag = 1001;
    // How long after the upgrade the main form shows an unlock.
    static constexpr float kUnlockDelay = 1.5f;
    // The level message stays this long, then fades out over kMessageFade.
    static constexpr float kMessageShown = 3.0f;
    static constexpr float kMessageFade = 2.0f;

private:
    void onUpgradeSucceeded() override;
    // Replaces the panel with the layout `file` opened on the HUD.
    void replaceWith(const char* file, const char* className);
    void offerResearchChoice();
    void announceLevel(int level);
    void unlockMainFormButtons(int level);
    void revealOpenedBuildings();

    engine::CCLabelTTF* m_pLabelCoin = nullptr;
    engine::CCLabelTTF* m_pLabelPopulation = nullptr;
    engine::CCLabelTTF* m_pLabelMaxCoin = nullptr;
    engine::CCLabelTTF* m_pLabelMaxPopulation = nullptr;
    engine::CCMenuItemImage* m_pMenuItemSetLeader = nullptr;
    engine::CCMenuItemImage* m_pMenuItemFormation = nullptr;
    engine::CCMenuItemImage* m_pMenuFamilyMark = nullptr;
};

PANEL_LOADER(CMHQ, engine::extension::CCLayerLoader);
