#pragma once

#include "engine/scene/CCScene.h"

// The screen of a battle: the background and the core that replays the
// data module's battle record. Leaving it always puts the game back at
// normal speed, however the battle was left.
class BattleScene : public engine::CCScene {
public:
    static BattleScene* create();
    virtual bool init();

    void onSceneEnter() override;
    void onSceneEnterTransitionDone() override;
    void onSceneExit() override;

    // Drops the frames and textures only caches still hold.
    void purgeCaches(float dt);
};
