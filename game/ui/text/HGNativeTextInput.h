#pragma once

#include <string>

#include "engine/base/CCGeometry.h"
#include "engine/base/CCHandlers.h"
#include "engine/render/ccTypes.h"
#include "engine/scene/CCNode.h"
#include "game/ui/text/desktop/HGTextOverlay.h"

// Decides for a text control: clears the text shown at creation on the
// first edit, limits the length (UTF-16 units; below 1 no limit, and a change
// that would pass it is refused whole), turns Return into a notice (editing
// ends, no line break enters), and tells the owner when editing begins and
// ends. Whom it tells, and by which calls, is the subclass's to say.
class HGTextInputHandler : public HGTextOverlayDelegate {
public:
    bool overlayShouldBeginEditing(HGTextOverlay* overlay) override;
    bool overlayShouldEndEditing(HGTextOverlay* overlay) override;
    bool overlayShouldChangeText(
        HGTextOverlay* overlay, int location, int length, const std::string& replacement) override;

    void setClearPlaceHolder(bool flag) { _flagClearPlaceHolder = flag; }
    bool getClearPlaceHolder() const { return _flagClearPlaceHolder; }
    void setMaxLength(int length) { _maxLength = length; }
    int getMaxLength() const { return _maxLength; }

protected:
    virtual void notifyBeginEditing() = 0;
    virtual void notifyEndEditing() = 0;
    virtual void notifyReturn() = 0;

private:
    int _maxLength = 0;
    bool _flagClearPlaceHolder = false;
};

// A text control over the GL view, exactly where the node lies: it follows
// the node's place, size and visibility every frame and is on the view while
// the node is in the running scene. Under a cover (HGTextCover) it hides and
// gives the keyboard up. The text given at creation acts as a
// placeholder: the first edit clears it. The text field and the text view
// are this control with their own delegate; the view is the multi-line one.
class HGNativeTextInput : public engine::CCNode {
public:
    ~HGNativeTextInput() override;

    void onSceneEnter() override;
    void onSceneExit() override;
    void visit() override;

    // A text keeps the control from being cleared by the first edit; the
    // empty text shows the placeholder and lets the next edit start clean.
    virtual void setText(const char* text);
    virtual const char* getText();
    virtual void setFieldVisible(bool visible);
    virtual int getMaxLength();
    virtual void setMaxLength(int length);
    virtual bool hasNativeView();
    virtual bool openKeyboard();
    virtual bool closeKeyboard();
    // Nothing calls it; Return reaches the panel through its delegate.
    virtual void setReturnCallback(engine::CCObject* target, engine::CCCallFuncHandler handler);
    virtual void setTextColor(const engine::ccColor3B& colour);

    // The label laid under the control that says what to type (kept; null
    // for none): it shows only while the control shows, holds no text and
    // is not being edited, so that what it says is never drawn over what
    // was typed, however the text came (typed, set, or given back).
    void setPlaceholderLabel(engine::CCNode* label);
    engine::CCNode* getPlaceholderLabel() const { return m_pPlaceholderLabel; }

    void setVisible(bool visible) override;

protected:
    HGNativeTextInput() = default;
    // The handler is owned from here on, whether the control can be made or not.
    bool initWithOverlay(const char* text, const engine::CCSize& size, const char* fontName, float fontSize,
        bool multiline, HGTextInputHandler* handler);

    HGTextOverlay* m_pOverlay = nullptr;  // retained
    HGTextInputHandler* m_pHandler = nullptr;  // owned
    std::string m_placeholder;

private:
    void showPlaceholderLabel();

    engine::CCNode* m_pPlaceholderLabel = nullptr;  // retained
    // The font as the node measures it; the overlay's is in the view's
    // points, which change with the window.
    std::string m_fontName;
    float m_fFontSize = 0.0f;
};
