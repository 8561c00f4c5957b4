/*
 * Keeps a text control that lives outside the scene graph in step with a scene node. The node
 * creates and retains the control, puts it on the view when the scene is entered, takes it off on
 * exit, and copies its own frame and visibility to it on each visit. Edits travel the other way:
 * the control asks the handler, which may refuse a change and passes begin, end and Return on to
 * the panel's delegate. One flag in the handler, set by the first edit or by setText, decides
 * whether the shown text is still a placeholder to be cleared.
 */
#include "game/ui/HGNativeTextField.h"

#include "game/ui/HGNativeFrame.h"

using namespace engine;

// ---- HGTextFieldHandler -----------------------------------------------------

bool HGTextFieldHandler::overlayShouldBeginEditing(HGTextOverlay* overlay)
{
    // The flag goes up before the text is cleared, so later edits keep what the player has typed.
    if (!_flagClearPlaceHolder) {
        _flagClearPlaceHolder = true;
        overlay->setText("");
    }
    if (m_pDelegate)
        m_pDelegate->onTextFieldBeginEditing(m_pSender);
    return true;
}

bool HGTextFieldHandler::overlayShouldEndEditing(HGTextOverlay* overlay)
{
    (void)overlay;
    if (m_pDelegate)
        m_pDelegate->onTextFieldEndEditing(m_pSender);
    return true;
}

bool HGTextFieldHandler::overlayShouldChangeText(
    HGTextOverlay* overlay, int location, int length, const std::string& replacement)
{
    (void)location;
    // Return arrives as a replacement of one line feed. Refusing it with false keeps the line feed
    // out of the text, after the keyboard is closed and the panel told.
    if (replacement == "\n") {
        overlay->resignFirstResponder();
        hgResignGLView();
        if (m_pDelegate)
            m_pDelegate->onTextFieldReturn(m_pSender);
        return false;
    }
    if (_maxLength < 1)
        return true;
    // The length the text would have after the change: with a limit of 10 and 8 units present,
    // replacing 2 by 4 gives 10 and passes, replacing 2 by 5 gives 11 and is refused.
    return hgUtf16Length(overlay->getText()) - length + hgUtf16Length(replacement) <= _maxLength;
}

// ---- HGNativeTextField ------------------------------------------------------

HGNativeTextField* HGNativeTextField::create(
    const char* text, const CCSize& size, const char* fontName, float fontSize)
{
    HGNativeTextField* field = new HGNativeTextField();
    if (!field->initWithText(text, size, fontName, fontSize)) {
        // The destructor copes with a half-built field, as both of its pointers start out null.
        field->release();
        return nullptr;
    }
    field->autorelease();
    return field;
}

bool HGNativeTextField::initWithText(
    const char* text, const CCSize& size, const char* fontName, float fontSize)
{
    m_pField = HGTextOverlay::create(false);
    if (!m_pField)
        return false;
    m_pField->retain();
    HGNativeFrame frame;
    frame.width = static_cast<int>(size.width);
    frame.height = static_cast<int>(size.height);
    m_pField->setFrame(frame);
    m_pField->setFont(fontName, hgNativeFontSize(fontSize));
    m_pField->setTextColor(ccColor3B {0, 0, 0});
    m_pHandler = new HGTextFieldHandler(this);
    m_pField->setDelegate(m_pHandler);
    m_pField->setReturnKeyType(1);
    // Hidden until the first visit, which places the control over the node before showing it.
    m_pField->setHidden(true);
    // The creation text stays until the first edit clears it.
    m_pField->setText(text);
    setContentSize(size);
    return true;
}

HGNativeTextField::~HGNativeTextField()
{
    if (m_pField) {
        // The delegate is detached first, so that ending the edit cannot call back through the
        // handler into a node being destroyed; the handler itself is deleted last.
        m_pField->setDelegate(nullptr);
        m_pField->resignFirstResponder();
        m_pField->removeFromView();
        m_pField->release();
    }
    delete m_pHandler;
}

void HGNativeTextField::onSceneEnter()
{
    CCNode::onSceneEnter();
    m_pField->addToView();
}

void HGNativeTextField::onSceneExit()
{
    CCNode::onSceneExit();
    m_pField->resignFirstResponder();
    hgResignGLView();
    m_pField->removeFromView();
}

void HGNativeTextField::visit()
{
    CCNode::visit();
    const HGNativeFrame frame = hgNativeFrameOfNode(this);
    if (frame != m_pField->getFrame())
        m_pField->setFrame(frame);
    // Equal values mean the two disagree, since one says hidden and the other visible; the control
    // is touched only then.
    if (m_pField->isHidden() == isVisible())
        m_pField->setHidden(!isVisible());
}

void HGNativeTextField::setText(const char* text)
{
    if (text && *text) {
        m_pField->setText(text);
        m_pHandler->setClearPlaceHolder(true);
    } else {
        m_pField->setText(m_placeholder.c_str());
        m_pHandler->setClearPlaceHolder(false);
    }
}

const char* HGNativeTextField::getText()
{
    return m_pField->getText().c_str();
}

// Changes just the node's flag; the control follows at the next visit.
void HGNativeTextField::setFieldVisible(bool visible)
{
    CCNode::setVisible(visible);
}

int HGNativeTextField::getMaxLength()
{
    return m_pHandler->getMaxLength();
}

void HGNativeTextField::setMaxLength(int length)
{
    m_pHandler->setMaxLength(length);
}

bool HGNativeTextField::hasNativeView()
{
    return true;
}

bool HGNativeTextField::openKeyboard()
{
    return m_pField->becomeFirstResponder();
}

bool HGNativeTextField::closeKeyboard()
{
    // Both calls are made before their results are combined, so a failure of the first cannot skip
    // the second.
    const bool field = m_pField->resignFirstResponder();
    const bool view = hgResignGLView();
    return field && view;
}

void HGNativeTextField::setReturnCallback(CCObject* target, CCCallFuncHandler handler)
{
    (void)target;
    (void)handler;
}

void HGNativeTextField::setTextColor(const ccColor3B& colour)
{
    m_pField->setTextColor(colour);
}

void HGNativeTextField::setDelegate(HGNativeTextFieldDelegate* delegate)
{
    m_pHandler->setDelegate(delegate);
}

void HGNativeTextField::setSecureEntry(bool secure)
{
    m_pField->setSecureTextEntry(secure);
}

void HGNativeTextField::setReturnKeyType(int kind)
{
    if (kind >= 1 && kind <= 4)
        m_pField->setReturnKeyType(kind);
}
