#ifndef BENCH_SUPPORT_BENCH_SUPPORT_H
#define BENCH_SUPPORT_BENCH_SUPPORT_H

#include <chrono>
#include <cstddef>
#include <vector>

#include <GLES2/gl2.h>

#include "engine/platform/desktop/CCApplication.h"
#include "engine/platform/desktop/CCDesktopWindow.h"
#include "engine/render/ccTypes.h"

namespace benchsupport {

using Clock = std::chrono::steady_clock;

// The middle value; the mean of the two middle ones for an even count; 0
// for none.
double median(std::vector<double> values);

double millisecondsSince(Clock::time_point start);

// CPU time of this thread: on a machine shared with other work it varies
// far less than the wall clock.
double threadMilliseconds();

// An application that launches nothing: the benchmarks drive the director
// themselves.
class HeadlessApplication : public engine::CCApplication {
public:
    bool didFinishLaunching() override { return true; }
    void didEnterBackground() override { }
    void willEnterForeground() override { }
};

// A headless window titled `title` made current, with the director on it
// (2D projection unless `projection2D` is false). Null, with a line on
// stderr, when there is no GL.
engine::CCDesktopWindow* openHeadlessContext(const char* title, bool projection2D = true);

// The "GL renderer: ..., drawable W x H" line every benchmark starts with.
void printRenderer(engine::CCDesktopWindow* window);

// A one-pixel read at (x, y), so that the renderer has finished the frame.
void waitForRenderer(int x, int y);

// Pixels of the width × height frame that are not the black clear colour.
long coveredPixels(int width, int height);

// A compiled shader; a failure is logged and the shader returned anyway, so
// that the floor shows up as broken in the figures rather than stopping.
GLuint compileShader(GLenum type, const char* source);

// The floor the frame benchmarks measure against: one program, one texture,
// the quads streamed into one vertex buffer and drawn from a static index
// buffer, one draw call per `quadsPerDraw` quads (16-bit indices reach
// 16,384 quads), in a width × height orthographic projection.
class QuadFloor {
public:
    QuadFloor(int width, int height, size_t quadsPerDraw, GLenum blendDestination = GL_ONE_MINUS_SRC_ALPHA);
    ~QuadFloor();
    QuadFloor(const QuadFloor&) = delete;
    QuadFloor& operator=(const QuadFloor&) = delete;

    // Draws without clearing and without waiting for the renderer.
    void draw(GLuint texture, const engine::ccV3F_C4B_T2F_Quad* quads, size_t count);

    // Puts back what the engine's state cache believes is bound: its
    // program and no buffers; `invalidateStateCache` also makes the engine
    // bind everything afresh.
    void restore(GLuint engineProgram, bool invalidateStateCache = false);

private:
    int m_width, m_height;
    size_t m_quadsPerDraw;
    GLenum m_blendDestination;
    GLuint m_program = 0, m_vs = 0, m_fs = 0;
    GLint m_mvp = -1, m_sampler = -1;
    GLuint m_buffers[2] = {0, 0};
};

}  // namespace benchsupport

#endif
