#pragma once
// One headless GL context per test process, and pixel read-back for tests
// that check what was drawn.

#include <cstdint>
#include <string>
#include <vector>

namespace vmtest {

// Makes (once) and makes current the process's headless window with its GLES
// 2.0 context. False when none can be made; the reason is in the log.
bool ensureGLContext();

struct Pixels {
    int width = 0;
    int height = 0;
    // RGBA, rows from the bottom up as GL reads them.
    std::vector<uint8_t> rgba;

    // The pixel at (x, y), GL coordinates (origin bottom left).
    const uint8_t* at(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

// Reads a rectangle of the current frame buffer. The window's own buffer
// first gets the director's picture when its stepped frames leave the pixels
// out (drawDirectorsPicture).
Pixels readPixels(int x, int y, int width, int height);
// With the director running a scene, its last frame having left the pixels
// out and the window's own buffer bound, draws the director's current picture.
void drawDirectorsPicture();
// One pixel of the current frame buffer as {r, g, b, a}.
std::vector<int> readPixel(int x, int y);
// Reads the whole drawable of the headless window.
Pixels readFramebuffer();

// Writes the pixels as a PNG (top row first); true when the file is complete.
bool savePNG(const Pixels& pixels, const std::string& path);
// Saves the pixels under the build tree's "test-failures" folder with the
// given name and returns the path (empty when saving failed), for a failure
// message to point at.
std::string saveFailureImage(const Pixels& pixels, const std::string& name);

}  // namespace vmtest
