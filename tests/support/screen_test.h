#pragma once
// A test of a screen that the scene switcher brings on and takes off: the
// screen put on the stage after whatever ran before, and the fade through
// black that leaves it.

#include "support/scene_fixture.h"

namespace engine {
class CCScene;
}

namespace vmtest {

class ScreenTest : public SceneTest {
protected:
    // Steps (at most 10) frames while a transition runs: a fade still under
    // way would hand over to its own scene after the next one shown.
    void endTransition();
    // `scene` on the stage: in place of the running one, or as the first.
    void show(engine::CCScene* scene);
    // The scene the director fades to through black in `duration` seconds
    // (the scene switcher's 0.01 s by default): the fade asked for since the
    // last frame, or the one that frame started; null when there is none.
    engine::CCScene* fadingTo(float duration = 0.01f);
};

}  // namespace vmtest
