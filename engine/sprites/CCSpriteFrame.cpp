/*
 * Builds sprite frames and keeps the point and pixel forms of their geometry in step. The static
 * creators hand a matching init to makeFrame, which returns an autoreleased frame. Inits given
 * points convert to pixels and call the pixel form, and the file name inits pass through the
 * texture init with a null texture, so the geometry is filled in one place. The scale factor is
 * read at each conversion; frames already built are not updated if it changes later.
 */
#include "engine/sprites/CCSpriteFrame.h"

#include "engine/base/CCPlatformMacros.h"
#include "engine/render/CCTexture2D.h"
#include "engine/render/CCTextureCache.h"
#include "engine/scene/CCDirector.h"
#include "engine/sprites/SpritesDetail.h"

namespace engine {

using sprites_detail::contentScaleFactor;

namespace {

CCRect scaled(const CCRect& r, float f)
{
    return CCRect(r.origin.x * f, r.origin.y * f, r.size.width * f, r.size.height * f);
}

CCPoint scaled(const CCPoint& p, float f)
{
    return CCPoint(p.x * f, p.y * f);
}

CCSize scaled(const CCSize& s, float f)
{
    return CCSize(s.width * f, s.height * f);
}

// The caller gets a frame it does not own and must retain it to keep it. The init's result is not
// looked at.
template <typename Init> CCSpriteFrame* makeFrame(Init init)
{
    CCSpriteFrame* frame = new CCSpriteFrame();
    init(frame);
    frame->autorelease();
    return frame;
}

}  // namespace

CCSpriteFrame::~CCSpriteFrame()
{
    CC_SAFE_RELEASE(m_pobTexture);
}

CCSpriteFrame* CCSpriteFrame::createWithTexture(CCTexture2D* texture, const CCRect& rect)
{
    return makeFrame([&](CCSpriteFrame* f) { f->initWithTexture(texture, rect); });
}

CCSpriteFrame* CCSpriteFrame::createWithTexture(CCTexture2D* texture, const CCRect& rectInPixels,
    bool rotated, const CCPoint& offsetInPixels, const CCSize& originalSizeInPixels)
{
    return makeFrame([&](CCSpriteFrame* f) {
        f->initWithTexture(texture, rectInPixels, rotated, offsetInPixels, originalSizeInPixels);
    });
}

CCSpriteFrame* CCSpriteFrame::create(const char* textureFile, const CCRect& rect)
{
    return makeFrame([&](CCSpriteFrame* f) { f->initWithTextureFile(textureFile, rect); });
}

CCSpriteFrame* CCSpriteFrame::create(const char* textureFile, const CCRect& rectInPixels, bool rotated,
    const CCPoint& offsetInPixels, const CCSize& originalSizeInPixels)
{
    return makeFrame([&](CCSpriteFrame* f) {
        f->initWithTextureFile(textureFile, rectInPixels, rotated, offsetInPixels, originalSizeInPixels);
    });
}

// The frame is taken as unturned and untrimmed, so the original size equals the rectangle's size.
// At a scale factor of 2, 10 by 20 points become 20 by 40 pixels.
bool CCSpriteFrame::initWithTexture(CCTexture2D* texture, const CCRect& rect)
{
    const CCRect inPixels = scaled(rect, contentScaleFactor());
    return initWithTexture(texture, inPixels, false, CCPoint(), inPixels.size);
}

bool CCSpriteFrame::initWithTexture(CCTexture2D* texture, const CCRect& rectInPixels, bool rotated,
    const CCPoint& offsetInPixels, const CCSize& originalSizeInPixels)
{
    setTexture(texture);
    // Pixels are turned back into points: at a scale factor of 2 the inverse is 0.5, and 64 pixels
    // give 32 points.
    const float inverse = 1.0f / contentScaleFactor();
    m_obRectInPixels = rectInPixels;
    m_obRect = scaled(rectInPixels, inverse);
    m_obOffsetInPixels = offsetInPixels;
    m_obOffset = scaled(offsetInPixels, inverse);
    m_obOriginalSizeInPixels = originalSizeInPixels;
    m_obOriginalSize = scaled(originalSizeInPixels, inverse);
    m_bRotated = rotated;
    return true;
}

bool CCSpriteFrame::initWithTextureFile(const char* textureFile, const CCRect& rect)
{
    const CCRect inPixels = scaled(rect, contentScaleFactor());
    return initWithTextureFile(textureFile, inPixels, false, CCPoint(), inPixels.size);
}

bool CCSpriteFrame::initWithTextureFile(const char* textureFile, const CCRect& rectInPixels, bool rotated,
    const CCPoint& offsetInPixels, const CCSize& originalSizeInPixels)
{
    // Passing null also releases a texture held from an earlier init, which would otherwise win
    // over the file name in getTexture.
    initWithTexture(nullptr, rectInPixels, rotated, offsetInPixels, originalSizeInPixels);
    // A std::string must not be built from a null pointer, so a null name becomes an empty one,
    // for which getTexture returns null.
    m_strTextureFilename = textureFile ? textureFile : "";
    return true;
}

void CCSpriteFrame::setRect(const CCRect& rect)
{
    // Each of these setters takes one unit and derives the other, so the two forms cannot drift
    // apart.
    m_obRect = rect;
    m_obRectInPixels = scaled(rect, contentScaleFactor());
}

void CCSpriteFrame::setRectInPixels(const CCRect& rectInPixels)
{
    m_obRectInPixels = rectInPixels;
    m_obRect = scaled(rectInPixels, 1.0f / contentScaleFactor());
}

void CCSpriteFrame::setOffset(const CCPoint& offset)
{
    m_obOffset = offset;
    m_obOffsetInPixels = scaled(offset, contentScaleFactor());
}

void CCSpriteFrame::setOffsetInPixels(const CCPoint& offsetInPixels)
{
    m_obOffsetInPixels = offsetInPixels;
    m_obOffset = scaled(offsetInPixels, 1.0f / contentScaleFactor());
}

CCTexture2D* CCSpriteFrame::getTexture()
{
    // A held texture takes precedence, and the file name is then not consulted.
    if (m_pobTexture)
        return m_pobTexture;
    if (!m_strTextureFilename.empty())
        return CCTextureCache::sharedTextureCache()->addImage(m_strTextureFilename.c_str());
    return nullptr;
}

void CCSpriteFrame::setTexture(CCTexture2D* texture)
{
    if (texture == m_pobTexture)
        return;
    // Retaining comes first, so the new texture survives even if the old one held the only other
    // reference to it.
    CC_SAFE_RETAIN(texture);
    CC_SAFE_RELEASE(m_pobTexture);
    m_pobTexture = texture;
}

CCObject* CCSpriteFrame::copyWithZone(CCZone* zone)
{
    CC_UNUSED_PARAM(zone);
    // The copy is not autoreleased: the caller owns its one reference.
    CCSpriteFrame* copy = new CCSpriteFrame();
    copy->initWithTextureFile(m_strTextureFilename.c_str(), m_obRectInPixels, m_bRotated, m_obOffsetInPixels,
        m_obOriginalSizeInPixels);
    // This must follow the init, which clears the texture. The copy's point values were derived
    // afresh from the pixel ones.
    copy->setTexture(m_pobTexture);
    return copy;
}

}  // namespace engine
