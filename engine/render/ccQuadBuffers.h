#pragma once

#include <cstddef>

#include <GLES2/gl2.h>

#include "engine/render/ccTypes.h"

namespace engine {

// True when the current GL context names `extension` in its list.
bool ccGLHasExtension(const char* extension);

// The GL side of a block of ccV3F_C4B_T2F_Quad quads (a texture atlas, a
// particle system): a buffer of the quads, one of their indices (six per
// quad) and, where the GL has vertex array objects, a vertex array naming
// both with the attribute pointers set. `positionSize` is the number of
// position coordinates read from each vertex, 2 or 3.

// The bytes of one quad and of its six indices.
constexpr size_t kQuadBytes = sizeof(ccV3F_C4B_T2F_Quad);
constexpr size_t kIndexBytes = 6 * sizeof(GLushort);

// Makes the names (a smaller set made before must be deleted first) and
// fills both buffers; null `quads` gives the quad buffer storage only.
void ccCreateQuadBuffers(GLuint* vertexArray, GLuint buffers[2], unsigned int capacity, const void* quads,
    const GLushort* indices, GLint positionSize);
// Deletes what exists and zeroes the names.
void ccDeleteQuadBuffers(GLuint* vertexArray, GLuint buffers[2]);
// Binds them for glDrawElements; unbind afterwards.
void ccBindQuadBuffers(GLuint vertexArray, const GLuint buffers[2], GLint positionSize);
void ccUnbindQuadBuffers();

}  // namespace engine
