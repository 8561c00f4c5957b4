/*
 * Turns tables of constants into ready-to-run gravity emitters: one row of values per effect, and
 * one macro that stamps out the factory and the initialiser for each class. The factory passes a
 * default count to the initialiser, which lets the quad base allocate and reset first and then
 * overwrites that base state with its row. The order matters because the emission rate is worked
 * out from the particle total the base has just stored. The window size is read once during
 * initialisation, so a later resize does not move an emitter.
 */
#include "engine/particles/CCParticlePresets.h"

#include "engine/scene/CCDirector.h"

namespace engine {

namespace {

// The values of one preset. Positions are fractions of the window plus
// points: x = fx × w + ax, y = fy × h + ay; the x variance may be a fraction
// of the width as well.
struct PresetValues {
    // Seconds of emission, or kInfinite. A finite value also replaces life as the divisor of the
    // emission rate.
    float duration;
    float fx, ax, fy, ay;
    // Half-widths of the spawn area, since each is multiplied by a random number from -1 to 1.
    // With varFx 0.5 and a window 960 wide, particles start at 480 ± 480, the full width.
    float varFx, varX, varY;
    float gravityX, gravityY;
    float speed, speedVar;
    // Acceleration along the line from the emitter to the particle; negative values pull it back
    // towards the emitter.
    float radial, radialVar;
    // Acceleration at right angles to that line; positive values turn the particle
    // counter-clockwise.
    float tangential, tangentialVar;
    // Degrees, with 90 pointing up and -90 down. A variance of 360 spreads the launches over the
    // whole circle.
    float angle, angleVar;
    float life, lifeVar;
    float startSize, startSizeVar;
    ccColor4F startColor, startColorVar, endColor, endColorVar;
    // When non-zero, the particle count limits how many can be alive but no longer changes how
    // fast they appear.
    float fixedRate;  // 0: total particles ÷ life (÷ duration when it is finite)
    bool additive;
    // Chooses when the blend setter runs: right after the base initialiser, or after the last
    // field. It runs once either way.
    bool blendFirst;
};

// The rows and the rate calculation both use this constant, so the exact float comparison that
// picks the divisor holds.
constexpr float kInfinite = kCCParticleDurationInfinity;

// Rows are filled by position, so a field added to or moved in PresetValues shifts the values
// after it in every row. The rate here is 250 ÷ 3, about 83 particles a second.
const PresetValues kFire = {kInfinite, 0.5f, 0, 0, 60, 0, 40, 20, 0, 0, 60, 20, 0, 0, 0, 0, 90, 10, 3, 0.25f,
    54, 10, {0.76f, 0.25f, 0.12f, 1}, {0, 0, 0, 0}, {0, 0, 0, 1}, {0, 0, 0, 0}, 0, true, false};
// A particle shot straight up at 180 slows by 90 a second, so it peaks after 2 seconds, 180 points
// above the emitter, and then falls. Start colours of 0.5 ± 0.5 cover the full range of each
// channel.
const PresetValues kFireworks = {kInfinite, 0.5f, 0, 0.5f, 0, 0, 0, 0, 0, -90, 180, 50, 0, 0, 0, 0, 90, 20,
    3.5f, 1, 8, 2, {0.5f, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 0.1f}, {0.1f, 0.1f, 0.1f, 0.2f},
    {0.1f, 0.1f, 0.1f, 0.2f}, 0, false, false};
const PresetValues kSun = {kInfinite, 0.5f, 0, 0.5f, 0, 0, 0, 0, 0, 0, 20, 5, 0, 0, 0, 0, 90, 360, 1, 0.5f,
    30, 10, {0.76f, 0.25f, 0.12f, 1}, {0, 0, 0, 0}, {0, 0, 0, 1}, {0, 0, 0, 0}, 0, true, true};
// Inward and sideways pulls of equal strength, 80 each, bend the outward launch into a swirl.
const PresetValues kGalaxy = {kInfinite, 0.5f, 0, 0.5f, 0, 0, 0, 0, 0, 0, 60, 10, -80, 0, 80, 0, 90, 360, 4,
    1, 37, 10, {0.12f, 0.25f, 0.76f, 1}, {0, 0, 0, 0}, {0, 0, 0, 1}, {0, 0, 0, 0}, 0, true, false};
const PresetValues kFlower = {kInfinite, 0.5f, 0, 0.5f, 0, 0, 0, 0, 0, 0, 80, 10, -60, 0, 15, 0, 90, 360, 4,
    1, 30, 10, {0.5f, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 0.5f}, {0, 0, 0, 1}, {0, 0, 0, 0}, 0, true, false};
// Gravity pushes up and to the left far harder than the launch speed of 15, so the particles trail
// off that way whatever their first direction.
const PresetValues kMeteor = {kInfinite, 0.5f, 0, 0.5f, 0, 0, 0, 0, -200, 200, 15, 5, 0, 0, 0, 0, 90, 360, 2,
    1, 60, 10, {0.2f, 0.4f, 0.7f, 1}, {0, 0, 0.2f, 0.1f}, {0, 0, 0, 1}, {0, 0, 0, 0}, 0, true, false};
// Angle, speed, life and size have no variance, so the particles follow one curve one after
// another and differ in colour only.
const PresetValues kSpiral = {kInfinite, 0.5f, 0, 0.5f, 0, 0, 0, 0, 0, 0, 150, 0, -380, 0, 45, 0, 90, 0, 12,
    0, 20, 0, {0.5f, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 0}, {0.5f, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 0}, 0,
    false, false};
// The one finite duration here: 700 ÷ 0.1 gives 7000 particles a second, so the whole count is due
// within a tenth of a second.
const PresetValues kExplosion = {0.1f, 0.5f, 0, 0.5f, 0, 0, 0, 0, 0, 0, 70, 40, 0, 0, 0, 0, 90, 360, 5, 2, 15,
    10, {0.7f, 0.1f, 0.2f, 1}, {0.5f, 0.5f, 0.5f, 0}, {0.5f, 0.5f, 0.5f, 0}, {0.5f, 0.5f, 0.5f, 0}, 0, false,
    false};
const PresetValues kSmoke = {kInfinite, 0.5f, 0, 0, 0, 0, 20, 0, 0, 0, 25, 10, 0, 0, 0, 0, 90, 5, 4, 1, 60,
    10, {0.8f, 0.8f, 0.8f, 1}, {0.02f, 0.02f, 0.02f, 0}, {0, 0, 0, 1}, {0, 0, 0, 0}, 0, false, false};
// Ten a second living 45 seconds on average settles near 450 particles, below the default 700.
// Flakes start 10 points above the top edge.
const PresetValues kSnow = {kInfinite, 0.5f, 0, 1, 10, 0.5f, 0, 0, 0, -1, 5, 1, 0, 1, 0, 1, -90, 5, 45, 15,
    10, 5, {1, 1, 1, 1}, {0, 0, 0, 0}, {1, 1, 1, 0}, {0, 0, 0, 0}, 10, false, false};
const PresetValues kRain = {kInfinite, 0.5f, 0, 1, 0, 0.5f, 0, 0, 10, -10, 130, 30, 0, 1, 0, 1, -90, 5, 4.5f,
    0, 4, 2, {0.7f, 0.8f, 1, 1}, {0, 0, 0, 0}, {0.7f, 0.8f, 1, 0.5f}, {0, 0, 0, 0}, 20, false, false};

// Shared body of the preset factories. The caller receives an autoreleased object and must retain
// it or add it to a parent to keep it, or gets null when initialisation fails.
template <class Preset> Preset* createPreset(unsigned int count)
{
    Preset* preset = new Preset();
    if (!preset->initWithTotalParticles(count)) {
        // Nobody else holds the object yet, so the reference from new has to be dropped here.
        preset->release();
        return nullptr;
    }
    preset->autorelease();
    return preset;
}

}  // namespace

// Presets write the fields directly; only the node position and the blend
// go through their setters.
#define CC_PARTICLE_PRESET(Name, values, defaultCount)                                                       \
    CCParticle##Name* CCParticle##Name::create()                                                             \
    {                                                                                                        \
        return createPreset<CCParticle##Name>(defaultCount);                                                 \
    }                                                                                                        \
                                                                                                             \
    bool CCParticle##Name::initWithTotalParticles(unsigned int count)                                        \
    {                                                                                                        \
        if (!CCParticleSystemQuad::initWithTotalParticles(count))                                            \
            return false;                                                                                    \
        const PresetValues& v = values;                                                                      \
        if (v.blendFirst)                                                                                    \
            setBlendAdditive(v.additive);                                                                    \
        m_fDuration = v.duration;                                                                            \
        m_nEmitterMode = kCCParticleModeGravity;                                                             \
        m_tGravity.x = v.gravityX;                                                                           \
        m_tGravity.y = v.gravityY;                                                                           \
        m_fRadialAccel = v.radial;                                                                           \
        m_fRadialAccelVar = v.radialVar;                                                                     \
        m_fTangentialAccel = v.tangential;                                                                   \
        m_fTangentialAccelVar = v.tangentialVar;                                                             \
        m_fSpeed = v.speed;                                                                                  \
        m_fSpeedVar = v.speedVar;                                                                            \
        m_fAngle = v.angle;                                                                                  \
        m_fAngleVar = v.angleVar;                                                                            \
        const CCSize& win = CCDirector::sharedDirector()->getWinSize();                                      \
        setPosition(CCPoint(v.fx* win.width + v.ax, v.fy * win.height + v.ay));                              \
        m_tPosVar.x = v.varFx * win.width + v.varX;                                                          \
        m_tPosVar.y = v.varY;                                                                                \
        m_fLife = v.life;                                                                                    \
        m_fLifeVar = v.lifeVar;                                                                              \
        m_fStartSize = v.startSize;                                                                          \
        m_fStartSizeVar = v.startSizeVar;                                                                    \
        m_fEndSize = kCCParticleStartSizeEqualToEndSize;                                                     \
        if (v.fixedRate != 0.0f)                                                                             \
            m_fEmissionRate = v.fixedRate;                                                                   \
        else                                                                                                 \
            m_fEmissionRate =                                                                                \
                static_cast<float>(m_uTotalParticles) / (v.duration != kInfinite ? v.duration : v.life);     \
        m_tStartColor = v.startColor;                                                                        \
        m_tStartColorVar = v.startColorVar;                                                                  \
        m_tEndColor = v.endColor;                                                                            \
        m_tEndColorVar = v.endColorVar;                                                                      \
        if (!v.blendFirst)                                                                                   \
            setBlendAdditive(v.additive);                                                                    \
        return true;                                                                                         \
    }

// Each line pairs a class with its row and default count. In the expansion, the end size is set to
// the sentinel that keeps a particle at its start size. A row without additive blending gets the
// default blend while no texture is set; setting a texture later adapts it to that texture's
// alpha.
CC_PARTICLE_PRESET(Fire, kFire, 250)
CC_PARTICLE_PRESET(Fireworks, kFireworks, 1500)
CC_PARTICLE_PRESET(Sun, kSun, 350)
CC_PARTICLE_PRESET(Galaxy, kGalaxy, 200)
CC_PARTICLE_PRESET(Flower, kFlower, 250)
CC_PARTICLE_PRESET(Meteor, kMeteor, 150)
CC_PARTICLE_PRESET(Spiral, kSpiral, 500)
CC_PARTICLE_PRESET(Explosion, kExplosion, 700)
CC_PARTICLE_PRESET(Smoke, kSmoke, 200)
CC_PARTICLE_PRESET(Snow, kSnow, 700)
CC_PARTICLE_PRESET(Rain, kRain, 1000)

#undef CC_PARTICLE_PRESET

}  // namespace engine
