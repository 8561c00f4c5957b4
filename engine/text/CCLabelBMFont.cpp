/*
 * Turns a text into glyph sprites and lays them out in lines. Setting the text decodes it into the
 * display codes, hides the old glyphs and places one sprite per code, then runs the layout, which
 * starts again from the original text, may insert line feeds, rebuilds the sprites and shifts each
 * line for its alignment. Both layout steps read sprite positions by text index, so the sprites
 * must match the display codes whenever a step starts. Changing the width, scale, alignment or
 * break mode repeats the whole layout, because the breaks are never edited in place.
 */
#include "engine/text/CCLabelBMFont.h"

#include <cstring>

#include "engine/base/CCArray.h"
#include "engine/render/CCTextureCache.h"
#include "engine/scene/CCDirector.h"
#include "engine/sprites/CCSprite.h"

namespace engine {

namespace {

// Line feed (0x0A) counts as whitespace here, so trimming the end of a text also removes line
// feeds. breakLines relies on this when it trims before adding a break.
bool isWhitespace(unsigned short c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
        (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
        c == 0x3000;
}

void trimTrailingWhitespace(std::vector<unsigned short>& codes)
{
    while (!codes.empty() && isWhitespace(codes.back()))
        codes.pop_back();
}

void append(std::vector<unsigned short>& to, const std::vector<unsigned short>& from)
{
    to.insert(to.end(), from.begin(), from.end());
}

}  // namespace

// Decodes by the length that the lead byte announces. For example, the bytes C3 A9 give 0x03 from
// the lead, then (3 << 6) | 0x29 = 0xE9. A null text gives no codes. Each code uses up at least
// one byte, so the result is never longer than the input.
std::vector<unsigned short> cc_utf8_to_utf16(const char* text)
{
    std::vector<unsigned short> codes;
    if (!text)
        return codes;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        unsigned char lead = *p;
        int length;
        unsigned int code;
        if (lead < 0x80) {
            codes.push_back(lead);
            ++p;
            continue;
        } else if (lead >= 0xC0 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF7) {
            length = 4;
            code = lead & 0x07;
        } else if (lead >= 0xF8 && lead <= 0xFB) {
            length = 5;
            code = lead & 0x03;
        } else if (lead == 0xFC || lead == 0xFD) {
            length = 6;
            code = lead & 0x01;
        } else {
            codes.push_back(0xFFFF);  // no lead byte
            ++p;
            continue;
        }
        bool valid = true;
        for (int i = 1; i < length; ++i) {
            // Testing for the terminator before each following byte keeps the loop from reading
            // past the end of the text.
            if (p[i] == 0) {
                // Cut short by the end of the text: nothing follows.
                codes.push_back(0xFFFF);
                return codes;
            }
            // A wrong following byte only marks the sequence as bad. The full announced length is
            // still skipped, so the whole sequence yields a single 0xFFFF.
            if ((p[i] & 0xC0) != 0x80)
                valid = false;
            code = (code << 6) | (p[i] & 0x3F);
        }
        codes.push_back(valid ? (unsigned short)code : 0xFFFF);
        p += length;
    }
    return codes;
}

CCLabelBMFont::CCLabelBMFont() = default;

CCLabelBMFont::~CCLabelBMFont()
{
    if (m_pConfiguration)
        m_pConfiguration->release();
}

// A label that fails to initialise is deleted directly, since nothing else refers to it yet; one
// that succeeds is handed to the autorelease pool, so the caller must retain it to keep it.
CCLabelBMFont* CCLabelBMFont::create()
{
    CCLabelBMFont* label = new CCLabelBMFont();
    if (label->init()) {
        label->autorelease();
        return label;
    }
    delete label;
    return nullptr;
}

CCLabelBMFont* CCLabelBMFont::create(
    const char* text, const char* fntFile, float width, CCTextHAlignment alignment)
{
    return create(text, fntFile, width, alignment, ccZeroPoint);
}

CCLabelBMFont* CCLabelBMFont::create(const char* text, const char* fntFile, float width,
    CCTextHAlignment alignment, const CCPoint& imageOffset)
{
    CCLabelBMFont* label = new CCLabelBMFont();
    if (label->initWithText(text, fntFile, width, alignment, imageOffset)) {
        label->autorelease();
        return label;
    }
    delete label;
    return nullptr;
}

bool CCLabelBMFont::init()
{
    return initWithText(nullptr, nullptr, kCCLabelAutomaticWidth, kCCTextAlignmentLeft, ccZeroPoint);
}

bool CCLabelBMFont::initWithText(const char* text, const char* fntFile, float width,
    CCTextHAlignment alignment, const CCPoint& imageOffset)
{
    CCTexture2D* texture = nullptr;
    if (fntFile) {
        CCBMFontConfiguration* configuration = loadFntConfiguration(fntFile);
        if (!configuration)
            return false;  // the descriptor cannot be read
        // Retain comes before release so that the descriptor survives when the label is
        // initialised again with the one it already holds.
        configuration->retain();
        if (m_pConfiguration)
            m_pConfiguration->release();
        m_pConfiguration = configuration;
        m_sFntFile = fntFile;
        texture = CCTextureCache::sharedTextureCache()->addImage(m_pConfiguration->getAtlasName());
    } else {
        texture = new CCTexture2D();
        texture->autorelease();
    }
    if (!text)
        text = "";
    // The byte length serves as the sprite capacity. It is an upper bound, as the decoder never
    // produces more codes than bytes.
    if (!CCSpriteBatchNode::initWithTexture(texture, (unsigned int)std::strlen(text)))
        return false;

    m_pAlignment = alignment;
    m_tImageOffset = imageOffset;
    m_fWidth = width;
    m_cOpacity = 255;
    m_tColor = ccWHITE;
    setContentSize(ccZeroSize);
    m_bIsOpacityModifyRGB = getTexture() && getTexture()->hasPremultipliedAlpha();

    // The alignment, width, colour and opacity have to be stored before this call, because it
    // builds and lays out the glyphs from them.
    setString(text);
    setAnchorPoint(CCPoint(0.5f, 0.5f));
    return true;
}

// Labels already in use keep working, since each one holds its own reference to its descriptor.
void CCLabelBMFont::purgeCachedData()
{
    removeFntConfigurations();
}

CCSprite* CCLabelBMFont::glyphAt(unsigned int index)
{
    return dynamic_cast<CCSprite*>(getChildByTag((int)index));
}

// ---- text ---------------------------------------------------------------------

void CCLabelBMFont::setString(const char* text)
{
    setString(text, false);
}

void CCLabelBMFont::setString(const char* text, bool fromUpdate)
{
    // The private copy lets a caller pass the pointer from getString(), whose buffer is replaced
    // below.
    std::string copy = text ? text : "";
    m_sString = cc_utf8_to_utf16(copy.c_str());
    m_sInitialString = copy;
    updateString(fromUpdate);
}

void CCLabelBMFont::hideAllGlyphs()
{
    CCObject* child = nullptr;
    CCARRAY_FOREACH(getChildren(), child)
    {
        static_cast<CCNode*>(child)->setVisible(false);
    }
}

// Glyphs left over from a longer text stay hidden, because building shows only the ones it places.
// The flag is true when the layout itself calls, which stops layoutLines and updateString from
// calling each other without end.
void CCLabelBMFont::updateString(bool fromUpdate)
{
    hideAllGlyphs();
    buildGlyphSprites();
    if (!fromUpdate)
        layoutLines();
}

// Works in font pixels and divides by the content scale factor when it stores a position or size.
// The pen starts at the top line and moves down, with y growing upwards: for three lines of height
// 30 the total is 90 and the pen's y goes 60, 30, 0. The content width becomes the furthest pen
// position of any line.
void CCLabelBMFont::buildGlyphSprites()
{
    if (m_sString.empty() || !m_pConfiguration)
        return;
    const float s = CCDirector::sharedDirector()->getContentScaleFactor();
    const float H = (float)m_pConfiguration->getCommonHeight();
    unsigned int lines = 1;
    // The last code is left out of the count, so a line feed at the very end adds no height.
    for (size_t k = 0; k + 1 < m_sString.size(); ++k)
        if (m_sString[k] == '\n')
            ++lines;
    const float totalHeight = H * (float)lines;
    float penX = 0.0f;
    float penY = H * (float)lines - H;
    float longestLine = 0.0f;

    for (size_t k = 0; k < m_sString.size(); ++k) {
        unsigned short c = m_sString[k];
        if (c == '\n') {
            penX = 0.0f;
            penY -= H;
            continue;
        }
        const CCBMFontCharDef* definition = m_pConfiguration->getCharDef(c);
        if (!definition)
            continue;  // the font has no such character: nothing is drawn for it

        CCRect rect(definition->rect.origin.x / s, definition->rect.origin.y / s,
            definition->rect.size.width / s, definition->rect.size.height / s);
        rect.origin.x += m_tImageOffset.x;
        rect.origin.y += m_tImageOffset.y;

        // A line feed or a character missing from the font leaves its index without a visible
        // glyph, so code that looks glyphs up by index has to check for null and for visibility.
        CCSprite* glyph = glyphAt((unsigned int)k);
        if (glyph) {
            glyph->setTextureRect(rect, false, rect.size);
            glyph->setVisible(true);
            glyph->setOpacity(255);
        } else {
            glyph = new CCSprite();
            glyph->initWithTexture(getTexture(), rect);
            addChild(glyph, 0, (int)k);
            // Drops the reference from new; the glyph now lives on as a child of the batch node.
            glyph->release();
        }

        // Positions are glyph centres. With the pen at 10, an offset of 2 and a width of 16, x is
        // 10 + 2 + 8 = 20. In y the offset counts down from the top of the line: height 32, offset
        // 4 and a glyph 20 high give 28 - 10 = 18 above the line's bottom. The factor s turns the
        // rect's height back into pixels.
        float x = penX + definition->xOffset + definition->rect.size.width * 0.5f;
        float y = penY + (H - definition->yOffset) - rect.size.height * 0.5f * s;
        glyph->setPosition(CCPoint(x / s, y / s));

        penX += definition->xAdvance;

        glyph->setOpacityModifyRGB(m_bIsOpacityModifyRGB);
        glyph->setColor(m_tColor);
        if (m_cOpacity != 255)
            glyph->setOpacity(m_cOpacity);

        if (penX > longestLine)
            longestLine = penX;
    }
    setContentSize(CCSize(longestLine / s, totalHeight / s));
}

// Starts from the original text each time, so breaks and shifts of an earlier layout do not pile
// up. Breaking measures the unbroken lines, and because each inserted line feed moves the indices
// after it, the sprites are rebuilt before the lines are aligned.
void CCLabelBMFont::layoutLines()
{
    std::string initial = m_sInitialString;
    setString(initial.c_str(), true);
    if (m_fWidth > 0.0f) {
        breakLines();
        updateString(true);
    }
    if (m_pAlignment != kCCTextAlignmentLeft)
        alignLines();
}

// Rewrites the display text with line feeds where lines must break to stay
// within the width. Every glyph is either placed on the current line or
// moves the break before it, and a glyph that starts a line is always
// placed, so each step makes progress.
void CCLabelBMFont::breakLines()
{
    // Indices in the loop refer to this unbroken text, which the existing sprites match. Finished
    // holds the output so far, and word holds the codes since the last possible break.
    const std::vector<unsigned short> text = m_sString;
    std::vector<unsigned short> finished, word;
    finished.reserve(text.size() * 2);
    bool wordStarted = false, lineStarted = false;
    float wordStart = -1.0f, lineStart = -1.0f;
    // Glyph positions are multiplied by the horizontal scale, so the width limits the label as
    // scaled, not its unscaled size.
    const float scaleX = getScaleX();

    size_t i = 0;
    while (i < text.size()) {
        unsigned short c = text[i];
        if (c == '\n') {
            trimTrailingWhitespace(word);
            word.push_back('\n');
            append(finished, word);
            word.clear();
            wordStarted = lineStarted = false;
            wordStart = lineStart = -1.0f;
            ++i;
            continue;
        }
        CCSprite* glyph = glyphAt((unsigned int)i);
        if (!glyph || !glyph->isVisible()) {
            // A character without a glyph takes no room.
            word.push_back(c);
            ++i;
            continue;
        }
        const float halfWidth = glyph->getContentSize().width * scaleX * glyph->getAnchorPoint().x;
        const float left = glyph->getPosition().x * scaleX - halfWidth;
        const float right = glyph->getPosition().x * scaleX + halfWidth;

        if (!wordStarted)
            wordStart = left;
        const bool firstOnLine = !lineStarted;
        if (!lineStarted)
            lineStart = wordStart;

        // Whitespace is accepted even beyond the width, since it is trimmed if a break follows. It
        // closes the word, so a later overflow moves only what comes after it.
        if (isWhitespace(c)) {
            word.push_back(c);
            append(finished, word);
            word.clear();
            ++i;
            wordStarted = false;
            lineStarted = true;
            wordStart = -1.0f;
        } else if (right - lineStart <= m_fWidth) {
            word.push_back(c);
            ++i;
            wordStarted = lineStarted = true;
        } else if (!m_bLineBreakWithoutSpaces) {
            // The word moves to the next line as a whole.
            word.push_back(c);
            // When nothing but spaces comes before the word, a break would only leave an empty
            // line, so those spaces are dropped instead. This also covers a first word that is
            // wider than the limit: it stays whole and overflows.
            bool onlySpaces = true;
            for (unsigned short f : finished)
                if (f != ' ') {
                    onlySpaces = false;
                    break;
                }
            if (!onlySpaces) {
                // Trimming also takes a line feed already at the end, so a long word that
                // overflows at several glyphs still gets one break before it.
                trimTrailingWhitespace(finished);
                if (!finished.empty())
                    finished.push_back('\n');
            } else {
                finished.clear();
            }
            ++i;
            // The line start is taken anew from wordStart at the next glyph, which is why
            // wordStarted stays true.
            lineStarted = false;
            lineStart = -1.0f;
            wordStarted = true;
        } else if (firstOnLine && word.empty()) {
            // A glyph wider than the width alone: it takes a line of its own.
            word.push_back(c);
            ++i;
            wordStarted = lineStarted = true;
        } else {
            // Break inside the word; the same glyph starts the next line.
            trimTrailingWhitespace(word);
            word.push_back('\n');
            append(finished, word);
            word.clear();
            wordStarted = lineStarted = false;
            wordStart = lineStart = -1.0f;
        }
    }
    append(finished, word);
    m_sString = finished;
}

// Shifts each line within the content width, which is that of the longest line and not the width
// limit. For a content width of 200 and a line of 120, centring moves the glyphs by 40 and right
// alignment by 80. It expects freshly built, left-aligned glyphs, since the shift is added to the
// current position.
void CCLabelBMFont::alignLines()
{
    const float contentWidth = getContentSize().width;
    size_t lineBegin = 0;
    // The loop runs one step past the last code so that the final line, which has no line feed
    // after it, is aligned as well.
    for (size_t k = 0; k <= m_sString.size(); ++k) {
        if (k < m_sString.size() && m_sString[k] != '\n')
            continue;
        // The line is [lineBegin, k); its width ends at its last glyph's right edge.
        CCSprite* last = nullptr;
        for (size_t j = k; j > lineBegin && !last; --j) {
            CCSprite* glyph = glyphAt((unsigned int)(j - 1));
            if (glyph && glyph->isVisible())
                last = glyph;
        }
        if (last) {
            float lineWidth = last->getPosition().x + last->getContentSize().width / 2.0f;
            float shift = 0.0f;
            if (m_pAlignment == kCCTextAlignmentCenter)
                shift = contentWidth / 2.0f - lineWidth / 2.0f;
            else if (m_pAlignment == kCCTextAlignmentRight)
                shift = contentWidth - lineWidth;
            if (shift != 0.0f) {
                for (size_t j = lineBegin; j < k; ++j) {
                    CCSprite* glyph = glyphAt((unsigned int)j);
                    if (glyph && glyph->isVisible())
                        glyph->setPosition(CCPoint(glyph->getPosition().x + shift, glyph->getPosition().y));
                }
            }
        }
        lineBegin = k + 1;
    }
}

// ---- properties ---------------------------------------------------------------

void CCLabelBMFont::setAlignment(CCTextHAlignment alignment)
{
    m_pAlignment = alignment;
    layoutLines();
}

void CCLabelBMFont::setWidth(float width)
{
    m_fWidth = width;
    layoutLines();
}

void CCLabelBMFont::setLineBreakWithoutSpace(bool breakWithoutSpace)
{
    m_bLineBreakWithoutSpaces = breakWithoutSpace;
    layoutLines();
}

void CCLabelBMFont::setScale(float scale)
{
    CCNode::setScale(scale);
    layoutLines();
}

// The horizontal scale enters the width test in breakLines, so a new scale can move the breaks.
void CCLabelBMFont::setScaleX(float scale)
{
    CCSpriteBatchNode::setScaleX(scale);
    layoutLines();
}

void CCLabelBMFont::setScaleY(float scale)
{
    CCSpriteBatchNode::setScaleY(scale);
    layoutLines();
}

void CCLabelBMFont::setAnchorPoint(const CCPoint& point)
{
    if (point.x == getAnchorPoint().x && point.y == getAnchorPoint().y)
        return;
    CCSpriteBatchNode::setAnchorPoint(point);
    layoutLines();
}

void CCLabelBMFont::setFntFile(const char* fntFile)
{
    if (!fntFile || m_sFntFile == fntFile)
        return;
    CCBMFontConfiguration* configuration = loadFntConfiguration(fntFile);
    if (!configuration)
        return;  // keep the font in use
    m_sFntFile = fntFile;
    // The new descriptor is retained before the old one is released, as in initWithText.
    configuration->retain();
    if (m_pConfiguration)
        m_pConfiguration->release();
    m_pConfiguration = configuration;
    setTexture(CCTextureCache::sharedTextureCache()->addImage(m_pConfiguration->getAtlasName()));
    buildGlyphSprites();
}

// ---- colour -------------------------------------------------------------------

void CCLabelBMFont::setColor(const ccColor3B& color)
{
    // The value is stored as well as applied, because glyphs created or reused later take it from
    // here in buildGlyphSprites.
    m_tColor = color;
    CCObject* child = nullptr;
    CCARRAY_FOREACH(getChildren(), child)
    {
        if (CCRGBAProtocol* rgba = dynamic_cast<CCRGBAProtocol*>(child))
            rgba->setColor(color);
    }
}

void CCLabelBMFont::setOpacity(uint8_t opacity)
{
    m_cOpacity = opacity;
    CCObject* child = nullptr;
    CCARRAY_FOREACH(getChildren(), child)
    {
        if (CCRGBAProtocol* rgba = dynamic_cast<CCRGBAProtocol*>(child))
            rgba->setOpacity(opacity);
    }
}

void CCLabelBMFont::setOpacityModifyRGB(bool value)
{
    m_bIsOpacityModifyRGB = value;
    CCObject* child = nullptr;
    CCARRAY_FOREACH(getChildren(), child)
    {
        if (CCRGBAProtocol* rgba = dynamic_cast<CCRGBAProtocol*>(child))
            rgba->setOpacityModifyRGB(value);
    }
}

}  // namespace engine
