#pragma once

#include "engine/sprites/CCProgressTimer.h"

namespace engine {
class CCNode;
class CCSprite;
}  // namespace engine

// A bar that fills from the left with a panel's picture: the layout draws the
// full bar as a sprite and leaves an empty node where it shows, and the bar,
// made over a copy of the sprite's frame, takes that node's contents. What it
// shows comes from figures that may be broken (a table's zero span, a record
// without a maximum), so a value that is not a number or is infinite shows an
// empty bar rather than whatever the clamp makes of it.
class ProgressBar : public engine::CCProgressTimer {
public:
    // A bar over `picture`'s frame, anchored at its lower left and filling
    // from the left, showing 0; null without a picture or a frame.
    static ProgressBar* createOver(engine::CCSprite* picture);
    // A bar of `source`'s picture showing `percentage`, put into `holder` in
    // place of what it held; null, and `holder` left as it was, when `source`
    // is not a sprite with a frame or there is no holder.
    static ProgressBar* putInto(engine::CCNode* source, engine::CCNode* holder, float percentage);

    // Shows shownPercentage(percentage).
    void show(float percentage);
    // 0 to 100: `percentage` clamped, and 0 for one that is not finite.
    static float shownPercentage(float percentage);
};
