#pragma once

#include "engine/scene/CCScene.h"

// Stand-in for the reload scene: once it is on screen it lets go of the data
// module and goes on to the title scene. The game flow's reload scene, which
// also stops the reward poller, reports the online time and empties the
// game's caches, replaces it.
class ReloadScene : public engine::CCScene {
public:
    static ReloadScene* create();

    void onSceneEnterTransitionDone() override;
};
