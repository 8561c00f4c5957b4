#ifndef ENGINE_TRANSITIONS_CCTRANSITIONPROGRESS_H
#define ENGINE_TRANSITIONS_CCTRANSITIONPROGRESS_H

#include "engine/transitions/CCTransition.h"

namespace engine {

class CCRenderTexture;

// Tag of the node a progress transition animates.
const int kTransitionProgressTag = 0xC001;

// Takes a snapshot of one scene when it enters and shows it through a
// progress timer running from one percentage to another, over the other
// scene drawn live. The plain class has no timer and hands over at once.
class CCTransitionProgress : public CCTransitionScene {
public:
    static CCTransitionProgress* create(float duration, CCScene* scene);

    void onSceneEnter() override;
    void onSceneExit() override;

    float getFromPercentage() const { return m_fFrom; }
    float getToPercentage() const { return m_fTo; }

protected:
    void orderScenes() override;
    // The node to animate around the snapshot, or null.
    virtual CCNode* makeProgressNode(CCRenderTexture* texture);
    // Which scene is captured and the percentages to run between.
    virtual void prepareTransition();

    float m_fTo = 0.0f;
    float m_fFrom = 0.0f;
    CCScene* m_pSceneToBeModified = nullptr;  // one of the two retained scenes
};

// The snapshot of the outgoing scene is wiped away anticlockwise.
class CCTransitionProgressRadialCCW : public CCTransitionProgress {
public:
    static CCTransitionProgressRadialCCW* create(float duration, CCScene* scene);

protected:
    CCNode* makeProgressNode(CCRenderTexture* texture) override;
};

// Clockwise.
class CCTransitionProgressRadialCW : public CCTransitionProgress {
public:
    static CCTransitionProgressRadialCW* create(float duration, CCScene* scene);

protected:
    CCNode* makeProgressNode(CCRenderTexture* texture) override;
};

// From the left edge to the right.
class CCTransitionProgressHorizontal : public CCTransitionProgress {
public:
    static CCTransitionProgressHorizontal* create(float duration, CCScene* scene);

protected:
    CCNode* makeProgressNode(CCRenderTexture* texture) override;
};

// From the bottom edge to the top.
class CCTransitionProgressVertical : public CCTransitionProgress {
public:
    static CCTransitionProgressVertical* create(float duration, CCScene* scene);

protected:
    CCNode* makeProgressNode(CCRenderTexture* texture) override;
};

// The snapshot of the incoming scene grows from the middle over the
// outgoing scene.
class CCTransitionProgressInOut : public CCTransitionProgress {
public:
    static CCTransitionProgressInOut* create(float duration, CCScene* scene);

protected:
    void orderScenes() override;
    void prepareTransition() override;
    CCNode* makeProgressNode(CCRenderTexture* texture) override;
};

// The snapshot of the outgoing scene shrinks towards the middle.
class CCTransitionProgressOutIn : public CCTransitionProgress {
public:
    static CCTransitionProgressOutIn* create(float duration, CCScene* scene);

protected:
    CCNode* makeProgressNode(CCRenderTexture* texture) override;
};

}  // namespace engine

#endif
