#pragma once
// The ground of the particle tests: a running scene on the headless view,
// a fixture folder for particle files and images, the engine's generator
// seeded afresh, and an emitter that records what it would draw.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/CCAutoreleasePool.h"
#include "engine/base/ccRandom.h"
#include "engine/particles/CCParticleSystem.h"
#include "engine/render/CCRenderContext.h"
#include "engine/render/CCTexture2D.h"
#include "engine/render/CCTextureCache.h"
#include "engine/scene/CCScene.h"
#include "support/gl_context.h"
#include "support/scene_fixture.h"
#include "tools/fixtures/Files.h"
#include "tools/fixtures/Images.h"
#include "tools/fixtures/Particles.h"

namespace particletest {

// Records every quad the simulation hands over.
class RecordingSystem : public engine::CCParticleSystem {
public:
    static RecordingSystem* create(unsigned int count)
    {
        RecordingSystem* system = new RecordingSystem();
        if (!system->initWithTotalParticles(count)) {
            system->release();
            return nullptr;
        }
        system->autorelease();
        return system;
    }

    struct Drawn {
        engine::ccParticle particle;
        float x, y;
    };

    void updateQuadWithParticle(engine::ccParticle* particle, const engine::CCPoint& position) override
    {
        drawn.push_back({*particle, position.x, position.y});
    }
    void postStep() override { ++postSteps; }

    // One update, forgetting what the previous one drew.
    void step(float dt)
    {
        drawn.clear();
        update(dt);
    }

    std::vector<Drawn> drawn;
    int postSteps = 0;
};

// Visited after everything else: keeps the frame's draw-call count.
class DrawCallProbe : public engine::CCNode {
public:
    void visit() override { seen = engine::ccDrawCallCount; }
    unsigned long seen = 0;
};

class ParticleTest : public vmtest::SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        if (HasFatalFailure())
            return;
        engine::ccRandomSeed(1);
        scene = engine::CCScene::create();
        director->runWithScene(scene);
        frame();
    }

    void TearDown() override
    {
        SceneTest::TearDown();
        engine::CCTextureCache::purgeSharedTextureCache();
    }

    std::string writeParticles(const std::string& name, const fixtures::ParticleFile& file)
    {
        const std::string path = dir.file(name);
        EXPECT_TRUE(fixtures::writeParticleFile(path, file));
        return path;
    }

    std::string writePng(const std::string& name, const fixtures::Image& image,
        fixtures::PngKind kind = fixtures::PngKind::RGBA)
    {
        const std::string path = dir.file(name);
        EXPECT_TRUE(fixtures::writePng(path, image, kind));
        return path;
    }

    // The pixel of the last frame at a point of the design (window) space.
    fixtures::Rgba pixelAt(float x, float y)
    {
        const float scale =
            static_cast<float>(vmtest::readFramebuffer().width) / director->getWinSize().width;
        const std::vector<int> c =
            vmtest::readPixel(static_cast<int>(x * scale), static_cast<int>(y * scale));
        return fixtures::Rgba {uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2]), uint8_t(c[3])};
    }

    // Adds a probe that reads the draw calls of each frame.
    DrawCallProbe* addProbe()
    {
        DrawCallProbe* probe = new DrawCallProbe();
        probe->autorelease();
        scene->addChild(probe, 1000);
        return probe;
    }

    engine::CCScene* scene = nullptr;
    fixtures::TempDir dir;
};

}  // namespace particletest

namespace particletest {

// Channels within 3 of each other (alpha not compared).
inline ::testing::AssertionResult sameColour(const fixtures::Rgba& actual, const fixtures::Rgba& expected)
{
    auto near = [](int a, int b) { return a - b <= 3 && b - a <= 3; };
    if (near(actual.r, expected.r) && near(actual.g, expected.g) && near(actual.b, expected.b))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
        << "pixel (" << int(actual.r) << ", " << int(actual.g) << ", " << int(actual.b) << "), expected ("
        << int(expected.r) << ", " << int(expected.g) << ", " << int(expected.b) << ")";
}

// A still emitter of `count` particles at (x, y) in its parent, all of one
// colour and size, alive for a long time, full after its first update.
inline void makeStill(
    engine::CCParticleSystem* system, float x, float y, engine::ccColor4F colour, float size)
{
    system->setPosition(engine::CCPoint(x, y));
    system->setPositionType(engine::kCCPositionTypeGrouped);
    system->setDuration(engine::kCCParticleDurationInfinity);
    system->setLife(1000);
    system->setEmissionRate(100000);
    system->setStartColor(colour);
    system->setEndColor(colour);
    system->setStartSize(size);
    system->setEndSize(engine::kCCParticleStartSizeEqualToEndSize);
}

}  // namespace particletest
