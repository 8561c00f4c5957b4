#pragma once

#include "engine/layout/CCLayerLoader.h"
#include "game/city/BuildingPanel.h"
#include "game/ui/panels/PanelLoader.h"

// The samurai base: how many samurai the player owns against the base's
// maximum, the ways to the samurai and horse lists, and the building panels'
// upgrade section.
class CMSamuri : public BuildingPanel {
public:
    CMSamuri();
    ~CMSamuri() override;
    static CMSamuri* create();

    engine::CCMenuHandler resolveMenuItemSelector(
        engine::CCObject* target, const char* selectorName) override;
    bool assignMemberVariable(
        engine::CCObject* target, const char* memberName, engine::CCNode* node) override;
    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    void onButtonOpenSamuriList(engine::CCObject* sender);
    void onButtonHorse(engine::CCObject* sender);

    engine::CCLabelTTF* getLabelQuaitity() const { return m_pLabelQuaitity; }

private:
    // Replaces the panel with the list of layout `file` opened on the HUD.
    void openList(const char* file, const char* className);

    engine::CCLabelTTF* m_pLabelQuaitity = nullptr;
};

PANEL_LOADER(CMSamuri, engine::extension::CCLayerLoader);
