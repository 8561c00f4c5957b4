#pragma once

#include <string>

#include "engine/base/CCGeometry.h"
#include "engine/base/CCHandlers.h"
#include "engine/render/ccTypes.h"
#include "engine/scene/CCNode.h"
#include "game/ui/desktop/HGTextOverlay.h"

class HGNativeTextView;

// What a panel hears of its text view.
class HGNativeTextViewDelegate {
public:
    virtual ~HGNativeTextViewDelegate() = default;
    virtual void onTextViewBeginEditing(HGNativeTextView* sender) { (void)sender; }
    virtual void onTextViewEndEditing(HGNativeTextView* sender) { (void)sender; }
    virtual void onTextViewReturn(HGNativeTextView* sender) { (void)sender; }
};

// Decides for the view's control: clears the text shown at creation on the
// first edit, limits the length (UTF-16 units; below 1 no limit, and a change
// that would pass it is refused whole), turns Return into a notice, and tells
// the panel when editing begins and ends.
class HGTextViewHandler : public HGTextOverlayDelegate {
public:
    explicit HGTextViewHandler(HGNativeTextView* sender) : m_pSender(sender) { }

    bool overlayShouldBeginEditing(HGTextOverlay* overlay) override;
    bool overlayShouldEndEditing(HGTextOverlay* overlay) override;
    bool overlayShouldChangeText(
        HGTextOverlay* overlay, int location, int length, const std::string& replacement) override;

    void setClearPlaceHolder(bool flag) { _flagClearPlaceHolder = flag; }
    bool getClearPlaceHolder() const { return _flagClearPlaceHolder; }
    void setMaxLength(int length) { _maxLength = length; }
    int getMaxLength() const { return _maxLength; }
    void setDelegate(HGNativeTextViewDelegate* delegate) { m_pDelegate = delegate; }
    HGNativeTextViewDelegate* getDelegate() const { return m_pDelegate; }

private:
    HGNativeTextViewDelegate* m_pDelegate = nullptr;  // not owned
    HGNativeTextView* m_pSender;  // not owned
    int _maxLength = 0;
    bool _flagClearPlaceHolder = false;
};

// The multi-line sibling of the text field: the text wraps inside the
// node's box, Return ends editing and never enters a line break, and there
// is neither secret entry nor a choice of Return key.
class HGNativeTextView : public engine::CCNode {
public:
    ~HGNativeTextView() override;

    static HGNativeTextView* create(
        const char* text, const engine::CCSize& size, const char* fontName, float fontSize);

    void onSceneEnter() override;
    void onSceneExit() override;
    void visit() override;

    // A text keeps the view from being cleared by the first edit; the empty
    // text shows the placeholder and lets the next edit start clean.
    virtual void setText(const char* text);
    virtual const char* getText();
    virtual void setFieldVisible(bool visible);
    virtual int getMaxLength();
    virtual void setMaxLength(int length);
    virtual bool hasNativeView();
    virtual bool openKeyboard();
    virtual bool closeKeyboard();
    // Nothing calls it; Return reaches the panel through onTextViewReturn.
    virtual void setReturnCallback(engine::CCObject* target, engine::CCCallFuncHandler handler);
    virtual void setTextColor(const engine::ccColor3B& colour);
    virtual void setDelegate(HGNativeTextViewDelegate* delegate);

    HGTextOverlay* getNativeView() const { return m_pTextView; }
    HGTextViewHandler* getHandler() const { return m_pHandler; }

protected:
    HGNativeTextView() = default;
    bool initWithText(const char* text, const engine::CCSize& size, const char* fontName, float fontSize);

    HGTextOverlay* m_pTextView = nullptr;  // retained
    HGTextViewHandler* m_pHandler = nullptr;  // owned
    std::string m_placeholder;
};
