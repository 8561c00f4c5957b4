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

namespace {

constexpr int kWidth = 960;
constexpr int kHeight = 640;
constexpr int kTexture = 32;
constexpr int kFill = 150;  // frames until the emitters are full and steady
constexpr int kFrames = 240;
constexpr float kDelta = 1.0f / 60.0f;

class BenchApplication : public CCApplication {
public:
    bool didFinishLaunching() override { return true; }
    void didEnterBackground() override { }
    void willEnterForeground() override { }
};

using Clock = std::chrono::steady_clock;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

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
    unsigned char pixel[4];
    glReadPixels(kWidth / 2, kHeight / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
}

long coveredPixels()
{
    std::vector<unsigned char> pixels(static_cast<size_t>(kWidth) * kHeight * 4);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    long covered = 0;
    for (size_t i = 0; i < pixels.size(); i += 4)
        covered += (pixels[i] | pixels[i + 1] | pixels[i + 2]) != 0;
    return covered;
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

GLuint compile(GLenum type, const char* source)
{
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        std::fprintf(stderr, "floor shader: %s\n", log);
    }
    return shader;
}

// The floor: one program, one texture, the quads streamed into one vertex
// buffer, a static index buffer and one draw call per frame.
class FloorScene {
public:
    FloorScene(CCTexture2D* texture, std::vector<ccV3F_C4B_T2F_Quad> quads)
        : m_texture(texture), m_quads(std::move(quads))
    {
        static const char* vertexSource = "attribute vec4 a_position;\n"
                                          "attribute vec4 a_color;\n"
                                          "attribute vec2 a_texCoord;\n"
                                          "uniform mat4 u_mvp;\n"
                                          "varying lowp vec4 v_color;\n"
                                          "varying mediump vec2 v_texCoord;\n"
                                          "void main() {\n"
                                          "    gl_Position = u_mvp * a_position;\n"
                                          "    v_color = a_color;\n"
                                          "    v_texCoord = a_texCoord;\n"
                                          "}\n";
        static const char* fragmentSource = "precision lowp float;\n"
                                            "varying vec4 v_color;\n"
                                            "varying vec2 v_texCoord;\n"
                                            "uniform sampler2D u_texture;\n"
                                            "void main() {\n"
                                            "    gl_FragColor = v_color * texture2D(u_texture, v_texCoord);\n"
                                            "}\n";
        m_program = glCreateProgram();
        m_vs = compile(GL_VERTEX_SHADER, vertexSource);
        m_fs = compile(GL_FRAGMENT_SHADER, fragmentSource);
        glAttachShader(m_program, m_vs);
        glAttachShader(m_program, m_fs);
        glBindAttribLocation(m_program, 0, "a_position");
        glBindAttribLocation(m_program, 1, "a_color");
        glBindAttribLocation(m_program, 2, "a_texCoord");
        glLinkProgram(m_program);
        m_mvp = glGetUniformLocation(m_program, "u_mvp");
        m_sampler = glGetUniformLocation(m_program, "u_texture");

        const size_t n = m_quads.size();
        std::vector<GLushort> indices(n * 6);
        for (size_t i = 0; i < n; ++i) {
            const GLushort b = static_cast<GLushort>(i * 4);
            const GLushort pattern[6] = {b, static_cast<GLushort>(b + 1), static_cast<GLushort>(b + 2),
                static_cast<GLushort>(b + 3), static_cast<GLushort>(b + 2), static_cast<GLushort>(b + 1)};
            std::copy(pattern, pattern + 6, &indices[i * 6]);
        }
        glGenBuffers(2, m_buffers);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_buffers[1]);
        glBufferData(
            GL_ELEMENT_ARRAY_BUFFER, indices.size() * sizeof(GLushort), indices.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    ~FloorScene()
    {
        glDeleteBuffers(2, m_buffers);
        glDeleteProgram(m_program);
        glDeleteShader(m_vs);
        glDeleteShader(m_fs);
    }

    void frame()
    {
        glClear(GL_COLOR_BUFFER_BIT);
        static const float ortho[16] = {
            2.0f / kWidth, 0, 0, 0, 0, 2.0f / kHeight, 0, 0, 0, 0, -1.0f / 1024, 0, -1, -1, 0, 1};
        glUseProgram(m_program);
        glUniformMatrix4fv(m_mvp, 1, GL_FALSE, ortho);
        glUniform1i(m_sampler, 0);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, m_texture->getName());
        glBindBuffer(GL_ARRAY_BUFFER, m_buffers[0]);
        glBufferData(
            GL_ARRAY_BUFFER, m_quads.size() * sizeof(ccV3F_C4B_T2F_Quad), m_quads.data(), GL_STREAM_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_buffers[1]);
        for (GLuint a = 0; a < 3; ++a)
            glEnableVertexAttribArray(a);
        const GLsizei stride = sizeof(ccV3F_C4B_T2F);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(0));
        glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<const void*>(12));
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(16));
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(m_quads.size() * 6), GL_UNSIGNED_SHORT, nullptr);
        waitForRenderer();
    }

    // Puts back what the engine's state cache believes is bound.
    void restore(GLuint engineProgram)
    {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        for (GLuint a = 0; a < 3; ++a)
            glDisableVertexAttribArray(a);
        glUseProgram(engineProgram);
    }

    size_t quads() const { return m_quads.size(); }

private:
    CCTexture2D* m_texture;
    std::vector<ccV3F_C4B_T2F_Quad> m_quads;
    GLuint m_program = 0, m_vs = 0, m_fs = 0;
    GLint m_mvp = -1, m_sampler = -1;
    GLuint m_buffers[2] = {0, 0};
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
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("EGL_PLATFORM", "surfaceless", 0);

    BenchApplication application;
    CCWindowConfig config;
    config.title = "bench_particles";
    config.headless = 1;
    CCDesktopWindow* window = CCDesktopWindow::create(config);
    if (!window || !window->makeCurrent()) {
        std::fprintf(stderr, "no headless GL context\n");
        return 1;
    }
    CCDirector* director = CCDirector::sharedDirector();
    director->setOpenGLView(CCEGLView::sharedGLView());
    director->setProjection(kCCDirectorProjection2D);
    std::printf("GL renderer: %s, drawable %d x %d\n",
        reinterpret_cast<const char*>(glGetString(GL_RENDERER)), window->getDrawableWidth(),
        window->getDrawableHeight());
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
