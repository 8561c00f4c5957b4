#pragma once

#include "engine/layout/CCLayerLoader.h"
#include "game/city/buildings/ResearchBuildingPanel.h"
#include "game/ui/panels/PanelLoader.h"

// The church: a research building (its research panel serves the church, building type 3).
class CMChurch : public ResearchBuildingPanel {
public:
    CMChurch();
    static CMChurch* create();

    static constexpr int kResearchType = 3;
};

PANEL_LOADER(CMChurch, engine::extension::CCLayerLoader);
