/*
 * Holds the GL limits and feature flags that callers read through plain getters. The values stay
 * at zero, false or null until queryGL or applyExtensions fills them, and the one shared object is
 * queried as it is created.
 */
#ifndef ENGINE_SCENE_CCCONFIGURATION_H
#define ENGINE_SCENE_CCCONFIGURATION_H

#include "engine/base/CCObject.h"

namespace engine {

// What the device's GL can do, read once from GL (needs a current context).
class CCConfiguration : public CCObject {
public:
    static CCConfiguration* sharedGLConfiguration();
    static void purgeGLConfiguration();

    bool queryGL();
    // Fills the extension-dependent answers from an extension string (null: none).
    void applyExtensions(const char* extensions);

    int maxTextureSize() const { return m_nMaxTextureSize; }
    bool hasPVRTC() const { return m_bSupportsPVRTC; }
    bool hasNPOT() const { return m_bSupportsNPOT; }
    bool hasBGRA8888() const { return m_bSupportsBGRA8888; }
    bool hasDiscardFramebuffer() const { return m_bSupportsDiscardFramebuffer; }
    bool hasShareableVAO() const { return m_bSupportsShareableVAO; }
    int maxTextureUnits() const { return m_nMaxTextureUnits; }
    // 0 when the driver does not know the query.
    int maxSamples() const { return m_nMaxSamplesAllowed; }
    const char* getGLExtensions() const { return m_pGlExtensions; }

private:
    CCConfiguration() = default;

    int m_nMaxTextureSize = 0;
    bool m_bSupportsPVRTC = false;
    // Set to true by applyExtensions whatever the extension string says.
    bool m_bSupportsNPOT = false;
    bool m_bSupportsBGRA8888 = false;
    bool m_bSupportsDiscardFramebuffer = false;
    bool m_bSupportsShareableVAO = false;
    int m_nMaxSamplesAllowed = 0;
    int m_nMaxTextureUnits = 0;
    // Borrowed, not copied: the string must outlive its use through getGLExtensions.
    const char* m_pGlExtensions = nullptr;
};

}  // namespace engine

#endif
