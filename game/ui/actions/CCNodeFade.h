#pragma once

#include <cstdint>

#include "engine/actions/CCActionInterval.h"

namespace engine {
class CCNode;
}

// The two subtree fades live together: each is the other's reverse.

// Fades a whole subtree in: every descendant that has an opacity, and the
// target itself, goes from 0 to 255. The opacity is set outright, so parts
// that were half transparent end opaque.
class CCNodeFadeIn : public engine::CCActionInterval {
public:
    static CCNodeFadeIn* create(float duration);

    engine::CCObject* copyWithZone(engine::CCZone* zone) override;
    void update(float t) override;
    engine::CCActionInterval* reverse() override;

    // Descendants first (depth first, each child's subtree before the
    // child), the node last; nodes without an opacity are passed over but
    // their children are still reached.
    static void setSubtreeOpacity(engine::CCNode* node, uint8_t opacity);
    // t × 255 in single precision, truncated.
    static uint8_t opacityFor(float t) { return static_cast<uint8_t>(static_cast<int>(t * 255.0f) & 0xFF); }
};

// Fades a whole subtree out: the opposite of CCNodeFadeIn.
class CCNodeFadeOut : public engine::CCActionInterval {
public:
    static CCNodeFadeOut* create(float duration);

    engine::CCObject* copyWithZone(engine::CCZone* zone) override;
    void update(float t) override;
    engine::CCActionInterval* reverse() override;
};
