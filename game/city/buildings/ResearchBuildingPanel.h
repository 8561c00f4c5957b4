#pragma once

#include "game/city/buildings/BuildingPanel.h"

// What the temple, the church and the laboratory share: the building panels'
// upgrade section, the research cooldown (shown only while it runs, kept
// current every second) and the way to the research panel, told which
// building it serves.
class ResearchBuildingPanel : public BuildingPanel {
public:
    PANEL_BINDINGS_DECLARE(ResearchBuildingPanel)

    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    // Opens the research panel of this building in the panel's place.
    void onButtonTech(engine::CCObject* sender);

    // What the research panel is told: 1 the laboratory, 2 the temple, 3 the church.
    int researchBuildingType() const { return m_researchType; }

    engine::CCLabelTTF* getLabelTechCooldown() const { return m_pLabelTechCooldown; }
    engine::CCLabelTTF* getLabelTechCooldownTitle() const { return m_pLabelTechCooldownTitle; }
    engine::CCMenuItemImage* getMenuItemTech() const { return m_pMenuItemTech; }

    // The research panel goes to the HUD under this tag and z order.
    static constexpr int kTechTag = 1;

protected:
    ResearchBuildingPanel(const BuildingFamilyRow& family, int researchType);

private:
    void updateOwnCountdown() override;

    int m_researchType;
    engine::CCMenuItemImage* m_pMenuItemTech = nullptr;
    engine::CCLabelTTF* m_pLabelTechCooldownTitle = nullptr;
    engine::CCLabelTTF* m_pLabelTechCooldown = nullptr;
    engine::CCMenuItemImage* m_pMenuItemInfo = nullptr;
};
