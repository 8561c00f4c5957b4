// Particle emitter: reading particle files (every key, both modes, textures
// by name or embedded, damaged data, embedded images that inflate beyond
// their bound), emission timing and capacity, the gravity and radius motion,
// position types, visibility, reset and automatic removal, updates only while
// on stage, blending, and repeatable seeded runs.
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/base/CCDictionary.h"
#include "engine/particles/CCParticleSystemQuad.h"
#include "engine/platform/CCFileUtils.h"
#include "particle_test.h"
#include "tools/fixtures/Compression.h"

using namespace engine;
using namespace particletest;
using fixtures::ParticleFile;

namespace {

// The empty subclass only gives these tests a suite name of their own.
class ParticleSystemTest : public ParticleTest { };

// Writes a file with one value per key and compares every getter after loading. Related keys get
// different numbers, so a value that lands in the wrong property, such as a variance in place of
// its base, fails here.
TEST_F(ParticleSystemTest, GravityFileSetsEveryProperty)
{
    ParticleFile file;
    file.maxParticles = 100;
    file.particleLifespan = 2;
    file.particleLifespanVariance = 0.5f;
    file.angle = 45;
    file.angleVariance = 5;
    file.duration = 3.5f;
    file.blendFuncSource = 770;
    file.blendFuncDestination = 1;
    // Each of the four colours is checked in a different channel, r, g, b and a in turn, so a
    // mistaken colour and a mistaken channel both show.
    file.startColor[0] = 0.25f;
    file.startColorVariance[1] = 0.125f;
    file.finishColor[2] = 0.75f;
    file.finishColorVariance[3] = 0.5f;
    file.startParticleSize = 12;
    file.startParticleSizeVariance = 2;
    file.finishParticleSize = 30;
    file.finishParticleSizeVariance = 3;
    file.sourcePositionx = 100;
    file.sourcePositiony = 200;
    file.sourcePositionVariancex = 7;
    file.sourcePositionVariancey = 8;
    file.rotationStart = 10;
    file.rotationStartVariance = 11;
    file.rotationEnd = 12;
    file.rotationEndVariance = 13;
    file.gravityx = -5;
    file.gravityy = -50;
    file.speed = 80;
    file.speedVariance = 9;
    file.radialAcceleration = 14;
    file.radialAccelVariance = 15;
    file.tangentialAcceleration = 16;
    file.tangentialAccelVariance = 17;
    file.maxRadius = 99;  // a radius key: not read in gravity mode

    CCParticleSystemQuad* system =
        CCParticleSystemQuad::create(writeParticles("gravity.plist", file).c_str());
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->getTotalParticles(), 100u);
    // The test sets no rate in the file: the loader is expected to derive it as capacity divided
    // by lifespan, here 100 / 2 = 50 particles per second. That rate keeps the emitter about full,
    // because a particle dies as its replacement falls due.
    EXPECT_FLOAT_EQ(system->getEmissionRate(), 50.0f);
    EXPECT_FLOAT_EQ(system->getLife(), 2);
    EXPECT_FLOAT_EQ(system->getLifeVar(), 0.5f);
    EXPECT_FLOAT_EQ(system->getAngle(), 45);
    EXPECT_FLOAT_EQ(system->getAngleVar(), 5);
    EXPECT_FLOAT_EQ(system->getDuration(), 3.5f);
    EXPECT_EQ(system->getBlendFunc().src, 770u);
    EXPECT_EQ(system->getBlendFunc().dst, 1u);
    EXPECT_FLOAT_EQ(system->getStartColor().r, 0.25f);
    EXPECT_FLOAT_EQ(system->getStartColorVar().g, 0.125f);
    EXPECT_FLOAT_EQ(system->getEndColor().b, 0.75f);
    EXPECT_FLOAT_EQ(system->getEndColorVar().a, 0.5f);
    EXPECT_FLOAT_EQ(system->getStartSize(), 12);
    EXPECT_FLOAT_EQ(system->getStartSizeVar(), 2);
    EXPECT_FLOAT_EQ(system->getEndSize(), 30);
    EXPECT_FLOAT_EQ(system->getEndSizeVar(), 3);
    // The source position places the node; the emission point stays.
    EXPECT_FLOAT_EQ(system->getPosition().x, 100);
    EXPECT_FLOAT_EQ(system->getPosition().y, 200);
    EXPECT_FLOAT_EQ(system->getSourcePosition().x, 0);
    EXPECT_FLOAT_EQ(system->getSourcePosition().y, 0);
    EXPECT_FLOAT_EQ(system->getPosVar().x, 7);
    EXPECT_FLOAT_EQ(system->getPosVar().y, 8);
    EXPECT_FLOAT_EQ(system->getStartSpin(), 10);
    EXPECT_FLOAT_EQ(system->getStartSpinVar(), 11);
    EXPECT_FLOAT_EQ(system->getEndSpin(), 12);
    EXPECT_FLOAT_EQ(system->getEndSpinVar(), 13);
    EXPECT_EQ(system->getEmitterMode(), kCCParticleModeGravity);
    EXPECT_FLOAT_EQ(system->getGravity().x, -5);
    EXPECT_FLOAT_EQ(system->getGravity().y, -50);
    EXPECT_FLOAT_EQ(system->getSpeed(), 80);
    EXPECT_FLOAT_EQ(system->getSpeedVar(), 9);
    EXPECT_FLOAT_EQ(system->getRadialAccel(), 14);
    EXPECT_FLOAT_EQ(system->getRadialAccelVar(), 15);
    EXPECT_FLOAT_EQ(system->getTangentialAccel(), 16);
    EXPECT_FLOAT_EQ(system->getTangentialAccelVar(), 17);
    // The 99 written as maxRadius must not leak into the start radius, which stays 0 in gravity
    // mode.
    EXPECT_FLOAT_EQ(system->getStartRadius(), 0);
    // The system keeps the full path of its file, not the short name passed to the writer.
    EXPECT_EQ(system->getPlistPath(), dir.file("gravity.plist"));
    // The test gives this file no texture, and loading still succeeds with a null one.
    EXPECT_EQ(system->getTexture(), nullptr);
}

