// Particle emitters in gravity mode with a 32 × 32 texture and additive
// blending, headless at 960 × 640: one emitter of 1,000, 5,000 and 16,000
// live particles (16,000 is about all one draw call addresses), and four
// emitters of 4,000 in one batch node. Each frame steps the simulation,
// draws and reads one pixel so the renderer has finished. The floor is the
// same emitters written plainly: the same maths on plain arrays and the
// same random numbers in the same order (so the same particles), their
// quads streamed into one vertex buffer and drawn with one GLES2 draw call;
// no nodes, no engine. A third side draws the floor's particles as point
// sprites, one vertex each: not how the particle system draws, a reference
// for what quads cost on this GL. Frames take turns. Printed: the median
// frame of each once the emitters are full, the engine's ratio to the
// floor, the simulation time per particle of the engine and the floor (the
// step with its quad writing, without the buffer upload), the points'
// ratio to the floor and the pixels each covers.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <GLES2/gl2.h>

#include "bench/support/bench_support.h"
#include "engine/base/CCAutoreleasePool.h"
#include "engine/base/CCGeometry.h"
#include "engine/base/ccRandom.h"
#include "engine/particles/CCParticleBatchNode.h"
#include "engine/particles/CCParticleSystemQuad.h"
#include "engine/platform/desktop/CCApplication.h"
#include "engine/platform/desktop/CCDesktopWindow.h"
#include "engine/platform/desktop/CCEGLView.h"
#include "engine/render/CCGLProgram.h"
#include "engine/render/CCRenderContext.h"
#include "engine/render/CCTexture2D.h"
#include "engine/render/CCTextureAtlas.h"
#include "engine/render/ccGLStateCache.h"
#include "engine/render/ccTypes.h"
#include "engine/render/kmGL.h"
#include "engine/scene/CCDirector.h"

using namespace engine;
using benchsupport::Clock;
using benchsupport::median;
using benchsupport::millisecondsSince;

