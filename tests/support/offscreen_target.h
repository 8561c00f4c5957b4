#pragma once
// Pixel-exact drawing for tests: an RGBA texture of our own as the frame
// buffer (its alpha is kept whatever the window's surface has) and a
// projection of one unit per pixel.

namespace vmtest {

class OffscreenTarget {
public:
    OffscreenTarget() = default;
    ~OffscreenTarget() { release(); }
    OffscreenTarget(const OffscreenTarget&) = delete;
    OffscreenTarget& operator=(const OffscreenTarget&) = delete;

    // Makes a width x height target, binds it and sets the viewport to it.
    // False when the frame buffer is incomplete.
    bool create(int width, int height);
    // Binds the window's frame buffer again and deletes the target.
    void release();

private:
    unsigned m_texture = 0;
    unsigned m_framebuffer = 0;
};

// Loads an orthographic projection of one unit per pixel of a width x
// height view, between the given near and far planes, and an identity
// model-view matrix, which stays the current matrix.
void loadPixelProjection(int width, int height, float nearPlane, float farPlane);

// Readies pixel-exact drawing of the engine's textures into a new target of
// width x height: the GL state cache forgotten, a projection of one unit
// per pixel (near -1, far 1), blending off and the target cleared to
// transparent black. False when the target cannot be made.
bool startPixelView(OffscreenTarget& target, int width, int height);

}  // namespace vmtest
