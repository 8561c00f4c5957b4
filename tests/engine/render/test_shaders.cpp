/*
 * Checks shader programs from compiling and linking to the pixels they draw. The built-in programs
 * come from a shared cache that is made on demand, so releasing it forces the next lookup to build
 * or load them again. One helper inspects all the built-ins, and the tests for stored binaries run
 * it repeatedly while changing the folder's files or the allowed processors in between. The
 * drawing tests set matrices, bind a program, upload its uniforms, enable its vertex arrays and
 * read the result back from the frame buffer.
 */
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <sched.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "engine/render/CCGLProgram.h"
#include "engine/render/CCShaderCache.h"
#include "engine/render/ccGLStateCache.h"
#include "engine/render/kmGL.h"
#include "support/gl_context.h"
#include "tools/fixtures/Fixtures.h"

using namespace engine;

namespace {

class Shaders : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(vmtest::ensureGLContext());
        ccGLStateInvalidate();
    }
    void TearDown() override
    {
        // The programs go first and the remembered GL state after them, so that the next test
        // cannot have a bind skipped on account of a deleted program.
        CCShaderCache::releaseSharedCache();
        ccGLStateInvalidate();
    }
};

// GL answers -1 for an attribute that the linked program does not use, which the table check below
// relies on.
GLint attributeLocation(CCGLProgram* program, const char* name)
{
    return glGetAttribLocation(program->getProgram(), name);
}

// Every built-in program of the shared cache linked, with its attributes in
// their fixed slots and its uniforms found.
void expectBuiltinPrograms()
{
    // One row per program: its key, whether it takes vertex colours and texture coordinates, and
    // the uniforms it must have. Unused uniform places are null and skipped.
    struct Expected {
        const char* key;
        bool color;
        bool texCoords;
        const char* uniforms[3];
    } table[] = {
        {kCCShader_PositionTextureColor, true, true, {"u_MVPMatrix", "u_texture", nullptr}},
        {kCCShader_PositionTextureColorAlphaTest, true, true, {"u_MVPMatrix", "u_texture", "u_alpha_value"}},
        {kCCShader_PositionColor, true, false, {"u_MVPMatrix", nullptr, nullptr}},
        {kCCShader_PositionTexture, false, true, {"u_MVPMatrix", "u_texture", nullptr}},
        {kCCShader_PositionTexture_uColor, false, true, {"u_MVPMatrix", "u_texture", "u_color"}},
        {kCCShader_PositionTextureA8Color, true, true, {"u_MVPMatrix", "u_texture", nullptr}},
        {kCCShader_Position_uColor, false, false, {"u_MVPMatrix", "u_color", "u_pointSize"}},
    };
    CCShaderCache* cache = CCShaderCache::sharedShaderCache();
    for (const Expected& e : table) {
        SCOPED_TRACE(e.key);
        CCGLProgram* program = cache->findProgram(e.key);
        // A fatal failure leaves this helper but not the test that called it, so the caller goes
        // on to its own checks.
        ASSERT_NE(program, nullptr);
        EXPECT_TRUE(program->isLinked());
        // The slots are the same for all programs, so vertex arrays can be set up without asking
        // the program: position 0, colour 1, texture coordinates 2. An input the program lacks
        // must be absent, not moved to another slot.
        EXPECT_EQ(attributeLocation(program, "a_position"), 0);
        EXPECT_EQ(attributeLocation(program, "a_color"), e.color ? 1 : -1);
        EXPECT_EQ(attributeLocation(program, "a_texCoord"), e.texCoords ? 2 : -1);
        for (const char* uniform : e.uniforms) {
            if (uniform != nullptr) {
                EXPECT_GE(program->getUniformLocation(uniform), 0) << uniform;
            }
        }
        EXPECT_EQ(program->getMVPUniform(), program->getUniformLocation("u_MVPMatrix"));
    }
    EXPECT_EQ(cache->findProgram("unknown"), nullptr);
    // Catches any GL error left behind by the building and the queries above.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Shaders, SevenBuiltinProgramsLinkWithFixedAttributesAndTheirUniforms)
{
    expectBuiltinPrograms();
}

// Describes each file in the folder by inode and size. The inode tells a file that was replaced
// from one left alone, even when both have the same size.
std::map<std::string, std::pair<ino_t, off_t>> filesIn(const std::string& folder)
{
    std::map<std::string, std::pair<ino_t, off_t>> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        struct stat info;
        if (stat(entry.path().c_str(), &info) == 0)
            files[entry.path().filename().string()] = {info.st_ino, info.st_size};
    }
    return files;
}

