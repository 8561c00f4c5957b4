/*
 * Shows a text as a sprite whose texture is a picture of that text. The setters store a changed
 * value and then call one rebuild step, which asks the shared picture cache first and renders only
 * when no picture with the same text and settings is kept. Initialisation stores the settings
 * before the text, because setting the text is what starts the drawing.
 */
#include "engine/text/CCLabelTTF.h"

#include "engine/render/CCGLProgram.h"
#include "engine/render/CCShaderCache.h"
#include "engine/scene/CCDirector.h"
#include "engine/text/CCLabelTextureCache.h"

namespace engine {

CCLabelTTF::CCLabelTTF() = default;

CCLabelTTF::~CCLabelTTF()
{
    delete m_pFontName;
}

CCLabelTTF* CCLabelTTF::create()
{
    CCLabelTTF* label = new CCLabelTTF();
    if (label->init()) {
        label->autorelease();
        return label;
    }
    delete label;
    return nullptr;
}

CCLabelTTF* CCLabelTTF::create(const char* text, const char* fontName, float fontSize)
{
    return create(text, fontName, fontSize, ccZeroSize, kCCTextAlignmentCenter, kCCVerticalTextAlignmentTop);
}

CCLabelTTF* CCLabelTTF::create(const char* text, const char* fontName, float fontSize,
    const CCSize& dimensions, CCTextHAlignment hAlignment)
{
    return create(text, fontName, fontSize, dimensions, hAlignment, kCCVerticalTextAlignmentTop);
}

CCLabelTTF* CCLabelTTF::create(const char* text, const char* fontName, float fontSize,
    const CCSize& dimensions, CCTextHAlignment hAlignment, CCTextVAlignment vAlignment)
{
    CCLabelTTF* label = new CCLabelTTF();
    if (label->initWithText(text, fontName, fontSize, dimensions, hAlignment, vAlignment)) {
        label->autorelease();
        return label;
    }
    delete label;
    return nullptr;
}

bool CCLabelTTF::init()
{
    return initWithText("", "Helvetica", 12, ccZeroSize, kCCTextAlignmentLeft, kCCVerticalTextAlignmentTop);
}

bool CCLabelTTF::initWithText(const char* text, const char* fontName, float fontSize)
{
    return initWithText(
        text, fontName, fontSize, ccZeroSize, kCCTextAlignmentLeft, kCCVerticalTextAlignmentTop);
}

bool CCLabelTTF::initWithText(const char* text, const char* fontName, float fontSize,
    const CCSize& dimensions, CCTextHAlignment hAlignment)
{
    return initWithText(text, fontName, fontSize, dimensions, hAlignment, kCCVerticalTextAlignmentTop);
}

bool CCLabelTTF::initWithText(const char* text, const char* fontName, float fontSize,
    const CCSize& dimensions, CCTextHAlignment hAlignment, CCTextVAlignment vAlignment)
{
    if (!CCSprite::init())
        return false;
    setShaderProgram(CCShaderCache::sharedShaderCache()->findProgram(kCCShader_PositionTextureColor));
    m_tDimensions = dimensions;
    m_hAlignment = hAlignment;
    m_vAlignment = vAlignment;
    // Deleting first keeps a second initialisation from leaking the earlier name; on a new label
    // the pointer is null and the delete does nothing.
    delete m_pFontName;
    m_pFontName = new std::string(fontName ? fontName : "");
    m_fFontSize = fontSize;
    // For an empty text on a new label, setString finds no change and returns, so nothing is
    // rendered.
    setString(text);
    return true;
}

void CCLabelTTF::setString(const char* text)
{
    const char* value = text ? text : "";
    // A pointer obtained from getString() compares equal and returns here, before the string is
    // assigned.
    if (m_string == value)
        return;
    m_string = value;
    rebuildTexture();
}

const char* CCLabelTTF::getString()
{
    return m_string.c_str();
}

void CCLabelTTF::setHorizontalAlignment(CCTextHAlignment alignment)
{
    if (alignment == m_hAlignment)
        return;
    m_hAlignment = alignment;
    // An empty label only stores the new setting; it takes effect when a text is set. The other
    // setters follow the same rule.
    if (!m_string.empty())
        rebuildTexture();
}

void CCLabelTTF::setVerticalAlignment(CCTextVAlignment alignment)
{
    if (alignment == m_vAlignment)
        return;
    m_vAlignment = alignment;
    if (!m_string.empty())
        rebuildTexture();
}

void CCLabelTTF::setDimensions(const CCSize& dimensions)
{
    if (dimensions.width == m_tDimensions.width && dimensions.height == m_tDimensions.height)
        return;
    m_tDimensions = dimensions;
    if (!m_string.empty())
        rebuildTexture();
}

void CCLabelTTF::setFontSize(float fontSize)
{
    if (fontSize == m_fFontSize)
        return;
    m_fFontSize = fontSize;
    if (!m_string.empty())
        rebuildTexture();
}

void CCLabelTTF::setFontName(const char* fontName)
{
    const char* value = fontName ? fontName : "";
    // This test also protects a caller who passes getFontName(): the names match, so the method
    // returns before the string behind that pointer is deleted.
    if (m_pFontName && *m_pFontName == value)
        return;
    delete m_pFontName;
    m_pFontName = new std::string(value);
    if (!m_string.empty())
        rebuildTexture();
}

void CCLabelTTF::rebuildTexture()
{
    const float scale = CCDirector::sharedDirector()->getContentScaleFactor();
    // The box is given in points and rendered in pixels: 100 by 20 at a scale factor of 2 becomes
    // 200 by 40. A zero side stays zero.
    const CCSize box(m_tDimensions.width * scale, m_tDimensions.height * scale);
    // A picture another label drew with the same text and settings is the
    // one this label would draw.
    CCLabelTextureCache* pictures = CCLabelTextureCache::sharedCache();
    const std::string key =
        CCLabelTextureCache::keyFor(m_string, box, m_hAlignment, m_vAlignment, getFontName(), m_fFontSize);
    // A kept picture may be shown by several labels at once, so changing the texture object itself
    // would change them all.
    if (CCTexture2D* kept = pictures->textureFor(key)) {
        CCRect rect;
        rect.size = kept->getContentSize();
        setTextureShowing(kept, rect);
        return;
    }
    CCTexture2D* texture = new CCTexture2D();
    // The texture releases itself when the text renders larger than a
    // texture may be; the extra reference tells that case apart.
    texture->retain();
    bool rendered =
        texture->initWithText(m_string.c_str(), box, m_hAlignment, m_vAlignment, getFontName(), m_fFontSize);
    // The count is 1 after new and 2 after the extra retain. When the texture has released itself
    // it is back to 1, which this test detects, and the release below then destroys it.
    if (!rendered && texture->isSingleReference()) {
        // Too large to show: the label shows nothing rather than stale text.
        texture->release();
        setTextureShowing(nullptr, ccZeroRect);
        return;
    }
    // Gives back the extra reference only. The one from new has to last until the sprite and the
    // cache have had the chance to take their own, which is why the final release comes after both
    // calls.
    texture->release();
    CCRect rect;
    rect.size = texture->getContentSize();
    setTextureShowing(texture, rect);
    pictures->keep(key, texture);
    texture->release();
}

}  // namespace engine
