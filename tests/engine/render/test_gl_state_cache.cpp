// The GL entry points that the state cache guards are wrapped here: each
// wrapper counts the call and forwards it to the driver, so the tests see
// exactly which calls reached GL.
#include <dlfcn.h>

#include <cstring>

#include <gtest/gtest.h>

#include "engine/render/CCGLProgram.h"
#include "engine/render/CCShaderCache.h"
#include "engine/render/ccGLStateCache.h"
#include "engine/render/kmGL.h"
#include "support/gl_context.h"

namespace {

// Assigning a fresh GLCalls sets every counter back to zero, which the tests do right before the
// requests they want to count.
struct GLCalls {
    int useProgram = 0;
    int blendFunc = 0;
    int bindTexture = 0;
    int enableBlend = 0;
    int disableBlend = 0;
    int enableAttrib = 0;
    int disableAttrib = 0;
    int uniformMatrix = 0;
    int uniform1f = 0;
};
GLCalls calls;

// Looks up the next definition of the name in the library search order, past the wrapper in this
// program. Calling the GL function by name from its wrapper would enter the wrapper again without
// end.
template <typename F> F real(const char* name)
{
    static_assert(sizeof(F) == sizeof(void*), "function pointer");
    void* symbol = dlsym(RTLD_NEXT, name);
    F f;
    // The bytes are copied because C++ does not guarantee a cast from an object pointer to a
    // function pointer; the size check above makes sure the whole pointer is carried over.
    std::memcpy(&f, &symbol, sizeof(f));
    return f;
}

}  // namespace

extern "C" {

// The C linkage gives the wrapper the plain symbol name of the GL function, so calls from the
// engine arrive here first. The real address is looked up on the first call and kept in the static
// for later ones.
void glUseProgram(GLuint program)
{
    ++calls.useProgram;
    static auto f = real<void (*)(GLuint)>("glUseProgram");
    f(program);
}

void glBlendFunc(GLenum src, GLenum dst)
{
    ++calls.blendFunc;
    static auto f = real<void (*)(GLenum, GLenum)>("glBlendFunc");
    f(src, dst);
}

void glBindTexture(GLenum target, GLuint texture)
{
    // Other targets are forwarded without being counted, since the cache call under test binds 2D
    // textures.
    if (target == GL_TEXTURE_2D) {
        ++calls.bindTexture;
    }
    static auto f = real<void (*)(GLenum, GLuint)>("glBindTexture");
    f(target, texture);
}

void glEnable(GLenum cap)
{
    // glEnable serves many capabilities, so the count is limited to blending; the rest passes
    // straight through.
    if (cap == GL_BLEND) {
        ++calls.enableBlend;
    }
    static auto f = real<void (*)(GLenum)>("glEnable");
    f(cap);
}

void glDisable(GLenum cap)
{
    if (cap == GL_BLEND) {
        ++calls.disableBlend;
    }
    static auto f = real<void (*)(GLenum)>("glDisable");
    f(cap);
}

void glEnableVertexAttribArray(GLuint index)
{
    ++calls.enableAttrib;
    static auto f = real<void (*)(GLuint)>("glEnableVertexAttribArray");
    f(index);
}

void glDisableVertexAttribArray(GLuint index)
{
    ++calls.disableAttrib;
    static auto f = real<void (*)(GLuint)>("glDisableVertexAttribArray");
    f(index);
}

// A matrix upload that the program's own cache skips does not arrive here, so the counter shows
// real uploads rather than calls to setMVPMatrixUniform.
void glUniformMatrix4fv(GLint location, GLsizei count, GLboolean transpose, const GLfloat* value)
{
    ++calls.uniformMatrix;
    static auto f = real<void (*)(GLint, GLsizei, GLboolean, const GLfloat*)>("glUniformMatrix4fv");
    f(location, count, transpose, value);
}

void glUniform1f(GLint location, GLfloat value)
{
    ++calls.uniform1f;
    static auto f = real<void (*)(GLint, GLfloat)>("glUniform1f");
    f(location, value);
}

}  // extern "C"

