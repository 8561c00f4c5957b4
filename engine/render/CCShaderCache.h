#ifndef ENGINE_SCENE_CCSHADERCACHE_H
#define ENGINE_SCENE_CCSHADERCACHE_H

#include <functional>
#include <map>
#include <string>

#include "engine/base/CCObject.h"

namespace engine {

class CCGLProgram;

#define kCCShader_PositionTextureColor "ShaderPositionTextureColor"
#define kCCShader_PositionTextureColorAlphaTest "ShaderPositionTextureColorAlphaTest"
#define kCCShader_PositionColor "ShaderPositionColor"
#define kCCShader_PositionTexture "ShaderPositionTexture"
#define kCCShader_PositionTexture_uColor "ShaderPositionTexture_uColor"
#define kCCShader_PositionTextureA8Color "ShaderPositionTextureA8Color"
#define kCCShader_Position_uColor "ShaderPosition_uColor"

enum {
    kCCShaderType_PositionTextureColor = 0,
    kCCShaderType_PositionTextureColorAlphaTest = 1,
    kCCShaderType_PositionColor = 2,
    kCCShaderType_PositionTexture = 3,
    kCCShaderType_PositionTexture_uColor = 4,
    kCCShaderType_PositionTextureA8Color = 5,
    kCCShaderType_Position_uColor = 6,
    kCCShaderType_MAX = 7,
};

// The process-wide table of programs looked up by key. A built-in program is
// compiled the first time its key is asked for (with the GL context current).
class CCShaderCache : public CCObject {
public:
    static CCShaderCache* sharedShaderCache();
    // Drops the table and its programs; the next sharedShaderCache builds anew.
    static void releaseSharedCache();

    // The program under the key, not retained for the caller; null when absent
    // and not a built-in key.
    CCGLProgram* findProgram(const char* key);
    // Stores a program under the key (retained); replaces one stored before.
    void addProgram(CCGLProgram* program, const char* key);

    // The program that draws exactly what `program` draws when every vertex
    // colour is opaque white (white times the texel is the texel): the
    // texture-only built-in for the built-in position-texture-colour program,
    // compiled once when first asked for; `program` itself for any other
    // (a program the caller made or stored under a key is never replaced).
    CCGLProgram* programForOpaqueWhite(CCGLProgram* program);

    // Compiles every built-in program now (again, after the GL context was lost).
    void loadBuiltinPrograms();
    // Builds one built-in type into the program; a type outside 0..6 does nothing.
    void buildBuiltinProgram(CCGLProgram* program, int type);

    // A folder where built-in programs are kept as driver binaries once
    // linked, so that later starts load them instead of compiling; empty (the
    // default) keeps none. A binary made by another driver, for other
    // sources or damaged is refused by the driver and compiled over.
    static void setBinaryDirectory(const std::string& folder);
    static const std::string& getBinaryDirectory();

    ~CCShaderCache() override;

private:
    CCShaderCache() = default;
    // The program built from the built-in table for the type, compiled the
    // first time (retained here, whatever the key's entry holds later).
    CCGLProgram* builtin(int type);

    // Compared with std::less<> so that a lookup by C string (every sprite
    // made asks for its program) does not build a string first.
    std::map<std::string, CCGLProgram*, std::less<>> m_programs;
    CCGLProgram* m_builtins[kCCShaderType_MAX] = {};
    // Whether the texture-only built-in linked, once it was built for
    // programForOpaqueWhite.
    bool m_textureOnlyChecked = false;
    bool m_textureOnlyLinked = false;
};

}  // namespace engine

#endif