TEST_F(Shaders, BuiltinProgramsAreKeptAsDriverBinariesBetweenStarts)
{
    fixtures::TempDir dir;
    // Set before the first lookup of the test, so that the programs are already built with the
    // folder known.
    CCShaderCache::setBinaryDirectory(dir.path());

    // First start: compiled, and one binary written per program.
    SCOPED_TRACE("compiled");
    expectBuiltinPrograms();
    const auto written = filesIn(dir.path());
    ASSERT_EQ(written.size(), 7u);
    for (const auto& file : written) {
        EXPECT_NE(file.first.find(".bin"), std::string::npos) << file.first;
        EXPECT_GT(file.second.second, 4) << file.first;
    }

    // Next start: loaded from the binaries, which stay as they are.
    CCShaderCache::releaseSharedCache();
    {
        SCOPED_TRACE("from binaries");
        expectBuiltinPrograms();
    }
    // Equal inodes and sizes for every name mean that the second start neither rewrote nor added a
    // file.
    EXPECT_EQ(filesIn(dir.path()), written);

    // Damaged binaries are refused by the driver, compiled over and replaced.
    for (const auto& file : written) {
        // Opening with trunc rewrites the file in place and keeps its inode. A different inode
        // later must therefore come from the cache putting a new file there.
        std::ofstream out(dir.path() + "/" + file.first, std::ios::binary | std::ios::trunc);
        out << "\x01\x00\x00\x00 not a program";
    }
    CCShaderCache::releaseSharedCache();
    {
        SCOPED_TRACE("damaged binaries");
        expectBuiltinPrograms();
    }
    const auto replaced = filesIn(dir.path());
    ASSERT_EQ(replaced.size(), 7u);
    for (const auto& file : replaced) {
        // The replacement has to be a new file under the old name, not new contents written into
        // the damaged one.
        EXPECT_NE(file.second.first, written.at(file.first).first) << file.first;
        EXPECT_GT(file.second.second, 25) << file.first;
    }

    // The folder setting survives the release of the cache, as the second start above depends on,
    // so it is changed here before dir goes out of scope.
    CCShaderCache::setBinaryDirectory("");
}

// The software driver's binaries depend on how many processors the process
// may use: a process held to fewer keeps its own binaries beside the
// others' instead of compiling over them (and having its own replaced in
// turn by the next process pinned otherwise).
TEST_F(Shaders, BinariesOfProcessesHeldToOtherProcessorsAreKeptSideBySide)
{
    // Keeps the processors allowed at the start, both to choose one from and to restore
    // afterwards.
    cpu_set_t all;
    CPU_ZERO(&all);
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    if (CPU_COUNT(&all) < 2)
        GTEST_SKIP() << "needs two processors";
    fixtures::TempDir dir;
    CCShaderCache::setBinaryDirectory(dir.path());
    expectBuiltinPrograms();
    const auto unpinned = filesIn(dir.path());
    ASSERT_EQ(unpinned.size(), 7u);

    cpu_set_t one;
    CPU_ZERO(&one);
    // Takes the lowest processor the process may use. Processor 0 cannot be assumed, since the
    // process may already be restricted.
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &one);
            break;
        }
    // The restriction must be in place before the cache is released and rebuilt, because the names
    // of the binaries are to follow the processors allowed at that time.
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    CCShaderCache::releaseSharedCache();
    expectBuiltinPrograms();
    // Restored before the results are checked, so that a failing check cannot leave later tests
    // held to one processor.
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);

    const auto both = filesIn(dir.path());
    // Seven files from each run: 14 means that the second run shared no name with the first.
    EXPECT_EQ(both.size(), 14u);
    // The first run's files must keep inode and size, so that going back to all processors finds
    // its own binaries.
    for (const auto& file : unpinned)
        EXPECT_EQ(both.at(file.first), file.second) << file.first << " was replaced";

    CCShaderCache::setBinaryDirectory("");
}

TEST_F(Shaders, LinkingReportsWhetherTheProgramLinked)
{
    const char* vertex = "attribute vec4 a_position; void main() { gl_Position = a_position; }";
    const char* fragment = "precision lowp float; void main() { gl_FragColor = vec4(1.0); }";
    const char* broken = "precision lowp float; void main() { gl_FragColor = undeclared; }";
    // Each broken case spoils one stage and leaves the other valid, so both the vertex and the
    // fragment path to a failed link are covered.
    struct Case {
        const char* vertex;
        const char* fragment;
        bool links;
    } cases[] = {
        {vertex, fragment, true},
        {vertex, broken, false},  // a stage that does not compile: the program cannot link
        {broken, fragment, false},
    };
    for (const Case& c : cases) {
        CCGLProgram* program = new CCGLProgram();
        // This succeeds even with a stage that does not compile; the failure is reported by
        // linkProgram.
        EXPECT_TRUE(program->initWithSources(c.vertex, c.fragment));
        // GL applies attribute slots at link time, so the binding has to come between the sources
        // and the link.
        program->bindAttribute("a_position", 0);
        EXPECT_EQ(program->linkProgram(), c.links) << c.vertex << " / " << c.fragment;
        EXPECT_EQ(program->isLinked(), c.links);
        // The program was made with new and not handed to a pool, so the test releases it itself.
        program->release();
    }
}