using namespace engine;

namespace {

class GLStateCache : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(vmtest::ensureGLContext());
        ccGLStateInvalidate();
        // Zeroed last, so that calls made while creating the context or invalidating the cache are
        // not charged to the test.
        calls = GLCalls();
    }
    void TearDown() override
    {
        // The arrays are switched off while the cache still knows their state. Invalidation comes
        // last, so that no remembered program name outlives the programs released before it.
        ccGLStateEnableVertexAttribs(0);
        CCShaderCache::releaseSharedCache();
        ccGLStateInvalidate();
    }
};

TEST_F(GLStateCache, RedundantProgramBlendAndTextureRequestsAreSkipped)
{
    GLuint textures[2];
    glGenTextures(2, textures);
    CCGLProgram* a = CCShaderCache::sharedShaderCache()->findProgram(kCCShader_PositionColor);
    CCGLProgram* b = CCShaderCache::sharedShaderCache()->findProgram(kCCShader_PositionTexture);
    ASSERT_TRUE(a && b);
    // Looking up the programs may build them and make GL calls of its own, so counting starts
    // after it.
    calls = GLCalls();

    a->bindProgram();
    a->bindProgram();
    b->bindProgram();
    b->bindProgram();
    a->bindProgram();
    // Of a, a, b, b, a the two repeats are skipped. The return to a is a real call, because what
    // counts is the program bound now, not whether it was ever bound.
    EXPECT_EQ(calls.useProgram, 3);

    ccGLStateBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    ccGLStateBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    ccGLStateBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);  // one factor differs
    ccGLStateBlendFunc(GL_SRC_ALPHA, GL_ONE);
    // Four requests hold one exact repeat. A change of either factor is enough to make a call.
    EXPECT_EQ(calls.blendFunc, 3);
    // The factors are read back from GL itself, so the test also shows that the last request took
    // effect and was not merely counted.
    GLint src = 0;
    GLint dst = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &src);
    glGetIntegerv(GL_BLEND_DST_RGB, &dst);
    EXPECT_EQ(src, GL_SRC_ALPHA);
    EXPECT_EQ(dst, GL_ONE);

    ccGLStateBindTexture2D(textures[0]);
    ccGLStateBindTexture2D(textures[0]);
    ccGLStateBindTexture2D(textures[1]);
    EXPECT_EQ(calls.bindTexture, 2);

    // After a delete the name may come back for a new texture: binding it must reach GL.
    ccGLStateDeleteTexture(textures[1]);
    ccGLStateBindTexture2D(textures[1]);
    EXPECT_EQ(calls.bindTexture, 3);
    // Binding the deleted name made GL create a texture under it again, so it needs a second
    // delete.
    ccGLStateDeleteTexture(textures[1]);
    ccGLStateDeleteTexture(textures[0]);
}

TEST_F(GLStateCache, BlendEnableAndVertexArraysFollowTheirFlags)
{
    ccGLStateEnable(ccGLServerStateBlend);
    ccGLStateEnable(ccGLServerStateBlend | 1);  // other bits are not looked at
    ccGLStateEnable(0);
    ccGLStateEnable(0);
    // The first request after SetUp's invalidation reaches GL. The second differs in a bit that is
    // ignored, and of the two requests for 0 the first alone changes anything.
    EXPECT_EQ(calls.enableBlend, 1);
    EXPECT_EQ(calls.disableBlend, 1);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));

    ccGLStateEnableVertexAttribs(ccAttribFlagPosColorTex);
    ccGLStateEnableVertexAttribs(ccAttribFlagPosColorTex);
    // Position, colour and texture coordinates are switched on once each; the repeat adds nothing.
    EXPECT_EQ(calls.enableAttrib, 3);
    ccGLStateEnableVertexAttribs(ccAttribFlagPosition | ccAttribFlagTexCoords);
    // Dropping the colour flag touches that one array. A total of 1 also shows that enabling all
    // three earlier disabled none.
    EXPECT_EQ(calls.disableAttrib, 1);
    // Starts as enabled, so the check passes only if the query really writes GL_FALSE.
    GLint colorEnabled = 1;
    glGetVertexAttribiv(ccAttribIndexColor, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &colorEnabled);
    EXPECT_EQ(colorEnabled, GL_FALSE);
}