// Loads through a dictionary into an emitter that already exists, which shows that initialising
// again overwrites old values as well as reading new ones.
TEST_F(ParticleSystemTest, RadiusFileReadsTheRadiusKeysOnly)
{
    ParticleFile file;
    file.emitterType = kCCParticleModeRadius;
    file.maxRadius = 120;
    file.maxRadiusVariance = 6;
    file.minRadius = 10;
    file.rotatePerSecond = 90;
    file.rotatePerSecondVariance = 4;
    file.speed = 77;  // a gravity key: not read in radius mode

    CCParticleSystemQuad* system = CCParticleSystemQuad::createWithTotalParticles(10);
    ASSERT_NE(system, nullptr);
    // Set before loading on purpose. The test gives the file no variance for the inner radius, so
    // the 0 expected below can only come from the loader resetting the property; a loader that
    // skipped it would leave 33.
    system->setEndRadiusVar(33);
    CCDictionary* dictionary =
        CCDictionary::createRetainedWithContentsOfFile(writeParticles("radius.plist", file).c_str());
    ASSERT_TRUE(system->initWithPlistDictionary(dictionary));
    // The dictionary was created retained, so the test owns a reference and must give it back. The
    // getters below run after that, so the system's values must not depend on this reference.
    dictionary->release();
    EXPECT_EQ(system->getEmitterMode(), kCCParticleModeRadius);
    EXPECT_FLOAT_EQ(system->getStartRadius(), 120);
    EXPECT_FLOAT_EQ(system->getStartRadiusVar(), 6);
    EXPECT_FLOAT_EQ(system->getEndRadius(), 10);
    EXPECT_FLOAT_EQ(system->getEndRadiusVar(), 0);
    EXPECT_FLOAT_EQ(system->getRotatePerSecond(), 90);
    EXPECT_FLOAT_EQ(system->getRotatePerSecondVar(), 4);
    // The 77 from the file is ignored and the speed is 0, the mirror of the radius check in the
    // gravity test.
    EXPECT_FLOAT_EQ(system->getSpeed(), 0);
}

