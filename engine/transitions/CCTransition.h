#ifndef ENGINE_ACTIONS_CCTRANSITION_H
#define ENGINE_ACTIONS_CCTRANSITION_H

#include "engine/render/ccTypes.h"
#include "engine/scene/CCScene.h"

namespace engine {
class CCActionInterval;
}

namespace engine {

// Tag and z order of the colour layer that fading transitions add to
// themselves.
const int kSceneFade = static_cast<int>(0xFADEFADEu);
const int kTransitionFadeLayerZ = 2;

// A scene that stands between the running scene and a new one. It holds
// both (the outgoing one is the scene running when it is made), draws both,
// and when its work is done asks the director to replace it with the
// incoming scene. Touch delivery is off from its creation until it asks for
// that switch. The director leaves the scenes' enter and exit steps to it:
// the incoming scene is entered by the transition, once; the outgoing scene
// exits only when the transition does.
class CCTransitionScene : public CCScene {
public:
    CCTransitionScene();
    ~CCTransitionScene() override;

    // Null without a director or without an incoming scene. A plain
    // transition shows both scenes until something calls completeTransition.
    static CCTransitionScene* create(float duration, CCScene* scene);
    virtual bool initWithTime(float duration, CCScene* scene);

    bool isTransitionScene() const override { return true; }

    void onSceneEnter() override;
    void onSceneExit() override;
    void cleanup() override;
    void draw() override;

    // Ends the visual part: both scenes reset (position, scale, rotation,
    // camera), the incoming one shown and the outgoing one hidden; the switch
    // follows on a later scheduler tick.
    void completeTransition();
    // Asks the director for the incoming scene and turns touches back on.
    void switchToIncomingScene(float dt);
    void showIncomingHideOutgoing();

    CCScene* getIncomingScene() const { return m_pInScene; }
    CCScene* getOutgoingScene() const { return m_pOutScene; }
    float getDuration() const { return m_fDuration; }
    bool isIncomingOnTop() const { return m_bIsInSceneOnTop; }

protected:
    // Decides which scene is drawn over the other.
    virtual void orderScenes();

    CCScene* m_pInScene = nullptr;
    CCScene* m_pOutScene = nullptr;
    float m_fDuration = 0.0f;
    bool m_bIsInSceneOnTop = false;
    bool m_bIsSendCleanup = false;
    bool m_bSwitchRequested = false;
};

// Fades to a colour over half the duration, swaps the scenes under the
// opaque colour, and fades back.
class CCTransitionFade : public CCTransitionScene {
public:
    CCTransitionFade();

    // Null when the transition cannot be made (see CCTransitionScene::create).
    static CCTransitionFade* create(float duration, CCScene* scene, const ccColor3B& color);
    // Through black.
    static CCTransitionFade* create(float duration, CCScene* scene);
    virtual bool initWithTime(float duration, CCScene* scene, const ccColor3B& color);
    bool initWithTime(float duration, CCScene* scene) override;

    void onSceneEnter() override;
    void onSceneExit() override;

    // Alpha is always 0: the layer starts transparent.
    const ccColor4B& getFadeColor() const { return m_tColor; }

protected:
    ccColor4B m_tColor = {0, 0, 0, 0};
};

// Which way an oriented transition turns. Horizontal and angular families
// test for 1, vertical ones for 0; any other value (scripts pass plain
// numbers) takes the other way.
enum tOrientation : int {
    kOrientationLeftOver = 0,
    kOrientationRightOver = 1,
    kOrientationUpOver = 0,
    kOrientationDownOver = 1,
};
using CCTransitionOrientation = tOrientation;

// The easing a family wraps its main action in.
class CCTransitionEaseScene {
public:
    virtual ~CCTransitionEaseScene() = default;
    virtual CCActionInterval* easeAction(CCActionInterval* action) = 0;
};

// A transition that turns one way or the other.
class CCTransitionSceneOriented : public CCTransitionScene {
public:
    // Null when the transition cannot be made.
    static CCTransitionSceneOriented* create(float duration, CCScene* scene, tOrientation orientation);
    virtual bool initWithTime(float duration, CCScene* scene, tOrientation orientation);
    using CCTransitionScene::initWithTime;