namespace {

// Emitter positions, the floor's projection and the pixel read-backs all derive from this size, so
// one world unit stays one pixel on every side.
constexpr int kWidth = 960;
constexpr int kHeight = 640;
constexpr int kTexture = 32;
// 150 frames of 1/60 s are 2.5 s, the longest life the settings allow (2.0 + 0.5). Emission fills
// an emitter in about 0.75 s, and by the end of the fill the first particles have died and been
// replaced, so the measured frames include steady deaths and births.
constexpr int kFill = 150;  // frames until the emitters are full and steady
constexpr int kFrames = 240;
// A fixed step, not the measured frame time: each side advances by the same amount per frame,
// however long that frame took, which keeps their particles comparable.
constexpr float kDelta = 1.0f / 60.0f;
constexpr std::uint32_t kSeed = 1;

// A soft round spark.
CCTexture2D* makeTexture()
{
    std::vector<unsigned char> pixels(kTexture * kTexture * 4);
    for (int row = 0; row < kTexture; ++row) {
        for (int col = 0; col < kTexture; ++col) {
            unsigned char* p = &pixels[(row * kTexture + col) * 4];
            const float dx = (col + 0.5f - kTexture / 2.0f) / (kTexture / 2.0f);
            const float dy = (row + 0.5f - kTexture / 2.0f) / (kTexture / 2.0f);
            const float d = std::sqrt(dx * dx + dy * dy);
            const unsigned char a = static_cast<unsigned char>(d >= 1.0f ? 0 : 255 * (1.0f - d));
            p[0] = p[1] = p[2] = 255;
            p[3] = a;
        }
    }
    CCTexture2D* texture = new CCTexture2D();
    texture->initWithPixelData(
        pixels.data(), kCCTexture2DPixelFormat_RGBA8888, kTexture, kTexture, CCSize(kTexture, kTexture));
    return texture;
}

void waitForRenderer()
{
    benchsupport::waitForRenderer(kWidth / 2, kHeight / 2);
}

long coveredPixels()
{
    return benchsupport::coveredPixels(kWidth, kHeight);
}

// Times its own buffer upload, so the simulation can be told from it.
class TimedEmitter : public CCParticleSystemQuad {
public:
    static TimedEmitter* create(unsigned int count)
    {
        // The object is not put in the autorelease pool, so the reference from new stays with the
        // caller and EngineScene's destructor gives it back.
        TimedEmitter* emitter = new TimedEmitter();
        emitter->initWithTotalParticles(count);
        return emitter;  // owned by the caller
    }
    void postStep() override
    {
        const Clock::time_point start = Clock::now();
        CCParticleSystemQuad::postStep();
        // Added rather than assigned, so several uploads within one update would all count.
        // simulate() sets it to 0 before each update and subtracts the total afterwards.
        uploadMs += millisecondsSince(start);
    }
    double uploadMs = 0;
};

// Gravity mode, spraying upward and falling back, refilled every frame so
// it stays full. The floor reads the same numbers.
struct Settings {
    float posVarX = 20, posVarY = 20;
    float gravityX = 0, gravityY = -60;
    float speed = 120, speedVar = 60;
    float angle = 90, angleVar = 60;
    float radialAccel = -10, radialAccelVar = 5;
    float tangentialAccel = 8, tangentialAccelVar = 4;
    float life = 2.0f, lifeVar = 0.5f;
    // Sizes run from 24..40 down to 8 over a life. For a particle starting at 32 and living 2 s
    // that is (8 - 32) / 2 = -12 units per second.
    float startSize = kTexture, startSizeVar = 8, endSize = 8, endSizeVar = 0;
    // With every spin and its variance at 0 the quads stay axis-aligned. PointFloor depends on
    // this: a point sprite cannot turn, and its size is read off the quad's width.
    float startSpin = 0, startSpinVar = 0, endSpin = 0, endSpinVar = 0;
    ccColor4F startColor = {0.9f, 0.5f, 0.2f, 0.8f};
    ccColor4F startColorVar = {0.1f, 0.1f, 0.1f, 0.1f};
    ccColor4F endColor = {0.2f, 0.1f, 0.4f, 0.0f};
    ccColor4F endColorVar = {0, 0, 0, 0};
    // Particles per second for a capacity of n. The mean life is 2 s, so about n / 2 die each
    // second, while this allows n * 4 / 3. For n = 1000 that is 1333 births a second, or about 22
    // a frame, against some 8 deaths, so the emitter refills and capacity, not rate, sets the live
    // count.
    static float rate(unsigned int n) { return static_cast<float>(n) * 2.0f / 1.5f; }
};
const Settings kSettings;

// Hands kSettings to an engine emitter value by value. FloorEmitter reads the same struct, so a
// setting changed only here would make the two sides' particles differ. The mode is chosen before
// the gravity, speed and acceleration values that belong to it, and the rate comes from the
// capacity the emitter was created with.
void configure(CCParticleSystem* emitter, CCTexture2D* texture, float x, float y)
{
    const Settings& s = kSettings;
    emitter->setTexture(texture);
    emitter->setBlendAdditive(true);
    emitter->setDuration(kCCParticleDurationInfinity);
    emitter->setEmitterMode(kCCParticleModeGravity);
    emitter->setPosition(CCPoint(x, y));
    emitter->setPosVar(CCPoint(s.posVarX, s.posVarY));
    emitter->setGravity(CCPoint(s.gravityX, s.gravityY));
    emitter->setSpeed(s.speed);
    emitter->setSpeedVar(s.speedVar);
    emitter->setAngle(s.angle);
    emitter->setAngleVar(s.angleVar);
    emitter->setRadialAccel(s.radialAccel);
    emitter->setRadialAccelVar(s.radialAccelVar);
    emitter->setTangentialAccel(s.tangentialAccel);
    emitter->setTangentialAccelVar(s.tangentialAccelVar);
    emitter->setLife(s.life);
    emitter->setLifeVar(s.lifeVar);
    emitter->setStartSize(s.startSize);
    emitter->setStartSizeVar(s.startSizeVar);
    emitter->setEndSize(s.endSize);
    emitter->setEndSizeVar(s.endSizeVar);
    emitter->setStartSpin(s.startSpin);
    emitter->setStartSpinVar(s.startSpinVar);
    emitter->setEndSpin(s.endSpin);
    emitter->setEndSpinVar(s.endSpinVar);
    emitter->setStartColor(s.startColor);
    emitter->setStartColorVar(s.startColorVar);
    emitter->setEndColor(s.endColor);
    emitter->setEndColorVar(s.endColorVar);
    emitter->setEmissionRate(Settings::rate(emitter->getTotalParticles()));
}

// Where emitter i of `emitters` stands.
CCPoint emitterAt(int i, int emitters)
{
    return CCPoint(emitters == 1 ? kWidth / 2.0f : kWidth * (i + 1) / (emitters + 1.0f), kHeight / 3.0f);
}

// The engine's side: emitters, stepped and drawn, optionally in a batch node.
class EngineScene {
public:
    EngineScene(CCTexture2D* texture, int emitters, unsigned int each, bool batched)
    {
        if (batched) {
            m_batch = CCParticleBatchNode::createWithTexture(texture, each * emitters);
            // The scene takes its own reference here, before popPool() at the end of the
            // constructor drains the autorelease pool. The destructor's release() pairs with it.
            m_batch->retain();
        }
        for (int i = 0; i < emitters; ++i) {
            TimedEmitter* emitter = TimedEmitter::create(each);
            const CCPoint at = emitterAt(i, emitters);
            configure(emitter, texture, at.x, at.y);
            if (m_batch)
                m_batch->addChild(emitter);
            m_emitters.push_back(emitter);
        }
        CCAutoreleasePoolStack::sharedPoolStack()->popPool();
    }
    ~EngineScene()
    {
        for (TimedEmitter* emitter : m_emitters) {
            // The update is taken off the scheduler while the scene still holds its reference;
            // after release() the pointer must not be used. The scene steps its emitters by hand
            // in simulate() and does not need the scheduled update.
            emitter->unscheduleUpdate();
            emitter->release();
        }
        if (m_batch)
            m_batch->release();
    }

