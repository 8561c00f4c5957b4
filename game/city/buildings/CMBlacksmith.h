#pragma once

#include "engine/layout/CCLayerLoader.h"
#include "game/city/buildings/BuildingPanel.h"
#include "game/ui/panels/PanelLoader.h"

// The blacksmith: the building panels' upgrade section, the forging
// cooldown, and the ways to the forging, evolution and crest composing
// panels, each of which takes the blacksmith's place on the HUD. Crests can
// be composed from headquarters level kFamilyMarkHqLevel on.
class CMBlacksmith : public BuildingPanel {
public:
    PANEL_BINDINGS_DECLARE(CMBlacksmith)

    CMBlacksmith();
    static CMBlacksmith* create();

    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    // Every figure of the panel, from the player's data and the tables; the
    // 1 s refresh starts here.
    void refreshInfo();
    void showPlayerData() override { refreshInfo(); }

    void onButtonProduce(engine::CCObject* sender);
    void onButtonEvolution(engine::CCObject* sender);
    void onButtonFamilyMark(engine::CCObject* sender);

    engine::CCLabelTTF* getLabelCooldown() const { return m_pLabelCooldown; }
    engine::CCLabelTTF* getLabelProduceCooldown() const { return m_pLabelProduceCooldown; }
    engine::CCLabelTTF* getLabelProduceCooldownTitle() const { return m_pLabelProduceCooldownTitle; }
    engine::CCMenuItemImage* getMenuItemProduce() const { return m_pMenuItemProduce; }
    engine::CCMenuItemImage* getMenuItemFamilyMark() const { return m_pMenuItemFamilyMark; }

    static const int kFamilyMarkHqLevel = 20;
    // The composing panel and the notice without crests go to the HUD under
    // this tag and z order.
    static const int kFamilyMarkTag = 1001;

private:
    void updateOwnCountdown() override;
    // Opens `file` on the HUD in the blacksmith's place; the blacksmith stays
    // when the file cannot be read.
    void replaceWith(const char* className, const char* file);

    engine::CCLabelTTF* m_pLabelCooldown = nullptr;
    engine::CCLabelTTF* m_pLabelProduceCooldown = nullptr;
    engine::CCLabelTTF* m_pLabelProduceCooldownTitle = nullptr;
    engine::CCMenuItemImage* m_pMenuItemProduce = nullptr;
    engine::CCMenuItemImage* m_pMenuItemFamilyMark = nullptr;
};

PANEL_LOADER(CMBlacksmith, engine::extension::CCLayerLoader);
