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

    engine::CCScene* scene = nullptr;
    fixtures::TempDir dir;
};

}  // namespace particletest
