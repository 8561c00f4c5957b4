#ifndef ENGINE_SCENE_CCLABELTTF_H
#define ENGINE_SCENE_CCLABELTTF_H

// A label drawn with a system or resource font: a sprite whose texture is
// the text rendered anew whenever the text or one of its settings changes.

#include <string>

#include "engine/base/CCGeometry.h"
#include "engine/render/CCProtocols.h"
#include "engine/render/CCTexture2D.h"
#include "engine/sprites/CCSprite.h"

namespace engine {

class CCLabelTTF : public CCSprite, public CCLabelProtocol {
public:
    CCLabelTTF();
    ~CCLabelTTF() override;

    // An empty, left-aligned label in "Helvetica" at 12.
    static CCLabelTTF* create();
    // Centred, top, no box.
    static CCLabelTTF* create(const char* text, const char* fontName, float fontSize);
    static CCLabelTTF* create(const char* text, const char* fontName, float fontSize,
        const CCSize& dimensions, CCTextHAlignment hAlignment);
    static CCLabelTTF* create(const char* text, const char* fontName, float fontSize,
        const CCSize& dimensions, CCTextHAlignment hAlignment, CCTextVAlignment vAlignment);

    bool init() override;
    // Left, top, no box.
    bool initWithText(const char* text, const char* fontName, float fontSize);
    bool initWithText(const char* text, const char* fontName, float fontSize, const CCSize& dimensions,
        CCTextHAlignment hAlignment);
    bool initWithText(const char* text, const char* fontName, float fontSize, const CCSize& dimensions,
        CCTextHAlignment hAlignment, CCTextVAlignment vAlignment);

    // Renders anew unless the text is the same as before.
    void setString(const char* text) override;
    const char* getString() override;

    // Each setter renders anew when the value changed and the text is not empty.
    CCTextHAlignment getHorizontalAlignment() const { return m_hAlignment; }
    void setHorizontalAlignment(CCTextHAlignment alignment);
    CCTextVAlignment getVerticalAlignment() const { return m_vAlignment; }
    void setVerticalAlignment(CCTextVAlignment alignment);
    // Points; (0, 0) lets the text decide its size.
    CCSize getDimensions() const { return m_tDimensions; }
    void setDimensions(const CCSize& dimensions);
    float getFontSize() const { return m_fFontSize; }
    void setFontSize(float fontSize);
    const char* getFontName() const { return m_pFontName ? m_pFontName->c_str() : nullptr; }
    void setFontName(const char* fontName);

protected:
    void rebuildTexture();

    CCSize m_tDimensions;
    CCTextHAlignment m_hAlignment = kCCTextAlignmentCenter;
    CCTextVAlignment m_vAlignment = kCCVerticalTextAlignmentTop;
    std::string* m_pFontName = nullptr;  // owned
    float m_fFontSize = 0.0f;
    std::string m_string;
};

}  // namespace engine

#endif
