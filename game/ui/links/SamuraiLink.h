#pragma once

#include "game/ui/links/FeatureLink.h"

#include <string>

namespace engine {
class CCNode;
}

// What the samurai feature offers the other features.
class SamuraiLink : public FeatureLink {
public:
    // Tells the garrison panel `panel` ("menu_station.ccbi", just loaded)
    // which building it garrisons ("barrack", "house"). False when `panel`
    // is no garrison panel.
    virtual bool setStationBuildingType(engine::CCNode* panel, const std::string& type)
    {
        (void)panel;
        (void)type;
        return notAvailable("samurai", "setStationBuildingType");
    }
    // Rebuilds the rows of the samurai list `panel` from the player's
    // samurai (a panel that changed a samurai returns to it). False when
    // `panel` is no samurai list.
    virtual bool refreshSamuraiList(engine::CCNode* panel)
    {
        (void)panel;
        return notAvailable("samurai", "refreshSamuraiList");
    }
};

using SamuraiLinks = LinkSlot<SamuraiLink>;
