// Particle emitters in gravity mode with a 32 × 32 texture and additive
// blending, headless at 960 × 640: one emitter of 1,000, 5,000 and 16,000
// live particles (16,000 is about all one draw call addresses), and four
// emitters of 4,000 in one batch node. Each frame steps the simulation,
// draws and reads one pixel so the renderer has finished. The floor draws
// the same number of quads (a snapshot of the engine's own) from one
// streamed vertex buffer with one draw call and no simulation, frames
// alternating with the engine's. Printed: the median frame of each after
// the emitters are full, their ratio, and the engine's simulation time per
// particle (the update without its buffer upload).
#include <algorithm>
#include <chrono>
#include <cmath>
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

constexpr int kWidth = 960;
constexpr int kHeight = 640;
constexpr int kTexture = 32;
constexpr int kFill = 150;  // frames until the emitters are full and steady
constexpr int kFrames = 240;
constexpr float kDelta = 1.0f / 60.0f;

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
        TimedEmitter* emitter = new TimedEmitter();
        emitter->initWithTotalParticles(count);
        return emitter;  // owned by the caller
    }
    void postStep() override
    {
        const Clock::time_point start = Clock::now();
        CCParticleSystemQuad::postStep();
        uploadMs += millisecondsSince(start);
    }
    double uploadMs = 0;
};

// Gravity mode, spraying upward and falling back, refilled every frame so
// it stays full.
void configure(CCParticleSystem* emitter, CCTexture2D* texture, float x, float y)
{
    const unsigned int n = emitter->getTotalParticles();
    emitter->setTexture(texture);
    emitter->setBlendAdditive(true);
    emitter->setDuration(kCCParticleDurationInfinity);
    emitter->setEmitterMode(kCCParticleModeGravity);
    emitter->setPosition(CCPoint(x, y));
    emitter->setPosVar(CCPoint(20, 20));
    emitter->setGravity(CCPoint(0, -60));
    emitter->setSpeed(120);
    emitter->setSpeedVar(60);
    emitter->setAngle(90);
    emitter->setAngleVar(60);
    emitter->setRadialAccel(-10);
    emitter->setRadialAccelVar(5);
    emitter->setTangentialAccel(8);
    emitter->setTangentialAccelVar(4);
    emitter->setLife(2.0f);
    emitter->setLifeVar(0.5f);
    emitter->setStartSize(kTexture);
    emitter->setStartSizeVar(8);
    emitter->setEndSize(8);
    emitter->setStartColor(ccc4f(0.9f, 0.5f, 0.2f, 0.8f));
    emitter->setStartColorVar(ccc4f(0.1f, 0.1f, 0.1f, 0.1f));
    emitter->setEndColor(ccc4f(0.2f, 0.1f, 0.4f, 0.0f));
    emitter->setEmissionRate(static_cast<float>(n) * 2.0f / 1.5f);
}

// The engine's side: emitters, stepped and drawn, optionally in a batch node.
class EngineScene {
public:
    EngineScene(CCTexture2D* texture, int emitters, unsigned int each, bool batched)
    {
        if (batched) {
            m_batch = CCParticleBatchNode::createWithTexture(texture, each * emitters);
            m_batch->retain();
        }
        for (int i = 0; i < emitters; ++i) {
            TimedEmitter* emitter = TimedEmitter::create(each);
            const float x = emitters == 1 ? kWidth / 2.0f : kWidth * (i + 1) / (emitters + 1.0f);
            configure(emitter, texture, x, kHeight / 3.0f);
            if (m_batch)
                m_batch->addChild(emitter);
            m_emitters.push_back(emitter);
        }
        CCAutoreleasePoolStack::sharedPoolStack()->popPool();
    }
    ~EngineScene()
    {
        for (TimedEmitter* emitter : m_emitters) {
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
        ccDrawCallCount = 0;
        kmGLPushMatrix();
        if (m_batch) {
            m_batch->visit();
        } else {
            for (TimedEmitter* emitter : m_emitters)
                emitter->visit();
        }
        kmGLPopMatrix();
        waitForRenderer();
        return ccDrawCallCount;
    }

    GLuint program() const { return m_emitters[0]->getShaderProgram()->getProgram(); }

    // The quads the engine drew last, for the floor to draw alike.
    std::vector<ccV3F_C4B_T2F_Quad> snapshot() const
    {
        std::vector<ccV3F_C4B_T2F_Quad> quads;
        if (m_batch) {
            CCTextureAtlas* atlas = m_batch->getTextureAtlas();
            quads.assign(atlas->getQuads(), atlas->getQuads() + atlas->getTotalQuads());
        } else {
            // An emitter's own quads are in its space: the floor has no
            // node to move them, so they move here.
            for (TimedEmitter* emitter : m_emitters) {
                const CCPoint& at = emitter->getPosition();
                for (unsigned int i = 0; i < emitter->getParticleCount(); ++i) {
                    ccV3F_C4B_T2F_Quad quad = emitter->getQuads()[i];
                    for (ccV3F_C4B_T2F* v : {&quad.tl, &quad.bl, &quad.tr, &quad.br}) {
                        v->vertices.x += at.x;
                        v->vertices.y += at.y;
                    }
                    quads.push_back(quad);
                }
            }
        }
        return quads;
    }

private:
    CCParticleBatchNode* m_batch = nullptr;
    std::vector<TimedEmitter*> m_emitters;
};

// The floor: one program, one texture, the quads streamed into one vertex
// buffer, a static index buffer and one draw call per frame.
class FloorScene {
public:
    FloorScene(CCTexture2D* texture, std::vector<ccV3F_C4B_T2F_Quad> quads)
        : m_texture(texture), m_quads(std::move(quads)), m_floor(kWidth, kHeight, m_quads.size(), GL_ONE)
    { }

