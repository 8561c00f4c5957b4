#pragma once
// A pixel-exact view for the sprite tests: a 128 × 128 colour texture as
// the frame buffer, one unit per pixel, nodes visited straight into it and
// read back. The engine's caches are emptied between tests.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <GLES2/gl2.h>

#include "engine/base/CCAutoreleasePool.h"
#include "engine/render/CCShaderCache.h"
#include "engine/render/CCTextureCache.h"
#include "engine/render/ccGLStateCache.h"
#include "engine/render/kmGL.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCNode.h"
#include "engine/sprites/CCAnimationCache.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "support/gl_context.h"
#include "support/offscreen_target.h"
#include "tools/fixtures/Files.h"
#include "tools/fixtures/Images.h"

namespace spritetest {

constexpr int kView = 128;

// Opaque colours of the fixtures.
inline constexpr fixtures::Rgba kRed = {255, 0, 0, 255};
inline constexpr fixtures::Rgba kGreen = {0, 255, 0, 255};
inline constexpr fixtures::Rgba kBlue = {0, 0, 255, 255};
inline constexpr fixtures::Rgba kWhite = {255, 255, 255, 255};
inline constexpr fixtures::Rgba kYellow = {255, 255, 0, 255};
inline constexpr fixtures::Rgba kCyan = {0, 255, 255, 255};
inline constexpr fixtures::Rgba kMagenta = {255, 0, 255, 255};
inline constexpr fixtures::Rgba kBackground = {0, 0, 0, 255};

// Four 8 × 8 colour cells in a row: red, green, blue, white.
inline fixtures::Image cellStrip()
{
    fixtures::Image strip = fixtures::Image::solid(32, 8, kRed);
    const fixtures::Rgba cells[] = {kRed, kGreen, kBlue, kWhite};
    for (int x = 0; x < 32; ++x)
        for (int y = 0; y < 8; ++y)
            strip.set(x, y, cells[x / 8]);
    return strip;
}

class SpriteView : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(vmtest::ensureGLContext());
        ccGLStateInvalidateAndReset();
        ASSERT_TRUE(m_target.create(kView, kView));
        clear();
    }

    void TearDown() override
    {
        engine::CCAnimationCache::purgeSharedAnimationCache();
        engine::CCSpriteFrameCache::purgeSharedSpriteFrameCache();
        engine::CCAutoreleasePoolStack::sharedPoolStack()->popPool();
        engine::CCTextureCache::purgeSharedTextureCache();
        m_target.release();
        engine::CCShaderCache::releaseSharedCache();
        ccGLStateInvalidateAndReset();
    }

    void clear(fixtures::Rgba colour = kBackground)
    {
        glClearColor(colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f, colour.a / 255.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // Visits the node into the view; returns the draw calls it made.
    unsigned long draw(engine::CCNode* node)
    {
        engine::ccDrawCallCount = 0;
        engine::kmGLPushMatrix();
        node->visit();
        engine::kmGLPopMatrix();
        return engine::ccDrawCallCount;
    }

    static fixtures::Rgba pixel(int x, int y)
    {
        const std::vector<int> c = vmtest::readPixel(x, y);
        return fixtures::Rgba {uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2]), uint8_t(c[3])};
    }

    // Saves the view for a failing test to point at.
    std::string saveView(const std::string& name) const
    {
        return vmtest::saveFailureImage(vmtest::readPixels(0, 0, kView, kView), name);
    }

    std::string writePng(const std::string& name, const fixtures::Image& image,
        fixtures::PngKind kind = fixtures::PngKind::RGBA) const
    {
        const std::string path = dir.file(name);
        EXPECT_TRUE(fixtures::writePng(path, image, kind));
        return path;
    }

    fixtures::TempDir dir;

private:
    // The state cache forgets what is bound and the matrix stacks start over
    // with a projection of one unit per pixel.
    static void ccGLStateInvalidateAndReset()
    {
        engine::ccGLStateInvalidate();
        vmtest::loadPixelProjection(kView, kView, -1024, 1024);
    }

    vmtest::OffscreenTarget m_target;
};

inline std::string describe(const fixtures::Rgba& c)
{
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ", " +
        std::to_string(c.a) + ")";
}

// Channels within `tolerance` of each other (alpha not compared: the view's
// alpha depends on the blend function).
inline ::testing::AssertionResult sameColour(
    const fixtures::Rgba& actual, const fixtures::Rgba& expected, int tolerance = 2)
{
    auto near = [&](int a, int b) { return a - b <= tolerance && b - a <= tolerance; };
    if (near(actual.r, expected.r) && near(actual.g, expected.g) && near(actual.b, expected.b))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
        << "pixel " << describe(actual) << ", expected " << describe(expected);
}

}  // namespace spritetest
