#include "tools/content/EffectMotion.h"

#include <algorithm>
#include <cmath>

namespace content {

namespace {

// Frames between two key frames, at least; the engine moves a copy smoothly
// between them. A long loop has no more than kKeysALoop of them.
const int kKeyStep = 12;
const int kKeysALoop = 16;

const float kPi = 3.14159265358979f;

}  // namespace

bool effectMotionHierarchy(int frameRate, int frames,
    const std::vector<fixtures::HierarchyAnimationRange>& animations, const std::string& item, int width,
    int height, const EffectMotion& motion, fixtures::HierarchyFile* out, std::string* error)
{
    if (motion.places.empty() || frames < 1) {
        *error = "an effect shown in places needs one place and one frame at least";
        return false;
    }
    fixtures::HierarchyFile file;
    file.frameRate = frameRate;
    file.animations = animations;
    // The element's position is the picture's middle; the file's y axis
    // points down.
    file.items.push_back({item, -width * 0.5f, height * 0.5f, -1, {}});
    file.symbols.push_back({"effect", 0, {}});

    const int step = std::min(std::max(kKeyStep, frames / kKeysALoop), frames);
    const int count = static_cast<int>(motion.places.size());
    for (int i = 0; i < count; ++i) {
        // Each copy starts its cycle on a key frame, so that it jumps back
        // to its start while unseen.
        const int offset = (frames * i / count) / step * step;
        fixtures::HierarchyLayer layer;
        layer.name = "copy" + std::to_string(i);
        for (int f = 0; f < frames; f += step) {
            const int local = (f + offset) % frames;
            const float u = static_cast<float>(local) / static_cast<float>(frames);
            const int duration = std::min(step, frames - f);
            const int next = (local + duration) % frames;
            const float strength = std::pow(std::sin(kPi * u), 2.0f);
            fixtures::HierarchyElement element;
            element.x = motion.places[i].x + motion.drift.x * (u - 0.5f);
            element.y = -(motion.places[i].y + motion.drift.y * (u - 0.5f));
            element.alphaPercent = strength;
            if (motion.fadeColour)
                element.redPercent = element.greenPercent = element.bluePercent = strength;
            fixtures::HierarchyKeyFrame key;
            key.id = f;
            key.duration = duration;
            // Not across the jump back, nor past the last key frame.
            key.isMotion = next > local && f + duration < frames;
            key.elements = {element};
            layer.keyFrames.push_back(key);
        }
        file.layers.push_back(layer);
    }
    *out = file;
    return true;
}

}  // namespace content
