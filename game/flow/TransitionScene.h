#pragma once

#include "engine/scene/CCScene.h"

// Stand-in for the scene that switches between the game's screens: it keeps
// the type and parameter of the scene to build once it has entered. The game
// flow's transition scene, which then builds that screen (type 3: the city,
// parameter -1 its default view), replaces it; until then it stays empty.
class TransitionScene : public engine::CCScene {
public:
    // Next scene type -1, parameter -1.
    static TransitionScene* create();

    void setNextScene(int type, int parameter);
    int getNextSceneType() const { return _nextSceneType; }
    int getNextSceneParameter() const { return _nextSceneParameter; }

    // The scene type of the city.
    static constexpr int kSceneCity = 3;

private:
    int _nextSceneType = -1;
    int _nextSceneParameter = -1;
};
