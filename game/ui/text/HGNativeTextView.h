#pragma once

#include "engine/base/CCGeometry.h"
#include "game/ui/text/HGNativeTextInput.h"

class HGNativeTextView;

// What a panel hears of its text view.
class HGNativeTextViewDelegate {
public:
    virtual ~HGNativeTextViewDelegate() = default;
    virtual void onTextViewBeginEditing(HGNativeTextView* sender) { (void)sender; }
    virtual void onTextViewEndEditing(HGNativeTextView* sender) { (void)sender; }
    virtual void onTextViewReturn(HGNativeTextView* sender) { (void)sender; }
};

// The text input handler that tells the view's delegate.
class HGTextViewHandler : public HGTextInputHandler {
public:
    explicit HGTextViewHandler(HGNativeTextView* sender) : m_pSender(sender) { }

    void setDelegate(HGNativeTextViewDelegate* delegate) { m_pDelegate = delegate; }
    HGNativeTextViewDelegate* getDelegate() const { return m_pDelegate; }

protected:
    void notifyBeginEditing() override;
    void notifyEndEditing() override;
    void notifyReturn() override;

private:
    HGNativeTextViewDelegate* m_pDelegate = nullptr;  // not owned
    HGNativeTextView* m_pSender;  // not owned
};

// The multi-line sibling of the text field: the text wraps inside the
// node's box, Return ends editing and never enters a line break (it reaches
// the panel through onTextViewReturn), and there is neither secret entry nor
// a choice of Return key.
class HGNativeTextView : public HGNativeTextInput {
public:
    static HGNativeTextView* create(
        const char* text, const engine::CCSize& size, const char* fontName, float fontSize);

    virtual void setDelegate(HGNativeTextViewDelegate* delegate);

    HGTextOverlay* getNativeView() const { return m_pOverlay; }
    HGTextViewHandler* getHandler() const { return static_cast<HGTextViewHandler*>(m_pHandler); }

protected:
    HGNativeTextView() = default;
    bool initWithText(const char* text, const engine::CCSize& size, const char* fontName, float fontSize);
};
