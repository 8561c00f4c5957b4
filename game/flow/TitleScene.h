#pragma once

#include "engine/scene/CCScene.h"

// The title screen's scene: the title layer read from "title.ccbi" (through
// a loader library of its own) at z 0 with tag 0, and the container of the
// whole login road, whose panels and message boxes are added to it. A layout
// that cannot be read leaves the scene empty. Once its entry is over it
// drops the sprite frames and textures only the caches still hold, and it
// does so again when it leaves, after removing everything it holds.
class TitleScene : public engine::CCScene {
public:
    static constexpr int kTitleLayerTag = 0;

    static TitleScene* create();
    ~TitleScene() override;

    void onSceneEnterTransitionDone() override;
    void onSceneExit() override;
    // The layer and its timelines; true even when the layout cannot be read.
    bool init();

    // The timer of the purge after entering (the argument is not read).
    void purgeCaches(float elapsed = 0.0f);
};
