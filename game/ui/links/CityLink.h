#pragma once

#include "game/ui/links/FeatureLink.h"

#include <string>

namespace engine {
class CCNode;
}

// What the city offers the other features.
class CityLink : public FeatureLink {
public:
    // Opens the panel of layout file `file` on the city's screen, above what
    // is shown. False when it could not be opened.
    virtual bool openPanel(const std::string& file)
    {
        (void)file;
        return notAvailable("city", "openPanel");
    }
    // Whether `node` is the city's HUD (a panel returns there on close).
    virtual bool isCityHud(engine::CCNode* node)
    {
        (void)node;
        return notAvailable("city", "isCityHud");
    }
    // Lets the city's tutorial go on after a panel it sent the player to has
    // closed. False when there was nothing to resume.
    virtual bool resumeTutorial() { return notAvailable("city", "resumeTutorial"); }
};

using CityLinks = LinkSlot<CityLink>;
