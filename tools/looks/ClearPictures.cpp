/*
 * Tells whether part of a texture is wholly transparent or practically opaque by drawing it and
 * reading the alpha back. A question goes through remembered, which runs measure or measureOpaque
 * only when the map for that question has no entry; both draw with drawnAlone and then scan the
 * pixels. The maps are separate because one rectangle has a different answer to each question. A
 * rectangle that cannot be read back counts as neither.
 */
#include "tools/looks/ClearPictures.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/platform/CCImage.h"
#include "engine/render/CCTexture2D.h"
#include "engine/sprites/CCRenderTexture.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteBatchNode.h"
#include "engine/ui/CCScale9Sprite.h"

using namespace engine;
using namespace engine::extension;

ClearPictures::Key ClearPictures::keyOf(CCTexture2D* texture, const CCRect& rect)
{
    return std::make_pair(texture,
        std::make_pair(rect.origin.x * 65536 + rect.origin.y, rect.size.width * 65536 + rect.size.height));
}

bool ClearPictures::remembered(std::map<Key, bool>& known, CCTexture2D* texture, const CCRect& rect,
    bool (*measure)(CCTexture2D*, const CCRect&))
{
    const Key key = keyOf(texture, rect);
    const auto found = known.find(key);
    if (found != known.end())
        return found->second;
    const bool result = measure(texture, rect);
    // A false that comes from a failed read-back is kept too, so it is not tried again. Nothing
    // here drops an entry, so later changes to the texture's pixels go unnoticed.
    known[key] = result;
    return result;
}

bool ClearPictures::clear(CCTexture2D* texture, const CCRect& rect)
{
    return remembered(m_known, texture, rect, &ClearPictures::measure);
}

bool ClearPictures::opaque(CCTexture2D* texture, const CCRect& rect)
{
    return remembered(m_opaque, texture, rect, &ClearPictures::measureOpaque);
}

bool ClearPictures::clearPicture(CCNode* node)
{
    if (auto* sprite = dynamic_cast<CCSprite*>(node))
        return clear(sprite->getTexture(), sprite->getTextureRect());
    if (auto* nine = dynamic_cast<CCScale9Sprite*>(node))
        return clear(nine->getBatchNode()->getTexture(), nine->getImageRect());
    // A null node ends here as well, since dynamic_cast turns null into null.
    return false;
}

// The rectangle drawn alone, scaled, from the corner of a clear render
// target of `width` × `height` pixels, read back (null when it cannot be).
CCImage* ClearPictures::drawnAlone(
    CCTexture2D* texture, const CCRect& rect, int width, int height, float scaleX, float scaleY)
{
    CCRenderTexture* target = CCRenderTexture::create(width, height);
    CCSprite* copy = CCSprite::createWithTexture(texture, rect);
    if (!target || !copy)
        return nullptr;
    copy->setAnchorPoint(CCPoint(0, 0));
    copy->setPosition(CCPoint(0, 0));
    copy->setScaleX(scaleX);
    copy->setScaleY(scaleY);
    // Zero alpha outside the copy matters to measure, whose rounded-up target can be slightly
    // larger than the picture.
    target->beginWithClear(0, 0, 0, 0);
    copy->visit();
    target->endToLua();
    // The caller owns the image and must release it, as both measuring methods do.
    return target->newCCImage();
}

// The rectangle drawn to fill a small render target exactly, so that every
// pixel read back is one of the rectangle's.
bool ClearPictures::measureOpaque(CCTexture2D* texture, const CCRect& rect)
{
    constexpr float kSide = 32;
    if (rect.size.width <= 0 || rect.size.height <= 0)
        return false;
    // Each side shrinks on its own: 100 × 20 becomes 32 × 20, drawn at scales 0.32 and 1. A side
    // under one pixel still gets a target pixel.
    const int width = std::max(1, static_cast<int>(std::min(kSide, rect.size.width)));
    const int height = std::max(1, static_cast<int>(std::min(kSide, rect.size.height)));
    CCImage* image =
        drawnAlone(texture, rect, width, height, width / rect.size.width, height / rect.size.height);
    if (!image)
        return false;
    bool opaque = true;
    const unsigned char* pixels = image->getPixelData();
    // The outermost pixels may fall beside the drawn rectangle.
    const int across = image->getPixelWidth();
    const int down = image->getPixelHeight();
    // A side of one or two pixels is read whole; skipping its edges would leave nothing to test
    // and the answer would stay true.
    for (int y = down > 2 ? 1 : 0; y < (down > 2 ? down - 1 : down) && opaque; ++y)
        for (int x = across > 2 ? 1 : 0; x < (across > 2 ? across - 1 : across) && opaque; ++x)
            opaque = pixels[(static_cast<std::size_t>(y) * across + x) * 4 + 3] >= 250;
    image->release();
    return opaque;
}

bool ClearPictures::measure(CCTexture2D* texture, const CCRect& rect)
{
    constexpr float kSide = 64;
    // One scale serves both sides and never enlarges: 128 × 32 is drawn at 0.5 into 64 × 16.
    const float scale = std::min(1.0f, kSide / std::max(rect.size.width, rect.size.height));
    const int width = std::max(1, static_cast<int>(std::ceil(rect.size.width * scale)));
    const int height = std::max(1, static_cast<int>(std::ceil(rect.size.height * scale)));
    CCImage* image = drawnAlone(texture, rect, width, height, scale, scale);
    if (!image)
        return false;
    bool clear = true;
    const unsigned char* pixels = image->getPixelData();
    const std::size_t count = static_cast<std::size_t>(image->getPixelWidth()) * image->getPixelHeight();
    for (std::size_t i = 0; i < count && clear; ++i) {
        // Even the faintest alpha counts as showing, unlike the opaque test, which tolerates 250
        // to 254.
        if (pixels[i * 4 + 3] != 0)
            clear = false;
    }
    image->release();
    return clear;
}
