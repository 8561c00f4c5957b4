/*
 * Passes what the shared text control notices on to a panel: the base class runs the editing and
 * calls the handler's notify methods, and each forwards to the delegate with the view as sender.
 * With no delegate set, the notice is dropped.
 */
#include "game/ui/text/HGNativeTextView.h"

using namespace engine;

// ---- HGTextViewHandler -----------------------------------------------------

void HGTextViewHandler::notifyBeginEditing()
{
    if (m_pDelegate)
        m_pDelegate->onTextViewBeginEditing(m_pSender);
}

void HGTextViewHandler::notifyEndEditing()
{
    if (m_pDelegate)
        m_pDelegate->onTextViewEndEditing(m_pSender);
}

void HGTextViewHandler::notifyReturn()
{
    if (m_pDelegate)
        m_pDelegate->onTextViewReturn(m_pSender);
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
    // The true asks for the multi-line overlay. getHandler casts m_pHandler without a check, so
    // the handler made here must stay an HGTextViewHandler.
    return initWithOverlay(text, size, fontName, fontSize, true, new HGTextViewHandler(this));
}

void HGNativeTextView::setDelegate(HGNativeTextViewDelegate* delegate)
{
    getHandler()->setDelegate(delegate);
}
