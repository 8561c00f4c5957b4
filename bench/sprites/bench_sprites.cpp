// N moving 26 × 37 alpha-blended sprites of one texture in one batch node,
// headless at 960 × 640, against a plain GLES2 floor that draws the same
// quads from one streamed vertex buffer with one draw call. Each frame ends
// with a one-pixel read so the renderer has finished; the median frame of
// each is printed with their ratio. A third figure is the engine's CPU time
// per sprite for a frame without the GL draw (positions, visit order,
// transforms and quad updates).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <GLES2/gl2.h>

#include "engine/base/CCArray.h"
#include "engine/base/CCAutoreleasePool.h"
#include "engine/base/CCGeometry.h"
#include "engine/platform/desktop/CCApplication.h"
#include "engine/platform/desktop/CCDesktopWindow.h"
#include "engine/platform/desktop/CCEGLView.h"
#include "engine/render/CCGLProgram.h"
#include "engine/render/CCTexture2D.h"
#include "engine/render/CCTextureAtlas.h"
#include "engine/render/ccGLStateCache.h"
#include "engine/render/ccTypes.h"
#include "engine/render/kmGL.h"
#include "engine/scene/CCDirector.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteBatchNode.h"

using namespace engine;

namespace {

constexpr int kWidth = 960;
constexpr int kHeight = 640;
constexpr int kSpriteW = 26;
constexpr int kSpriteH = 37;
constexpr int kWarmUp = 30;
constexpr int kFrames = 240;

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

// Sprite centres bouncing inside the window; both renderers move them alike.
struct Motion {
    std::vector<float> x, y, vx, vy;

