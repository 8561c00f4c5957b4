#pragma once

#include "engine/scene/CCScene.h"

// The one way from screen to screen once the game runs: an empty scene that a
// caller fades to after telling it what comes next (a type and a parameter,
// or a ready scene). Only once that fade is over, and the outgoing screen has
// run its exit step and been let go, does it build the next screen and fade
// on to it, so two screens are never built at once. The screens come from
// the scene factories their owners install (game/foundation/navigation).
//
//   TransitionScene* next = TransitionScene::create();
//   next->setNextScene(TransitionScene::kSceneLevel, 7);
//   director->replaceScene(CCTransitionFade::create(0.01f, next, ccBLACK));
//
// Without a target (no scene object given, no factory installed for the
// type, or a factory that fails) it goes to a new title screen; should even
// that be missing, it stays where it is, with one log line.
class TransitionScene : public engine::CCScene {
public:
    // Scene types. Any value not listed below opens the arena, as 4 does.
    static constexpr int kSceneObject = -1;  // the scene given to setNextSceneObject
    static constexpr int kSceneTitle = 0;
    static constexpr int kSceneBattle = 1;
    static constexpr int kSceneLevel = 2;  // parameter: a level id, negative for the stored one
    static constexpr int kSceneCity = 3;
    static constexpr int kSceneArena = 4;  // parameter: an arena mode, negative for the hub
    static constexpr int kSceneInfo = 5;

    // Type -1, parameter -1, no scene object; null when init fails.
    static TransitionScene* create();
    ~TransitionScene() override;

    bool init();

    // The parameter counts for the level map and the arena only; every
    // negative value there means the target's default.
    TransitionScene* setNextScene(int type, int param);
    // Holds `scene` (retained; the one held before is let go) to show while
    // the type is -1.
    void setNextSceneObject(engine::CCScene* scene);

    int getNextSceneType() const { return nextSceneType; }
    int getNextSceneParam() const { return nextSceneParam; }
    engine::CCScene* getNextSceneObject() const { return nextSceneObject; }

    // The fade that brought this scene in is over: the switch runs on the
    // next scheduler tick.
    void onSceneEnterTransitionDone() override;
    // Builds the target and fades to it (0.01 s through black). The delta is
    // not read.
    void update(float delta) override;

private:
    // The target for the stored type and parameter: an autoreleased scene,
    // or null when there is none.
    engine::CCScene* buildTarget();

    int nextSceneType = kSceneObject;
    int nextSceneParam = -1;
    engine::CCScene* nextSceneObject = nullptr;
};
