#include "engine/render/CCShaderCache.h"
#include "engine/base/CCPurgeList.h"

#include "engine/render/CCGLProgram.h"
#include "engine/render/ccGLStateCache.h"
#include "engine/render/ccShaders.h"

#include <cstring>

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
}

CCGLProgram* CCShaderCache::findProgram(const char* key)
{
    if (key == nullptr) {
        return nullptr;
    }
    auto it = m_programs.find(key);
    if (it != m_programs.end())
        return it->second;
    // Built-in programs are compiled when first asked for: compiling all of
    // them up front delayed the first frame, and most scenes use two or three.
    for (int type = 0; type < kCCShaderType_MAX; ++type) {
        if (std::strcmp(key, kBuiltins[type].key) == 0) {
            CCGLProgram* program = new CCGLProgram();
            buildBuiltinProgram(program, type);
            addProgram(program, kBuiltins[type].key);
            program->release();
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
        CCGLProgram* program = new CCGLProgram();
        buildBuiltinProgram(program, type);
        addProgram(program, kBuiltins[type].key);
        program->release();
    }
}

void CCShaderCache::buildBuiltinProgram(CCGLProgram* program, int type)
{
    if (program == nullptr || type < 0 || type >= kCCShaderType_MAX) {
        return;
    }
    const BuiltinProgram& b = kBuiltins[type];
    program->initWithSources(*b.vertex, *b.fragment);
    program->bindAttribute(kCCAttributeNamePosition, ccAttribIndexPosition);
    if (b.color) {
        program->bindAttribute(kCCAttributeNameColor, ccAttribIndexColor);
    }
    if (b.texCoords) {
        program->bindAttribute(kCCAttributeNameTexCoord, ccAttribIndexTexCoords);
    }
    program->linkProgram();
    program->locateBuiltinUniforms();
}

}  // namespace engine
