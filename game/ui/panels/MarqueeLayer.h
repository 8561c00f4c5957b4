#pragma once

#include "engine/base/CCGeometry.h"
#include "engine/scene/CCLayer.h"

// A layer that draws itself and its children only inside its own rectangle,
// (0, 0) to its content size: a text moved across it is cut off at its
// edges, as on a ticker.
class MarqueeLayer : public engine::CCLayer {
public:
    // A layer of that size; null when it cannot be made.
    static MarqueeLayer* create(const engine::CCSize& size);
    ~MarqueeLayer() override = default;

    // The clip is the bounding box, in world points, of the rectangle mapped
    // through every ancestor's transform; it replaces any enclosing scissor
    // box and leaves the scissor test off afterwards.
    void visit() override;

protected:
    MarqueeLayer() = default;
};
