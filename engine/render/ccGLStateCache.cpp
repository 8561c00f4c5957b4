/*
 * Keeps one process-wide copy of the GL state last requested and compares each request with it
 * before calling GL. The setters update that copy along with the GL call, the delete functions
 * drop an entry that names the deleted object, and ccGLStateInvalidate forgets everything. A wrong
 * entry makes a needed call vanish silently, so the copy may claim only what GL really holds.
 */
#include "engine/render/ccGLStateCache.h"

#include "engine/render/kmGL.h"

namespace engine {

namespace {

constexpr int kMaxTextureUnits = 16;

struct GLStateCache {
    // -1 stands for unknown. It has to differ from 0, which is a valid request meaning no program.
    long currentProgram = -1;
    long blendSrc = -1;
    long blendDst = -1;
    // Indexed by texture unit, since GL keeps a separate binding for each one.
    long boundTextures[kMaxTextureUnits];
    int activeTextureUnit = 0;
    // -1 while unknown, so that the first request after a reset reaches GL
    // even when it asks for GL's default state.
    int positionEnabled = -1;
    int colorEnabled = -1;
    int texCoordsEnabled = -1;
    int blendEnabled = -1;

    GLStateCache() { reset(); }

    void reset()
    {
        currentProgram = -1;
        blendSrc = -1;
        blendDst = -1;
        for (long& t : boundTextures) {
            t = -1;
        }
        activeTextureUnit = 0;
        positionEnabled = -1;
        colorEnabled = -1;
        texCoordsEnabled = -1;
        blendEnabled = -1;
    }
};

// Built on first use, so it does not depend on the initialisation order of other files.
GLStateCache& cache()
{
    static GLStateCache c;
    return c;
}

// An unknown state of -1 equals neither 0 nor 1, so the first request goes through whichever way
// it asks.
void toggleAttrib(int& cached, bool wanted, GLuint location)
{
    if (cached == (wanted ? 1 : 0)) {
        return;
    }
    if (wanted) {
        glEnableVertexAttribArray(location);
    } else {
        glDisableVertexAttribArray(location);
    }
    cached = wanted ? 1 : 0;
}

}  // namespace

void ccGLStateUseProgram(GLuint program)
{
    GLStateCache& c = cache();
    if (static_cast<long>(program) == c.currentProgram) {
        return;
    }
    c.currentProgram = static_cast<long>(program);
    glUseProgram(program);
}

void ccGLStateDeleteProgram(GLuint program)
{
    GLStateCache& c = cache();
    // GL may give the same number to a later program; with the old entry kept, ccGLStateUseProgram
    // would skip selecting it.
    if (static_cast<long>(program) == c.currentProgram) {
        c.currentProgram = -1;
    }
    glDeleteProgram(program);
}

void ccGLStateBlendFunc(GLenum src, GLenum dst)
{
    GLStateCache& c = cache();
    if (static_cast<long>(src) == c.blendSrc && static_cast<long>(dst) == c.blendDst) {
        return;
    }
    c.blendSrc = static_cast<long>(src);
    c.blendDst = static_cast<long>(dst);
    glBlendFunc(src, dst);
}

void ccGLStateBindTexture2D(GLuint texture)
{
    GLStateCache& c = cache();
    long& bound = c.boundTextures[c.activeTextureUnit];
    if (bound == static_cast<long>(texture)) {
        return;
    }
    bound = static_cast<long>(texture);
    glBindTexture(GL_TEXTURE_2D, texture);
}

void ccGLStateDeleteTexture(GLuint texture)
{
    GLStateCache& c = cache();
    long& bound = c.boundTextures[c.activeTextureUnit];
    // Deleting a bound texture resets GL's binding to 0, and glGenTextures may return the number
    // again. uploadMipmaps does just that: delete, generate, bind. A stale entry would swallow the
    // bind.
    if (bound == static_cast<long>(texture)) {
        bound = -1;
    }
    glDeleteTextures(1, &texture);
}

void ccGLStateEnable(int serverState)
{
    GLStateCache& c = cache();
    int wanted = (serverState & ccGLServerStateBlend) ? 1 : 0;
    if (wanted == c.blendEnabled) {
        return;
    }
    if (wanted) {
        glEnable(GL_BLEND);
    } else {
        glDisable(GL_BLEND);
    }
    c.blendEnabled = wanted;
}

// Sets all three arrays each time: an attribute whose flag is absent gets disabled, not left
// alone.
void ccGLStateEnableVertexAttribs(int flags)
{
    GLStateCache& c = cache();
    toggleAttrib(c.positionEnabled, (flags & ccAttribFlagPosition) != 0, ccAttribIndexPosition);
    toggleAttrib(c.colorEnabled, (flags & ccAttribFlagColor) != 0, ccAttribIndexColor);
    toggleAttrib(c.texCoordsEnabled, (flags & ccAttribFlagTexCoords) != 0, ccAttribIndexTexCoords);
}

void ccGLStateInvalidate()
{
    kmGLFreeAll();
    cache().reset();
}

void ccGLStateProjectionChanged()
{ }

}  // namespace engine
