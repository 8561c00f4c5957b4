/*
 * Wraps the life of a GL program: building it from sources or from a driver binary, setting its
 * uniforms and deleting it. Both ways of building end with a linked m_uProgram, after which
 * locateBuiltinUniforms must run to find the matrix and sampler locations. The uniform setters
 * first ask cacheUniformValue and call GL only when the bytes changed. They act on the program in
 * use, so bindProgram has to come before them. Binding and deleting a finished program go through
 * the shared GL state functions.
 */
#include "engine/render/CCGLProgram.h"

#include <cstring>

#include <EGL/egl.h>
#include <GLES2/gl2ext.h>

#include "engine/base/CCCommon.h"
#include "engine/render/ccGLStateCache.h"
#include "engine/render/ccQuadBuffers.h"
#include "engine/render/kmGL.h"

namespace engine {

CCGLProgram::CCGLProgram()
    : m_uProgram(0), m_uVertexShader(0), m_uFragmentShader(0), m_nMVPUniform(0), m_nTextureUniform(0)
{ }

CCGLProgram::~CCGLProgram()
{
    // Nonzero only when the sources were compiled but linkProgram did not run, since linking
    // deletes the stages and clears both handles.
    if (m_uVertexShader != 0) {
        glDeleteShader(m_uVertexShader);
    }
    if (m_uFragmentShader != 0) {
        glDeleteShader(m_uFragmentShader);
    }
    if (m_uProgram != 0) {
        ccGLStateDeleteProgram(m_uProgram);
    }
}

bool CCGLProgram::initWithSources(const char* vertexSource, const char* fragmentSource)
{
    m_uProgram = glCreateProgram();
    m_uVertexShader = 0;
    m_uFragmentShader = 0;
    // A compile failure is only logged here; it shows up later as a failed link, so the result of
    // linkProgram is the one to check.
    if (vertexSource != nullptr && !compileStage(&m_uVertexShader, GL_VERTEX_SHADER, vertexSource)) {
        CCConsoleLog("could not compile a vertex shader");
    }
    if (fragmentSource != nullptr && !compileStage(&m_uFragmentShader, GL_FRAGMENT_SHADER, fragmentSource)) {
        CCConsoleLog("could not compile a fragment shader");
    }
    if (m_uVertexShader != 0) {
        glAttachShader(m_uProgram, m_uVertexShader);
    }
    if (m_uFragmentShader != 0) {
        glAttachShader(m_uProgram, m_uFragmentShader);
    }
    // The entries describe an earlier program's uniforms; kept, they would suppress uploads the
    // new one needs.
    m_uniformCache.clear();
    return true;
}

bool CCGLProgram::compileStage(GLuint* shader, GLenum type, const char* source)
{
    if (source == nullptr || shader == nullptr) {
        return false;
    }
    *shader = glCreateShader(type);
    const GLchar* sources[] = {source};
    // The null length array tells GL that the source ends at its terminating zero.
    glShaderSource(*shader, 1, sources, nullptr);
    glCompileShader(*shader);
    GLint status = 0;
    glGetShaderiv(*shader, GL_COMPILE_STATUS, &status);
    return status == GL_TRUE;
}

void CCGLProgram::bindAttribute(const char* name, GLuint location)
{
    // GL applies the binding at the next link, so this must come before linkProgram.
    glBindAttribLocation(m_uProgram, location, name);
}

bool CCGLProgram::linkProgram()
{
    glLinkProgram(m_uProgram);
    if (m_uVertexShader != 0) {
        // An attached shader is only marked for deletion and lives on until the program lets go of
        // it. The handles are zeroed below so that the destructor does not delete them again.
        glDeleteShader(m_uVertexShader);
    }
    if (m_uFragmentShader != 0) {
        glDeleteShader(m_uFragmentShader);
    }
    m_uVertexShader = 0;
    m_uFragmentShader = 0;
    // A program that did not link must not be reported as ready.
    if (!isLinked()) {
        std::vector<char> message = getLog(m_uProgram);
        CCConsoleLog("could not link a shader program: %s", message.empty() ? "" : message.data());
        return false;
    }
    return true;
}

namespace {

// The program-binary functions of the driver, null when it has none.
struct ProgramBinaryApi {
    PFNGLGETPROGRAMBINARYOESPROC get = nullptr;
    PFNGLPROGRAMBINARYOESPROC load = nullptr;
};

const ProgramBinaryApi& programBinaryApi()
{
    // Looked up once and kept for the process, so an answer of "not available" on the first call
    // is final.
    static const ProgramBinaryApi api = [] {
        ProgramBinaryApi found;
        if (!ccGLHasExtension("GL_OES_get_program_binary"))
            return found;
        found.get =
            reinterpret_cast<PFNGLGETPROGRAMBINARYOESPROC>(eglGetProcAddress("glGetProgramBinaryOES"));
        found.load = reinterpret_cast<PFNGLPROGRAMBINARYOESPROC>(eglGetProcAddress("glProgramBinaryOES"));
        // Both functions or neither, so a driver that offers just one counts as having no program
        // binaries.
        if (!found.get || !found.load)
            found = ProgramBinaryApi();
        return found;
    }();
    return api;
}

}  // namespace

bool CCGLProgram::initWithBinary(GLenum format, const void* binary, GLsizei length)
{
    const ProgramBinaryApi& api = programBinaryApi();
    if (!api.load || !binary || length <= 0)
        return false;
    // Loaded into a separate program first: when the driver refuses the binary, the current
    // m_uProgram and its cache stay as they were.
    const GLuint program = glCreateProgram();
    api.load(program, format, binary, length);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        glDeleteProgram(program);
        return false;
    }
    if (m_uProgram != 0)
        ccGLStateDeleteProgram(m_uProgram);
    m_uProgram = program;
    m_uVertexShader = 0;
    m_uFragmentShader = 0;
    m_uniformCache.clear();
    return true;
}

