#pragma once

#include <string>

#include "engine/base/CCGeometry.h"
#include "engine/base/CCHandlers.h"
#include "engine/render/ccTypes.h"
#include "engine/scene/CCNode.h"
#include "game/ui/desktop/HGTextOverlay.h"

class HGNativeTextField;

// What a panel hears of its text field.
class HGNativeTextFieldDelegate {
public:
    virtual ~HGNativeTextFieldDelegate() = default;
    virtual void onTextFieldBeginEditing(HGNativeTextField* sender) { (void)sender; }
    virtual void onTextFieldEndEditing(HGNativeTextField* sender) { (void)sender; }
    virtual void onTextFieldReturn(HGNativeTextField* sender) { (void)sender; }
};

// Decides for the field's control: clears the text shown at creation on the
// first edit, limits the length (UTF-16 units; below 1 no limit, and a change
// that would pass it is refused whole), turns Return into a notice, and tells
// the panel when editing begins and ends.
class HGTextFieldHandler : public HGTextOverlayDelegate {
public:
    explicit HGTextFieldHandler(HGNativeTextField* sender) : m_pSender(sender) { }

    bool overlayShouldBeginEditing(HGTextOverlay* overlay) override;
    bool overlayShouldEndEditing(HGTextOverlay* overlay) override;
    bool overlayShouldChangeText(
        HGTextOverlay* overlay, int location, int length, const std::string& replacement) override;

    void setClearPlaceHolder(bool flag) { _flagClearPlaceHolder = flag; }
    bool getClearPlaceHolder() const { return _flagClearPlaceHolder; }
    void setMaxLength(int length) { _maxLength = length; }
    int getMaxLength() const { return _maxLength; }
    void setDelegate(HGNativeTextFieldDelegate* delegate) { m_pDelegate = delegate; }
    HGNativeTextFieldDelegate* getDelegate() const { return m_pDelegate; }

private:
    HGNativeTextFieldDelegate* m_pDelegate = nullptr;  // not owned
    HGNativeTextField* m_pSender;  // not owned
    int _maxLength = 0;
    bool _flagClearPlaceHolder = false;
};

// A single-line text field over the GL view, exactly where the node lies: it
// follows the node's place, size and visibility every frame and is on the
// view while the node is in the running scene. The text given at creation
// acts as a placeholder: the first edit clears it.
class HGNativeTextField : public engine::CCNode {
public:
    ~HGNativeTextField() override;

    static HGNativeTextField* create(
        const char* text, const engine::CCSize& size, const char* fontName, float fontSize);

    void onSceneEnter() override;
    void onSceneExit() override;
    void visit() override;

    // A text keeps the field from being cleared by the first edit; the empty
    // text shows the placeholder and lets the next edit start clean.
    virtual void setText(const char* text);
    virtual const char* getText();
    virtual void setFieldVisible(bool visible);
    virtual int getMaxLength();
    virtual void setMaxLength(int length);
    virtual bool hasNativeView();
    virtual bool openKeyboard();
    virtual bool closeKeyboard();
    // Nothing calls it; Return reaches the panel through onTextFieldReturn.
    virtual void setReturnCallback(engine::CCObject* target, engine::CCCallFuncHandler handler);
    virtual void setTextColor(const engine::ccColor3B& colour);
    virtual void setDelegate(HGNativeTextFieldDelegate* delegate);
    virtual void setSecureEntry(bool secure);
    // 1 Done, 2 Send, 3 Search, 4 Go; anything else leaves it as it was.
    void setReturnKeyType(int kind);

    HGTextOverlay* getNativeField() const { return m_pField; }
    HGTextFieldHandler* getHandler() const { return m_pHandler; }

protected:
    HGNativeTextField() = default;
    bool initWithText(const char* text, const engine::CCSize& size, const char* fontName, float fontSize);

    HGTextOverlay* m_pField = nullptr;  // retained
    HGTextFieldHandler* m_pHandler = nullptr;  // owned
    std::string m_placeholder;
};