    unsigned int live() const
    {
        unsigned int n = 0;
        for (TimedEmitter* emitter : m_emitters)
            n += emitter->getParticleCount();
        return n;
    }

    // Simulation of every emitter, without the buffer uploads; ms.
    double simulate()
    {
        double uploads = 0;
        const Clock::time_point start = Clock::now();
        for (TimedEmitter* emitter : m_emitters) {
            emitter->uploadMs = 0;
            emitter->update(kDelta);
            uploads += emitter->uploadMs;
        }
        return millisecondsSince(start) - uploads;
    }

    // One whole frame; returns its draw calls and the simulation's ms.
    unsigned long frame(double* simulationMs)
    {
        glClear(GL_COLOR_BUFFER_BIT);
        *simulationMs = simulate();
        // Reset after the simulation, so the count covers just the visit below. main() expects 1
        // for a batch and one per emitter otherwise.
        ccDrawCallCount = 0;
        kmGLPushMatrix();
        if (m_batch) {
            m_batch->visit();
        } else {
            for (TimedEmitter* emitter : m_emitters)
                emitter->visit();
        }
        kmGLPopMatrix();
        // Waiting inside the frame makes the caller's timing include the GL work, not just the
        // time to queue it.
        waitForRenderer();
        return ccDrawCallCount;
    }

    // Passed to FloorScene::restore() after the floor has drawn with its own program. Like the
    // method below it reads the first emitter, so the scene needs at least one.
    GLuint program() const { return m_emitters[0]->getShaderProgram()->getProgram(); }
    bool premultipliesColour() const { return m_emitters[0]->isOpacityModifyRGB(); }

private:
    CCParticleBatchNode* m_batch = nullptr;
    std::vector<TimedEmitter*> m_emitters;
};

// The engine's generator restated, so that the floor draws the same numbers
// in the same order as the engine's emitters.
class FloorRandom {
public:
    explicit FloorRandom(std::uint32_t seed)
    {
        // The seed is spread over the 64-bit state, and the first output is then thrown away. The
        // floor matches the engine only while both start from kSeed and draw equally often.
        m_state = 0x853c49e6748fea9bULL ^ (static_cast<std::uint64_t>(seed) * 0x9e3779b97f4a7c15ULL);
        next();
    }
    // One linear congruential step on 64 bits, with the old state permuted by a xorshift and a
    // rotation in the manner of PCG32. The top five bits pick the rotation. The final shift drops
    // one bit so the result is never negative: 0 to 2147483647.
    std::int32_t next()
    {
        const std::uint64_t old = m_state;
        m_state = old * 6364136223846793005ULL + 1442695040888963407ULL;
        const std::uint32_t xorshifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
        const std::uint32_t rot = static_cast<std::uint32_t>(old >> 59u);
        // Rotates right by rot. The & 31 covers rot = 0, where a plain shift by 32 would be
        // undefined; it becomes a shift by 0 and the value passes unchanged.
        const std::uint32_t value = (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
        return static_cast<std::int32_t>(value >> 1);
    }
    // Maps next() to -1..1 and scales it by the variance: a life of 2.0 with variance 0.5 gives
    // 1.5 to 2.5. It draws a number even when the variance is 0, because skipping the draw would
    // shift every later value in the sequence.
    float vary(float value, float variance)
    {
        return value + variance * (2.0f * (static_cast<float>(next()) * (1.0f / 2147483648.0f)) - 1.0f);
    }

private:
    std::uint64_t m_state;
};

inline float clamp01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

// Scales to a byte, clamped at both ends and truncated, not rounded: 0.5 gives 127.5 and so 127.
// The clamp is needed because step() lets colours drift without limiting them. Going through int
// keeps the float conversion within a range the language defines.
inline GLubyte colourByte(float c)
{
    float v = c * 255.0f;
    v = v > 0.0f ? v : 0.0f;
    v = v < 255.0f ? v : 255.0f;
    return static_cast<GLubyte>(static_cast<int>(v));
}

// One emitter on plain arrays: its records, its quads (texture coordinates
// written once) and its emission accumulator.
class FloorEmitter {
public:
    // Both arrays get their full size here and are not resized later, so step() does not allocate.
    // Slot i of m_quads belongs to particle i, and just the first m_count slots of each are live.
    FloorEmitter(unsigned int capacity, CCPoint at, bool premultiply)
        : m_particles(capacity),
          m_quads(capacity),
          m_capacity(capacity),
          m_interval(1.0f / Settings::rate(capacity)),
          m_originX(at.x),
          m_originY(at.y),
          m_premultiply(premultiply)
    {
        for (ccV3F_C4B_T2F_Quad& quad : m_quads) {
            quad = {};
            // Texture row 0 belongs at the top of the quad. writeQuad() changes colours and
            // vertices only, so these coordinates hold for the emitter's lifetime even though
            // particles move between slots.
            quad.tl.texCoords = {0, 0};
            quad.bl.texCoords = {0, 1};
            quad.tr.texCoords = {1, 0};
            quad.br.texCoords = {1, 1};
        }
    }