    explicit Motion(int n)
    {
        std::srand(7);
        for (int i = 0; i < n; ++i) {
            x.push_back(static_cast<float>(std::rand() % (kWidth - kSpriteW)) + kSpriteW / 2.0f);
            y.push_back(static_cast<float>(std::rand() % (kHeight - kSpriteH)) + kSpriteH / 2.0f);
            vx.push_back(static_cast<float>(std::rand() % 7) - 3.0f + 0.5f);
            vy.push_back(static_cast<float>(std::rand() % 7) - 3.0f + 0.5f);
        }
    }
    void step()
    {
        const size_t n = x.size();
        for (size_t i = 0; i < n; ++i) {
            x[i] += vx[i];
            y[i] += vy[i];
            if (x[i] < kSpriteW / 2.0f || x[i] > kWidth - kSpriteW / 2.0f)
                vx[i] = -vx[i];
            if (y[i] < kSpriteH / 2.0f || y[i] > kHeight - kSpriteH / 2.0f)
                vy[i] = -vy[i];
        }
    }
};

// A soft disc with transparent corners.
CCTexture2D* makeTexture()
{
    std::vector<unsigned char> pixels(kSpriteW * kSpriteH * 4);
    for (int row = 0; row < kSpriteH; ++row) {
        for (int col = 0; col < kSpriteW; ++col) {
            unsigned char* p = &pixels[(row * kSpriteW + col) * 4];
            const float dx = (col + 0.5f - kSpriteW / 2.0f) / (kSpriteW / 2.0f);
            const float dy = (row + 0.5f - kSpriteH / 2.0f) / (kSpriteH / 2.0f);
            const float d = std::sqrt(dx * dx + dy * dy);
            p[0] = static_cast<unsigned char>(40 + col * 8);
            p[1] = static_cast<unsigned char>(60 + row * 5);
            p[2] = 200;
            p[3] = static_cast<unsigned char>(d >= 1.0f ? 0 : 255 * (1.0f - d * d * 0.5f));
        }
    }
    CCTexture2D* texture = new CCTexture2D();
    texture->initWithPixelData(
        pixels.data(), kCCTexture2DPixelFormat_RGBA8888, kSpriteW, kSpriteH, CCSize(kSpriteW, kSpriteH));
    return texture;
}

// Pixels that are not the black clear colour: both renderers must cover about
// the same area, or one of them is not drawing what the other does.
long coveredPixels()
{
    std::vector<unsigned char> pixels(static_cast<size_t>(kWidth) * kHeight * 4);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    long covered = 0;
    for (size_t i = 0; i < pixels.size(); i += 4)
        covered += (pixels[i] | pixels[i + 1] | pixels[i + 2]) != 0;
    return covered;
}

void waitForRenderer()
{
    unsigned char pixel[4];
    glReadPixels(kWidth / 2, kHeight / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
}

// The engine's side: one batch node of N sprites, moved and drawn each frame.
class EngineScene {
public:
    EngineScene(CCTexture2D* texture, int n) : m_motion(n), m_n(n)
    {
        m_batch = CCSpriteBatchNode::createWithTexture(texture, static_cast<unsigned int>(n));
        m_batch->retain();
        for (int i = 0; i < n; ++i) {
            CCSprite* sprite = CCSprite::createWithTexture(texture);
            sprite->setPosition(CCPoint(m_motion.x[i], m_motion.y[i]));
            m_batch->addChild(sprite);
            m_sprites.push_back(sprite);
        }
        CCAutoreleasePoolStack::sharedPoolStack()->popPool();
    }
    ~EngineScene() { m_batch->release(); }

    GLuint program() const { return m_batch->getShaderProgram()->getProgram(); }

    void move()
    {
        m_motion.step();
        for (int i = 0; i < m_n; ++i)
            m_sprites[i]->setPosition(m_motion.x[i], m_motion.y[i]);
    }

    // Returns the draw calls of the frame.
    unsigned long frame()
    {
        glClear(GL_COLOR_BUFFER_BIT);
        move();
        ccDrawCallCount = 0;
        kmGLPushMatrix();
        m_batch->visit();
        kmGLPopMatrix();
        waitForRenderer();
        return ccDrawCallCount;
    }

    // The frame without the GL draw: positions, order, transform and every
    // sprite's quad written into the atlas.
    void cpuFrame()
    {
        move();
        kmGLPushMatrix();
        m_batch->sortAllChildren();
        m_batch->transform();
        CCObject* object = nullptr;
        CCARRAY_FOREACH(m_batch->getChildren(), object)
        {
            static_cast<CCSprite*>(object)->updateTransform();
        }
        kmGLPopMatrix();
    }

private:
    Motion m_motion;
    int m_n;
    CCSpriteBatchNode* m_batch = nullptr;
    std::vector<CCSprite*> m_sprites;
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

// The floor: one program, one texture, one streamed vertex buffer, a static
// index buffer and one draw call per frame.
class FloorScene {
public:
    FloorScene(CCTexture2D* texture, int n)
        : m_texture(texture), m_n(n), m_motion(n), m_quads(static_cast<size_t>(n))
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

        std::vector<GLushort> indices(static_cast<size_t>(n) * 6);
        for (int i = 0; i < n; ++i) {
            const GLushort b = static_cast<GLushort>(i * 4);
            const GLushort pattern[6] = {b, static_cast<GLushort>(b + 1), static_cast<GLushort>(b + 2),
                static_cast<GLushort>(b + 3), static_cast<GLushort>(b + 2), static_cast<GLushort>(b + 1)};
            std::copy(pattern, pattern + 6, &indices[static_cast<size_t>(i) * 6]);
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
        m_motion.step();
        const ccColor4B white = {255, 255, 255, 255};
        for (int i = 0; i < m_n; ++i) {
            const float x1 = m_motion.x[i] - kSpriteW / 2.0f;
            const float y1 = m_motion.y[i] - kSpriteH / 2.0f;
            const float x2 = x1 + kSpriteW;
            const float y2 = y1 + kSpriteH;
            ccV3F_C4B_T2F_Quad& q = m_quads[static_cast<size_t>(i)];
            q.tl = {{x1, y2, 0}, white, {0, 0}};
            q.bl = {{x1, y1, 0}, white, {0, 1}};
            q.tr = {{x2, y2, 0}, white, {1, 0}};
            q.br = {{x2, y1, 0}, white, {1, 1}};
        }
        static const float ortho[16] = {
            2.0f / kWidth, 0, 0, 0, 0, 2.0f / kHeight, 0, 0, 0, 0, -1.0f / 1024, 0, -1, -1, 0, 1};
        glUseProgram(m_program);
        glUniformMatrix4fv(m_mvp, 1, GL_FALSE, ortho);
        glUniform1i(m_sampler, 0);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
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
        glDrawElements(GL_TRIANGLES, m_n * 6, GL_UNSIGNED_SHORT, nullptr);
        waitForRenderer();
    }

    // Puts back what the engine's state cache believes is bound: its program
    // and no buffers (the texture and the blend function are the same).
    void restore(GLuint engineProgram)
    {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        for (GLuint a = 0; a < 3; ++a)
            glDisableVertexAttribArray(a);
        glUseProgram(engineProgram);
    }

private:
    CCTexture2D* m_texture;
    int m_n;
    Motion m_motion;
    std::vector<ccV3F_C4B_T2F_Quad> m_quads;
    GLuint m_program = 0, m_vs = 0, m_fs = 0;
    GLint m_mvp = -1, m_sampler = -1;
    GLuint m_buffers[2] = {0, 0};
};

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main()
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("EGL_PLATFORM", "surfaceless", 0);

    BenchApplication application;
    CCWindowConfig config;
    config.title = "bench_sprites";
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

    CCTexture2D* texture = makeTexture();
    std::printf("%7s %10s %10s %7s %6s %12s %16s\n", "sprites", "engine ms", "floor ms", "ratio", "draws",
        "CPU ns/sprite", "covered eng/flr");
    int failures = 0;
    for (int n : {1000, 4000, 10000}) {
        EngineScene engineScene(texture, n);
        FloorScene floorScene(texture, n);
        // Frames alternate between the two so that both meet the same load
        // on the machine.
        std::vector<double> engineFrames, floorFrames, cpuFrames;
        unsigned long drawCalls = 0;
        for (int frame = 0; frame < kWarmUp + kFrames; ++frame) {
            Clock::time_point start = Clock::now();
            drawCalls = engineScene.frame();
            const double engineMs = millisecondsSince(start);
            start = Clock::now();
            floorScene.frame();
            const double floorMs = millisecondsSince(start);
            floorScene.restore(engineScene.program());
            if (frame >= kWarmUp) {
                engineFrames.push_back(engineMs);
                floorFrames.push_back(floorMs);
            }
        }
        long engineCovered = 0, floorCovered = 0;
        engineScene.frame();
        engineCovered = coveredPixels();
        floorScene.frame();
        floorCovered = coveredPixels();
        floorScene.restore(engineScene.program());

        for (int frame = 0; frame < kWarmUp + kFrames; ++frame) {
            const Clock::time_point start = Clock::now();
            engineScene.cpuFrame();
            if (frame >= kWarmUp)
                cpuFrames.push_back(millisecondsSince(start) * 1e6 / n);
        }

        const double engineMs = median(engineFrames);
        const double floorMs = median(floorFrames);
        const double ratio = engineMs / floorMs;
        std::printf("%7d %10.3f %10.3f %7.3f %6lu %12.1f %8ld/%ld\n", n, engineMs, floorMs, ratio, drawCalls,
            median(cpuFrames), engineCovered, floorCovered);
        if (ratio > 1.1 || drawCalls != 1)
            ++failures;
    }
    std::printf("target: ratio <= 1.1 and one draw call at every N: %s\n", failures ? "missed" : "met");
    texture->release();
    std::fflush(stdout);
    // Leave the process without tearing down the GL driver.
    std::_Exit(0);
}