TEST_F(Shaders, ReleaseAndRebuildGivesFreshWorkingPrograms)
{
    CCGLProgram* before = CCShaderCache::sharedShaderCache()->findProgram(kCCShader_PositionColor);
    // The GL name is copied now because the program object must not be used once the cache is
    // released.
    GLuint oldName = before->getProgram();
    before->bindProgram();
    CCShaderCache::releaseSharedCache();
    // Still current, so GL keeps it alive but flagged for deletion.
    GLint deleted = GL_TRUE;
    // If GL has already dropped the program there is nothing to query, and the initial GL_TRUE
    // stands for deleted.
    if (glIsProgram(oldName)) {
        glGetProgramiv(oldName, GL_DELETE_STATUS, &deleted);
    }
    EXPECT_EQ(deleted, GL_TRUE);
    CCGLProgram* after = CCShaderCache::sharedShaderCache()->findProgram(kCCShader_PositionColor);
    ASSERT_NE(after, nullptr);
    EXPECT_TRUE(after->isLinked());
    // The deleted program was current: the cache must not skip binding the new one.
    after->bindProgram();
    GLint current = 0;
    // Asks GL and not the cache, since the cache's memory of the current program is what is being
    // tested.
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(static_cast<GLuint>(current), after->getProgram());
}

// Draws a quad over clip space [-0.5, 0.5] with the colour program and the
// given model-view, then reads the centre and a corner of the frame buffer.
TEST_F(Shaders, ColourProgramDrawsThroughTheMatrixStack)
{
    glViewport(0, 0, 64, 64);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);

    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLLoadIdentity();
    kmMat4 ortho;
    // The box matches the 64 x 64 viewport, so one unit is one pixel and the corners can be worked
    // out by hand.
    kmMat4BuildOrthographic(&ortho, 0.0f, 64.0f, 0.0f, 64.0f, -1.0f, 1.0f);
    kmGLMultMatrix(&ortho);
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLLoadIdentity();
    kmGLTranslatef(16.0f, 16.0f, 0.0f);  // a 32 x 32 square from (16, 16)

    CCGLProgram* program = CCShaderCache::sharedShaderCache()->findProgram(kCCShader_PositionColor);
    ASSERT_NE(program, nullptr);
    program->bindProgram();
    // Uploads to the current program, so it must follow the bind, and it must come after the
    // matrices are complete.
    program->setMVPMatrixUniform();
    ccGLStateEnable(0);
    ccGLStateEnableVertexAttribs(ccAttribFlagPosition | ccAttribFlagColor);
    const GLfloat vertices[] = {0, 0, 32, 0, 0, 32, 32, 32};
    const GLubyte colors[] = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
    // With no buffer bound, the pointers below are read as addresses in memory; with one bound
    // they would be taken as offsets into it.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(ccAttribIndexPosition, 2, GL_FLOAT, GL_FALSE, 0, vertices);
    // The bytes are normalised, so 255 reaches the shader as 1.0.
    glVertexAttribPointer(ccAttribIndexColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, colors);
    // The strip order, bottom left, bottom right, top left, top right, makes two triangles that
    // fill the square.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

    vmtest::Pixels pixels = vmtest::readPixels(0, 0, 64, 64);
    const uint8_t* inside = pixels.at(32, 32);
    const uint8_t* outside = pixels.at(4, 4);
    // The square covers pixels 16 to 47. Pixel 47 has its centre at 47.5 and is red, while pixel
    // 48 has its centre at 48.5 and stays black, so an error of one pixel is noticed.
    bool ok = inside[0] == 255 && inside[1] == 0 && outside[0] == 0 && pixels.at(47, 47)[0] == 255 &&
        pixels.at(48, 48)[0] == 0;
    EXPECT_TRUE(ok) << "see " << vmtest::saveFailureImage(pixels, "shaders_colour_quad");
    // The enabled arrays point at local variables, so they are switched off before those go out of
    // scope.
    ccGLStateEnableVertexAttribs(0);
}

