#pragma once

#include "engine/layout/CCLayerLoader.h"
#include "game/city/buildings/ResearchBuildingPanel.h"
#include "game/ui/panels/PanelLoader.h"

// The temple: a research building (its research panel serves the temple, building type 2).
class CMTemple : public ResearchBuildingPanel {
public:
    CMTemple();
    static CMTemple* create();

    static constexpr int kResearchType = 2;
};

PANEL_LOADER(CMTemple, engine::extension::CCLayerLoader);
