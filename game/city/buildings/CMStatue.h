#pragma once

#include "engine/layout/CCLayerLoader.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "game/city/buildings/CMBuilding.h"
#include "game/ui/panels/PanelLoader.h"

// The statue: it stands for the challenge arena's celebrity, the player the
// server names in the player's arena data. It shows that player's card (or a
// notice while there is none) in its own place, and leads to the statue
// arena. It has no level, no upgrade and no countdown, and binds no members.
class CMStatue : public CMBuilding, public engine::extension::CCNodeLoaderListener {
public:
    PANEL_BINDINGS_DECLARE(CMStatue)

    static CMStatue* create();

    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    void onButtonCloseForm(engine::CCObject* sender);
    void onButtonOpenStatue(engine::CCObject* sender);
    void onButtonArena(engine::CCObject* sender);

    // The card replaces the panel on the HUD under this tag and z order; the
    // notice goes there at z kNoticeZOrder under kNoticeTag.
    static const int kCardTag = 1000;
    static const int kNoticeTag = 1;
    static const int kNoticeZOrder = 1;
    // The arena's mode that shows the statue arena.
    static const int kStatueArenaMode = 4;
};

PANEL_LOADER(CMStatue, engine::extension::CCLayerLoader);
