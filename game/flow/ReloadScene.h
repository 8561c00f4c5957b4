#pragma once

#include "engine/scene/CCScene.h"

// Restarts the game at the title after a fatal server failure or a logout.
// It checks every 0.2 s from the moment it enters (the start of the fade
// that brings it in); on the first check past 3 s it stops the reward
// poller, reports the online time, lets go of the data module (the next one
// starts without account, server or player data), empties the sprite-frame
// and texture caches of what only they still hold, and fades (1 s, through
// black) to a new title scene. It does so once.
//
//   director->replaceScene(CCTransitionFade::create(1.0f, ReloadScene::create(), ccBLACK));
class ReloadScene : public engine::CCScene {
public:
    static ReloadScene* create();

    // The scene and its 0.2 s timer.
    bool init();

    // One check; `delta` is the time since the last one.
    void update(float delta) override;

    float getElapsedTime() const { return elapsedTime; }

private:
    float elapsedTime = 0.0f;
};
