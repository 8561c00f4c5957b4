#ifndef ENGINE_SCENE_CCSPRITEFRAME_H
#define ENGINE_SCENE_CCSPRITEFRAME_H

#include <string>

#include "engine/base/CCGeometry.h"
#include "engine/base/CCObject.h"

namespace engine {

class CCTexture2D;

// One picture inside a texture: its rectangle, whether it is stored turned by
// 90°, how far it was trimmed and its untrimmed size. Every geometric value is
// kept in points and in pixels (pixels = points × content scale factor).
// A frame either holds its texture or only the texture's file name, in which
// case the texture cache is asked each time the texture is wanted.
class CCSpriteFrame : public CCObject {
public:
    CCSpriteFrame() = default;
    ~CCSpriteFrame() override;

    // rect in points.
    static CCSpriteFrame* createWithTexture(CCTexture2D* texture, const CCRect& rect);
    static CCSpriteFrame* createWithTexture(CCTexture2D* texture, const CCRect& rectInPixels, bool rotated,
        const CCPoint& offsetInPixels, const CCSize& originalSizeInPixels);
    static CCSpriteFrame* create(const char* textureFile, const CCRect& rect);
    static CCSpriteFrame* create(const char* textureFile, const CCRect& rectInPixels, bool rotated,
        const CCPoint& offsetInPixels, const CCSize& originalSizeInPixels);

    bool initWithTexture(CCTexture2D* texture, const CCRect& rect);
    bool initWithTexture(CCTexture2D* texture, const CCRect& rectInPixels, bool rotated,
        const CCPoint& offsetInPixels, const CCSize& originalSizeInPixels);
    bool initWithTextureFile(const char* textureFile, const CCRect& rect);
    bool initWithTextureFile(const char* textureFile, const CCRect& rectInPixels, bool rotated,
        const CCPoint& offsetInPixels, const CCSize& originalSizeInPixels);

    const CCRect& getRect() const { return m_obRect; }
    void setRect(const CCRect& rect);
    const CCRect& getRectInPixels() const { return m_obRectInPixels; }
    void setRectInPixels(const CCRect& rectInPixels);

    const CCPoint& getOffset() const { return m_obOffset; }
    void setOffset(const CCPoint& offset);
    const CCPoint& getOffsetInPixels() const { return m_obOffsetInPixels; }
    void setOffsetInPixels(const CCPoint& offsetInPixels);

    // These two store only the value named; the twin is left as it is.
    const CCSize& getOriginalSize() const { return m_obOriginalSize; }
    void setOriginalSize(const CCSize& size) { m_obOriginalSize = size; }
    const CCSize& getOriginalSizeInPixels() const { return m_obOriginalSizeInPixels; }
    void setOriginalSizeInPixels(const CCSize& size) { m_obOriginalSizeInPixels = size; }

    bool isRotated() const { return m_bRotated; }
    void setRotated(bool rotated) { m_bRotated = rotated; }

    // The held texture; without one, the cache's texture of the file name
    // (loaded on demand, not kept by the frame); otherwise null.
    CCTexture2D* getTexture();
    void setTexture(CCTexture2D* texture);
    const std::string& getTextureFile() const { return m_strTextureFilename; }

    // A new frame with one reference, sharing the texture and file name.
    CCObject* copyWithZone(CCZone* zone) override;

private:
    CCPoint m_obOffset;
    CCSize m_obOriginalSize;
    CCRect m_obRectInPixels;
    bool m_bRotated = false;
    CCRect m_obRect;
    CCPoint m_obOffsetInPixels;
    CCSize m_obOriginalSizeInPixels;
    CCTexture2D* m_pobTexture = nullptr;
    std::string m_strTextureFilename;
};

}  // namespace engine

#endif
