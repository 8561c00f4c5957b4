/*
 * Hands out GL programs by key from one shared cache and builds the built-in ones on demand. A
 * lookup tries the key table first, then the built-in table; a built-in found there is kept in a
 * slot for its type and also stored under its key, so the cache holds two references to it.
 * Building loads a stored driver binary if a folder is set and has a usable one; failing that, it
 * compiles and links the sources. The folder is read at each build, so it must be set before the
 * programs it should serve are first asked for.
 */
#include "engine/render/CCShaderCache.h"

#include "engine/base/CCPurgeList.h"
#include "engine/base/ccHash.h"

#include "engine/render/CCGLProgram.h"
#include "engine/render/ccGLStateCache.h"
#include "engine/render/ccShaders.h"

#include <sched.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/base/CCCommon.h"
#include "engine/platform/CCFileUtils.h"

namespace engine {

namespace {

CCShaderCache* s_sharedShaderCache = nullptr;

struct BuiltinProgram {
    const char* key;
    const char* const* vertex;
    const char* const* fragment;
    bool color;
    bool texCoords;
};

// Indexed by type. Pointers to the sources, so the table does not depend on
// the order in which other translation units are initialised.
const BuiltinProgram kBuiltins[kCCShaderType_MAX] = {
    {kCCShader_PositionTextureColor, &ccPositionTextureColor_vert, &ccPositionTextureColor_frag, true, true},
    {kCCShader_PositionTextureColorAlphaTest, &ccPositionTextureColor_vert,
        &ccPositionTextureColorAlphaTest_frag, true, true},
    {kCCShader_PositionColor, &ccPositionColor_vert, &ccPositionColor_frag, true, false},
    {kCCShader_PositionTexture, &ccPositionTexture_vert, &ccPositionTexture_frag, false, true},
    {kCCShader_PositionTexture_uColor, &ccPositionTexture_uColor_vert, &ccPositionTexture_uColor_frag, false,
        true},
    {kCCShader_PositionTextureA8Color, &ccPositionTextureA8Color_vert, &ccPositionTextureA8Color_frag, true,
        true},
    {kCCShader_Position_uColor, &ccPosition_uColor_vert, &ccPosition_uColor_frag, false, false},
};

}  // namespace

CCShaderCache* CCShaderCache::sharedShaderCache()
{
    if (s_sharedShaderCache == nullptr) {
        s_sharedShaderCache = new CCShaderCache();
        CCPurgeList::add(kCCPurgeLevelShaders, &CCShaderCache::releaseSharedCache);
    }
    return s_sharedShaderCache;
}

void CCShaderCache::releaseSharedCache()
{
    // The shared pointer is cleared before the release, so code that runs during destruction
    // cannot be handed the dying cache.
    CCShaderCache* cache = s_sharedShaderCache;
    s_sharedShaderCache = nullptr;
    CC_SAFE_RELEASE(cache);
}

CCShaderCache::~CCShaderCache()
{
    for (auto& entry : m_programs) {
        entry.second->release();
    }
    m_programs.clear();
    for (CCGLProgram*& program : m_builtins)
        CC_SAFE_RELEASE_NULL(program);
}

// The type indexes the slots unchecked, so it must lie in 0 to 6. A slot stays filled even when
// the build fails, so a program that did not link is not compiled again on each request.
CCGLProgram* CCShaderCache::builtin(int type)
{
    if (m_builtins[type] == nullptr) {
        m_builtins[type] = new CCGLProgram();
        buildBuiltinProgram(m_builtins[type], type);
    }
    return m_builtins[type];
}

CCGLProgram* CCShaderCache::programForOpaqueWhite(CCGLProgram* program)
{
    // The comparison is with the slot, not the key: a caller's program stored under the built-in
    // key does not match, and nothing matches while the slot is empty.
    if (program == nullptr || program != m_builtins[kCCShaderType_PositionTextureColor])
        return program;
    if (!m_textureOnlyChecked) {
        m_textureOnlyLinked = builtin(kCCShaderType_PositionTexture)->isLinked();
        m_textureOnlyChecked = true;
    }
    return m_textureOnlyLinked ? m_builtins[kCCShaderType_PositionTexture] : program;
}

CCGLProgram* CCShaderCache::findProgram(const char* key)
{
    if (key == nullptr) {
        return nullptr;
    }
    // A stored entry wins over a built-in of the same key, because the loop below runs only when
    // this lookup misses.
    auto it = m_programs.find(key);
    if (it != m_programs.end())
        return it->second;
    // Built-in programs are compiled when first asked for: compiling all of
    // them up front delayed the first frame, and most scenes use two or three.
    for (int type = 0; type < kCCShaderType_MAX; ++type) {
        if (std::strcmp(key, kBuiltins[type].key) == 0) {
            CCGLProgram* program = builtin(type);
            addProgram(program, kBuiltins[type].key);
            return program;
        }
    }
    return nullptr;
}

void CCShaderCache::addProgram(CCGLProgram* program, const char* key)
{
    if (program == nullptr || key == nullptr) {
        return;
    }
    // Retaining first matters when the same program is stored again under its key: with one
    // reference left, the count goes 1, 2, 1 instead of reaching 0 and destroying it.
    program->retain();
    auto it = m_programs.find(key);
    if (it != m_programs.end()) {
        it->second->release();
        it->second = program;
    } else {
        m_programs.emplace(key, program);
    }
}

void CCShaderCache::loadBuiltinPrograms()
{
    for (int type = 0; type < kCCShaderType_MAX; ++type) {
        // Only the slot's reference goes here; the key's entry holds the old program until
        // addProgram replaces it. The empty slot is what makes builtin build anew. A caller's
        // program stored under a built-in key is replaced too.
        CC_SAFE_RELEASE_NULL(m_builtins[type]);
        addProgram(builtin(type), kBuiltins[type].key);
    }
    // The texture-only program was rebuilt, so its link result has to be read afresh.
    m_textureOnlyChecked = false;
}

namespace {

std::string s_binaryDirectory;

const char* glText(GLenum name)
{
    const char* text = reinterpret_cast<const char*>(glGetString(name));
    return text ? text : "";
}

// The processors this process may run on. The software driver's binaries
// depend on it: one made by a process held to other processors is refused,
// so processes pinned differently keep theirs side by side instead of
// replacing each other's at every start.
int usableProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
}

// One file per program, named by its key and by everything the binary
// depends on: the sources, the attribute slots, the driver and the
// processors it may use.
std::string binaryPath(const BuiltinProgram& b)
{
    uint64_t hash = kHashStart;
    hash = ccHashText(hash, *b.vertex);
    hash = ccHashText(hash, *b.fragment);
    hash = ccHashText(hash, b.color ? "color" : "-");
    hash = ccHashText(hash, b.texCoords ? "texCoords" : "-");
    hash = ccHashText(hash, glText(GL_VENDOR));
    hash = ccHashText(hash, glText(GL_RENDERER));
    hash = ccHashText(hash, glText(GL_VERSION));
    hash = ccHashText(hash, std::to_string(usableProcessors()).c_str());
    char name[32];
    std::snprintf(name, sizeof name, "-%016llx.bin", static_cast<unsigned long long>(hash));
    // The folder must not be empty, since back() on an empty string is undefined;
    // buildBuiltinProgram checks that first.
    std::string path = s_binaryDirectory;
    if (path.back() != '/')
        path += '/';
    return path + b.key + name;
}

// The file holds the binary's format (4 bytes, little end first) and then
// the binary.
bool loadBinary(CCGLProgram* program, const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() <= 4)
        return false;
    // The top byte is widened to unsigned first, because shifting 128 or more by 24 would overflow
    // an int.
    const GLenum format =
        static_cast<GLenum>(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | uint32_t(bytes[3]) << 24);
    return program->initWithBinary(format, bytes.data() + 4, static_cast<GLsizei>(bytes.size() - 4));
}

