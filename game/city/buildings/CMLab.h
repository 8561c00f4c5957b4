#pragma once

#include "engine/layout/CCLayerLoader.h"
#include "game/city/buildings/ResearchBuildingPanel.h"
#include "game/ui/panels/PanelLoader.h"

// The laboratory: a research building (its research panel serves the
// laboratory, building type 1) whose layout also binds an empty handler.
class CMLab : public ResearchBuildingPanel {
public:
    PANEL_BINDINGS_DECLARE(CMLab)

    CMLab();
    static CMLab* create();

    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    // The level, the upgrade section and the research cooldown as they stand.
    void refreshInfo();
    void onDoNothing(engine::CCObject* sender);

    static constexpr int kResearchType = 1;
};

PANEL_LOADER(CMLab, engine::extension::CCLayerLoader);