    unsigned int live() const { return m_count; }
    const ccV3F_C4B_T2F_Quad* quads() const { return m_quads.data(); }

    // Emits, moves, fades, drops the dead and writes the live quads.
    void step(float dt, FloorRandom& random)
    {
        if (m_count < m_capacity) {
            // Time accumulates only while there is room, and what is left after the loop carries
            // over to later frames. With 1000 particles the interval is 0.00075 s, so an empty
            // emitter's first step of 0.01667 s emits 22 and keeps the remainder. New particles
            // are also moved in the same step.
            m_accumulator += dt;
            while (m_count < m_capacity && m_accumulator > m_interval) {
                emit(m_particles[m_count++], random);
                m_accumulator -= m_interval;
            }
        }
        const float gravityX = kSettings.gravityX;
        const float gravityY = kSettings.gravityY;
        unsigned int i = 0;
        while (i < m_count) {
            Particle& p = m_particles[i];
            p.life -= dt;
            // Written as a negation so a life that is not a number also counts as dead.
            if (!(p.life > 0.0f)) {
                // The last live particle fills the gap, and i stays put because that particle has
                // not been stepped yet this frame. If the dead one was itself last, the count
                // drops to i and the loop ends. This reorders the particles, which also fixes the
                // order in which they are drawn.
                p = m_particles[--m_count];
                continue;
            }
            float radialX = 0.0f, radialY = 0.0f;
            // Positions are relative to the emitter, so this is the direction away from it. A
            // particle exactly at the origin has no direction; the test avoids dividing by zero
            // and leaves it to gravity.
            if (p.x != 0.0f || p.y != 0.0f) {
                const float inverse = 1.0f / std::sqrt(p.x * p.x + p.y * p.y);
                radialX = p.x * inverse;
                radialY = p.y * inverse;
            }
            // The tangent is the radial direction turned a quarter turn, and it must be taken
            // before the radial is scaled below. At (3, 4) the direction is (0.6, 0.8); a
            // tangential value of 8 gives (-6.4, 4.8) and a radial value of -10 gives (-6, -8), so
            // with gravity the acceleration is (-12.4, -63.2).
            const float tangentialX = -radialY * p.tangential;
            const float tangentialY = radialX * p.tangential;
            radialX *= p.radial;
            radialY *= p.radial;
            p.vx += (radialX + tangentialX + gravityX) * dt;
            p.vy += (radialY + tangentialY + gravityY) * dt;
            // The position uses the velocity just updated. Swapping the two steps would move the
            // particles differently.
            p.x += p.vx * dt;
            p.y += p.vy * dt;
            p.r += p.dr * dt;
            p.g += p.dg * dt;
            p.b += p.db * dt;
            p.a += p.da * dt;
            const float size = p.size + p.dsize * dt;
            // A shrinking particle stops at 0; a negative size would turn its quad inside out.
            p.size = size > 0.0f ? size : 0.0f;
            p.spin += p.dspin * dt;
            writeQuad(m_quads[i], p);
            ++i;
        }
    }

private:
    // x and y are offsets from the emitter, while emitX and emitY record where the emitter stood
    // at birth. The fields starting with d are rates per second, fixed at emission so that each
    // step is just an addition.
    struct Particle {
        float x, y, emitX, emitY, vx, vy;
        float r, g, b, a, dr, dg, db, da;
        float size, dsize, spin, dspin, life, radial, tangential;
    };

