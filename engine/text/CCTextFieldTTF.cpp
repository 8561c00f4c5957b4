/*
 * Keeps a text typed by the user and shows it through the label base class, which draws the
 * placeholder whenever that text is empty. Keyboard events arrive at insertText and
 * deleteBackward, which ask the listener first and then change the text, mostly by way of
 * setString. m_pInputText is the real content, while the base label's string is only what is on
 * screen. The listener is not owned, so it has to outlive the field or be cleared with
 * setFieldDelegate.
 */
#include "engine/text/CCTextFieldTTF.h"

#include <cstring>

#include "engine/input/CCTextInputDispatcher.h"
#include "engine/platform/CCEGLViewProtocol.h"
#include "engine/scene/CCDirector.h"

namespace engine {

namespace {

// Bytes that start a UTF-8 character (anything but 10xxxxxx).
int countCharacters(const char* text, size_t length)
{
    // The two bytes C3 A9 count as one character, because A9 is a continuation byte.
    int count = 0;
    for (size_t i = 0; i < length; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            ++count;
    return count;
}

}  // namespace

CCTextFieldTTF::CCTextFieldTTF() = default;

CCTextFieldTTF::~CCTextFieldTTF()
{
    // The dispatcher is told before the field goes away, so that it does not go on sending
    // keyboard events to a destroyed object.
    CCTextInputDispatcher::sharedTextInputDispatcher()->unregisterDelegate(this);
}

CCTextFieldTTF* CCTextFieldTTF::textFieldWithPlaceHolder(const char* placeholder, const CCSize& dimensions,
    CCTextHAlignment alignment, const char* fontName, float fontSize)
{
    CCTextFieldTTF* field = new CCTextFieldTTF();
    // The field starts with an empty text and gets its placeholder afterwards. Passing the
    // placeholder here would make it the input text, as the initialiser's own comment explains.
    if (!field->initWithPlaceholderText("", dimensions, alignment, fontName, fontSize)) {
        delete field;
        return nullptr;
    }
    field->autorelease();
    if (placeholder)
        field->setPlaceHolder(placeholder);
    return field;
}

CCTextFieldTTF* CCTextFieldTTF::textFieldWithPlaceHolder(
    const char* placeholder, const char* fontName, float fontSize)
{
    CCTextFieldTTF* field = new CCTextFieldTTF();
    if (!field->CCLabelTTF::initWithText("", fontName, fontSize)) {
        delete field;
        return nullptr;
    }
    field->autorelease();
    if (placeholder)
        field->setPlaceHolder(placeholder);
    return field;
}

bool CCTextFieldTTF::initWithPlaceholderText(const char* placeholder, const CCSize& dimensions,
    CCTextHAlignment alignment, const char* fontName, float fontSize)
{
    if (placeholder)
        m_pPlaceHolder = placeholder;
    // The label's initialiser reaches our setString, so the placeholder
    // given here also becomes the input text.
    std::string shown = m_pPlaceHolder;
    return CCLabelTTF::initWithText(
        shown.c_str(), fontName, fontSize, dimensions, alignment, kCCVerticalTextAlignmentTop);
}

void CCTextFieldTTF::setString(const char* text)
{
    m_pInputText = text ? text : "";
    // The qualified call goes straight to the base label; an unqualified one would enter this
    // override again without end.
    CCLabelTTF::setString(m_pInputText.empty() ? m_pPlaceHolder.c_str() : m_pInputText.c_str());
    m_nCharCount = countCharacters(m_pInputText.data(), m_pInputText.size());
}

const char* CCTextFieldTTF::getString()
{
    return m_pInputText.c_str();
}

const char* CCTextFieldTTF::contentText()
{
    return m_pInputText.c_str();
}

void CCTextFieldTTF::setPlaceHolder(const char* text)
{
    m_pPlaceHolder = text ? text : "";
    // With typed text present the new placeholder is only stored; it appears once the text becomes
    // empty.
    if (m_pInputText.empty())
        CCLabelTTF::setString(m_pPlaceHolder.c_str());
}

void CCTextFieldTTF::draw()
{
    if (m_pDelegate && m_pDelegate->refuseDraw(this))
        return;
    if (!m_pInputText.empty()) {
        CCLabelTTF::draw();
        return;
    }
    // The colour is copied before it is overwritten, so the field's own colour is back in place
    // after the placeholder is drawn.
    ccColor3B color = getColor();
    setColor(m_ColorSpaceHolder);
    CCLabelTTF::draw();
    setColor(color);
}

bool CCTextFieldTTF::attachWithIME()
{
    bool attached = CCIMEDelegate::attachWithIME();
    if (attached)
        if (CCEGLViewProtocol* view = CCDirector::sharedDirector()->getOpenGLView())
            view->setKeyboardVisible(true);
    return attached;
}

bool CCTextFieldTTF::detachWithIME()
{
    bool detached = CCIMEDelegate::detachWithIME();
    if (detached)
        if (CCEGLViewProtocol* view = CCDirector::sharedDirector()->getOpenGLView())
            view->setKeyboardVisible(false);
    return detached;
}

bool CCTextFieldTTF::mayAttachWithIME()
{
    return !m_pDelegate || !m_pDelegate->refuseAttach(this);
}

bool CCTextFieldTTF::mayDetachWithIME()
{
    return !m_pDelegate || !m_pDelegate->refuseDetach(this);
}

void CCTextFieldTTF::insertText(const char* text, int length)
{
    if (!text || length <= 0)
        return;
    std::string inserted(text, (size_t)length);
    // Everything after the first line feed is dropped: "ab\ncd" inserts "ab", and the line feed is
    // then handled by itself below.
    size_t newline = inserted.find('\n');
    bool lineFeed = newline != std::string::npos;
    if (lineFeed) {
        inserted.resize(newline);
        length = (int)newline;
    }
    if (length > 0) {
        // A refusal here ends the whole call, so a line feed that came with the text does not
        // close the keyboard either.
        if (m_pDelegate && m_pDelegate->refuseInsert(this, inserted.c_str(), length))
            return;
        m_nCharCount += countCharacters(inserted.data(), inserted.size());
        std::string text = m_pInputText + inserted;
        setString(text.c_str());
    }
    if (lineFeed) {
        if (m_pDelegate && m_pDelegate->refuseInsert(this, "\n", 1))
            return;
        detachWithIME();
    }
}

void CCTextFieldTTF::deleteBackward()
{
    size_t length = m_pInputText.size();
    // An empty text has nothing to delete, and the listener is not asked.
    if (length == 0)
        return;
    // The last character: its continuation bytes and their lead byte. The
    // scan stops at the start of the text even without a lead byte.
    size_t n = 1;
    // For the bytes 61 C3 A9 the scan passes A9 and stops at C3 with n = 2, so both bytes of the
    // last character go and 61 stays.
    while (n < length && (static_cast<unsigned char>(m_pInputText[length - n]) & 0xC0) == 0x80)
        ++n;
    // The listener is asked while the text is still unchanged, because the pointer it gets leads
    // into m_pInputText.
    if (m_pDelegate && m_pDelegate->refuseDelete(this, m_pInputText.c_str() + (length - n), (int)n))
        return;
    if (length > n) {
        std::string text = m_pInputText.substr(0, length - n);
        setString(text.c_str());
    } else {
        m_pInputText.clear();
        m_nCharCount = 0;
        CCLabelTTF::setString(m_pPlaceHolder.c_str());
    }
}

}  // namespace engine
