#pragma once

#include <string>

#include "engine/input/CCIMEDelegate.h"
#include "engine/render/ccTypes.h"
#include "engine/scene/CCNode.h"
#include "game/ui/text/HGNativeFrame.h"
#include "game/ui/text/desktop/HGTextOverlayHost.h"

namespace engine {
class CCLabelTTF;
class CCLayerColor;
}  // namespace engine

class HGTextOverlay;

// What the owner of an overlay decides, as a platform text control asks its
// delegate: whether editing may begin or end, and whether a change may be
// made. Ranges are in UTF-16 units of the current text.
class HGTextOverlayDelegate {
public:
    virtual ~HGTextOverlayDelegate() = default;
    virtual bool overlayShouldBeginEditing(HGTextOverlay* overlay) = 0;
    virtual bool overlayShouldEndEditing(HGTextOverlay* overlay) = 0;
    virtual bool overlayShouldChangeText(
        HGTextOverlay* overlay, int location, int length, const std::string& replacement) = 0;
};

// The desktop's stand-in for a platform text control over the GL view: a
// box of engine labels drawn above the whole scene at a frame given in view
// points, fed by the typed text the window receives (SDL text input). It
// takes the keyboard when tapped or asked to, shows a caret at the end of
// the text while it holds it, and masks the text for secret entry.
class HGTextOverlay : public HGHostedOverlay, public engine::CCIMEDelegate {
public:
    // Single-line (a field) or multi-line (a text view); black text, hidden.
    static HGTextOverlay* create(bool multiline);

    // The frame in view points (top-left origin).
    void setFrame(const HGNativeFrame& frame);
    const HGNativeFrame& getFrame() const { return m_frame; }
    void setHidden(bool hidden);
    bool isHidden() const { return m_bHidden; }

    // The text as it is; a single-line overlay keeps no line break.
    void setText(const char* text);
    const std::string& getText() const { return m_text; }
    // What is drawn: the text, or one dot per character for secret entry.
    std::string getShownText() const;

    // Font size in view points; an unknown font name draws the default font.
    void setFont(const char* fontName, float fontSize);
    float getFontSize() const { return m_fFontSize; }
    void setTextColor(const engine::ccColor3B& colour);
    const engine::ccColor3B& getTextColor() const { return m_textColour; }
    void setSecureTextEntry(bool secure);
    bool isSecureTextEntry() const { return m_bSecure; }
    // Only a label on a platform keyboard; kept for what asks.
    void setReturnKeyType(int kind) { m_nReturnKeyType = kind; }
    int getReturnKeyType() const { return m_nReturnKeyType; }
    bool isMultiline() const { return m_bMultiline; }

    // Not retained.
    void setDelegate(HGTextOverlayDelegate* delegate) { m_pDelegate = delegate; }

    // Above the GL view, or taken off it (which also gives the keyboard up).
    void addToView();
    void removeFromView();
    bool isInView() const { return m_bInView; }

    // Takes the keyboard (and turns text input on); only an overlay in the
    // view can. Giving it up asks the delegate first; an overlay that does not
    // hold the keyboard gives it up at once.
    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool isFirstResponder() const;
    bool isCaretShown() const;

    // The frame in the scene's coordinates (GL origin, design points).
    engine::CCRect getSceneRect() const;

    // A tap on a shown overlay in the view starts editing there.
    bool takesTapAt(const engine::CCPoint& location) const override;
    void tapped() override { becomeFirstResponder(); }

    // Typed text reaches the overlay while it holds the keyboard.
    bool mayAttachWithIME() override;
    bool mayDetachWithIME() override;
    void attachedWithIME() override;
    void detachedWithIME() override;
    void insertText(const char* text, int length) override;
    void deleteBackward() override;
    const char* contentText() override { return m_text.c_str(); }

    void visit() override;

    ~HGTextOverlay() override;

private:
    HGTextOverlay() = default;
    bool initOverlay(bool multiline);
    void refresh();

    HGTextOverlayDelegate* m_pDelegate = nullptr;
    HGNativeFrame m_frame;
    bool m_bHidden = true;
    bool m_bInView = false;
    bool m_bMultiline = false;
    bool m_bSecure = false;
    bool m_bHolding = false;
    int m_nReturnKeyType = 1;
    std::string m_text;
    std::string m_fontName;
    float m_fFontSize = 17.0f;
    engine::ccColor3B m_textColour = {0, 0, 0};
    engine::CCLabelTTF* m_pLabel = nullptr;  // child
    std::string m_labelText;  // what m_pLabel was rendered from
    std::string m_labelFontName;
    float m_fLabelFontSize = 0.0f;
    float m_fLabelWrapWidth = 0.0f;
    engine::CCLayerColor* m_pCaret = nullptr;  // child
};

// Counts UTF-16 units of UTF-8 text: two for a character beyond U+FFFF, one
// for any other character or stray byte.
int hgUtf16Length(const std::string& text);
