#pragma once

#include "engine/layout/CCLayerLoader.h"
#include "game/city/buildings/BuildingPanel.h"
#include "game/ui/panels/PanelLoader.h"

// The dojo: the way to its stations (a second entry once a samurai is
// stationed), the building panels' upgrade section, and the dojo's feature
// introduction on the player's first visit.
class CMDojo : public BuildingPanel {
public:
    PANEL_BINDINGS_DECLARE(CMDojo)

    CMDojo();
    static CMDojo* create();

    void onSceneEnter() override;

    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;
    // The level, the upgrade section and the garrison's button.
    void showPlayerData() override;

    void onButtonStation(engine::CCObject* sender);

    engine::CCMenuItemImage* getMenuItemStation() const { return m_pMenuItemStation; }
    engine::CCMenuItemImage* getMenuItemStationSamuri() const { return m_pMenuItemStationSamuri; }

    // The introduction goes to the HUD under this tag and z order, above the
    // panels the city opens.
    static constexpr int kIntroductionTag = 1001;

private:
    engine::CCMenuItemImage* m_pMenuItemStation = nullptr;
    engine::CCMenuItemImage* m_pMenuItemStationSamuri = nullptr;
};

PANEL_LOADER(CMDojo, engine::extension::CCLayerLoader);
