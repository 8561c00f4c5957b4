/*
 * Creates, binds and deletes the GL buffers behind a block of textured quads, along one of two
 * paths fixed at first use. With vertex array objects, creation records the attribute pointers and
 * the index buffer once, and binding is a single call. Without them, each bind sets up buffers,
 * attributes and pointers again. Creation, binding and unbinding must agree on the path, so they
 * all ask the shared vertexArrays().
 */
#include "engine/render/ccQuadBuffers.h"

#include <cstddef>
#include <cstring>

#include <EGL/egl.h>
#include <GLES2/gl2ext.h>

#include "engine/render/ccGLStateCache.h"
#include "engine/render/ccTypes.h"

namespace engine {

namespace {

// 24 bytes: three position floats, four colour bytes and two texture coordinate floats.
constexpr GLsizei kVertexStride = sizeof(ccV3F_C4B_T2F);

// The vertex-array-object extension's entry points, looked up once. Without
// it the attribute pointers are set at every draw instead.
struct VertexArrayFunctions {
    PFNGLGENVERTEXARRAYSOESPROC gen = nullptr;
    PFNGLBINDVERTEXARRAYOESPROC bind = nullptr;
    PFNGLDELETEVERTEXARRAYSOESPROC remove = nullptr;

    VertexArrayFunctions()
    {
        if (!ccGLHasExtension("GL_OES_vertex_array_object"))
            return;
        gen = reinterpret_cast<PFNGLGENVERTEXARRAYSOESPROC>(eglGetProcAddress("glGenVertexArraysOES"));
        bind = reinterpret_cast<PFNGLBINDVERTEXARRAYOESPROC>(eglGetProcAddress("glBindVertexArrayOES"));
        remove =
            reinterpret_cast<PFNGLDELETEVERTEXARRAYSOESPROC>(eglGetProcAddress("glDeleteVertexArraysOES"));
        // All three or none: available() looks at gen alone, so clearing it turns the whole
        // extension off.
        if (gen == nullptr || bind == nullptr || remove == nullptr)
            gen = nullptr;
    }
    bool available() const { return gen != nullptr; }
};

// The first call must come with a GL context current. Without one the extension string is null,
// and the extension would count as absent for the rest of the process.
const VertexArrayFunctions& vertexArrays()
{
    static const VertexArrayFunctions functions;
    return functions;
}

// The pointers are offsets (0, 12 and 16) into whichever buffer is bound to GL_ARRAY_BUFFER, so
// the quad buffer must be bound first. Colour bytes are normalised, 255 becoming 1.0. A
// positionSize of 2 skips z, which the shader then sees as 0.
void setVertexPointers(GLint positionSize)
{
    glVertexAttribPointer(ccAttribIndexPosition, positionSize, GL_FLOAT, GL_FALSE, kVertexStride,
        reinterpret_cast<const void*>(offsetof(ccV3F_C4B_T2F, vertices)));
    glVertexAttribPointer(ccAttribIndexColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, kVertexStride,
        reinterpret_cast<const void*>(offsetof(ccV3F_C4B_T2F, colors)));
    glVertexAttribPointer(ccAttribIndexTexCoords, 2, GL_FLOAT, GL_FALSE, kVertexStride,
        reinterpret_cast<const void*>(offsetof(ccV3F_C4B_T2F, texCoords)));
}

}  // namespace

bool ccGLHasExtension(const char* extension)
{
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    return extensions != nullptr && extension != nullptr && std::strstr(extensions, extension) != nullptr;
}

void ccCreateQuadBuffers(GLuint* vertexArray, GLuint buffers[2], unsigned int capacity, const void* quads,
    const GLushort* indices, GLint positionSize)
{
    const VertexArrayFunctions& vao = vertexArrays();
    if (vao.available()) {
        vao.gen(1, vertexArray);
        vao.bind(*vertexArray);
    }
    glGenBuffers(2, buffers);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    // Ten quads take 960 bytes here and 120 bytes of indices below.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(kQuadBytes * capacity), quads, GL_DYNAMIC_DRAW);
    if (vao.available()) {
        // Called directly and not through the state cache, because these flags belong to the bound
        // vertex array while the cache tracks those of the default one.
        glEnableVertexAttribArray(ccAttribIndexPosition);
        glEnableVertexAttribArray(ccAttribIndexColor);
        glEnableVertexAttribArray(ccAttribIndexTexCoords);
        setVertexPointers(positionSize);
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(kIndexBytes * capacity), indices, GL_STATIC_DRAW);
    // The vertex array goes first: it remembers the element buffer binding, so unbinding that
    // buffer earlier would strip the indices from it.
    if (vao.available())
        vao.bind(0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void ccDeleteQuadBuffers(GLuint* vertexArray, GLuint buffers[2])
{
    if (buffers[0] != 0 || buffers[1] != 0) {
        glDeleteBuffers(2, buffers);
        buffers[0] = buffers[1] = 0;
    }
    // ccCreateQuadBuffers does not write this name when the extension is absent, so the caller
    // must start it at 0; otherwise a null `remove` would be called.
    if (*vertexArray != 0) {
        vertexArrays().remove(1, vertexArray);
        *vertexArray = 0;
    }
}

void ccBindQuadBuffers(GLuint vertexArray, const GLuint buffers[2], GLint positionSize)
{
    const VertexArrayFunctions& vao = vertexArrays();
    if (vao.available()) {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        vao.bind(vertexArray);
        return;
    }
    // No vertex array holds the setup on this path, so other drawing may have changed the pointers
    // since the last bind.
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    ccGLStateEnableVertexAttribs(ccAttribFlagPosColorTex);
    setVertexPointers(positionSize);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
}

void ccUnbindQuadBuffers()
{
    const VertexArrayFunctions& vao = vertexArrays();
    if (vao.available()) {
        // Releases the index buffer as well, since that binding is part of the vertex array.
        vao.bind(0);
    } else {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
}

}  // namespace engine
