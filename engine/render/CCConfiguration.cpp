/*
 * Builds the shared record of GL limits and extension support on first request and drops it on
 * purge. Creation runs queryGL at once, which reads the limits and hands the extension string to
 * applyExtensions. The next request after a purge builds a new object and queries GL again, so a
 * context must be current then too.
 */
#include "engine/render/CCConfiguration.h"
#include "engine/base/CCPurgeList.h"

#include <cstring>

#include <GLES2/gl2.h>

namespace engine {

namespace {

CCConfiguration* s_sharedConfiguration = nullptr;

constexpr GLenum kGLMaxSamplesApple = 0x8D57;

bool contains(const char* haystack, const char* needle)
{
    return haystack != nullptr && std::strstr(haystack, needle) != nullptr;
}

}  // namespace

CCConfiguration* CCConfiguration::sharedGLConfiguration()
{
    if (s_sharedConfiguration == nullptr) {
        s_sharedConfiguration = new CCConfiguration();
        CCPurgeList::add(kCCPurgeLevelConfiguration, &CCConfiguration::purgeGLConfiguration);
        s_sharedConfiguration->queryGL();
    }
    return s_sharedConfiguration;
}

void CCConfiguration::purgeGLConfiguration()
{
    CCConfiguration* configuration = s_sharedConfiguration;
    // Cleared before the release, so a request made during it would build a new object, not return
    // the dying one.
    s_sharedConfiguration = nullptr;
    if (configuration != nullptr) {
        configuration->release();
    }
}

bool CCConfiguration::queryGL()
{
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    GLint value = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &value);
    m_nMaxTextureSize = value;
    // Reset before each query: one that GL rejects leaves value untouched and would otherwise
    // report the previous limit.
    value = 0;
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &value);
    m_nMaxTextureUnits = value;
    value = 0;
    glGetIntegerv(kGLMaxSamplesApple, &value);
    // Drivers without the query raise GL_INVALID_ENUM; do not leave it for
    // whoever reads the error next.
    while (glGetError() != GL_NO_ERROR) { }
    m_nMaxSamplesAllowed = value;
    applyExtensions(extensions);
    return true;
}

void CCConfiguration::applyExtensions(const char* extensions)
{
    m_pGlExtensions = extensions;
    m_bSupportsPVRTC = contains(extensions, "GL_IMG_texture_compression_pvrtc");
    m_bSupportsNPOT = true;
    m_bSupportsBGRA8888 = contains(extensions, "GL_IMG_texture_format_BGRA888");
    m_bSupportsDiscardFramebuffer = contains(extensions, "GL_EXT_discard_framebuffer");
    // No vendor prefix, so GL_OES_vertex_array_object and GL_APPLE_vertex_array_object both match.
    m_bSupportsShareableVAO = contains(extensions, "vertex_array_object");
}

}  // namespace engine