// Separates files that must be refused with a null system from those that are merely incomplete
// and still give a usable emitter.
TEST_F(ParticleSystemTest, FilesThatDoNotLoad)
{
    ParticleFile badMode;
    badMode.emitterType = 2;
    EXPECT_EQ(CCParticleSystemQuad::create(writeParticles("mode.plist", badMode).c_str()), nullptr);
    // More particles than one draw call addresses.
    ParticleFile tooMany;
    // With four corners to a quad, 16385 particles need 65540 vertices, just past the 65536 that a
    // 16-bit index can number.
    tooMany.maxParticles = 16385;
    EXPECT_EQ(CCParticleSystemQuad::create(writeParticles("many.plist", tooMany).c_str()), nullptr);
    ParticleFile negative;
    // The count is exposed as unsigned, where -1 would turn into a huge number, so it has to be
    // refused before any such conversion.
    negative.maxParticles = -1;
    EXPECT_EQ(CCParticleSystemQuad::create(writeParticles("negative.plist", negative).c_str()), nullptr);

    // A missing file reads as an empty dictionary: an emitter that never emits.
    CCParticleSystemQuad* empty = CCParticleSystemQuad::create(dir.file("missing.plist").c_str());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getTotalParticles(), 0u);
    EXPECT_FLOAT_EQ(empty->getDuration(), 0);
    // A whole second passes, yet with a capacity of 0 nothing can be added.
    empty->update(1);
    EXPECT_EQ(empty->getParticleCount(), 0u);

    // Without "duration" the emitter stops in its first frame with time.
    ParticleFile noDuration;
    noDuration.omit = {"duration"};
    CCParticleSystemQuad* once =
        CCParticleSystemQuad::create(writeParticles("once.plist", noDuration).c_str());
    ASSERT_NE(once, nullptr);
    EXPECT_TRUE(once->isActive());
    // The missing duration counts as 0, so this step already passes it. What is due for its 0.09
    // s, four particles, is still emitted before the emitter goes inactive.
    once->update(0.09f);
    EXPECT_FALSE(once->isActive());
    EXPECT_EQ(once->getParticleCount(), 4u);
}

