// Particle effects made from Lua: emitters from particle files (and nil for
// a file that does not load), preset emitters, the constants, a batch node,
// and emitters that run in the scene.
#include <gtest/gtest.h>

#include <string>

#include "engine/base/CCScriptSupport.h"
#include "engine/particles/CCParticleSystemQuad.h"
#include "engine/render/CCTextureCache.h"
#include "engine/scene/CCScene.h"
#include "engine/script/CCLuaEngine.h"
#include "engine/script/tolua_fix.h"
#include "support/lua_fixture.h"
#include "tools/fixtures/Files.h"
#include "tools/fixtures/Images.h"
#include "tools/fixtures/Particles.h"

using namespace engine;

namespace {

// Writes particle files and a texture to a temporary directory, lets a Lua script build emitters
// from them, and reads the results back by evaluating Lua expressions. SetUp has to run the scene
// and publish the directory as "dir" before a script uses them. The script's objects are Lua
// globals, so later expressions can still reach them. Particle counts are read only after frames
// have been stepped.
class LuaParticlesTest : public vmtest::LuaSceneTest {
protected:
    void SetUp() override
    {
        LuaSceneTest::SetUp();
        // A fatal assertion in the base SetUp leaves only that function, so this one has to check
        // and stop by itself.
        if (HasFatalFailure())
            return;
        scene = runScene();
        setGlobal("dir", dir.path());
    }
    void TearDown() override
    {
        LuaSceneTest::TearDown();
        // The shared cache outlives the fixture; emptying it keeps this test's textures out of the
        // next test.
        CCTextureCache::purgeSharedTextureCache();
    }

    fixtures::TempDir dir;
    CCScene* scene = nullptr;
};

TEST_F(LuaParticlesTest, EmittersFromFilesAndPresets)
{
    fixtures::ParticleFile file;
    file.maxParticles = 100;
    // The emission rate checked below follows from these two values: 100 particles / 2 seconds =
    // 50 a second.
    file.particleLifespan = 2;
    file.textureFileName = "dot.png";
    ASSERT_TRUE(fixtures::writePng(dir.file("dot.png"), fixtures::Image::solid(4, 4, {255, 255, 255, 255})));
    ASSERT_TRUE(fixtures::writeParticleFile(dir.file("glow.plist"), file));
    fixtures::ParticleFile bad;
    // One past kCCParticleModeRadius (1); the file is refused and create gives Lua nil.
    bad.emitterType = 2;
    ASSERT_TRUE(fixtures::writeParticleFile(dir.file("bad.plist"), bad));

    run("glow = CCParticleSystemQuad:create(dir .. '/glow.plist')\n"
        "scene:addChild(glow)\n"
        "bad = CCParticleSystemQuad:create(dir .. '/bad.plist')\n"
        "fire = CCParticleFire:create()\n"
        "fire:setTexture(glow:getTexture())\n"
        "fire:setStartColor(ccc4f(0.5, 0.25, 1, 1))\n"
        "scene:addChild(fire)\n"
        "batch = CCParticleBatchNode:createWithTexture(glow:getTexture())\n"
        "rain = CCParticleRain:create()\n"
        "batch:addChild(rain)\n"
        "scene:addChild(batch)\n");
    EXPECT_EQ(number("glow:getTotalParticles()"), 100);
    EXPECT_EQ(number("glow:getEmissionRate()"), 50);
    // Yes-or-no answers are turned into 1 or 0 in Lua, because number reads a numeric result.
    EXPECT_EQ(number("bad == nil and 1 or 0"), 1);
    EXPECT_EQ(number("glow:getTexture():getPixelsWide()"), 4);
    EXPECT_EQ(number("fire:getTotalParticles()"), 250);
    EXPECT_EQ(number("fire:getPositionY()"), 60);
    EXPECT_EQ(number("fire:isBlendAdditive() and 1 or 0"), 1);
    EXPECT_EQ(number("fire:getStartColor().g"), 0.25);
    EXPECT_EQ(number("kCCParticleDurationInfinity"), -1);
    EXPECT_EQ(number("kCCPositionTypeGrouped"), 2);
    EXPECT_EQ(number("kCCParticleModeRadius"), 1);
    EXPECT_EQ(number("kCCParticleBatchDefaultCapacity"), 500);
    EXPECT_EQ(number("fire:getDuration()"), kCCParticleDurationInfinity);

    // Emission takes time: at 50 a second, a frame of 1/60 s brings less than one particle.
    for (int i = 0; i < 6; ++i)
        frame();
    EXPECT_GT(number("glow:getParticleCount()"), 0);
    EXPECT_GT(number("fire:getParticleCount()"), 0);
    EXPECT_GT(number("rain:getParticleCount()"), 0);
    run("glow:stopSystem()");
    EXPECT_EQ(number("glow:isActive() and 1 or 0"), 0);
}

}  // namespace
