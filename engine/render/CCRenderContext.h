#pragma once

// What drawing code needs to know about the frames it draws into: the content
// scale (points to pixels) and the running count of draw calls. Whoever drives
// the frames (the director) writes it; textures, atlases and primitives read
// it, so nothing below the scene graph has to know the director.

namespace engine {

// Draw calls issued since the counter was last reset; every glDraw* adds one.
extern unsigned long ccDrawCallCount;

class CCRenderContext {
public:
    // 1 until a frame driver sets another factor; back to 1 when it ends.
    static float getContentScaleFactor();
    static void setContentScaleFactor(float factor);
};

}  // namespace engine
