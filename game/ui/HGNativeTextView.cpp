/*
 * Ties a wrapping, multi-line text control to a scene node, so that panels can place it like any
 * other node. Control flows down from the node: entering and leaving the scene attaches and
 * detaches the control, and each visit corrects its frame and visibility. Events flow up through
 * the handler, which vets edits and forwards begin, end and Return to the delegate. The handler's
 * clear flag is shared by setText and the first edit, and tells placeholder text from real text.
 */
#include "game/ui/HGNativeTextView.h"

#include "game/ui/HGNativeFrame.h"

using namespace engine;

// ---- HGTextViewHandler -----------------------------------------------------

bool HGTextViewHandler::overlayShouldBeginEditing(HGTextOverlay* overlay)
{
    // False after creation or after an empty setText, so this edit starts with a blank control;
    // from then on the text is left alone.
    if (!_flagClearPlaceHolder) {
        _flagClearPlaceHolder = true;
        overlay->setText("");
    }
    if (m_pDelegate)
        m_pDelegate->onTextViewBeginEditing(m_pSender);
    return true;
}

bool HGTextViewHandler::overlayShouldEndEditing(HGTextOverlay* overlay)
{
    (void)overlay;
    if (m_pDelegate)
        m_pDelegate->onTextViewEndEditing(m_pSender);
    return true;
}

bool HGTextViewHandler::overlayShouldChangeText(
    HGTextOverlay* overlay, int location, int length, const std::string& replacement)
{
    (void)location;
    // Only a replacement that is exactly one line feed counts as Return; longer text containing
    // one goes on to the length check.
    if (replacement == "\n") {
        overlay->resignFirstResponder();
        hgResignGLView();
        if (m_pDelegate)
            m_pDelegate->onTextViewReturn(m_pSender);
        return false;
    }
    if (_maxLength < 1)
        return true;
    // Units being replaced are subtracted first, so a full view still accepts an equal swap: at a
    // limit of 20 with 20 units present, replacing 3 by 3 gives 20 and passes.
    return hgUtf16Length(overlay->getText()) - length + hgUtf16Length(replacement) <= _maxLength;
}

// ---- HGNativeTextView ------------------------------------------------------

HGNativeTextView* HGNativeTextView::create(
    const char* text, const CCSize& size, const char* fontName, float fontSize)
{
    HGNativeTextView* view = new HGNativeTextView();
    if (!view->initWithText(text, size, fontName, fontSize)) {
        view->release();
        return nullptr;
    }
    view->autorelease();
    return view;
}

bool HGNativeTextView::initWithText(
    const char* text, const CCSize& size, const char* fontName, float fontSize)
{
    // True asks for the multi-line kind of control; the single-line field passes false.
    m_pTextView = HGTextOverlay::create(true);
    if (!m_pTextView)
        return false;
    m_pTextView->retain();
    HGNativeFrame frame;
    // Fractions are dropped, so a width of 120.7 becomes 120. This frame is provisional, because
    // visit replaces it with the node's frame on the view.
    frame.width = static_cast<int>(size.width);
    frame.height = static_cast<int>(size.height);
    m_pTextView->setFrame(frame);
    m_pTextView->setFont(fontName, hgNativeFontSize(fontSize));
    m_pTextView->setTextColor(ccColor3B {0, 0, 0});
    m_pHandler = new HGTextViewHandler(this);
    m_pTextView->setDelegate(m_pHandler);
    m_pTextView->setReturnKeyType(1);
    m_pTextView->setHidden(true);
    // The creation text stays until the first edit clears it.
    m_pTextView->setText(text);
    setContentSize(size);
    return true;
}

HGNativeTextView::~HGNativeTextView()
{
    if (m_pTextView) {
        // Order matters: with the delegate gone, closing the keyboard reaches neither the handler
        // nor the panel, and the control no longer points at the handler when that is deleted.
        m_pTextView->setDelegate(nullptr);
        m_pTextView->resignFirstResponder();
        m_pTextView->removeFromView();
        m_pTextView->release();
    }
    delete m_pHandler;
}

void HGNativeTextView::onSceneEnter()
{
    CCNode::onSceneEnter();
    m_pTextView->addToView();
}

void HGNativeTextView::onSceneExit()
{
    CCNode::onSceneExit();
    // Editing ends while the control is still on the view, and only then is it taken off.
    m_pTextView->resignFirstResponder();
    hgResignGLView();
    m_pTextView->removeFromView();
}

void HGNativeTextView::visit()
{
    CCNode::visit();
    const HGNativeFrame frame = hgNativeFrameOfNode(this);
    // Comparing first spares the control a call on each frame in which the node has not moved.
    if (frame != m_pTextView->getFrame())
        m_pTextView->setFrame(frame);
    if (m_pTextView->isHidden() == isVisible())
        m_pTextView->setHidden(!isVisible());
}

void HGNativeTextView::setText(const char* text)
{
    if (text && *text) {
        m_pTextView->setText(text);
        // Marks the text as real, so the next edit keeps it. The length limit is not checked here.
        m_pHandler->setClearPlaceHolder(true);
    } else {
        m_pTextView->setText(m_placeholder.c_str());
        m_pHandler->setClearPlaceHolder(false);
    }
}

const char* HGNativeTextView::getText()
{
    return m_pTextView->getText().c_str();
}

void HGNativeTextView::setFieldVisible(bool visible)
{
    CCNode::setVisible(visible);
}

int HGNativeTextView::getMaxLength()
{
    return m_pHandler->getMaxLength();
}

void HGNativeTextView::setMaxLength(int length)
{
    m_pHandler->setMaxLength(length);
}

bool HGNativeTextView::hasNativeView()
{
    return true;
}

bool HGNativeTextView::openKeyboard()
{
    return m_pTextView->becomeFirstResponder();
}

bool HGNativeTextView::closeKeyboard()
{
    const bool own = m_pTextView->resignFirstResponder();
    const bool glView = hgResignGLView();
    return own && glView;
}

void HGNativeTextView::setReturnCallback(CCObject* target, CCCallFuncHandler handler)
{
    (void)target;
    (void)handler;
}

void HGNativeTextView::setTextColor(const ccColor3B& colour)
{
    m_pTextView->setTextColor(colour);
}

void HGNativeTextView::setDelegate(HGNativeTextViewDelegate* delegate)
{
    m_pHandler->setDelegate(delegate);
}
