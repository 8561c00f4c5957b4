#ifndef ENGINE_SCENE_CCLABELBMFONT_H
#define ENGINE_SCENE_CCLABELBMFONT_H

// Text drawn from a bitmap font: one glyph sprite per character, cut from
// the font's page image and batched into one draw call. Lines break at line
// feeds and, with a width, at spaces (or anywhere); each line aligns left,
// centre or right. The glyph of the character at index k of the laid-out
// text carries the tag k; glyphs are reused by index and never removed.

#include <string>
#include <vector>

#include "engine/base/CCGeometry.h"
#include "engine/render/CCProtocols.h"
#include "engine/render/CCTexture2D.h"
#include "engine/sprites/CCSpriteBatchNode.h"
#include "engine/text/CCBMFontConfiguration.h"

namespace engine {

const float kCCLabelAutomaticWidth = -1.0f;

class CCSprite;

class CCLabelBMFont : public CCSpriteBatchNode, public CCLabelProtocol, public CCRGBAProtocol {
public:
    CCLabelBMFont();
    ~CCLabelBMFont() override;

    // An empty label without a font.
    static CCLabelBMFont* create();
    // Null when the font's descriptor or page image cannot be loaded.
    static CCLabelBMFont* create(const char* text, const char* fntFile, float width = kCCLabelAutomaticWidth,
        CCTextHAlignment alignment = kCCTextAlignmentLeft);
    static CCLabelBMFont* create(const char* text, const char* fntFile, float width,
        CCTextHAlignment alignment, const CCPoint& imageOffset);

    bool init();
    bool initWithText(const char* text, const char* fntFile, float width, CCTextHAlignment alignment,
        const CCPoint& imageOffset);

    // Drops every cached font descriptor.
    static void purgeCachedData();

    // CCRGBAProtocol: applied to every glyph.
    uint8_t getOpacity() override { return m_cOpacity; }
    void setOpacity(uint8_t opacity) override;
    const ccColor3B& getColor() override { return m_tColor; }
    void setColor(const ccColor3B& color) override;
    bool isOpacityModifyRGB() override { return m_bIsOpacityModifyRGB; }
    void setOpacityModifyRGB(bool value) override;

    // CCLabelProtocol.
    void setString(const char* text) override;
    const char* getString() override { return m_sInitialString.c_str(); }
    virtual void setString(const char* text, bool fromUpdate);
    virtual void updateString(bool fromUpdate);
    virtual void setCString(const char* text) { setString(text); }

    // Breaks lines within the width and aligns them.
    virtual void layoutLines();
    virtual void setAlignment(CCTextHAlignment alignment);
    CCTextHAlignment getAlignment() const { return m_pAlignment; }
    // Points; 0 or less means no breaking.
    virtual void setWidth(float width);
    float getWidth() const { return m_fWidth; }
    virtual void setLineBreakWithoutSpace(bool breakWithoutSpace);
    bool isLineBreakWithoutSpace() const { return m_bLineBreakWithoutSpaces; }
    virtual void setScale(float scale);
    void setScaleX(float scale) override;
    void setScaleY(float scale) override;
    void setAnchorPoint(const CCPoint& point) override;

    void setFntFile(const char* fntFile);
    const char* getFntFile() const { return m_sFntFile.c_str(); }
    CCBMFontConfiguration* getConfiguration() const { return m_pConfiguration; }

    // The laid-out text: decoded codes with the line feeds that breaking put in.
    const std::vector<unsigned short>& getDisplayText() const { return m_sString; }
    // The glyph of the character at that index of the laid-out text, or null.
    CCSprite* glyphAt(unsigned int index);

    void createFontChars() { buildGlyphSprites(); }

protected:
    void buildGlyphSprites();
    void breakLines();
    void alignLines();
    void hideAllGlyphs();

    uint8_t m_cOpacity = 255;
    ccColor3B m_tColor = {255, 255, 255};
    bool m_bIsOpacityModifyRGB = false;
    std::vector<unsigned short> m_sString;  // display text, no terminator
    std::string m_sFntFile;
    std::string m_sInitialString;
    CCTextHAlignment m_pAlignment = kCCTextAlignmentLeft;
    float m_fWidth = kCCLabelAutomaticWidth;
    CCBMFontConfiguration* m_pConfiguration = nullptr;  // retained
    bool m_bLineBreakWithoutSpaces = false;
    CCPoint m_tImageOffset;
};

// UTF-8 to 16-bit codes. A malformed sequence gives 0xFFFF; a sequence cut
// short by the end of the text gives 0xFFFF and ends the text.
std::vector<unsigned short> cc_utf8_to_utf16(const char* text);

}  // namespace engine

#endif
