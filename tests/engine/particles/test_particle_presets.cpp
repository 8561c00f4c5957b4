// Preset emitters: each one's count, place, motion, rate, colours and blend
// against its table; rates that follow another count; the explosion's short
// burst; no texture until one is given.
#include <functional>

#include "engine/particles/CCParticlePresets.h"
#include "particle_test.h"

using namespace engine;
using namespace particletest;

namespace {

// Compares each ready-made particle emitter with a table of expected values, then runs the
// explosion through its life. A table row carries two factories, one for a finished emitter and
// one for an object still to be initialised. A single loop reads the getters of the first and
// initialises the second with twice the count, to see how the emission rate follows. The explosion
// test instead adds its emitter to the scene and steps frames, relying on the director, scene and
// stepping that come with the base fixture.
class ParticlePresetTest : public ParticleTest { };

struct PresetRow {
    const char* name;
    std::function<CCParticleSystemQuad*()> create;
    // create() takes no count, so another count can only be tried on an object whose
    // initWithTotalParticles has not run yet.
    std::function<CCParticleSystemQuad*()> make;  // constructed, not initialised
    unsigned int count;
    float x, y;  // as fractions of the window plus points: see position()
    // Added to the fractions above. Fire has 0.5, 0, 0 and 60, so it is expected at half the
    // window's width and 60 points up, whatever the window's height.
    float xPoints, yPoints;
    float posVarX, posVarXPoints, posVarY;
    float gravityX, gravityY, speed, speedVar, radial, radialVar, tangential, tangentialVar;
    float angle, angleVar, life, lifeVar, startSize, startSizeVar;
    // Particles per second. Rows other than Snow and Rain hold count over life, as 200 / 4 = 50
    // for Galaxy, except Explosion, which holds count over duration: 700 / 0.1 = 7000.
    float rate;
    ccColor4F startColor, startColorVar, endColor, endColorVar;
    bool additive;
};

template <class Preset> std::function<CCParticleSystemQuad*()> maker()
{
    // The object goes to the autorelease pool, so callers must not release it and must use it
    // before the pool is drained.
    return [] {
        Preset* preset = new Preset();
        preset->autorelease();
        return preset;
    };
}

// Fills the first three fields of a row. PRESET(Fire) gives the string "Fire", a lambda calling
// CCParticleFire::create() and maker<CCParticleFire>(). The string is also compared with
// "Explosion" in the test, so it matters beyond messages.
#define PRESET(Name)                                                                                         \
#Name, [] { return static_cast<CCParticleSystemQuad*>(CCParticle##Name::create()); },                    \
        maker < CCParticle##Name>()

// The values are matched to fields by position alone. A field added to or moved within PresetRow
// must be added or moved in each row too, or the following numbers silently land in the wrong
// fields.
const PresetRow kRows[] = {
    {PRESET(Fire), 250, 0.5f, 0, 0, 60, 0, 40, 20, 0, 0, 60, 20, 0, 0, 0, 0, 90, 10, 3, 0.25f, 54, 10,
        250 / 3.0f, {0.76f, 0.25f, 0.12f, 1}, {0, 0, 0, 0}, {0, 0, 0, 1}, {0, 0, 0, 0}, true},
    {PRESET(Fireworks), 1500, 0.5f, 0.5f, 0, 0, 0, 0, 0, 0, -90, 180, 50, 0, 0, 0, 0, 90, 20, 3.5f, 1, 8, 2,
        1500 / 3.5f, {0.5f, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 0.1f}, {0.1f, 0.1f, 0.1f, 0.2f},
        {0.1f, 0.1f, 0.1f, 0.2f}, false},
    {PRESET(Sun), 350, 0.5f, 0.5f, 0, 0, 0, 0, 0, 0, 0, 20, 5, 0, 0, 0, 0, 90, 360, 1, 0.5f, 30, 10, 350,
        {0.76f, 0.25f, 0.12f, 1}, {0, 0, 0, 0}, {0, 0, 0, 1}, {0, 0, 0, 0}, true},
    {PRESET(Galaxy), 200, 0.5f, 0.5f, 0, 0, 0, 0, 0, 0, 0, 60, 10, -80, 0, 80, 0, 90, 360, 4, 1, 37, 10, 50,
        {0.12f, 0.25f, 0.76f, 1}, {0, 0, 0, 0}, {0, 0, 0, 1}, {0, 0, 0, 0}, true},
    {PRESET(Flower), 250, 0.5f, 0.5f, 0, 0, 0, 0, 0, 0, 0, 80, 10, -60, 0, 15, 0, 90, 360, 4, 1, 30, 10,
        62.5f, {0.5f, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 0.5f}, {0, 0, 0, 1}, {0, 0, 0, 0}, true},
    {PRESET(Meteor), 150, 0.5f, 0.5f, 0, 0, 0, 0, 0, -200, 200, 15, 5, 0, 0, 0, 0, 90, 360, 2, 1, 60, 10, 75,
        {0.2f, 0.4f, 0.7f, 1}, {0, 0, 0.2f, 0.1f}, {0, 0, 0, 1}, {0, 0, 0, 0}, true},
    {PRESET(Spiral), 500, 0.5f, 0.5f, 0, 0, 0, 0, 0, 0, 0, 150, 0, -380, 0, 45, 0, 90, 0, 12, 0, 20, 0,
        500 / 12.0f, {0.5f, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 0}, {0.5f, 0.5f, 0.5f, 1},
        {0.5f, 0.5f, 0.5f, 0}, false},
    {PRESET(Explosion), 700, 0.5f, 0.5f, 0, 0, 0, 0, 0, 0, 0, 70, 40, 0, 0, 0, 0, 90, 360, 5, 2, 15, 10, 7000,
        {0.7f, 0.1f, 0.2f, 1}, {0.5f, 0.5f, 0.5f, 0}, {0.5f, 0.5f, 0.5f, 0}, {0.5f, 0.5f, 0.5f, 0}, false},
    {PRESET(Smoke), 200, 0.5f, 0, 0, 0, 0, 20, 0, 0, 0, 25, 10, 0, 0, 0, 0, 90, 5, 4, 1, 60, 10, 50,
        {0.8f, 0.8f, 0.8f, 1}, {0.02f, 0.02f, 0.02f, 0}, {0, 0, 0, 1}, {0, 0, 0, 0}, false},
    {PRESET(Snow), 700, 0.5f, 1, 0, 10, 0.5f, 0, 0, 0, -1, 5, 1, 0, 1, 0, 1, -90, 5, 45, 15, 10, 5, 10,
        {1, 1, 1, 1}, {0, 0, 0, 0}, {1, 1, 1, 0}, {0, 0, 0, 0}, false},
    {PRESET(Rain), 1000, 0.5f, 1, 0, 0, 0.5f, 0, 0, 10, -10, 130, 30, 0, 1, 0, 1, -90, 5, 4.5f, 0, 4, 2, 20,
        {0.7f, 0.8f, 1, 1}, {0, 0, 0, 0}, {0.7f, 0.8f, 1, 0.5f}, {0, 0, 0, 0}, false},
};

#undef PRESET

void expectColour(const ccColor4F& actual, const ccColor4F& expected)
{
    EXPECT_FLOAT_EQ(actual.r, expected.r);
    EXPECT_FLOAT_EQ(actual.g, expected.g);
    EXPECT_FLOAT_EQ(actual.b, expected.b);
    EXPECT_FLOAT_EQ(actual.a, expected.a);
}

TEST_F(ParticlePresetTest, EveryPresetMatchesItsTable)
{
    const CCSize win = director->getWinSize();
    // With a window of no width the fractional part of the expected x would vanish and wrong
    // fractions would pass.
    ASSERT_GT(win.width, 0);
    for (const PresetRow& row : kRows) {
        SCOPED_TRACE(row.name);
        CCParticleSystemQuad* p = row.create();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->getTotalParticles(), row.count);
        EXPECT_FLOAT_EQ(p->getPosition().x, row.x * win.width + row.xPoints);
        EXPECT_FLOAT_EQ(p->getPosition().y, row.y * win.height + row.yPoints);
        EXPECT_FLOAT_EQ(p->getPosVar().x, row.posVarX * win.width + row.posVarXPoints);
        EXPECT_FLOAT_EQ(p->getPosVar().y, row.posVarY);
        EXPECT_FLOAT_EQ(p->getGravity().x, row.gravityX);
        EXPECT_FLOAT_EQ(p->getGravity().y, row.gravityY);
        EXPECT_FLOAT_EQ(p->getSpeed(), row.speed);
        EXPECT_FLOAT_EQ(p->getSpeedVar(), row.speedVar);
        EXPECT_FLOAT_EQ(p->getRadialAccel(), row.radial);
        EXPECT_FLOAT_EQ(p->getRadialAccelVar(), row.radialVar);
        EXPECT_FLOAT_EQ(p->getTangentialAccel(), row.tangential);
        EXPECT_FLOAT_EQ(p->getTangentialAccelVar(), row.tangentialVar);
        EXPECT_FLOAT_EQ(p->getAngle(), row.angle);
        EXPECT_FLOAT_EQ(p->getAngleVar(), row.angleVar);
        EXPECT_FLOAT_EQ(p->getLife(), row.life);
        EXPECT_FLOAT_EQ(p->getLifeVar(), row.lifeVar);
        EXPECT_FLOAT_EQ(p->getStartSize(), row.startSize);
        EXPECT_FLOAT_EQ(p->getStartSizeVar(), row.startSizeVar);
        // The same marker is expected for each preset, so the table has no column for the end
        // size.
        EXPECT_FLOAT_EQ(p->getEndSize(), kCCParticleStartSizeEqualToEndSize);
        EXPECT_FLOAT_EQ(p->getEmissionRate(), row.rate);
        expectColour(p->getStartColor(), row.startColor);
        expectColour(p->getStartColorVar(), row.startColorVar);
        expectColour(p->getEndColor(), row.endColor);
        expectColour(p->getEndColorVar(), row.endColorVar);
        EXPECT_EQ(p->isBlendAdditive(), row.additive);
        // Checked while no texture is set, since a texture with straight colour turns the default
        // blend into another pair of factors. For additive rows only the flag is compared.
        if (!row.additive) {
            EXPECT_EQ(p->getBlendFunc().src, kCCBlendFuncDefault.src);
            EXPECT_EQ(p->getBlendFunc().dst, kCCBlendFuncDefault.dst);
        }
        EXPECT_EQ(p->getEmitterMode(), kCCParticleModeGravity);
        EXPECT_EQ(p->getPositionType(), kCCPositionTypeFree);
        EXPECT_FLOAT_EQ(p->getDuration(), std::string(row.name) == "Explosion" ? 0.1f : -1.0f);
        EXPECT_EQ(p->getTexture(), nullptr);
        EXPECT_TRUE(p->isActive());

        // Another count scales the rate; snow and rain keep theirs.
        CCParticleSystemQuad* scaled = row.make();
        ASSERT_TRUE(scaled->initWithTotalParticles(row.count * 2));
        // Snow and Rain are recognised by their rates, 10 and 20, which no other row has. A new
        // preset whose computed rate happened to be 10 or 20 would be taken for a fixed one. For
        // the others, Galaxy with 400 particles must give 100 instead of 50.
        const bool fixedRate = row.rate == 10 || row.rate == 20;
        EXPECT_FLOAT_EQ(scaled->getEmissionRate(), fixedRate ? row.rate : row.rate * 2);
    }
}

