#pragma once
// Whether a rectangle of a texture shows nothing (no pixel that is not fully
// transparent) or is opaque all over: the rectangle drawn alone into a small
// render target and read back. Remembered per texture and rectangle, for
// one check of a panel.

#include <map>
#include <utility>

#include "engine/base/CCGeometry.h"

namespace engine {
class CCImage;
class CCNode;
class CCTexture2D;
}  // namespace engine

class ClearPictures {
public:
    // Whether every pixel of the rectangle is fully transparent.
    bool clear(engine::CCTexture2D* texture, const engine::CCRect& rect);
    // Whether every pixel of the rectangle is (all but) opaque.
    bool opaque(engine::CCTexture2D* texture, const engine::CCRect& rect);
    // Whether a picture (a sprite, a nine-slice picture) shows nothing for
    // being fully transparent; false for any other node.
    bool clearPicture(engine::CCNode* node);

private:
    using Key = std::pair<engine::CCTexture2D*, std::pair<float, float>>;
    static Key keyOf(engine::CCTexture2D* texture, const engine::CCRect& rect);
    // The answer `known` holds for the rectangle, else `measure`'s, kept.
    static bool remembered(std::map<Key, bool>& known, engine::CCTexture2D* texture,
        const engine::CCRect& rect, bool (*measure)(engine::CCTexture2D*, const engine::CCRect&));
    static engine::CCImage* drawnAlone(engine::CCTexture2D* texture, const engine::CCRect& rect, int width,
        int height, float scaleX, float scaleY);
    static bool measure(engine::CCTexture2D* texture, const engine::CCRect& rect);
    static bool measureOpaque(engine::CCTexture2D* texture, const engine::CCRect& rect);

    std::map<Key, bool> m_known;
    std::map<Key, bool> m_opaque;
};