void storeBinary(const CCGLProgram* program, const std::string& path)
{
    GLenum format = 0;
    std::vector<unsigned char> binary;
    if (!program->getBinary(&format, &binary))
        return;
    std::vector<unsigned char> bytes(4);
    // Format 0x1234 is written as 34 12 00 00, the order loadBinary puts together again.
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<unsigned char>(format >> (8 * i));
    bytes.insert(bytes.end(), binary.begin(), binary.end());
    CCFileUtils::writeFileAtomically(path, bytes.data(), bytes.size());
}

}  // namespace

void CCShaderCache::setBinaryDirectory(const std::string& folder)
{
    s_binaryDirectory = folder;
}

const std::string& CCShaderCache::getBinaryDirectory()
{
    return s_binaryDirectory;
}

void CCShaderCache::buildBuiltinProgram(CCGLProgram* program, int type)
{
    if (program == nullptr || type < 0 || type >= kCCShaderType_MAX) {
        return;
    }
    const BuiltinProgram& b = kBuiltins[type];
    const std::string path = s_binaryDirectory.empty() ? std::string() : binaryPath(b);
    // A binary carries the attribute slots it was linked with, so nothing is bound on this path,
    // but uniform locations still have to be looked up. A refused binary falls through to the
    // sources, using the same program object.
    if (!path.empty() && loadBinary(program, path)) {
        program->locateBuiltinUniforms();
        return;
    }
    program->initWithSources(*b.vertex, *b.fragment);
    // Slots are bound before linking because GL applies them only at the next link.
    program->bindAttribute(kCCAttributeNamePosition, ccAttribIndexPosition);
    if (b.color) {
        program->bindAttribute(kCCAttributeNameColor, ccAttribIndexColor);
    }
    if (b.texCoords) {
        program->bindAttribute(kCCAttributeNameTexCoord, ccAttribIndexTexCoords);
    }
    const bool linked = program->linkProgram();
    program->locateBuiltinUniforms();
    // Only a linked program is stored, so a failed build is tried from source again at the next
    // start.
    if (linked && !path.empty())
        storeBinary(program, path);
}

}  // namespace engine
