#pragma once

#include "engine/scene/CCScene.h"

// The screen on which the player looks at the own account: one InfoLayer,
// whose hub holds the player info panel. The city is left while it shows;
// only the info panel's back button leaves it again, always to the city.
class InfoScene : public engine::CCScene {
public:
    // Null when the scene cannot be made.
    static InfoScene* create();

    virtual bool init();
    // Once the fade into the scene is over, the next tick drops what only
    // the caches still hold of the screen that was left.
    void onSceneEnterTransitionDone() override;
    void purgeUnusedResources(float delta = 0);
};
