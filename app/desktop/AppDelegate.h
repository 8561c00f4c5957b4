#pragma once

#include "engine/platform/desktop/CCApplication.h"

// The game's application object, as the engine calls it: the first start
// attaches the GL view, chooses the design resolution and frame interval and
// runs the first scene. This desktop edition starts with a plain coloured
// scene until the game's own start replaces it.
class AppDelegate : public engine::CCApplication {
public:
    bool didFinishLaunching() override;
    // Pauses the director and stops its frame loop: nothing is drawn in the
    // background.
    void didEnterBackground() override;
    void willEnterForeground() override;

    // Colour of the first scene's background layer.
    static const unsigned char kBackground[4];
};
