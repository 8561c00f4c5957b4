#ifndef ENGINE_SCENE_CCGLSTATECACHE_H
#define ENGINE_SCENE_CCGLSTATECACHE_H

// Remembers the GL state the drawing code sets (current program, blend
// function, bound 2D textures, enabled vertex arrays, blending) and skips calls
// that would change nothing. Every such state change in the engine must go
// through these functions, or the cache goes stale. Main thread only.

#include <GLES2/gl2.h>

namespace engine {

enum {
    ccAttribIndexPosition = 0,
    ccAttribIndexColor = 1,
    ccAttribIndexTexCoords = 2,
};

enum {
    ccAttribFlagNone = 0,
    ccAttribFlagPosition = 1 << 0,
    ccAttribFlagColor = 1 << 1,
    ccAttribFlagTexCoords = 1 << 2,
    ccAttribFlagPosColorTex = ccAttribFlagPosition | ccAttribFlagColor | ccAttribFlagTexCoords,
};

typedef int ccGLServerState;
enum {
    ccGLServerStateBlend = 1 << 3,
};

void ccGLStateUseProgram(GLuint program);
void ccGLStateDeleteProgram(GLuint program);
void ccGLStateBlendFunc(GLenum src, GLenum dst);
void ccGLStateBindTexture2D(GLuint texture);
void ccGLStateDeleteTexture(GLuint texture);
// Only the blend bit is looked at.
void ccGLStateEnable(int serverState);
void ccGLStateEnableVertexAttribs(int flags);
// Frees the matrix stacks and forgets everything cached: the next request of
// every kind reaches GL.
void ccGLStateInvalidate();
// Called by the projection setters; no projection is cached.
void ccGLStateProjectionChanged();

}  // namespace engine

#endif