    // Fills every field of a slot that may still hold a dead particle. It makes 19 draws, each in
    // its own statement, so their order is fixed: life, position, start colour, end colour, sizes,
    // spins, angle, speed, accelerations. Moving or dropping one changes all particles that follow
    // and breaks the match with the engine.
    void emit(Particle& p, FloorRandom& random)
    {
        const Settings& s = kSettings;
        const float life = random.vary(s.life, s.lifeVar);
        p.life = life > 0.0f ? life : 0.0f;
        p.x = random.vary(0, s.posVarX);
        p.y = random.vary(0, s.posVarY);
        const float r0 = clamp01(random.vary(s.startColor.r, s.startColorVar.r));
        const float g0 = clamp01(random.vary(s.startColor.g, s.startColorVar.g));
        const float b0 = clamp01(random.vary(s.startColor.b, s.startColorVar.b));
        const float a0 = clamp01(random.vary(s.startColor.a, s.startColorVar.a));
        const float r1 = clamp01(random.vary(s.endColor.r, s.endColorVar.r));
        const float g1 = clamp01(random.vary(s.endColor.g, s.endColorVar.g));
        const float b1 = clamp01(random.vary(s.endColor.b, s.endColorVar.b));
        const float a1 = clamp01(random.vary(s.endColor.a, s.endColorVar.a));
        p.r = r0;
        p.g = g0;
        p.b = b0;
        p.a = a0;
        // The rates divide by the life. These settings keep it at 1.5 s or more; a life clamped to
        // 0 would give unusable rates, but step() would drop that particle before applying them.
        p.dr = (r1 - r0) / p.life;
        p.dg = (g1 - g0) / p.life;
        p.db = (b1 - b0) / p.life;
        p.da = (a1 - a0) / p.life;
        float startSize = random.vary(s.startSize, s.startSizeVar);
        startSize = startSize > 0.0f ? startSize : 0.0f;
        float endSize = random.vary(s.endSize, s.endSizeVar);
        endSize = endSize > 0.0f ? endSize : 0.0f;
        p.size = startSize;
        p.dsize = (endSize - startSize) / p.life;
        const float startSpin = random.vary(s.startSpin, s.startSpinVar);
        const float endSpin = random.vary(s.endSpin, s.endSpinVar);
        p.spin = startSpin;
        p.dspin = (endSpin - startSpin) / p.life;
        p.emitX = m_originX;
        p.emitY = m_originY;
        // Degrees to radians. An angle of 90 points straight up, and the variance of 60 spreads
        // the spray from 30 to 150 degrees.
        const float angle = random.vary(s.angle, s.angleVar) * 0.017453292f;
        const float speed = random.vary(s.speed, s.speedVar);
        p.vx = std::cos(angle) * speed;
        p.vy = std::sin(angle) * speed;
        p.radial = random.vary(s.radialAccel, s.radialAccelVar);
        p.tangential = random.vary(s.tangentialAccel, s.tangentialAccelVar);
    }

    void writeQuad(ccV3F_C4B_T2F_Quad& quad, const Particle& p) const
    {
        // Premultiplying happens on the floats, before the cut to bytes: red 0.9 at alpha 0.8
        // becomes 0.72 and then 183. Whether to do it is asked of the engine's emitter, so both
        // sides write the same colours.
        const ccColor4B colour = m_premultiply
            ? ccColor4B {colourByte(p.r * p.a), colourByte(p.g * p.a), colourByte(p.b * p.a), colourByte(p.a)}
            : ccColor4B {colourByte(p.r), colourByte(p.g), colourByte(p.b), colourByte(p.a)};
        quad.tl.colors = quad.bl.colors = quad.tr.colors = quad.br.colors = colour;
        // In world space: no node adds the emitter's position.
        const float x = p.x - (m_originX - p.emitX) + m_originX;
        const float y = p.y - (m_originY - p.emitY) + m_originY;
        const float half = p.size * 0.5f;
        if (p.spin != 0.0f) {
            // The minus makes a positive spin turn clockwise with y pointing up: at 90 degrees the
            // bottom left corner lands where the top left one was.
            const float angle = -p.spin * 0.017453292f;
            const float hc = half * std::cos(angle), hs = half * std::sin(angle);
            quad.bl.vertices = {x - hc + hs, y - hs - hc, 0};
            quad.br.vertices = {x + hc + hs, y + hs - hc, 0};
            quad.tl.vertices = {x - hc - hs, y - hs + hc, 0};
            quad.tr.vertices = {x + hc - hs, y + hs + hc, 0};
        } else {
            quad.bl.vertices = {x - half, y - half, 0};
            quad.br.vertices = {x + half, y - half, 0};
            quad.tl.vertices = {x - half, y + half, 0};
            quad.tr.vertices = {x + half, y + half, 0};
        }
    }

