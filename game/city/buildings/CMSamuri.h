#pragma once

#include "engine/layout/CCLayerLoader.h"
#include "game/city/buildings/BuildingPanel.h"
#include "game/ui/panels/PanelLoader.h"

// The samurai base: how many samurai the player owns against the base's
// maximum, the ways to the samurai and horse lists, and the building panels'
// upgrade section.
class CMSamuri : public BuildingPanel {
public:
    PANEL_BINDINGS_DECLARE(CMSamuri)

    CMSamuri();
    static CMSamuri* create();

    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;
    // The level, the samurai held against the base's room and the upgrade section.
    void showPlayerData() override;

    void onButtonOpenSamuriList(engine::CCObject* sender);
    void onButtonHorse(engine::CCObject* sender);

    engine::CCLabelTTF* getLabelQuaitity() const { return m_pLabelQuaitity; }

private:
    // Replaces the panel with the list of layout `file` opened on the HUD.
    void openList(const char* file, const char* className);

    engine::CCLabelTTF* m_pLabelQuaitity = nullptr;
};

PANEL_LOADER(CMSamuri, engine::extension::CCLayerLoader);
