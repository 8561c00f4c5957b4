#pragma once

#include "game/ui/links/FeatureLink.h"

namespace engine {
class CCNode;
}

// What the game flow offers the features below it: the tutorial overlay
// ("tutorial.ccbi"), which screens load and host themselves.
class FlowLink : public FeatureLink {
public:
    // Runs step `step` on a loaded tutorial overlay. False when `overlay` is
    // no tutorial overlay.
    virtual bool runTutorialStep(engine::CCNode* overlay, int step)
    {
        (void)overlay;
        (void)step;
        return notAvailable("flow", "runTutorialStep");
    }
    // Names the panel the overlay guides through (it acts on that panel
    // rather than on its own parent).
    virtual bool setTutorialHostPanel(engine::CCNode* overlay, engine::CCNode* host)
    {
        (void)overlay;
        (void)host;
        return notAvailable("flow", "setTutorialHostPanel");
    }
};

using FlowLinks = LinkSlot<FlowLink>;
