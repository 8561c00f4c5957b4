#pragma once

#include "engine/base/CCGeometry.h"
#include "game/ui/text/HGNativeTextInput.h"

class HGNativeTextField;

// What a panel hears of its text field.
class HGNativeTextFieldDelegate {
public:
    virtual ~HGNativeTextFieldDelegate() = default;
    virtual void onTextFieldBeginEditing(HGNativeTextField* sender) { (void)sender; }
    virtual void onTextFieldEndEditing(HGNativeTextField* sender) { (void)sender; }
    virtual void onTextFieldReturn(HGNativeTextField* sender) { (void)sender; }
};

// The text input handler that tells the field's delegate.
class HGTextFieldHandler : public HGTextInputHandler {
public:
    explicit HGTextFieldHandler(HGNativeTextField* sender) : m_pSender(sender) { }

    void setDelegate(HGNativeTextFieldDelegate* delegate) { m_pDelegate = delegate; }
    HGNativeTextFieldDelegate* getDelegate() const { return m_pDelegate; }

protected:
    void notifyBeginEditing() override;
    void notifyEndEditing() override;
    void notifyReturn() override;

private:
    HGNativeTextFieldDelegate* m_pDelegate = nullptr;  // not owned
    HGNativeTextField* m_pSender;  // not owned
};

// The single-line text control, with secret entry and a choice of Return
// key. Return reaches the panel through onTextFieldReturn.
class HGNativeTextField : public HGNativeTextInput {
public:
    static HGNativeTextField* create(
        const char* text, const engine::CCSize& size, const char* fontName, float fontSize);

    virtual void setDelegate(HGNativeTextFieldDelegate* delegate);
    virtual void setSecureEntry(bool secure);
    // 1 Done, 2 Send, 3 Search, 4 Go; anything else leaves it as it was.
    void setReturnKeyType(int kind);

    HGTextOverlay* getNativeField() const { return m_pOverlay; }
    HGTextFieldHandler* getHandler() const { return static_cast<HGTextFieldHandler*>(m_pHandler); }

protected:
    HGNativeTextField() = default;
    bool initWithText(const char* text, const engine::CCSize& size, const char* fontName, float fontSize);
};