    std::vector<Particle> m_particles;
    std::vector<ccV3F_C4B_T2F_Quad> m_quads;
    unsigned int m_count = 0;
    unsigned int m_capacity;
    float m_accumulator = 0.0f;
    float m_interval;
    float m_originX, m_originY;
    bool m_premultiply;
};

// The same drawing with one point sprite per particle instead of a quad:
// one vertex each, no diagonal shared by two triangles. Not what the
// particle system draws; a reference for what its quads cost on this GL.
// The particles here never turn, so a point shows what the quad shows.
class PointFloor {
public:
    // The attribute offsets in draw() (0, 8 and 12) follow this order: two floats, four colour
    // bytes, one float, 16 bytes in all. Changing a field means changing them too.
    struct Point {
        float x, y;
        ccColor4B colour;
        float size;
    };

    // Needs a current GL context. gl_PointSize counts pixels, so a particle's size can be passed
    // on unscaled. gl_PointCoord has its origin at the top left, which matches the texture
    // coordinates of the floor's quads.
    PointFloor()
    {
        static const char* vertexSource = "attribute vec2 a_position;\n"
                                          "attribute vec4 a_color;\n"
                                          "attribute float a_size;\n"
                                          "uniform mat4 u_mvp;\n"
                                          "varying lowp vec4 v_color;\n"
                                          "void main() {\n"
                                          "    gl_Position = u_mvp * vec4(a_position, 0.0, 1.0);\n"
                                          "    gl_PointSize = a_size;\n"
                                          "    v_color = a_color;\n"
                                          "}\n";
        static const char* fragmentSource =
            "precision lowp float;\n"
            "varying vec4 v_color;\n"
            "uniform sampler2D u_texture;\n"
            "void main() {\n"
            "    gl_FragColor = v_color * texture2D(u_texture, gl_PointCoord);\n"
            "}\n";
        m_program = glCreateProgram();
        m_vs = benchsupport::compileShader(GL_VERTEX_SHADER, vertexSource);
        m_fs = benchsupport::compileShader(GL_FRAGMENT_SHADER, fragmentSource);
        glAttachShader(m_program, m_vs);
        glAttachShader(m_program, m_fs);
        // Attribute locations take effect at link time, so they are bound before glLinkProgram();
        // draw() relies on 0, 1 and 2.
        glBindAttribLocation(m_program, 0, "a_position");
        glBindAttribLocation(m_program, 1, "a_color");
        glBindAttribLocation(m_program, 2, "a_size");
        glLinkProgram(m_program);
        m_mvp = glGetUniformLocation(m_program, "u_mvp");
        m_sampler = glGetUniformLocation(m_program, "u_texture");
        glGenBuffers(1, &m_buffer);
    }
    ~PointFloor()
    {
        glDeleteBuffers(1, &m_buffer);
        glDeleteProgram(m_program);
        glDeleteShader(m_vs);
        glDeleteShader(m_fs);
    }
    // A copy would hold the same GL names, and both destructors would delete them.
    PointFloor(const PointFloor&) = delete;
    PointFloor& operator=(const PointFloor&) = delete;

    void draw(GLuint texture, const std::vector<Point>& points)
    {
        // Column by column, as GL expects: x from 0..960 and y from 0..640 map to -1..1. The
        // middle, x = 480, gives 480 * 2 / 960 - 1 = 0.
        const float ortho[16] = {
            2.0f / kWidth, 0, 0, 0, 0, 2.0f / kHeight, 0, 0, 0, 0, -1.0f / 1024, 0, -1, -1, 0, 1};
        // These calls go straight to GL and leave the program, blending, buffer and attributes
        // changed, which is why main() calls restore() before the engine draws again.
        glUseProgram(m_program);
        glUniformMatrix4fv(m_mvp, 1, GL_FALSE, ortho);
        glUniform1i(m_sampler, 0);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture);
        glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
        // The store is respecified every frame, so the driver can supply fresh memory instead of
        // waiting for a draw that still reads the old data.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(points.size() * sizeof(Point)), points.data(),
            GL_STREAM_DRAW);
        for (GLuint a = 0; a < 3; ++a)
            glEnableVertexAttribArray(a);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Point), reinterpret_cast<const void*>(0));
        glVertexAttribPointer(
            1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Point), reinterpret_cast<const void*>(8));
        glVertexAttribPointer(2, 1, GL_FLOAT, GL_FALSE, sizeof(Point), reinterpret_cast<const void*>(12));
        glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(points.size()));
    }

