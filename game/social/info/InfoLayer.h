#pragma once

#include "engine/scene/CCLayer.h"

// The info screen's one layer: it registers the info panels' loaders and
// reads the hub "info_hud.ccbi", whose four tagged groups it pins to the
// window's edges, so the hub fits any window without being centred.
class InfoLayer : public engine::CCLayer {
public:
    static constexpr int kHubTag = 1;
    static constexpr int kHubZOrder = 1;

    // Null when the layer cannot be made; a hub that cannot be read leaves
    // the layer empty.
    static InfoLayer* create();

    bool init() override;

    // The class names the info screen reads panels of, registered in this
    // order each time the layer is made.
    static const char* const kPanelClasses[5];
};
