/* The floor of the start-up benchmark: the least a program of ours does to
 * show a first frame the way the game does (SDL2's offscreen video driver, a
 * GLES 2.0 context through EGL, one clear, one present once the clear is
 * drawn). It prints the same marker line as the game after that present.
 * Written in C and linked with SDL2 and GLESv2 only, so the dynamic loader
 * has no more to do than it must.
 *
 * With --draw it also draws one blended, vertex-coloured quad after the clear
 * and prints how long that first draw took ("first draw: N ms"), shader
 * compile excluded: the cost a software GL driver charges the first draw of
 * any program, which the game's first frame cannot avoid and the clear-only
 * floor never pays. */
#include <stdio.h>
#include <string.h>
#include <time.h>

#include <GLES2/gl2.h>
#include <SDL.h>

static double nowMs(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

static GLuint compile(GLenum type, const char* source)
{
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, NULL);
    glCompileShader(shader);
    return shader;
}

/* One quad over the whole frame; returns the draw's time in ms, or -1. */
static double drawQuad(void)
{
    static const char* vertex = "attribute vec4 a_position; attribute vec4 a_color; varying vec4 v_color;\n"
                                "void main() { gl_Position = a_position; v_color = a_color; }\n";
    static const char* fragment = "precision lowp float; varying vec4 v_color;\n"
                                  "void main() { gl_FragColor = v_color; }\n";
    static const GLfloat positions[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    static const GLfloat colors[] = {
        1, 0.8f, 0.3f, 1, 0.8f, 0.2f, 0.1f, 1, 1, 0.8f, 0.3f, 1, 0.8f, 0.2f, 0.1f, 1};
    GLuint program = glCreateProgram();
    glAttachShader(program, compile(GL_VERTEX_SHADER, vertex));
    glAttachShader(program, compile(GL_FRAGMENT_SHADER, fragment));
    glBindAttribLocation(program, 0, "a_position");
    glBindAttribLocation(program, 1, "a_color");
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked)
        return -1;
    glUseProgram(program);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, positions);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 0, colors);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const double start = nowMs();
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glFinish();
    return nowMs() - start;
}

int main(int argc, char** argv)
{
    const int draw = argc > 1 && strcmp(argv[1], "--draw") == 0;
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        fprintf(stderr, "startup floor: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* window = SDL_CreateWindow("startup floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
        960, 640, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : NULL;
    if (!context) {
        fprintf(stderr, "startup floor: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_MakeCurrent(window, context);
    SDL_GL_SetSwapInterval(0);
    glViewport(0, 0, 960, 640);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    double drawMs = 0;
    if (draw && (drawMs = drawQuad()) < 0) {
        fprintf(stderr, "startup floor: the quad's program did not link\n");
        return 1;
    }
    /* Headless, the game's present waits for the frame to be drawn, so a
     * frame counts once its pixels are there: the floor's as well. */
    glFinish();
    SDL_GL_SwapWindow(window);
    if (draw)
        printf("first draw: %.3f ms\n", drawMs);
    printf("first frame presented\n");
    fflush(stdout);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