// Runs one table over the ways a file can supply its texture and checks three results together:
// whether there is a texture, which blend pair the system ends up with, and whether opacity also
// scales the colour.
TEST_F(ParticleSystemTest, TexturesByNameOrEmbedded)
{
    // Straight colour (RGB): no premultiplied alpha, so the default blend
    // turns into the non-premultiplied one.
    const fixtures::Image red = fixtures::Image::solid(8, 8, {255, 0, 0, 255});
    const fixtures::Bytes png = fixtures::pngBytes(red, fixtures::PngKind::RGB);
    writePng("red.png", red, fixtures::PngKind::RGB);
    // The same picture with an alpha channel gives a premultiplied texture, for which the pair 1,
    // 771 is already right and must stay.
    writePng("alpha.png", red, fixtures::PngKind::RGBA);
    // The image followed by zeros up to the bound on what an embedded image
    // may inflate to, and one zero more: a few kilobytes in the file either way.
    fixtures::Bytes padded = png;
    // Zeros after the end of the PNG do not disturb decoding, so this buffer differs from the
    // plain image in inflated size alone. It sits exactly on the bound and must load; the copy
    // with one more byte must not.
    padded.resize(kCCParticleMaxEmbeddedImageBytes, 0);
    fixtures::Bytes beyond = padded;
    beyond.push_back(0);

    // The first src and dst go into the file; textured and the fields after it are the expected
    // outcome. Only the pair 1, 771 is rewritten, to 770, 771, and only for a straight texture:
    // 770, 1 passes through, and without a texture the file's pair is kept.
    struct Case {
        const char* name;
        std::string textureFileName;
        std::string imageData;
        unsigned int src, dst;
        bool textured;
        unsigned int blendSrc, blendDst;
        bool opacityModifyRGB;
    } cases[] = {
        {"by name", "red.png", "", 1, 771, true, 770, 771, false},
        {"by name, additive blend kept", "red.png", "", 770, 1, true, 770, 1, false},
        {"premultiplied keeps the default blend", "alpha.png", "", 1, 771, true, 1, 771, true},
        {"embedded gzip", "", fixtures::embeddedImage(png, true), 1, 771, true, 770, 771, false},
        {"embedded zlib under a missing name", "gone.png", fixtures::embeddedImage(png, false), 1, 771, true,
            770, 771, false},
        {"no texture at all", "absent.png", "", 1, 771, false, 1, 771, false},
        {"not Base64", "", "=", 1, 771, false, 1, 771, false},
        {"does not inflate", "", fixtures::base64Text(png), 1, 771, false, 1, 771, false},
        {"not an image", "", fixtures::embeddedImage(fixtures::bytesOf("plain text, no image")), 1, 771,
            false, 1, 771, false},
        {"padded to the bound", "", fixtures::embeddedImage(padded), 1, 771, true, 770, 771, false},
        {"inflates beyond the bound", "", fixtures::embeddedImage(beyond), 1, 771, false, 1, 771, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleFile file;
        file.textureFileName = c.textureFileName;
        file.textureImageData = c.imageData;
        file.blendFuncSource = static_cast<int>(c.src);
        file.blendFuncDestination = static_cast<int>(c.dst);
        // The running number gives each case its own plist, so no case overwrites or reads the
        // file of another.
        const std::string path = writeParticles("file" + std::to_string(n++) + ".plist", file);
        // Damaged embedded data still gives an emitter, only without a texture.
        CCParticleSystemQuad* system = CCParticleSystemQuad::create(path.c_str());
        ASSERT_NE(system, nullptr);
        EXPECT_EQ(system->getTexture() != nullptr, c.textured);
        EXPECT_EQ(system->getBlendFunc().src, c.blendSrc);
        EXPECT_EQ(system->getBlendFunc().dst, c.blendDst);
        EXPECT_EQ(system->isOpacityModifyRGB(), c.opacityModifyRGB);
        // Cases without a texture are valid here, so the width is read only when there is one. All
        // the images are 8 pixels wide, which shows that real picture data was decoded.
        if (system->getTexture() != nullptr)
            EXPECT_EQ(system->getTexture()->getPixelsWide(), 8u);
    }
    // The embedded image is cached under the full path of the missing file.
    EXPECT_NE(CCTextureCache::sharedTextureCache()->textureForKey(dir.file("gone.png").c_str()), nullptr);
}

// Follows the accumulator that turns elapsed time into particles, then the limits placed on it: a
// full system, a smaller capacity, a rate of 0 and a finite duration.
TEST_F(ParticleSystemTest, EmissionFollowsTheRateAndTheCapacity)
{
    RecordingSystem* system = RecordingSystem::create(5);
    ASSERT_NE(system, nullptr);
    // A life of 10 s outlasts all the steps below, so the counts change through emission alone.
    system->setLife(10);
    system->setDuration(kCCParticleDurationInfinity);
    system->setEmissionRate(4);  // one particle every 0.25 s

    // Exactly one interval is not more than one interval: nothing yet.
    system->step(0.25f);
    EXPECT_EQ(system->getParticleCount(), 0u);
    EXPECT_FLOAT_EQ(system->getEmitAccumulator(), 0.25f);
    // The accumulator reaches 0.26, which is more than 0.25, so one particle is emitted and about
    // 0.01 stays behind.
    system->step(0.01f);
    EXPECT_EQ(system->getParticleCount(), 1u);
    // 0.01 + 0.5 = 0.51 holds two intervals of 0.25, which takes the count from 1 to 3 and leaves
    // about 0.01 again.
    system->step(0.5f);
    EXPECT_EQ(system->getParticleCount(), 3u);
    // About 2.01 s would pay for eight particles, but only two places are free, so emission ends
    // at the capacity of 5.
    system->step(2.0f);
    EXPECT_EQ(system->getParticleCount(), 5u);
    EXPECT_TRUE(system->isFull());
    // Full: the accumulator does not grow, and drawn particles match.
    const float accumulator = system->getEmitAccumulator();
    system->step(1.0f);
    EXPECT_FLOAT_EQ(system->getEmitAccumulator(), accumulator);
    // The earlier steps drew 1, 3 and 5 particles, so a size of 5 shows that the list holds the
    // last step only and does not pile up.
    EXPECT_EQ(system->drawn.size(), 5u);
    EXPECT_EQ(system->getCurrentParticle(), 5u);
    // The step hook runs once per step, five so far, including the first one, which had no
    // particles.
    EXPECT_EQ(system->postSteps, 5);

    // The base class never grows its records: a larger count is clamped.
    system->setTotalParticles(50);
    EXPECT_EQ(system->getTotalParticles(), 5u);
    EXPECT_FALSE(system->addParticle());
    // Lowering the capacity below the five live particles is allowed. Adding is then refused
    // because the count is already above the limit of 3.
    system->setTotalParticles(3);
    EXPECT_EQ(system->getTotalParticles(), 3u);
    EXPECT_FALSE(system->addParticle());

    // Rate 0: no emission, and the duration never runs out.
    RecordingSystem* idle = RecordingSystem::create(5);
    idle->setDuration(0.5f);
    // Although 2.0 s is well past the duration of 0.5, elapsed time is not counted while the rate
    // is 0, so the emitter stays active.
    idle->step(2.0f);
    EXPECT_EQ(idle->getParticleCount(), 0u);
    EXPECT_TRUE(idle->isActive());
    EXPECT_FLOAT_EQ(idle->getElapsedTime(), 0);

    // A finite duration stops emission once passed; live ones go on.
    RecordingSystem* burst = RecordingSystem::create(100);
    burst->setLife(5);
    burst->setEmissionRate(8);
    burst->setDuration(1.0f);
    // The interval is 1/8 = 0.125 s, which floats hold exactly. Step 1 only equals one interval
    // and emits nothing; steps 2 to 9 emit one particle each, eight in all. Step 9 brings the
    // elapsed time to 1.125, past the duration, so steps 10 to 15 add nothing.
    for (int i = 0; i < 15; ++i)
        burst->step(0.125f);
    EXPECT_FALSE(burst->isActive());
    // The first step reaches one interval only; the step that passes the
    // duration still emits.
    EXPECT_EQ(burst->getParticleCount(), 8u);
    // Stopping sets the elapsed time back to the duration itself, so it reads 1.0 and not the
    // 1.125 reached in that step.
    EXPECT_FLOAT_EQ(burst->getElapsedTime(), 1.0f);
}

// Steps one particle in each mode and compares it with values worked out by hand, then checks a
// particle that has no life at all.
TEST_F(ParticleSystemTest, GravityAndRadiusMotion)
{
    RecordingSystem* gravity = RecordingSystem::create(1);
    gravity->setPositionType(kCCPositionTypeGrouped);
    gravity->setLife(10);
    // At 1000 per second the interval is 0.001 s, so the 0.01 s step below emits at once and fills
    // the single place. The new particle also ages and moves by the whole 0.01 s in that step,
    // which is why the expected values use 0.51 s in total.
    gravity->setEmissionRate(1000);
    gravity->setAngle(0);
    gravity->setSpeed(100);
    gravity->setGravity(CCPoint(0, -10));
    gravity->setStartSize(8);
    gravity->setEndSize(kCCParticleStartSizeEqualToEndSize);
    gravity->setStartColor(ccc4f(1, 0, 0, 1));
    gravity->setEndColor(ccc4f(0, 0, 1, 0));
    gravity->step(0.01f);
    ASSERT_EQ(gravity->drawn.size(), 1u);
    gravity->step(0.5f);
    ASSERT_EQ(gravity->drawn.size(), 1u);
    // This refers into the recorded list, which the next step refills, so it must be taken after
    // the last step.
    const ccParticle& p = gravity->drawn[0].particle;
    // Velocity (100, 0) plus gravity × dt, applied before the move.
    EXPECT_NEAR(p.velocity.x, 100, 1e-3);
    EXPECT_NEAR(p.velocity.y, -5.1f, 1e-3);
    EXPECT_NEAR(p.position.x, 1 + 50, 1e-3);
    // After the first step the y velocity is -0.1, which moves the particle by -0.001. After the
    // second it is -5.1, and 0.5 s at that speed adds -2.55. Moving before applying gravity would
    // give a different sum.
    EXPECT_NEAR(p.position.y, -0.001f - 2.55f, 1e-3);
    EXPECT_NEAR(gravity->drawn[0].x, p.position.x, 1e-4);
    EXPECT_FLOAT_EQ(p.size, 8);  // end size -1: the start size stays
    // Colour changes evenly over the life: 0.51 s of 10 s is 5.1 percent of the way, so red falls
    // to 0.949 and blue rises to 0.051.
    EXPECT_NEAR(p.color.r, 1 - 0.51f / 10, 1e-4);
    EXPECT_NEAR(p.color.b, 0.51f / 10, 1e-4);
    EXPECT_NEAR(p.lifeLeft, 10 - 0.51f, 1e-4);

    RecordingSystem* radius = RecordingSystem::create(1);
    radius->setPositionType(kCCPositionTypeGrouped);
    radius->setEmitterMode(kCCParticleModeRadius);
    radius->setLife(10);
    radius->setEmissionRate(1000);
    radius->setAngle(0);
    radius->setStartRadius(50);
    // This special value keeps the radius constant, so only the angle changes and the particle
    // stays on a circle of radius 50.
    radius->setEndRadius(kCCParticleStartRadiusEqualToEndRadius);
    radius->setRotatePerSecond(90);
    radius->step(0.01f);
    radius->step(1.0f);
    ASSERT_EQ(radius->drawn.size(), 1u);
    const ccParticle& q = radius->drawn[0].particle;
    // The two steps turn it by 1.01 s × 90 = 90.9 degrees, converted here to about 1.587 radians.
    // The position is the negated cosine and sine times the radius, roughly (0.79, -49.99).
    const float angle = 1.01f * 90 * 0.017453292f;
    EXPECT_FLOAT_EQ(q.orbitRadius, 50);
    EXPECT_NEAR(q.position.x, -std::cos(angle) * 50, 1e-3);
    EXPECT_NEAR(q.position.y, -std::sin(angle) * 50, 1e-3);

    // A life that is not above 0 dies in its first update, never drawn.
    RecordingSystem* stillborn = RecordingSystem::create(3);
    stillborn->setLife(0);
    stillborn->setEmissionRate(1000);
    // 0.0025 s is enough for two particles at 0.001 s each, under the capacity of 3. Both lose
    // their life in the same step, so the count is back at 0 when it ends.
    stillborn->step(0.0025f);
    EXPECT_TRUE(stillborn->drawn.empty());
    EXPECT_EQ(stillborn->getParticleCount(), 0u);
}

// Emits one particle, moves the emitter by 30 and looks at where the particle is drawn relative to
// the emitter.
TEST_F(ParticleSystemTest, PositionTypesFollowTheEmitterOrNot)
{
    struct Case {
        const char* name;
        int type;
        float expectedX;  // draw x of a particle emitted at x 100, emitter now at 130
    } cases[] = {
        {"free", kCCPositionTypeFree, -30},
        {"relative", kCCPositionTypeRelative, -30},
        {"grouped", kCCPositionTypeGrouped, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSystem* system = RecordingSystem::create(1);
        scene->addChild(system);
        system->setPositionType(c.type);
        system->setPosition(CCPoint(100, 50));
        system->setLife(10);
        system->setEmissionRate(1000);
        // No speed is set, so the particle does not move by itself and its draw x shows only the
        // emitter's shift. For free and relative that is 100 - 130 = -30, so it stays behind where
        // it was born; grouped gives 0, because it travels along.
        system->step(0.01f);
        system->setPosition(CCPoint(130, 50));
        system->step(0.01f);
        ASSERT_EQ(system->drawn.size(), 1u);
        EXPECT_NEAR(system->drawn[0].x, c.expectedX, 1e-4);
        scene->removeChild(system, true);
    }
}

// Covers what happens to live particles when the system is hidden, when it is reset, and when it
// has finished and removes itself from its parent.
TEST_F(ParticleSystemTest, VisibilityResetAndAutomaticRemoval)
{
    RecordingSystem* system = RecordingSystem::create(4);
    system->setLife(1);
    system->setEmissionRate(100);
    system->setVisible(false);
    system->step(1.0f);
    // Invisible: emitted up to capacity, but not aged or drawn.
    EXPECT_EQ(system->getParticleCount(), 4u);
    EXPECT_TRUE(system->drawn.empty());
    // A full second has passed and the life is still the whole 1 s. Had the particles aged, they
    // would be dead by now.
    EXPECT_FLOAT_EQ(system->getParticleArray()[0].lifeLeft, 1);
    EXPECT_EQ(system->postSteps, 1);

    system->setVisible(true);
    system->resetSystem();
    // With no new emission, the count after the next step shows what the reset did. That step
    // lasts only 0.01 s of a 1 s life, so the four old particles can be gone only because the
    // reset ended them.
    system->setEmissionRate(0);
    system->step(0.01f);
    EXPECT_EQ(system->getParticleCount(), 0u);
    EXPECT_TRUE(system->isActive());

    // Removed with cleanup in the frame its last particle dies.
    RecordingSystem* burst = RecordingSystem::create(2);
    // The scene drops its reference when the burst removes itself. This one keeps the object alive
    // for the checks after the loop.
    burst->retain();
    burst->setLife(0.05f);
    burst->setEmissionRate(1000);
    burst->setDuration(0.001f);
    burst->setAutoRemoveOnFinish(true);
    scene->addChild(burst);
    // The limit of 20 frames ends the loop if the burst is never removed, so the test fails
    // instead of hanging.
    int frames = 0;
    while (burst->getParent() != nullptr && frames < 20) {
        frame();
        ++frames;
    }
    EXPECT_EQ(burst->getParent(), nullptr);
    // Emission is over after 0.001 s but the particles live for 0.05 s. Needing more than two
    // frames shows that removal waits for the last particle and not for the end of emission.
    EXPECT_GT(frames, 2);
    EXPECT_EQ(burst->getParticleCount(), 0u);
    burst->release();
}

// Here frames drive the system, not direct steps, so the particle count shows whether the
// scheduler reaches it. The retain count shows whether anything else holds on to it.
TEST_F(ParticleSystemTest, UpdatedOnlyWhileOnStage)
{
    RecordingSystem* system = RecordingSystem::create(100);
    system->retain();
    system->setLife(10);
    system->setEmissionRate(100);
    system->setDuration(kCCParticleDurationInfinity);
    // Never on stage: frames pass it by and nothing but its owner holds it.
    frames(3);
    EXPECT_EQ(system->getParticleCount(), 0u);
    EXPECT_EQ(system->retainCount(), 1u);

    scene->addChild(system);
    frames(3);
    // Kept as the mark for the next two phases: the count must equal it while off stage and exceed
    // it after the return. The capacity of 100 leaves room for that growth.
    const unsigned int emitted = system->getParticleCount();
    EXPECT_GT(emitted, 0u);

    // Off stage without cleanup: no updates, and again held by its owner alone.
    scene->removeChild(system, false);
    frames(3);
    EXPECT_EQ(system->getParticleCount(), emitted);
    EXPECT_EQ(system->retainCount(), 1u);

    // Back on stage it goes on.
    scene->addChild(system);
    frames(3);
    EXPECT_GT(system->getParticleCount(), emitted);
    scene->removeChild(system, true);
    system->release();
}

// Checks how the blend pair is chosen from the additive flag and from the kind of texture in use.
TEST_F(ParticleSystemTest, BlendFunctionFollowsTheTexture)
{
    CCTexture2D* straight = CCTextureCache::sharedTextureCache()->addImage(
        writePng("rgb.png", fixtures::Image::solid(4, 4, {0, 0, 255, 255}), fixtures::PngKind::RGB).c_str());
    CCTexture2D* premultiplied = CCTextureCache::sharedTextureCache()->addImage(
        writePng("rgba.png", fixtures::Image::solid(4, 4, {0, 0, 255, 255})).c_str());
    ASSERT_NE(straight, nullptr);
    ASSERT_NE(premultiplied, nullptr);

    struct Case {
        const char* name;
        CCTexture2D* texture;
        bool additive;
        ccBlendFunc expected;
    } cases[] = {
        {"no texture, additive", nullptr, true, {770, 1}},
        {"no texture, normal", nullptr, false, {1, 771}},
        {"straight texture, normal", straight, false, {770, 771}},
        {"premultiplied texture, normal", premultiplied, false, {1, 771}},
        {"straight texture, additive", straight, true, {770, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSystem* system = RecordingSystem::create(1);
        system->setTexture(c.texture);
        // Additive gives 770, 1 whatever the texture. Turning it off picks a pair by texture: 770,
        // 771 for a straight one, and 1, 771 for a premultiplied one or none. The texture is
        // therefore set first.
        system->setBlendAdditive(c.additive);
        EXPECT_EQ(system->getBlendFunc().src, c.expected.src);
        EXPECT_EQ(system->getBlendFunc().dst, c.expected.dst);
        EXPECT_EQ(system->isBlendAdditive(), c.additive);
    }

    // Setting the default pair again on a straight texture adjusts it.
    RecordingSystem* system = RecordingSystem::create(1);
    system->setTexture(straight);
    // Moves away from the adjusted pair first, so that the next call is a real change and its
    // result cannot be left over from setTexture.
    system->setBlendFunc(ccBlendFunc {770, 1});
    system->setBlendFunc(ccBlendFunc {1, 771});
    EXPECT_EQ(system->getBlendFunc().src, 770u);
    EXPECT_EQ(system->getBlendFunc().dst, 771u);
}

// Two runs with the same seed must end in identical particles, and a run with another seed must
// differ.
TEST_F(ParticleSystemTest, SeededRunsRepeat)
{
    auto run = [](std::uint32_t seed) {
        // Seeding comes before the system is created and before any particle draws its variances,
        // so each run starts from the same random sequence.
        ccRandomSeed(seed);
        RecordingSystem* system = RecordingSystem::create(64);
        system->setDuration(kCCParticleDurationInfinity);
        system->setPositionType(kCCPositionTypeGrouped);
        system->setLife(2);
        system->setLifeVar(1);
        system->setEmissionRate(200);
        system->setAngleVar(180);
        system->setSpeed(40);
        system->setSpeedVar(20);
        system->setRadialAccelVar(10);
        system->setTangentialAccelVar(10);
        system->setStartSize(10);
        system->setStartSizeVar(5);
        system->setEndSize(2);
        system->setStartColorVar(ccc4f(0.5f, 0.5f, 0.5f, 0.5f));
        system->setStartSpinVar(90);
        system->setPosVar(CCPoint(10, 10));
        // 120 steps of 1/60 s make 2 s, while lives range from 1 to 3 s. Some particles therefore
        // die and are replaced during the run, which brings the handling of dead records into the
        // comparison.
        for (int i = 0; i < 120; ++i)
            system->step(1.0f / 60);
        const ccParticle* records = system->getParticleArray();
        // Live records lie at the front of the array, so the first getParticleCount() entries are
        // the whole state. They are copied out so that the result does not depend on the system's
        // lifetime.
        return std::vector<ccParticle>(records, records + system->getParticleCount());
    };
    const std::vector<ccParticle> first = run(42);
    const std::vector<ccParticle> second = run(42);
    const std::vector<ccParticle> other = run(43);
    // Two empty runs would compare equal and prove nothing.
    ASSERT_FALSE(first.empty());
    ASSERT_EQ(first.size(), second.size());
    // Compares raw bytes, not values within a tolerance, so even a rounding difference between the
    // two runs fails.
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(ccParticle)), 0);
    // The sizes are compared first because memcmp reads first.size() records from both arrays;
    // with unequal sizes it is not called.
    EXPECT_TRUE(first.size() != other.size() ||
        std::memcmp(first.data(), other.data(), first.size() * sizeof(ccParticle)) != 0);
}

}  // namespace
