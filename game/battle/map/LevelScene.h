#pragma once

#include "engine/scene/CCScene.h"

// The campaign screen: one level map (LevelLayer). The level last shown is
// remembered, so the screen can be opened without naming one.
class LevelScene : public engine::CCScene {
public:
    // The level stored under "default_level_id" (0 when none is).
    static LevelScene* create();
    // Null when the scene cannot be made; otherwise the level becomes the
    // one remembered.
    static LevelScene* create(int levelId);

    virtual bool initWithLevel(int levelId);
    void onSceneEnterTransitionDone() override;
    // Frees what the previous screen used and this one does not.
    void purgeCaches(float delta = 0);
};
