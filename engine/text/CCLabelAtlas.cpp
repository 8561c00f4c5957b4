/*
 * Shows text with an image cut into equal tiles, one quad for each byte of the text. A label is
 * set up either from explicit sizes or from a property list, whose values are checked and then
 * passed to the first form. Setup has a fixed order: tile image, first character, then the text,
 * because filling the quads needs the other two. Each change of text makes room in the atlas,
 * stores the string and writes its quads anew.
 */
#include "engine/text/CCLabelAtlas.h"

#include <cstring>

#include "engine/base/CCCommon.h"
#include "engine/base/CCDictionary.h"
#include "engine/base/CCString.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/render/CCTexture2D.h"
#include "engine/render/CCTextureAtlas.h"
#include "engine/scene/CCDirector.h"

namespace engine {

CCLabelAtlas::CCLabelAtlas() = default;

CCLabelAtlas::~CCLabelAtlas() = default;

CCLabelAtlas* CCLabelAtlas::create(const char* text, const char* charMapFile, unsigned int itemWidth,
    unsigned int itemHeight, unsigned int startCharMap)
{
    CCLabelAtlas* label = new CCLabelAtlas();
    if (label->initWithText(text, charMapFile, itemWidth, itemHeight, startCharMap)) {
        label->autorelease();
        return label;
    }
    delete label;
    return nullptr;
}

CCLabelAtlas* CCLabelAtlas::create(const char* text, const char* fntFile)
{
    CCLabelAtlas* label = new CCLabelAtlas();
    if (label->initWithText(text, fntFile)) {
        label->autorelease();
        return label;
    }
    delete label;
    return nullptr;
}

bool CCLabelAtlas::initWithText(const char* text, const char* charMapFile, unsigned int itemWidth,
    unsigned int itemHeight, unsigned int startCharMap)
{
    // Each byte of the text picks a tile counted from the first character,
    // so the first character is a byte too.
    if (startCharMap > 255) {
        CCConsoleLog("character map %s: first character %u is not a byte", charMapFile ? charMapFile : "",
            startCharMap);
        return false;
    }
    const char* value = text ? text : "";
    // This has to succeed before setString runs, which uses the atlas without a null check. The
    // text's length is passed along as the number of quads to start with.
    if (!initWithTileImage(charMapFile, itemWidth, itemHeight, (unsigned int)std::strlen(value)))
        return false;
    m_cMapStartChar = (unsigned char)startCharMap;
    setString(value);
    return true;
}

bool CCLabelAtlas::initWithText(const char* text, const char* fntFile)
{
    if (!fntFile)
        return false;
    const char* path = CCFileUtils::sharedFileUtils()->fullPathFromRelativePath(fntFile);
    CCDictionary* dictionary = CCDictionary::createWithContentsOfFile(path);
    if (!dictionary) {
        CCConsoleLog("character map %s could not be read", fntFile);
        return false;
    }
    const CCString* texture = dictionary->valueForKey("textureFilename");
    const CCString* width = dictionary->valueForKey("itemWidth");
    const CCString* height = dictionary->valueForKey("itemHeight");
    const CCString* first = dictionary->valueForKey("firstChar");
    if (!texture || texture->length() == 0 || !width || !height || !first) {
        CCConsoleLog("character map %s lacks its image or sizes", fntFile);
        return false;
    }
    // The sizes are in pixels of the image; the tiles are cut in points.
    // Each is checked before it becomes a whole number: a negative, huge or
    // non-numeric value has no whole number to become.
    const double scale = CCDirector::sharedDirector()->getContentScaleFactor();
    // An item width of 32 pixels at scale 2 becomes 16 points; updateAtlasValues multiplies by the
    // scale again to find the tile in the image.
    const double itemWidth = width->doubleValue() / scale;
    const double itemHeight = height->doubleValue() / scale;
    const double firstChar = first->doubleValue();
    // The ranges are written as "not inside" rather than "outside" so that NaN, for which every
    // comparison is false, is turned away as well.
    if (!(itemWidth >= 1.0 && itemWidth <= kCCAtlasMaxItemSize) ||
        !(itemHeight >= 1.0 && itemHeight <= kCCAtlasMaxItemSize) ||
        !(firstChar >= 0.0 && firstChar < 256.0)) {
        CCConsoleLog("character map %s: item size %s x %s or first character %s out of range", fntFile,
            width->getCString(), height->getCString(), first->getCString());
        return false;
    }
    return initWithText(text, texture->getCString(), (unsigned int)itemWidth, (unsigned int)itemHeight,
        (unsigned int)firstChar);
}

void CCLabelAtlas::setString(const char* text)
{
    std::string value = text ? text : "";
    // Counts bytes, not characters: a character of two bytes in UTF-8 takes two tiles.
    unsigned int n = (unsigned int)value.size();
    if (n > m_pTextureAtlas->getTotalQuads() && !m_pTextureAtlas->resizeCapacity(n)) {
        // More characters than an atlas can hold: show none rather than
        // write past its quads.
        CCConsoleLog("character-atlas label: %u characters do not fit an atlas", n);
        value.clear();
        n = 0;
    }
    m_sString = value;
    // Reads m_sString and writes one quad per byte, so the string must be stored and the atlas
    // large enough by now.
    updateAtlasValues();
    setContentSize(CCSize((float)n * (float)m_uItemWidth, (float)m_uItemHeight));
    // After a shorter text the atlas still holds old quads beyond n; this count leaves them out.
    m_uQuadsToDraw = n;
}

void CCLabelAtlas::updateAtlasValues()
{
    const unsigned int n = (unsigned int)m_sString.size();
    CCTexture2D* texture = m_pTextureAtlas->getTexture();
    const float W = (float)texture->getPixelsWide();
    const float H = (float)texture->getPixelsHigh();
    const float scale = CCDirector::sharedDirector()->getContentScaleFactor();
    // Tile size in pixels, to match W and H. The corners further down use the size in points.
    const float w = m_uItemWidth * scale;
    const float h = m_uItemHeight * scale;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(m_sString.data());

    for (unsigned int i = 0; i < n; ++i) {
        // The tile's number counted from the first character: with a map that starts at '0' (48),
        // '5' (53) gives 5.
        unsigned char a = (unsigned char)(bytes[i] - m_cMapStartChar);
        // Here row is the tile's place along its line and column the number of the line: with 10
        // tiles per line, tile 23 has row 3 and column 2. m_uItemsPerRow is a divisor and must not
        // be 0.
        float row = (float)(a % m_uItemsPerRow);
        float column = (float)(a / m_uItemsPerRow);

        // With tiles 16 pixels wide in an image 128 wide, row 3 gives left 0.375 and right 0.5.
        float left = row * w / W;
        float right = left + w / W;
        float top = column * h / H;
        float bottom = top + h / H;

        ccV3F_C4B_T2F_Quad quad;
        quad.tl.texCoords = ccTex2F {left, top};
        quad.tr.texCoords = ccTex2F {right, top};
        quad.bl.texCoords = ccTex2F {left, bottom};
        quad.br.texCoords = ccTex2F {right, bottom};

        // Tiles stand side by side from x = 0 with their lower edge at y = 0: at 16 points each,
        // the third one (i = 2) spans 32 to 48.
        const float x0 = (float)i * (float)m_uItemWidth, x1 = (float)(i + 1) * (float)m_uItemWidth;
        const float y1 = (float)m_uItemHeight;
        quad.bl.vertices = ccVertex3F {x0, 0.0f, 0.0f};
        quad.br.vertices = ccVertex3F {x1, 0.0f, 0.0f};
        quad.tl.vertices = ccVertex3F {x0, y1, 0.0f};
        quad.tr.vertices = ccVertex3F {x1, y1, 0.0f};

        // Colour and opacity are copied into each quad, so quads already written keep the old ones
        // until they are written again.
        ccColor4B color = {m_tColor.r, m_tColor.g, m_tColor.b, m_cOpacity};
        quad.tl.colors = quad.tr.colors = quad.bl.colors = quad.br.colors = color;
        m_pTextureAtlas->updateQuad(&quad, i);
    }
}

}  // namespace engine
