#pragma once

#include "engine/scene/CCScene.h"

// Stand-in for the splash scene, the first scene after start-up: a coloured
// background, a gradient panel and the game's title. The game flow's splash
// layer (logos, then the title screen) replaces it.
class SplashScene {
public:
    // An autoreleased scene holding the splash; null when it cannot be made.
    static engine::CCScene* createScene();

    // Colour of the background layer.
    static const unsigned char kBackground[4];
};
