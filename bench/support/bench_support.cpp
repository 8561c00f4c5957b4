/*
 * Gives benchmarks their timing, a windowless GL context, ways to wait for and inspect the
 * rendered frame, and a bare GL quad renderer to set beside the engine's own drawing.
 * openHeadlessContext comes first, since the other GL helpers and QuadFloor act on whichever
 * context is current. QuadFloor builds its program and index buffer once, uploads vertices on each
 * draw, and changes GL state directly without telling the engine. restore therefore has to run
 * before engine drawing resumes.
 */
#include "bench/support/bench_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "engine/platform/desktop/CCEGLView.h"
#include "engine/render/ccGLStateCache.h"
#include "engine/scene/CCDirector.h"

using namespace engine;

namespace benchsupport {

// Takes its own copy, so sorting leaves the caller's samples in order. An even count averages the
// middle two: {4, 1, 3, 2} gives 2.5. No samples give 0.
double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// CPU time of the calling thread alone, so sleeping or blocking adds nothing. Only the difference
// between two readings on the same thread is meaningful.
double threadMilliseconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

CCDesktopWindow* openHeadlessContext(const char* title, bool projection2D)
{
    // Set before the window is created, so that they are in place when the platform libraries
    // start. The final 0 keeps a value already in the environment, which lets a caller choose
    // another driver.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("EGL_PLATFORM", "surfaceless", 0);
    CCWindowConfig config;
    config.title = title;
    config.headless = 1;
    CCDesktopWindow* window = CCDesktopWindow::create(config);
    if (!window || !window->makeCurrent()) {
        std::fprintf(stderr, "no headless GL context\n");
        return nullptr;
    }
    CCDirector* director = CCDirector::sharedDirector();
    director->setOpenGLView(CCEGLView::sharedGLView());
    if (projection2D)
        director->setProjection(kCCDirectorProjection2D);
    return window;
}

void printRenderer(CCDesktopWindow* window)
{
    std::printf("GL renderer: %s, drawable %d x %d\n",
        reinterpret_cast<const char*>(glGetString(GL_RENDERER)), window->getDrawableWidth(),
        window->getDrawableHeight());
}

// Reading a pixel into client memory cannot return until the drawing before it has finished, so a
// timing taken afterwards includes the renderer's work. The pixel itself is discarded.
void waitForRenderer(int x, int y)
{
    unsigned char pixel[4];
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
}

long coveredPixels(int width, int height)
{
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    long covered = 0;
    // Any non-zero colour channel counts; alpha is ignored, so opaque black is taken as uncovered.
    // The count is meaningful only over a black clear.
    for (size_t i = 0; i < pixels.size(); i += 4)
        covered += (pixels[i] | pixels[i + 1] | pixels[i + 2]) != 0;
    return covered;
}

// A failed compile is reported on stderr, yet the shader's name is still returned, so the result
// does not tell the caller of the failure.
GLuint compileShader(GLenum type, const char* source)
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

// quadsPerDraw is raised to at least 1, which keeps draw's loop advancing. It must not exceed
// 16384: the indices are 16-bit, and that many quads already reach vertex 65535.
QuadFloor::QuadFloor(int width, int height, size_t quadsPerDraw, GLenum blendDestination)
    : m_width(width),
      m_height(height),
      m_quadsPerDraw(std::max<size_t>(1, quadsPerDraw)),
      m_blendDestination(blendDestination)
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
    m_vs = compileShader(GL_VERTEX_SHADER, vertexSource);
    m_fs = compileShader(GL_FRAGMENT_SHADER, fragmentSource);
    glAttachShader(m_program, m_vs);
    glAttachShader(m_program, m_fs);
    // Attribute locations take effect only at linking, so they are bound first. draw relies on 0,
    // 1 and 2 being position, colour and texture coordinates.
    glBindAttribLocation(m_program, 0, "a_position");
    glBindAttribLocation(m_program, 1, "a_color");
    glBindAttribLocation(m_program, 2, "a_texCoord");
    glLinkProgram(m_program);
    m_mvp = glGetUniformLocation(m_program, "u_mvp");
    m_sampler = glGetUniformLocation(m_program, "u_texture");

    std::vector<GLushort> indices(m_quadsPerDraw * 6);
    for (size_t i = 0; i < m_quadsPerDraw; ++i) {
        const GLushort b = static_cast<GLushort>(i * 4);
        // Two triangles sharing the edge between vertices 1 and 2. Quad 2 starts at vertex 8 and
        // gives 8, 9, 10, 11, 10, 9.
        const GLushort pattern[6] = {b, static_cast<GLushort>(b + 1), static_cast<GLushort>(b + 2),
            static_cast<GLushort>(b + 3), static_cast<GLushort>(b + 2), static_cast<GLushort>(b + 1)};
        std::copy(pattern, pattern + 6, &indices[i * 6]);
    }
    glGenBuffers(2, m_buffers);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLushort)),
        indices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

QuadFloor::~QuadFloor()
{
    glDeleteBuffers(2, m_buffers);
    glDeleteProgram(m_program);
    glDeleteShader(m_vs);
    glDeleteShader(m_fs);
}

void QuadFloor::draw(GLuint texture, const ccV3F_C4B_T2F_Quad* quads, size_t count)
{
    const float w = static_cast<float>(m_width), h = static_cast<float>(m_height);
    // Column-major, mapping pixels to clip space with the origin at the bottom left: at width 960,
    // x = 0 gives -1, 480 gives 0 and 960 gives 1.
    const float ortho[16] = {2.0f / w, 0, 0, 0, 0, 2.0f / h, 0, 0, 0, 0, -1.0f / 1024, 0, -1, -1, 0, 1};
    glUseProgram(m_program);
    glUniformMatrix4fv(m_mvp, 1, GL_FALSE, ortho);
    glUniform1i(m_sampler, 0);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, m_blendDestination);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glBindBuffer(GL_ARRAY_BUFFER, m_buffers[0]);
    // The whole buffer is specified anew on each call, so the driver may hand out new storage
    // instead of waiting for an earlier draw to finish with the old.
    glBufferData(
        GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * sizeof(ccV3F_C4B_T2F_Quad)), quads, GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_buffers[1]);
    for (GLuint a = 0; a < 3; ++a)
        glEnableVertexAttribArray(a);
    const GLsizei stride = sizeof(ccV3F_C4B_T2F);
    // With 10 quads and 4 per draw, the batches hold 4, 4 and 2. A count of 0 draws nothing but
    // still leaves the state changed.
    for (size_t first = 0; first < count; first += m_quadsPerDraw) {
        const size_t n = std::min(m_quadsPerDraw, count - first);
        const size_t base = first * sizeof(ccV3F_C4B_T2F_Quad);
        // The indices start at 0 for every batch, so the attribute pointers move to the batch's
        // first quad instead. Within a vertex, position takes bytes 0 to 11, colour 12 to 15, and
        // texture coordinates start at 16.
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(base));
        glVertexAttribPointer(
            1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<const void*>(base + 12));
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(base + 16));
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(n * 6), GL_UNSIGNED_SHORT, nullptr);
    }
}

// Unbinds the buffers, since while one is bound the engine's client-side pointers would be read as
// offsets into it. Blending and the bound texture stay as draw left them; invalidating the cache
// makes the engine set its state again rather than trust remembered values.
void QuadFloor::restore(GLuint engineProgram, bool invalidateStateCache)
{
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    for (GLuint a = 0; a < 3; ++a)
        glDisableVertexAttribArray(a);
    glUseProgram(engineProgram);
    if (invalidateStateCache)
        ccGLStateInvalidate();
}

}  // namespace benchsupport
