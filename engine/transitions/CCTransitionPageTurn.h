#ifndef ENGINE_TRANSITIONS_CCTRANSITIONPAGETURN_H
#define ENGINE_TRANSITIONS_CCTRANSITIONPAGETURN_H

#include "engine/transitions/CCTransition.h"

namespace engine {

// The outgoing scene curls away like a turned page, uncovering the incoming
// one; backwards, the incoming scene curls back in over the outgoing one.
class CCTransitionPageTurn : public CCTransitionScene {
public:
    // Null when the transition cannot be made.
    static CCTransitionPageTurn* create(float duration, CCScene* scene, bool backwards);
    virtual bool initWithTime(float duration, CCScene* scene, bool backwards);
    using CCTransitionScene::initWithTime;

    // The page action over a grid of the given size, reversed when
    // backwards.
    CCActionInterval* actionWithSize(const ccGridSize& size);

    bool isBackwards() const { return m_bBack; }

    void onSceneEnter() override;

protected:
    void orderScenes() override;

    bool m_bBack = false;
};

}  // namespace engine

#endif