// Fills the viewport with one texel through each textured program and
// reads back what its fragment stage made of the texel and the colours.
TEST_F(Shaders, TexturedProgramsCombineTexelAndColoursAsSpecified)
{
    glViewport(0, 0, 8, 8);
    // Blending is turned off in GL and in the cache's record of it, so the frame buffer receives
    // the fragment colour unmixed.
    glDisable(GL_BLEND);
    ccGLStateEnable(0);
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLLoadIdentity();
    // With both matrices at identity, positions are clip coordinates and the square from -1 to 1
    // fills the viewport.
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLLoadIdentity();

    GLuint texture = 0;
    glGenTextures(1, &texture);
    ccGLStateBindTexture2D(texture);
    const GLubyte texel[4] = {200, 100, 50, 128};
    // The default minifying filter needs mipmaps. With its single level the texture would be
    // incomplete and would not be sampled as given.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);

    const GLfloat positions[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    const GLfloat texCoords[] = {0, 0, 1, 0, 0, 1, 1, 1};

    // The expected bytes come from multiplying fractions of 255. A vertex red of 128 gives 200 x
    // 128 / 255, about 100; a uniform of 0.5 gives red 100 and alpha 64. The texel's alpha is 128
    // / 255, about 0.5, so it passes the threshold 0.4 and is discarded at 0.6. The A8 program
    // takes its colour from the vertex and uses just the texel's alpha.
    struct Case {
        const char* key;
        GLubyte vertexColor[4];
        float alphaThreshold;  // < 0: not an alpha-test case
        float uColor[4];
        bool drawn;
        GLubyte expected[4];
    } cases[] = {
        {kCCShader_PositionTextureColor, {128, 255, 255, 255}, -1, {}, true, {100, 100, 50, 128}},
        {kCCShader_PositionTextureColorAlphaTest, {255, 255, 255, 255}, 0.4f, {}, true, {200, 100, 50, 128}},
        {kCCShader_PositionTextureColorAlphaTest, {255, 255, 255, 255}, 0.6f, {}, false, {}},
        {kCCShader_PositionTexture, {}, -1, {}, true, {200, 100, 50, 128}},
        {kCCShader_PositionTexture_uColor, {}, -1, {0.5f, 1.0f, 1.0f, 0.5f}, true, {100, 100, 50, 64}},
        {kCCShader_PositionTextureA8Color, {10, 20, 30, 255}, -1, {}, true, {10, 20, 30, 128}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        CCGLProgram* program = CCShaderCache::sharedShaderCache()->findProgram(c.key);
        ASSERT_NE(program, nullptr);
        program->bindProgram();
        program->setMVPMatrixUniform();
        if (c.alphaThreshold >= 0.0f) {
            program->setUniformFloat(program->getUniformLocation(kCCUniformAlphaTestValue), c.alphaThreshold);
        }
        // An alpha of 0 marks the rows that were given no uniform colour.
        if (c.uColor[3] > 0.0f) {
            program->setUniformVec4Array(program->getUniformLocation(kCCUniformColor_s), c.uColor, 1);
        }
        GLubyte colors[16];
        // All four corners get the same colour, so interpolation cannot change it and any pixel
        // can be read.
        for (int v = 0; v < 4; ++v) {
            std::memcpy(colors + v * 4, c.vertexColor, 4);
        }
        GLint colorLocation = glGetAttribLocation(program->getProgram(), "a_color");
        // The colour array is enabled just for programs that have the attribute. Its pointer is
        // set below in either case, but GL does not read a disabled array.
        ccGLStateEnableVertexAttribs(
            ccAttribFlagPosition | ccAttribFlagTexCoords | (colorLocation >= 0 ? ccAttribFlagColor : 0));
        glVertexAttribPointer(ccAttribIndexPosition, 2, GL_FLOAT, GL_FALSE, 0, positions);
        glVertexAttribPointer(ccAttribIndexTexCoords, 2, GL_FLOAT, GL_FALSE, 0, texCoords);
        glVertexAttribPointer(ccAttribIndexColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, colors);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

        vmtest::Pixels pixels = vmtest::readPixels(4, 4, 1, 1);
        const uint8_t* p = pixels.at(0, 0);
        const GLubyte none[4] = {0, 0, 0, 0};
        // A discarded fragment leaves the clear colour, which is zero in all four channels, alpha
        // included.
        const GLubyte* want = c.drawn ? c.expected : none;
        for (int i = 0; i < 4; ++i) {
            // The tolerance of 2 allows for rounding to 8 bits in the texture, the colours and the
            // frame buffer.
            EXPECT_NEAR(p[i], want[i], 2) << "channel " << i;
        }
    }
    ccGLStateEnableVertexAttribs(0);
    // Deleted through the cache, so that its record of the bound texture does not keep a name GL
    // may hand out again.
    ccGLStateDeleteTexture(texture);
}

}  // namespace
