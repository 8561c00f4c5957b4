#include "support/gl_context.h"

#include <cstdio>
#include <filesystem>

#include <GLES2/gl2.h>
#include <png.h>

#include "engine/base/desktop/CCDesktopWindow.h"

namespace vmtest {

bool ensureGLContext()
{
    engine::CCWindowConfig config;
    config.title = "test";
    config.headless = 1;
    engine::CCDesktopWindow* window = engine::CCDesktopWindow::create(config);
    return window != nullptr && window->makeCurrent();
}

Pixels readPixels(int x, int y, int width, int height)
{
    Pixels pixels;
    if (width <= 0 || height <= 0) {
        return pixels;
    }
    pixels.width = width;
    pixels.height = height;
    pixels.rgba.assign(static_cast<size_t>(width) * height * 4, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.rgba.data());
    return pixels;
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
    const std::string temporary = path + ".part";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    volatile bool ok = png != nullptr && info != nullptr;
    if (ok && setjmp(png_jmpbuf(png)) != 0) {
        ok = false;
    } else if (ok) {
        png_init_io(png, file);
        png_set_IHDR(png, info, static_cast<png_uint_32>(pixels.width),
                     static_cast<png_uint_32>(pixels.height), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        // GL rows run bottom up; an image file's top down.
        for (int row = pixels.height - 1; row >= 0; --row) {
            png_write_row(png, const_cast<png_bytep>(pixels.at(0, row)));
        }
        png_write_end(png, nullptr);
    }
    png_destroy_write_struct(&png, &info);
    bool closed = std::fclose(file) == 0;
    ok = closed && ok;
    if (!ok) {
        std::remove(temporary.c_str());
        return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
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