    void frame()
    {
        glClear(GL_COLOR_BUFFER_BIT);
        m_floor.draw(m_texture->getName(), m_quads.data(), m_quads.size());
        waitForRenderer();
    }

    void restore(GLuint engineProgram) { m_floor.restore(engineProgram); }

    size_t quads() const { return m_quads.size(); }

private:
    CCTexture2D* m_texture;
    std::vector<ccV3F_C4B_T2F_Quad> m_quads;
    benchsupport::QuadFloor m_floor;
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
    ccRandomSeed(1);

    CCTexture2D* texture = makeTexture();
    const Run runs[] = {
        {"1 x 1000", 1, 1000, false},
        {"1 x 5000", 1, 5000, false},
        {"1 x 16000", 1, 16000, false},
        {"batch 4 x 4000", 4, 4000, true},
    };
    std::printf("%-15s %6s %10s %10s %7s %6s %14s %17s\n", "emitters", "live", "engine ms", "floor ms",
        "ratio", "draws", "sim ns/particle", "covered eng/flr");
    bool met = true;
    for (const Run& run : runs) {
        EngineScene engineScene(texture, run.emitters, run.each, run.batched);
        double simulationMs = 0;
        for (int i = 0; i < kFill; ++i)
            engineScene.frame(&simulationMs);
        FloorScene floorScene(texture, engineScene.snapshot());
        floorScene.restore(engineScene.program());

        // Frames alternate between the two so both meet the same load on
        // the machine.
        std::vector<double> engineFrames, floorFrames, simulation;
        unsigned long drawCalls = 0;
        unsigned long liveSum = 0;
        for (int frame = 0; frame < kFrames; ++frame) {
            Clock::time_point start = Clock::now();
            drawCalls = engineScene.frame(&simulationMs);
            engineFrames.push_back(millisecondsSince(start));
            const unsigned int live = engineScene.live();
            liveSum += live;
            simulation.push_back(simulationMs * 1e6 / std::max(1u, live));
            start = Clock::now();
            floorScene.frame();
            floorFrames.push_back(millisecondsSince(start));
            floorScene.restore(engineScene.program());
        }
        engineScene.frame(&simulationMs);
        const long engineCovered = coveredPixels();
        floorScene.frame();
        const long floorCovered = coveredPixels();
        floorScene.restore(engineScene.program());

        const double engineMs = median(engineFrames);
        const double floorMs = median(floorFrames);
        const double ratio = engineMs / floorMs;
        const double nsPerParticle = median(simulation);
        std::printf("%-15s %6lu %10.3f %10.3f %7.3f %6lu %14.2f %8ld/%ld\n", run.name, liveSum / kFrames,
            engineMs, floorMs, ratio, drawCalls, nsPerParticle, engineCovered, floorCovered);
        if (nsPerParticle > 15.0 || drawCalls != static_cast<unsigned long>(run.batched ? 1 : run.emitters))
            met = false;
        if (run.each == 16000 && ratio > 1.5)
            met = false;
    }
    std::printf(
        "targets: simulation <= 15 ns per particle, ratio <= 1.5 at 16000, one draw call per batch: %s\n",
        met ? "met" : "missed");
    texture->release();
    std::fflush(stdout);
    // Leave the process without tearing down the GL driver.
    std::_Exit(0);
}
