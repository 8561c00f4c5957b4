#pragma once

#include "engine/scene/CCScene.h"
#include "game/flow/account/TitleHost.h"

class TitleLayer;

// The title screen's scene: the title layer read from "title.ccbi" (through
// a loader library of its own) at z 0 with tag 0, and the container of the
// whole login road, whose panels and message boxes are added to it. A layout
// that cannot be read leaves the scene empty. Once its entry is over it
// drops the sprite frames and textures only the caches still hold, and it
// does so again when it leaves, after removing everything it holds.
//
// The title and the restart make each other (a logout on the title restarts,
// the restart ends on a new title), so the two scenes share these files: the
// panels on the title reach the restart through TitleStage.
class TitleScene : public engine::CCScene, public TitleStage {
public:
    static constexpr int kTitleLayerTag = 0;

    static TitleScene* create();
    ~TitleScene() override;

    void onSceneEnterTransitionDone() override;
    void onSceneExit() override;
    // The layer and its timelines; true even when the layout cannot be read.
    bool init();
    // The title layer; null when the layout could not be read.
    TitleLayer* getTitleLayer();
    // What stands over the title layer, null when nothing does: in the
    // panels' place (the login and hot-update panels, or a message shown in
    // their place), the server list a login's reply opened, and a message
    // in the alerts' place.
    engine::CCNode* panelShown();
    engine::CCNode* serverListShown();
    engine::CCNode* alertShown();

    // The timer of the purge after entering (the argument is not read).
    void purgeCaches(float elapsed = 0.0f);

    void restartGame(float fadeSeconds) override;
};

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