private:
    GLuint m_program = 0, m_vs = 0, m_fs = 0, m_buffer = 0;
    GLint m_mvp = -1, m_sampler = -1;
};

// The floor: the emitters on plain arrays, their quads (gathered into one
// array when there are several) streamed into one vertex buffer and drawn
// with one draw call. With `points`, drawn as point sprites instead.
class FloorScene {
public:
    // The texture is kept as a plain pointer without a reference, so it must outlive the scene. A
    // scene in points mode still needs m_floor, because restore() goes through it.
    FloorScene(CCTexture2D* texture, int emitters, unsigned int each, bool premultiply, bool points = false)
        : m_texture(texture),
          m_points(points),
          m_floor(kWidth, kHeight, static_cast<size_t>(emitters) * each, GL_ONE),
          m_random(kSeed)
    {
        for (int i = 0; i < emitters; ++i)
            m_emitters.emplace_back(each, emitterAt(i, emitters), premultiply);
        // Room for every particle up front, so gathering does not allocate during a timed frame.
        m_gathered.reserve(static_cast<size_t>(emitters) * each);
    }

    unsigned int live() const
    {
        unsigned int n = 0;
        for (const FloorEmitter& emitter : m_emitters)
            n += emitter.live();
        return n;
    }

    // One whole frame; returns the simulation's ms (the steps and quads).
    double frame()
    {
        glClear(GL_COLOR_BUFFER_BIT);
        const Clock::time_point start = Clock::now();
        for (FloorEmitter& emitter : m_emitters)
            emitter.step(kDelta, m_random);
        // The clock stops here, so gathering, point conversion, upload and drawing count towards
        // the frame that main() times but not towards the simulation.
        const double simulationMs = millisecondsSince(start);
        // A lone emitter's quads are drawn from its own array with no copy. Several are packed
        // together first, since each array has unused slots after its live quads.
        const ccV3F_C4B_T2F_Quad* quads = m_emitters[0].quads();
        size_t count = m_emitters[0].live();
        if (m_emitters.size() > 1) {
            m_gathered.clear();
            for (const FloorEmitter& emitter : m_emitters)
                m_gathered.insert(m_gathered.end(), emitter.quads(), emitter.quads() + emitter.live());
            quads = m_gathered.data();
            count = m_gathered.size();
        }
        if (m_points) {
            m_pointData.resize(count);
            for (size_t i = 0; i < count; ++i) {
                const ccV3F_C4B_T2F_Quad& q = quads[i];
                // The centre is the midpoint of two opposite corners and the size is the quad's
                // width. Either holds whatever the size, but the width only while the quad is not
                // turned. All four corners share one colour, so any will do.
                m_pointData[i] = {(q.bl.vertices.x + q.tr.vertices.x) * 0.5f,
                    (q.bl.vertices.y + q.tr.vertices.y) * 0.5f, q.bl.colors,
                    q.tr.vertices.x - q.bl.vertices.x};
            }
            m_pointFloor.draw(m_texture->getName(), m_pointData);
        } else {
            m_floor.draw(m_texture->getName(), quads, count);
        }
        waitForRenderer();
        return simulationMs;
    }

    void restore(GLuint engineProgram) { m_floor.restore(engineProgram); }

private:
    CCTexture2D* m_texture;
    bool m_points;
    benchsupport::QuadFloor m_floor;
    PointFloor m_pointFloor;
    std::vector<PointFloor::Point> m_pointData;
    // One generator for all emitters of the scene. Giving each its own would break the match with
    // the engine, whose emitters share one sequence.
    FloorRandom m_random;
    std::vector<FloorEmitter> m_emitters;
    std::vector<ccV3F_C4B_T2F_Quad> m_gathered;
};

struct Run {
    const char* name;
    int emitters;
    unsigned int each;
    bool batched;
};

}  // namespace

