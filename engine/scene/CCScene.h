#pragma once

#include "engine/scene/CCNode.h"

namespace engine {

// Root node of a screen. The director runs one scene at a time; its anchor
// is the centre and its position places its origin.
class CCScene : public CCNode {
public:
    CCScene();
    ~CCScene() override;

    static CCScene* create();
    // Content size = the director's window size in points.
    bool init();

    // True for a scene that draws the hand-over between two others; the
    // director then leaves the entry and exit steps to it.
    virtual bool isTransitionScene() const { return false; }
};

}  // namespace engine