TEST_F(ParticlePresetTest, ExplosionBurstsOnceAndShowsWithATexture)
{
    DrawCallProbe* probe = addProbe();
    CCParticleExplosion* explosion = CCParticleExplosion::create();
    ASSERT_NE(explosion, nullptr);
    scene->addChild(explosion);
    // 0.1 s at 7000 per second: all 700 within the first seven frames, then
    // the emitter stops and the particles live on.
    for (int i = 0; i < 8; ++i)
        frame();
    EXPECT_FALSE(explosion->isActive());
    EXPECT_EQ(explosion->getParticleCount(), 700u);
    EXPECT_EQ(probe->seen, 0u);  // no texture: nothing drawn
    for (int i = 0; i < 30; ++i)
        frame();
    // Life is 5 seconds give or take 2, so no particle is due to die before about 3 seconds, and
    // these frames end well before that at any usual frame rate. The bound leaves some room below
    // 700.
    EXPECT_GT(explosion->getParticleCount(), 600u);

    CCTexture2D* dot = CCTextureCache::sharedTextureCache()->addImage(
        writePng("dot.png", fixtures::Image::solid(8, 8, {255, 255, 255, 255})).c_str());
    explosion->setTexture(dot);
    frame();
    // The probe counts the calls of the latest frame, so this says that all the particles go out
    // in one call.
    EXPECT_EQ(probe->seen, 1u);
    // Hundreds of particles now show around the centre.
    const vmtest::Pixels pixels = vmtest::readFramebuffer();
    long lit = 0;
    // Four bytes make a pixel. One counts as lit when its red, green or blue is not zero; alpha is
    // left out because the black background may be opaque.
    for (size_t i = 0; i < pixels.rgba.size(); i += 4)
        lit += (pixels.rgba[i] | pixels.rgba[i + 1] | pixels.rgba[i + 2]) != 0;
    EXPECT_GT(lit, 1000);
}

}  // namespace
