#pragma once

#include "engine/base/CCObject.h"

namespace engine {

class CCNode;

// What a node needs of the grid it draws through: a node with an active grid
// draws itself and its children into the grid's capture, and the grid then
// draws the captured image over its (possibly deformed) mesh. The grids
// themselves live with the grid effects.
class CCGridProtocol : public CCObject {
public:
    virtual bool isActive() const = 0;
    // Start capturing: what is drawn until afterDraw goes into the grid.
    virtual void beforeDraw() = 0;
    // Stop capturing and draw the capture through the grid, for `target`.
    virtual void afterDraw(CCNode* target) = 0;
};

}  // namespace engine