TEST_F(GLStateCache, InvalidateMakesEveryNextRequestReachGL)
{
    CCGLProgram* a = CCShaderCache::sharedShaderCache()->findProgram(kCCShader_PositionColor);
    a->bindProgram();
    ccGLStateBlendFunc(GL_ONE, GL_ONE);
    ccGLStateBindTexture2D(0);
    ccGLStateEnable(0);
    ccGLStateEnableVertexAttribs(0);
    // The requests above bring cache and GL to a known state. The same five would all be skipped
    // if they were repeated without the invalidation.
    calls = GLCalls();

    ccGLStateInvalidate();
    a->bindProgram();
    ccGLStateBlendFunc(GL_ONE, GL_ONE);
    ccGLStateBindTexture2D(0);
    ccGLStateEnable(0);
    ccGLStateEnableVertexAttribs(0);
    EXPECT_EQ(calls.useProgram, 1);
    EXPECT_EQ(calls.blendFunc, 1);
    EXPECT_EQ(calls.bindTexture, 1);
    EXPECT_EQ(calls.disableBlend, 1);
    // With nothing remembered, a request for no arrays has to disable each of the three
    // explicitly.
    EXPECT_EQ(calls.disableAttrib, 3);
}

TEST_F(GLStateCache, MatrixUniformIsUploadedOnlyWhenItChanges)
{
    CCGLProgram* a = CCShaderCache::sharedShaderCache()->findProgram(kCCShader_PositionColor);
    CCGLProgram* b = CCShaderCache::sharedShaderCache()->findProgram(kCCShader_PositionTextureColor);
    // The matrix stacks are shared by the whole process, so the model-view matrix is put into a
    // known state first.
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLLoadIdentity();
    calls = GLCalls();

    // Two nodes drawn with the same program and matrices.
    for (int node = 0; node < 2; ++node) {
        a->bindProgram();
        a->setMVPMatrixUniform();
    }
    // The second node asks for the same program with unchanged matrices, so neither its bind nor
    // its upload reaches GL.
    EXPECT_EQ(calls.useProgram, 1);
    EXPECT_EQ(calls.uniformMatrix, 1);

    // The cache is per program: another program needs its own upload.
    b->bindProgram();
    b->setMVPMatrixUniform();
    EXPECT_EQ(calls.uniformMatrix, 2);

    // Changing the matrix stack must be noticed by a program that has already uploaded, even with
    // another program bound in between.
    kmGLTranslatef(1.0f, 0.0f, 0.0f);
    a->bindProgram();
    a->setMVPMatrixUniform();
    EXPECT_EQ(calls.uniformMatrix, 3);
    GLfloat uploaded[16];
    glGetUniformfv(a->getProgram(), a->getMVPUniform(), uploaded);
    // Element 12 holds the x translation in column-major order, so 1 shows that the moved matrix
    // arrived and not the earlier one.
    EXPECT_FLOAT_EQ(uploaded[12], 1.0f);

    CCGLProgram* alphaTest =
        CCShaderCache::sharedShaderCache()->findProgram(kCCShader_PositionTextureColorAlphaTest);
    GLint threshold = alphaTest->getUniformLocation(kCCUniformAlphaTestValue);
    // glUniform1f writes to the current program, so the program must be bound before its uniforms
    // are set.
    alphaTest->bindProgram();
    alphaTest->setUniformFloat(threshold, 0.5f);
    alphaTest->setUniformFloat(threshold, 0.5f);
    alphaTest->setUniformFloat(threshold, 0.25f);
    // The repeated 0.5 is skipped; the first 0.5 and the 0.25 are sent.
    EXPECT_EQ(calls.uniform1f, 2);
}

}  // namespace