    tOrientation getOrientation() const { return m_eOrientation; }

protected:
    tOrientation m_eOrientation = kOrientationLeftOver;
};

// The outgoing scene spins away into the distance, the incoming one spins in.
class CCTransitionRotoZoom : public CCTransitionScene {
public:
    static CCTransitionRotoZoom* create(float duration, CCScene* scene);
    void onSceneEnter() override;
};

// The outgoing scene shrinks and jumps away, the incoming one jumps in and
// grows.
class CCTransitionJumpZoom : public CCTransitionScene {
public:
    static CCTransitionJumpZoom* create(float duration, CCScene* scene);
    void onSceneEnter() override;
};

// The incoming scene moves in from the left over the outgoing one.
class CCTransitionMoveInL : public CCTransitionScene, public CCTransitionEaseScene {
public:
    static CCTransitionMoveInL* create(float duration, CCScene* scene);
    void onSceneEnter() override;
    virtual void placeScenes();
    virtual CCActionInterval* makeAction();
    CCActionInterval* easeAction(CCActionInterval* action) override;
};

class CCTransitionMoveInR : public CCTransitionMoveInL {
public:
    static CCTransitionMoveInR* create(float duration, CCScene* scene);
    void placeScenes() override;
};

class CCTransitionMoveInT : public CCTransitionMoveInL {
public:
    static CCTransitionMoveInT* create(float duration, CCScene* scene);
    void placeScenes() override;
};

class CCTransitionMoveInB : public CCTransitionMoveInL {
public:
    static CCTransitionMoveInB* create(float duration, CCScene* scene);
    void placeScenes() override;
};

// The incoming scene slides in from the left and pushes the outgoing one
// out; from the left and top it is drawn under the outgoing one.
class CCTransitionSlideInL : public CCTransitionScene, public CCTransitionEaseScene {
public:
    static CCTransitionSlideInL* create(float duration, CCScene* scene);
    void onSceneEnter() override;
    virtual void placeScenes();
    virtual CCActionInterval* makeAction();
    CCActionInterval* easeAction(CCActionInterval* action) override;

protected:
    void orderScenes() override;
};

class CCTransitionSlideInR : public CCTransitionSlideInL {
public:
    static CCTransitionSlideInR* create(float duration, CCScene* scene);
    void placeScenes() override;
    CCActionInterval* makeAction() override;

protected:
    void orderScenes() override;
};

class CCTransitionSlideInT : public CCTransitionSlideInL {
public:
    static CCTransitionSlideInT* create(float duration, CCScene* scene);
    void placeScenes() override;
    CCActionInterval* makeAction() override;

protected:
    void orderScenes() override;
};

class CCTransitionSlideInB : public CCTransitionSlideInL {
public:
    static CCTransitionSlideInB* create(float duration, CCScene* scene);
    void placeScenes() override;
    CCActionInterval* makeAction() override;

protected:
    void orderScenes() override;
};

// The outgoing scene shrinks away while the incoming one grows.
class CCTransitionShrinkGrow : public CCTransitionScene, public CCTransitionEaseScene {
public:
    static CCTransitionShrinkGrow* create(float duration, CCScene* scene);
    void onSceneEnter() override;
    CCActionInterval* easeAction(CCActionInterval* action) override;
};

// The scenes turn over around the vertical axis, one after the other.
class CCTransitionFlipX : public CCTransitionSceneOriented {
public:
    static CCTransitionFlipX* create(float duration, CCScene* scene, tOrientation orientation);
    void onSceneEnter() override;
};

// Around the horizontal axis.
class CCTransitionFlipY : public CCTransitionSceneOriented {
public:
    static CCTransitionFlipY* create(float duration, CCScene* scene, tOrientation orientation);
    void onSceneEnter() override;
};

// Around a slanted axis.
class CCTransitionFlipAngular : public CCTransitionSceneOriented {
public:
    static CCTransitionFlipAngular* create(float duration, CCScene* scene, tOrientation orientation);
    void onSceneEnter() override;
};

// Flips that also zoom out and back in.
class CCTransitionZoomFlipX : public CCTransitionSceneOriented {
public:
    static CCTransitionZoomFlipX* create(float duration, CCScene* scene, tOrientation orientation);
    void onSceneEnter() override;
};

class CCTransitionZoomFlipY : public CCTransitionSceneOriented {
public:
    static CCTransitionZoomFlipY* create(float duration, CCScene* scene, tOrientation orientation);
    void onSceneEnter() override;
};

class CCTransitionZoomFlipAngular : public CCTransitionSceneOriented {
public:
    static CCTransitionZoomFlipAngular* create(float duration, CCScene* scene, tOrientation orientation);
    void onSceneEnter() override;
};

// Blends a snapshot of the outgoing scene into one of the incoming scene,
// both taken when the transition enters. Without snapshots it finishes at
// once.
class CCTransitionCrossFade : public CCTransitionScene {
public:
    static CCTransitionCrossFade* create(float duration, CCScene* scene);
    void onSceneEnter() override;
    void onSceneExit() override;
    // Only the snapshots are seen.
    void draw() override;
};

// The outgoing scene's tiles go off one by one in a shuffled order.
class CCTransitionTurnOffTiles : public CCTransitionScene, public CCTransitionEaseScene {
public:
    static CCTransitionTurnOffTiles* create(float duration, CCScene* scene);
    void onSceneEnter() override;
    CCActionInterval* easeAction(CCActionInterval* action) override;

protected:
    void orderScenes() override;
};

// Alternate columns slide out and back with the incoming scene on them.
class CCTransitionSplitCols : public CCTransitionScene, public CCTransitionEaseScene {
public:
    static CCTransitionSplitCols* create(float duration, CCScene* scene);
    void onSceneEnter() override;
    virtual CCActionInterval* makeAction();
    CCActionInterval* easeAction(CCActionInterval* action) override;
};

// With rows.
class CCTransitionSplitRows : public CCTransitionSplitCols {
public:
    static CCTransitionSplitRows* create(float duration, CCScene* scene);
    CCActionInterval* makeAction() override;
};

// The outgoing scene's tiles shrink away from the bottom left towards the
// top right, uncovering the incoming scene.
class CCTransitionFadeTR : public CCTransitionScene, public CCTransitionEaseScene {
public:
    static CCTransitionFadeTR* create(float duration, CCScene* scene);
    void onSceneEnter() override;
    virtual CCActionInterval* actionWithSize(const ccGridSize& size);
    CCActionInterval* easeAction(CCActionInterval* action) override;

protected:
    void orderScenes() override;
};

// From the top right towards the bottom left.
class CCTransitionFadeBL : public CCTransitionFadeTR {
public:
    static CCTransitionFadeBL* create(float duration, CCScene* scene);
    CCActionInterval* actionWithSize(const ccGridSize& size) override;
};

// Row by row from the bottom up.
class CCTransitionFadeUp : public CCTransitionFadeTR {
public:
    static CCTransitionFadeUp* create(float duration, CCScene* scene);
    CCActionInterval* actionWithSize(const ccGridSize& size) override;
};

// Row by row from the top down.
class CCTransitionFadeDown : public CCTransitionFadeTR {
public:
    static CCTransitionFadeDown* create(float duration, CCScene* scene);
    CCActionInterval* actionWithSize(const ccGridSize& size) override;
};

}  // namespace engine

#endif
