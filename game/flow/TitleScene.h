#pragma once

#include "engine/scene/CCScene.h"

// Stand-in for the title screen's scene: an empty scene of the class the
// network module recognises. The title scene of the game flow (title layer,
// server choice, login and hot update) replaces it.
class TitleScene : public engine::CCScene {
public:
    static TitleScene* create();
};
