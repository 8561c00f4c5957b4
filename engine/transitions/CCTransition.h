#ifndef ENGINE_ACTIONS_CCTRANSITION_H
#define ENGINE_ACTIONS_CCTRANSITION_H

#include "engine/render/ccTypes.h"
#include "engine/scene/CCScene.h"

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

}  // namespace engine

#endif
