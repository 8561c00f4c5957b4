#ifndef ENGINE_SCENE_CCTEXTFIELDTTF_H
#define ENGINE_SCENE_CCTEXTFIELDTTF_H

// A system-font label that edits its own text from the keyboard: typed text
// is appended, backspace removes the last whole UTF-8 character, a typed
// line feed gives up the keyboard. While empty it shows a placeholder in the
// placeholder colour.

#include <string>

#include "engine/input/CCIMEDelegate.h"
#include "engine/text/CCLabelTTF.h"

namespace engine {

class CCTextFieldTTF;

// Told before every step of a text field; returning true refuses it.
class CCTextFieldListener {
public:
    virtual ~CCTextFieldListener() = default;
    virtual bool refuseAttach(CCTextFieldTTF* sender)
    {
        (void)sender;
        return false;
    }
    virtual bool refuseDetach(CCTextFieldTTF* sender)
    {
        (void)sender;
        return false;
    }
    virtual bool refuseInsert(CCTextFieldTTF* sender, const char* text, int length)
    {
        (void)sender;
        (void)text;
        (void)length;
        return false;
    }
    // `text` points at the bytes to be deleted, inside the field's text.
    virtual bool refuseDelete(CCTextFieldTTF* sender, const char* text, int length)
    {
        (void)sender;
        (void)text;
        (void)length;
        return false;
    }
    virtual bool refuseDraw(CCTextFieldTTF* sender)
    {
        (void)sender;
        return false;
    }
};

class CCTextFieldTTF : public CCLabelTTF, public CCIMEDelegate {
public:
    CCTextFieldTTF();
    ~CCTextFieldTTF() override;

    static CCTextFieldTTF* textFieldWithPlaceHolder(const char* placeholder, const CCSize& dimensions,
        CCTextHAlignment alignment, const char* fontName, float fontSize);
    static CCTextFieldTTF* textFieldWithPlaceHolder(
        const char* placeholder, const char* fontName, float fontSize);

    bool initWithPlaceholderText(const char* placeholder, const CCSize& dimensions,
        CCTextHAlignment alignment, const char* fontName, float fontSize);

    // The input text; the label shows it, or the placeholder while it is empty.
    void setString(const char* text) override;
    const char* getString() override;

    void draw() override;

    // With a GL view the keyboard is shown or hidden along.
    bool attachWithIME() override;
    bool detachWithIME() override;

    CCTextFieldListener* getFieldDelegate() const { return m_pDelegate; }
    void setFieldDelegate(CCTextFieldListener* listener) { m_pDelegate = listener; }
    // UTF-8 characters of the input text.
    int getCharCount() const { return m_nCharCount; }
    const ccColor3B& getColorSpaceHolder() const { return m_ColorSpaceHolder; }
    void setColorSpaceHolder(const ccColor3B& color) { m_ColorSpaceHolder = color; }
    void setPlaceHolder(const char* text);
    const char* getPlaceHolder() const { return m_pPlaceHolder.c_str(); }

    bool mayAttachWithIME() override;
    bool mayDetachWithIME() override;
    void insertText(const char* text, int length) override;
    void deleteBackward() override;
    const char* contentText() override;

private:
    CCTextFieldListener* m_pDelegate = nullptr;  // not owned
    int m_nCharCount = 0;
    ccColor3B m_ColorSpaceHolder = {127, 127, 127};
    std::string m_pInputText;
    std::string m_pPlaceHolder;
};

}  // namespace engine

#endif
