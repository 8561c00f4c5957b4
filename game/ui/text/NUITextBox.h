#pragma once

#include <string>
#include <vector>

#include "engine/base/CCGeometry.h"
#include "engine/scene/CCLayer.h"
#include "game/foundation/json/JsonBox.h"

namespace engine {
class CCArray;
}

// A text laid out as a block of small labels, word by word, inside a width:
// lines break at newlines and where a word does not fit, never before a
// punctuation mark of the closing kind, and two inline tags colour the text
// that follows ("##C(r,g,b)##") or put a picture of the UI sheet into the
// line at text height ("##I(frame)##"). Chinese text breaks between any two
// characters, Western text between words.
//
// The children hang down from the box's origin (their top-left corners at
// y <= 0), so callers anchor the box at its top. The box never takes touches.
class NUITextBox : public engine::CCLayer {
public:
    NUITextBox();
    ~NUITextBox() override;

    // Null when the layer cannot be made.
    static NUITextBox* create(
        const char* text, const char* fontName, float fontSize, const engine::CCSize& size);
    // Only the width of `size` shapes the layout.
    bool initWithText(const char* text, const char* fontName, float fontSize, const engine::CCSize& size);
    bool init() override;

    float getInverseScale() const { return m_fInverseScale; }
    void setInverseScale(float scale) { m_fInverseScale = scale; }

    void update(float dt) override;
    void onSceneEnter() override;
    void onSceneExit() override;
    bool touchBegan(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchMoved(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchEnded(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchCancelled(engine::CCTouch* touch, engine::CCEvent* event) override;

    // The pieces a text is laid out by: a Western word with the one space
    // that ends it, a lone space, one multi-byte character, a newline, a tag.
    // Bytes are kept exactly; a byte that cannot begin a UTF-8 character is a
    // piece of its own, and a character cut off by the end of the text ends
    // there.
    static std::vector<std::string> splitTokens(const char* text, size_t length);

    // What the last layout cut the text into ({"words": [...]}).
    const JsonBox::JsonValue& getTokenHolder() const { return m_tokens; }
    int getLineCount() const { return m_nLineCount; }
    const std::string& getFontName() const { return m_fontName; }

private:
    void layOut(const char* text, const engine::CCSize& size, float fontSize);

    JsonBox::JsonValue m_tokens;
    engine::CCArray* m_pLines = nullptr;  // retained; one array of nodes per line
    int m_nLineCount = 0;
    std::string m_fontName;
    float m_fRevealCounter = 0.0f;
    std::string m_revealText;
    int m_nRevealLimit = 32;
    float m_fInverseScale = 1.0f;
};
