#pragma once

#include "engine/scene/CCNode.h"

namespace engine {

// What the director needs of its statistics display: a node it visits after
// the scene, told the figures of the last frames. The labels that show them
// live with the text classes (CCStatsDisplay); the director is handed one.
class CCStatsDisplayNode : public CCNode {
public:
    // The figures gathered since the last call.
    virtual void showFigures(float secondsPerFrame, float framesPerSecond, unsigned long drawCalls) = 0;
    // The view, its design resolution or the content scale changed: make the
    // labels again and place them from the visible origin.
    virtual void rebuild(const CCPoint& visibleOrigin) = 0;

    // The three labels, null while they cannot be made.
    virtual CCNode* getFPSLabel() const = 0;
    virtual CCNode* getSPFLabel() const = 0;
    virtual CCNode* getDrawsLabel() const = 0;
};

}  // namespace engine
