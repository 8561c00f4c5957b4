#ifndef TOOLS_CONTENT_EFFECTMOTION_H
#define TOOLS_CONTENT_EFFECTMOTION_H

// The animation of an effect that shows one small picture in several places
// of a large area (the city map's ripples, fish, light on the water and
// clouds): copies of the picture, each fading in, moving a little and fading
// out again once a loop, one after the other, so that the area stays alive
// without a picture the size of the area.

#include <string>
#include <vector>

#include "tools/fixtures/Hierarchies.h"

namespace content {

struct EffectPlace {
    float x = 0, y = 0;
};

struct EffectMotion {
    // The copies' centres, in pixels from the sprite's position, y up.
    std::vector<EffectPlace> places;
    // How far a copy moves while it shows, in pixels, y up.
    EffectPlace drift;
    // True: a copy fades by its colour and its alpha, as a picture of
    // premultiplied alpha drawn to add light must. False: by its alpha only
    // (a picture blended by its alpha, which would darken when its colour
    // faded).
    bool fadeColour = true;
};

// The hierarchy of `item` (a picture of `width` × `height`) placed and
// animated by `motion` over `frames` frames; `animations` are the ranges
// the game plays. Copy i of n runs its cycle i/n of a loop later than the
// first. `error` names what is wrong when there is no place or no frame.
bool effectMotionHierarchy(int frameRate, int frames,
    const std::vector<fixtures::HierarchyAnimationRange>& animations, const std::string& item, int width,
    int height, const EffectMotion& motion, fixtures::HierarchyFile* out, std::string* error);

}  // namespace content

#endif
