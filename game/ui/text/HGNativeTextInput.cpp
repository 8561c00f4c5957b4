/*
 * Pairs a scene node with a text overlay that lies over the GL view: the node gives place, size
 * and visibility, the overlay holds the text and takes the keys. The overlay is made hidden, joins
 * the view when the node enters the scene and leaves it on exit, and each visit in between brings
 * its frame, hiding and font up to date. Its editing events go to the handler, which clears
 * placeholder text, enforces the length limit and turns a newline into Return.
 */
#include "game/ui/text/HGNativeTextInput.h"

#include "game/ui/text/HGNativeFrame.h"
#include "game/ui/text/HGTextCover.h"

using namespace engine;

// ---- HGTextInputHandler -----------------------------------------------------

bool HGTextInputHandler::overlayShouldBeginEditing(HGTextOverlay* overlay)
{
    // The flag tells whether the placeholder has already been cleared, so text the player typed
    // survives later edits.
    if (!_flagClearPlaceHolder) {
        _flagClearPlaceHolder = true;
        overlay->setText("");
    }
    notifyBeginEditing();
    return true;
}

bool HGTextInputHandler::overlayShouldEndEditing(HGTextOverlay* overlay)
{
    (void)overlay;
    notifyEndEditing();
    return true;
}

bool HGTextInputHandler::overlayShouldChangeText(
    HGTextOverlay* overlay, int location, int length, const std::string& replacement)
{
    (void)location;
    // Return arrives as a newline replacement. It ends the editing before the handler is told, and
    // the false keeps the newline out of the text.
    if (replacement == "\n") {
        overlay->resignFirstResponder();
        hgResignGLView();
        notifyReturn();
        return false;
    }
    // A limit below 1 means no limit.
    if (_maxLength < 1)
        return true;
    // Counts the text as it would be after the change, in UTF-16 units. With a limit of 10,
    // replacing 2 of 9 units by 3 gives 10 and is accepted; by 4 gives 11 and is refused.
    return hgUtf16Length(overlay->getText()) - length + hgUtf16Length(replacement) <= _maxLength;
}

// ---- HGNativeTextInput ------------------------------------------------------

bool HGNativeTextInput::initWithOverlay(const char* text, const CCSize& size, const char* fontName,
    float fontSize, bool multiline, HGTextInputHandler* handler)
{
    // Stored before anything can fail, so the destructor deletes the handler even when no overlay
    // could be made.
    m_pHandler = handler;
    m_pOverlay = HGTextOverlay::create(multiline);
    if (!m_pOverlay)
        return false;
    m_pOverlay->retain();
    HGNativeFrame frame;
    frame.width = static_cast<int>(size.width);
    frame.height = static_cast<int>(size.height);
    // Only the size is known yet; the position follows on the first visit, from the node's place
    // in the world.
    m_pOverlay->setFrame(frame);
    m_fontName = fontName ? fontName : "";
    m_fFontSize = fontSize;
    m_pOverlay->setFont(fontName, hgNativeFontSize(fontSize));
    m_pOverlay->setTextColor(ccColor3B {0, 0, 0});
    m_pOverlay->setDelegate(m_pHandler);
    m_pOverlay->setReturnKeyType(1);
    m_pOverlay->setHidden(true);
    // The creation text stays until the first edit clears it.
    m_pOverlay->setText(text);
    setContentSize(size);
    return true;
}

HGNativeTextInput::~HGNativeTextInput()
{
    if (m_pOverlay) {
        // The delegate goes first, so that resigning and removal cannot call into a handler that
        // is about to be deleted.
        m_pOverlay->setDelegate(nullptr);
        m_pOverlay->resignFirstResponder();
        m_pOverlay->removeFromView();
        m_pOverlay->release();
    }
    if (m_pPlaceholderLabel)
        m_pPlaceholderLabel->release();
    delete m_pHandler;
}

void HGNativeTextInput::onSceneEnter()
{
    CCNode::onSceneEnter();
    m_pOverlay->addToView();
}

void HGNativeTextInput::onSceneExit()
{
    CCNode::onSceneExit();
    m_pOverlay->resignFirstResponder();
    hgResignGLView();
    m_pOverlay->removeFromView();
}

void HGNativeTextInput::visit()
{
    CCNode::visit();
    const HGNativeFrame frame = hgNativeFrameOfNode(this);
    // Runs on every visit, so the overlay is touched only when a value has really changed.
    if (frame != m_pOverlay->getFrame())
        m_pOverlay->setFrame(frame);
    const bool shown = isVisible() && !HGTextCover::covered(this);
    // A control hidden, or covered by a panel opened over it, takes no more
    // keys until it shows again.
    if (!shown && m_pOverlay->isFirstResponder())
        closeKeyboard();
    // Equal values mean a mismatch here, since one says hidden and the other shown.
    if (m_pOverlay->isHidden() == shown)
        m_pOverlay->setHidden(!shown);
    const float fontSize = hgNativeFontSize(m_fFontSize);
    if (fontSize != m_pOverlay->getFontSize())
        m_pOverlay->setFont(m_fontName.c_str(), fontSize);
    showPlaceholderLabel();
}

void HGNativeTextInput::setText(const char* text)
{
    // Real text sets the flag so that the first edit keeps it. Null or empty text puts the
    // placeholder in the overlay and lets the next edit clear it.
    if (text && *text) {
        m_pOverlay->setText(text);
        m_pHandler->setClearPlaceHolder(true);
    } else {
        m_pOverlay->setText(m_placeholder.c_str());
        m_pHandler->setClearPlaceHolder(false);
    }
    showPlaceholderLabel();
}

const char* HGNativeTextInput::getText()
{
    return m_pOverlay->getText().c_str();
}

void HGNativeTextInput::setFieldVisible(bool visible)
{
    setVisible(visible);
}

int HGNativeTextInput::getMaxLength()
{
    return m_pHandler->getMaxLength();
}

void HGNativeTextInput::setMaxLength(int length)
{
    m_pHandler->setMaxLength(length);
}

bool HGNativeTextInput::hasNativeView()
{
    return true;
}

bool HGNativeTextInput::openKeyboard()
{
    return m_pOverlay->becomeFirstResponder();
}

bool HGNativeTextInput::closeKeyboard()
{
    // Both calls are made before their results are joined, so the GL view gives up the keyboard
    // even when the overlay reports false.
    const bool own = m_pOverlay->resignFirstResponder();
    const bool glView = hgResignGLView();
    return own && glView;
}

void HGNativeTextInput::setReturnCallback(CCObject* target, CCCallFuncHandler handler)
{
    (void)target;
    (void)handler;
}

void HGNativeTextInput::setTextColor(const ccColor3B& colour)
{
    m_pOverlay->setTextColor(colour);
}

void HGNativeTextInput::setPlaceholderLabel(CCNode* label)
{
    // Retained before the old one is released, so passing the label already held cannot destroy
    // it.
    if (label)
        label->retain();
    if (m_pPlaceholderLabel)
        m_pPlaceholderLabel->release();
    m_pPlaceholderLabel = label;
    showPlaceholderLabel();
}

void HGNativeTextInput::setVisible(bool visible)
{
    CCNode::setVisible(visible);
    showPlaceholderLabel();
}

void HGNativeTextInput::showPlaceholderLabel()
{
    // The label shows only over an empty overlay that is not taking keys; placeholder text set
    // through setText counts as text and hides it.
    if (m_pPlaceholderLabel)
        m_pPlaceholderLabel->setVisible(
            isVisible() && m_pOverlay->getText().empty() && !m_pOverlay->isFirstResponder());
}
