#ifndef ENGINE_SCENE_CCGLPROGRAM_H
#define ENGINE_SCENE_CCGLPROGRAM_H

#include <unordered_map>
#include <vector>

#include <GLES2/gl2.h>

#include "engine/base/CCObject.h"

namespace engine {

// Attribute and uniform names shared by the built-in programs.
#define kCCAttributeNamePosition "a_position"
#define kCCAttributeNameColor "a_color"
#define kCCAttributeNameTexCoord "a_texCoord"
#define kCCUniformMVPMatrix_s "u_MVPMatrix"
#define kCCUniformSampler_s "u_texture"
#define kCCUniformAlphaTestValue "u_alpha_value"
#define kCCUniformColor_s "u_color"
#define kCCUniformPointSize_s "u_pointSize"

// One GL program: compiled from a vertex and a fragment source, attributes
// bound to fixed locations, linked, with its built-in uniforms located. Uniform
// values are cached per program so an upload happens only when a value changes.
// Build order: initWithSources, bindAttribute..., linkProgram, locateBuiltinUniforms.
class CCGLProgram : public CCObject {
public:
    CCGLProgram();
    ~CCGLProgram() override;

    // Creates the program and attaches every stage that compiled; true also
    // when a stage failed (the program then draws nothing).
    bool initWithSources(const char* vertexSource, const char* fragmentSource);
    bool compileStage(GLuint* shader, GLenum type, const char* source);
    void bindAttribute(const char* name, GLuint location);
    // Links and deletes the shader objects. False (and a log line with the
    // linker's message) when the program did not link.
    bool linkProgram();
    // Instead of the steps above: a program linked before in this driver,
    // from what getBinary gave. False (and nothing kept) when the driver has
    // no program binaries or refuses this one.
    bool initWithBinary(GLenum format, const void* binary, GLsizei length);
    // The linked program as the driver can load it again; false when it cannot.
    bool getBinary(GLenum* format, std::vector<unsigned char>* binary) const;
    void locateBuiltinUniforms();

    void bindProgram();
    // Uploads projection × model-view from the matrix stacks.
    void setMVPMatrixUniform();

    void setUniformInt(GLint location, int value);
    void setUniformFloat(GLint location, float value);
    void setUniformVec4Array(GLint location, const float* values, unsigned int count);
    void setUniformMatrix4Array(GLint location, const float* matrices, unsigned int count);
    // True when the bytes differ from the last ones cached for the location
    // (or none were), in which case they become the cached ones.
    bool cacheUniformValue(GLint location, const void* data, unsigned int bytes);

    GLuint getProgram() const { return m_uProgram; }
    GLint getMVPUniform() const { return m_nMVPUniform; }
    GLint getTextureUniform() const { return m_nTextureUniform; }
    GLint getUniformLocation(const char* name) const;
    bool isLinked() const;
    // The compiler's or linker's message for a stage or the program (empty when none).
    std::vector<char> getLog(GLuint object) const;

private:
    GLuint m_uProgram;
    GLuint m_uVertexShader;
    GLuint m_uFragmentShader;
    GLint m_nMVPUniform;
    GLint m_nTextureUniform;
    std::unordered_map<GLint, std::vector<unsigned char>> m_uniformCache;
};

}  // namespace engine

#endif