bool CCGLProgram::getBinary(GLenum* format, std::vector<unsigned char>* binary) const
{
    const ProgramBinaryApi& api = programBinaryApi();
    if (!api.get || !format || !binary || !isLinked())
        return false;
    GLint length = 0;
    glGetProgramiv(m_uProgram, GL_PROGRAM_BINARY_LENGTH_OES, &length);
    if (length <= 0)
        return false;
    // Sized to the driver's reported length, then cut to the bytes really written. Failures before
    // this point leave the caller's vector unchanged; later ones empty it.
    binary->resize(static_cast<size_t>(length));
    GLsizei written = 0;
    api.get(m_uProgram, length, &written, format, binary->data());
    if (written <= 0 || glGetError() != GL_NO_ERROR) {
        binary->clear();
        return false;
    }
    binary->resize(static_cast<size_t>(written));
    return true;
}

void CCGLProgram::locateBuiltinUniforms()
{
    m_nMVPUniform = glGetUniformLocation(m_uProgram, kCCUniformMVPMatrix_s);
    m_nTextureUniform = glGetUniformLocation(m_uProgram, kCCUniformSampler_s);
    // The sampler is set through the program in use, hence the bind, which stays in effect
    // afterwards. The value 0 selects texture unit 0.
    bindProgram();
    setUniformInt(m_nTextureUniform, 0);
}

void CCGLProgram::bindProgram()
{
    ccGLStateUseProgram(m_uProgram);
}

void CCGLProgram::setMVPMatrixUniform()
{
    kmMat4 projection;
    kmMat4 modelView;
    kmMat4 mvp;
    kmGLGetMatrix(KM_GL_PROJECTION, &projection);
    kmGLGetMatrix(KM_GL_MODELVIEW, &modelView);
    // Projection is on the left, so a vertex goes through the model-view matrix first.
    kmMat4Product(&mvp, &projection, &modelView);
    setUniformMatrix4Array(m_nMVPUniform, mvp.mat, 1);
}

// The value is recorded before the caller uploads it. Were another program in use at that moment,
// the cache would hold a value this program never received, and later calls with the same value
// would be skipped.
bool CCGLProgram::cacheUniformValue(GLint location, const void* data, unsigned int bytes)
{
    auto it = m_uniformCache.find(location);
    if (it == m_uniformCache.end()) {
        const auto* p = static_cast<const unsigned char*>(data);
        m_uniformCache.emplace(location, std::vector<unsigned char>(p, p + bytes));
        return true;
    }
    std::vector<unsigned char>& stored = it->second;
    // A value of another size under the same location is a change as well.
    if (stored.size() == bytes && std::memcmp(stored.data(), data, bytes) == 0) {
        return false;
    }
    const auto* p = static_cast<const unsigned char*>(data);
    stored.assign(p, p + bytes);
    return true;
}

void CCGLProgram::setUniformInt(GLint location, int value)
{
    if (cacheUniformValue(location, &value, sizeof(value))) {
        glUniform1i(location, value);
    }
}

void CCGLProgram::setUniformFloat(GLint location, float value)
{
    if (cacheUniformValue(location, &value, sizeof(value))) {
        glUniform1f(location, value);
    }
}

void CCGLProgram::setUniformVec4Array(GLint location, const float* values, unsigned int count)
{
    if (values == nullptr || count == 0) {
        return;
    }
    // 16 bytes are one vector of four floats, so two vectors compare and store 32 bytes.
    if (cacheUniformValue(location, values, 16 * count)) {
        glUniform4fv(location, static_cast<GLsizei>(count), values);
    }
}

void CCGLProgram::setUniformMatrix4Array(GLint location, const float* matrices, unsigned int count)
{
    if (matrices == nullptr || count == 0) {
        return;
    }
    // 64 bytes are one matrix of sixteen floats.
    if (cacheUniformValue(location, matrices, 64 * count)) {
        // OpenGL ES 2 accepts only GL_FALSE for transpose, so the matrices must already be in
        // column order.
        glUniformMatrix4fv(location, static_cast<GLsizei>(count), GL_FALSE, matrices);
    }
}

GLint CCGLProgram::getUniformLocation(const char* name) const
{
    if (m_uProgram == 0 || name == nullptr) {
        return -1;
    }
    return glGetUniformLocation(m_uProgram, name);
}

bool CCGLProgram::isLinked() const
{
    if (m_uProgram == 0) {
        return false;
    }
    GLint status = 0;
    glGetProgramiv(m_uProgram, GL_LINK_STATUS, &status);
    return status == GL_TRUE;
}

// Programs and shaders have separate query functions, so the handle's kind is checked first; a
// handle that is neither gives an empty log. The length GL reports includes the terminating zero,
// which lets linkProgram print data() as a string.
std::vector<char> CCGLProgram::getLog(GLuint object) const
{
    std::vector<char> log;
    GLint length = 0;
    if (glIsProgram(object)) {
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
        if (length > 0) {
            log.resize(static_cast<size_t>(length));
            glGetProgramInfoLog(object, length, nullptr, log.data());
        }
    } else if (glIsShader(object)) {
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
        if (length > 0) {
            log.resize(static_cast<size_t>(length));
            glGetShaderInfoLog(object, length, nullptr, log.data());
        }
    }
    return log;
}

}  // namespace engine
