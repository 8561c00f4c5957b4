/*
 * Draws and reads back pixels on the process's one window. A single pixel and the whole drawable
 * both go through readPixels, which brings the window's picture up to date before it copies the
 * bytes out. Saving turns the rows over and hands them to the PNG writer. A GL context must be
 * current before a read, since the read functions make none themselves.
 */
#include "support/gl_context.h"

#include <filesystem>

#include <GLES2/gl2.h>

#include "engine/platform/desktop/CCDesktopWindow.h"
#include "engine/scene/CCDirector.h"
#include "tools/fixtures/Images.h"

namespace vmtest {

bool ensureGLContext()
{
    engine::CCWindowConfig config;
    config.title = "test";
    config.headless = 1;
    engine::CCDesktopWindow* window = engine::CCDesktopWindow::create(config);
    return window != nullptr && window->makeCurrent();
}

void drawDirectorsPicture()
{
    // The director's stepped frames leave the pixels out (startHeadlessDirector):
    // a read of the window's own pixels draws what the last frame left first,
    // once for each such frame (a test may read pixel by pixel).
    if (!engine::CCDirector::hasSharedDirector())
        return;
    engine::CCDirector* director = engine::CCDirector::sharedDirector();
    GLint framebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    // Frame buffer 0 is the window's own; a test that has bound another reads that one as it
    // stands.
    if (director->isPictureStale() && framebuffer == 0 && director->getRunningScene() != nullptr)
        director->drawCurrentPicture();
}

Pixels readPixels(int x, int y, int width, int height)
{
    Pixels pixels;
    // An empty rectangle gives a Pixels of size 0 by 0 without touching GL, and savePNG refuses
    // such a result.
    if (width <= 0 || height <= 0) {
        return pixels;
    }
    pixels.width = width;
    pixels.height = height;
    // The cast keeps the product out of int arithmetic. A 3 by 2 rectangle takes 24 bytes.
    pixels.rgba.assign(static_cast<size_t>(width) * height * 4, 0);
    drawDirectorsPicture();
    // Pixels::at expects rows exactly width * 4 bytes apart; a leftover alignment of 8 would pad
    // odd widths and write past the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.rgba.data());
    return pixels;
}

std::vector<int> readPixel(int x, int y)
{
    const Pixels pixel = readPixels(x, y, 1, 1);
    const uint8_t* c = pixel.at(0, 0);
    return {c[0], c[1], c[2], c[3]};
}

Pixels readFramebuffer()
{
    engine::CCDesktopWindow* window = engine::CCDesktopWindow::sharedWindow();
    if (window == nullptr) {
        return Pixels();
    }
    return readPixels(0, 0, window->getDrawableWidth(), window->getDrawableHeight());
}

bool savePNG(const Pixels& pixels, const std::string& path)
{
    if (pixels.width <= 0 || pixels.height <= 0 ||
        pixels.rgba.size() < static_cast<size_t>(pixels.width) * pixels.height * 4) {
        return false;
    }
    // GL rows run bottom up; an image file's top down.
    fixtures::Image image;
    image.width = pixels.width;
    image.height = pixels.height;
    const size_t rowBytes = static_cast<size_t>(pixels.width) * 4;
    image.pixels.reserve(rowBytes * pixels.height);
    // With two rows, row 1 is copied first and row 0 after it.
    for (int row = pixels.height - 1; row >= 0; --row) {
        const uint8_t* first = pixels.at(0, row);
        image.pixels.insert(image.pixels.end(), first, first + rowBytes);
    }
    return fixtures::writePng(path, image);
}

std::string saveFailureImage(const Pixels& pixels, const std::string& name)
{
    std::error_code error;
    std::filesystem::path folder = std::filesystem::path(VM_BINARY_DIR) / "test-failures";
    std::filesystem::create_directories(folder, error);
    std::string path = (folder / (name + ".png")).string();
    return savePNG(pixels, path) ? path : std::string();
}

}  // namespace vmtest