int main()
{
    benchsupport::HeadlessApplication application;
    CCDesktopWindow* window = benchsupport::openHeadlessContext("bench_particles");
    if (!window)
        return 1;
    benchsupport::printRenderer(window);

    CCTexture2D* texture = makeTexture();
    // The largest run has 16,000 * 4 = 64,000 vertices, just under the 65,536 that a 16-bit index
    // can reach. The batch run holds the same total in four emitters.
    const Run runs[] = {
        {"1 x 1000", 1, 1000, false},
        {"1 x 5000", 1, 5000, false},
        {"1 x 16000", 1, 16000, false},
        {"batch 4 x 4000", 4, 4000, true},
    };
    std::printf("%-15s %6s %10s %10s %7s %6s %16s %10s %8s %24s\n", "emitters", "live", "engine ms",
        "floor ms", "ratio", "draws", "sim ns eng/flr", "points ms", "pts/flr", "covered eng/flr/pts");
    bool met = true;
    for (const Run& run : runs) {
        // Every side starts from the same seed, so they emit the same
        // particles.
        ccRandomSeed(kSeed);
        EngineScene engineScene(texture, run.emitters, run.each, run.batched);
        const bool premultiply = engineScene.premultipliesColour();
        FloorScene floorScene(texture, run.emitters, run.each, premultiply);
        FloorScene pointScene(texture, run.emitters, run.each, premultiply, true);
        double simulationMs = 0;
        for (int i = 0; i < kFill; ++i) {
            engineScene.frame(&simulationMs);
            floorScene.frame();
            // Each floor frame is followed by a restore, outside the timed part in the loop below,
            // so that the engine meets the GL state it expects.
            floorScene.restore(engineScene.program());
            pointScene.frame();
            pointScene.restore(engineScene.program());
        }

        // Frames take turns so every side meets the same load on the
        // machine.
        std::vector<double> engineFrames, floorFrames, pointFrames, engineSimulation, floorSimulation;
        unsigned long drawCalls = 0;
        unsigned long liveSum = 0;
        for (int frame = 0; frame < kFrames; ++frame) {
            Clock::time_point start = Clock::now();
            drawCalls = engineScene.frame(&simulationMs);
            engineFrames.push_back(millisecondsSince(start));
            const unsigned int live = engineScene.live();
            liveSum += live;
            // Milliseconds to nanoseconds per live particle: 0.16 ms over 16,000 particles is 10
            // ns. The max() avoids dividing by zero when nothing is alive.
            engineSimulation.push_back(simulationMs * 1e6 / std::max(1u, live));
            start = Clock::now();
            const double floorSimulationMs = floorScene.frame();
            floorFrames.push_back(millisecondsSince(start));
            floorSimulation.push_back(floorSimulationMs * 1e6 / std::max(1u, floorScene.live()));
            floorScene.restore(engineScene.program());
            start = Clock::now();
            pointScene.frame();
            pointFrames.push_back(millisecondsSince(start));
            pointScene.restore(engineScene.program());
        }
        // One more frame per side, with the pixels counted before the next side clears the buffer.
        // All three have then taken 150 + 240 + 1 = 391 steps, so live counts and coverage are
        // compared at the same moment.
        engineScene.frame(&simulationMs);
        const long engineCovered = coveredPixels();
        floorScene.frame();
        const long floorCovered = coveredPixels();
        floorScene.restore(engineScene.program());
        pointScene.frame();
        const long pointCovered = coveredPixels();
        pointScene.restore(engineScene.program());

        const double engineMs = median(engineFrames);
        const double floorMs = median(floorFrames);
        const double pointMs = median(pointFrames);
        const double ratio = engineMs / floorMs;
        std::printf("%-15s %6lu %10.3f %10.3f %7.3f %6lu %7.2f/%-8.2f %10.3f %8.3f %8ld/%ld/%ld\n", run.name,
            liveSum / kFrames, engineMs, floorMs, ratio, drawCalls, median(engineSimulation),
            median(floorSimulation), pointMs, pointMs / floorMs, engineCovered, floorCovered, pointCovered);
        // drawCalls holds the count of the last timed frame. The points take no part in the
        // targets; they are only printed.
        if (ratio > 1.05 || drawCalls != static_cast<unsigned long>(run.batched ? 1 : run.emitters))
            met = false;
        if (engineScene.live() != floorScene.live() || engineCovered != floorCovered)
            met = false;
    }
    std::printf("targets: frame <= 1.05 x the floor's, one draw call per emitter or batch, the floor's "
                "particles and pixels: %s\n",
        met ? "met" : "missed");
    texture->release();
    // _Exit() neither flushes stdio nor runs destructors, so output still buffered would be lost
    // without this. The exit code is 0 even when a target is missed; only the printed line tells.
    std::fflush(stdout);
    // Leave the process without tearing down the GL driver.
    std::_Exit(0);
}
