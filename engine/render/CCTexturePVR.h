#ifndef ENGINE_SCENE_CCTEXTUREPVR_H
#define ENGINE_SCENE_CCTEXTUREPVR_H

// Reader of one PVR (version 2) texture file, plain or wrapped as .ccz or
// gzip: finds its mipmap levels and uploads them into a new GL texture. Used
// only while a texture loads; the texture then takes over the GL name.

#include <GLES2/gl2.h>

#include "engine/base/CCObject.h"
#include "engine/render/CCTexture2D.h"

namespace engine {

struct CCPVRMipmap {
    const unsigned char* address;
    unsigned int length;
};

class CCTexturePVR : public CCObject {
public:
    static const unsigned int kMaxMipmapLevels = 16;
    static const unsigned int kHeaderLength = 52;

    CCTexturePVR();
    ~CCTexturePVR() override;

    // Reads, parses and uploads the file. On failure the reader has released
    // itself (the caller's reference is gone) and the result is false.
    bool initWithFilePath(const char* path);
    // Finds the levels in `length` bytes of file data (header included). False
    // for a short or foreign header, an unknown pixel type, BGRA without GL
    // support or more levels than the table holds; level data the file lacks
    // is cut to what it has.
    bool parsePVRData(const unsigned char* data, unsigned int length);
    // Uploads the levels found; false when GL refuses one or the format is
    // compressed and the GL cannot take it.
    bool uploadMipmaps();

    GLuint getName() const { return m_uName; }
    unsigned int getWidth() const { return m_uWidth; }
    unsigned int getHeight() const { return m_uHeight; }
    unsigned int getNumberOfMipmaps() const { return m_uNumberOfMipmaps; }
    const CCPVRMipmap& getMipmap(unsigned int level) const { return m_asMipmaps[level]; }
    bool hasAlpha() const { return m_bHasAlpha; }
    bool isRetainName() const { return m_bRetainName; }
    // When set, the destructor leaves the GL texture to its new owner.
    void setRetainName(bool retain) { m_bRetainName = retain; }
    CCTexture2DPixelFormat getFormat() const { return m_eFormat; }

private:
    CCPVRMipmap m_asMipmaps[kMaxMipmapLevels];
    unsigned int m_uNumberOfMipmaps;
    unsigned int m_uTableFormatIndex;
    unsigned int m_uWidth;
    unsigned int m_uHeight;
    GLuint m_uName;
    bool m_bHasAlpha;
    bool m_bRetainName;
    CCTexture2DPixelFormat m_eFormat;
};

}  // namespace engine

#endif
