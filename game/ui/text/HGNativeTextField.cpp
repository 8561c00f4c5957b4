/*
 * Narrows the shared text input to a single-line field and passes its editing events to a panel.
 * The base calls the handler's notify methods, and these forward to the delegate with the field as
 * sender, or do nothing while no delegate is set.
 */
#include "game/ui/text/HGNativeTextField.h"

using namespace engine;

// ---- HGTextFieldHandler -----------------------------------------------------

void HGTextFieldHandler::notifyBeginEditing()
{
    if (m_pDelegate)
        m_pDelegate->onTextFieldBeginEditing(m_pSender);
}

void HGTextFieldHandler::notifyEndEditing()
{
    if (m_pDelegate)
        m_pDelegate->onTextFieldEndEditing(m_pSender);
}

void HGTextFieldHandler::notifyReturn()
{
    if (m_pDelegate)
        m_pDelegate->onTextFieldReturn(m_pSender);
}

// ---- HGNativeTextField ------------------------------------------------------

HGNativeTextField* HGNativeTextField::create(
    const char* text, const CCSize& size, const char* fontName, float fontSize)
{
    HGNativeTextField* field = new HGNativeTextField();
    if (!field->initWithText(text, size, fontName, fontSize)) {
        // Drops the only reference, so the base destructor also frees the handler it was given.
        field->release();
        return nullptr;
    }
    field->autorelease();
    return field;
}

bool HGNativeTextField::initWithText(
    const char* text, const CCSize& size, const char* fontName, float fontSize)
{
    // The base owns this handler from here on, and getHandler's cast relies on it being of this
    // class.
    return initWithOverlay(text, size, fontName, fontSize, false, new HGTextFieldHandler(this));
}

void HGNativeTextField::setDelegate(HGNativeTextFieldDelegate* delegate)
{
    getHandler()->setDelegate(delegate);
}

void HGNativeTextField::setSecureEntry(bool secure)
{
    m_pOverlay->setSecureTextEntry(secure);
}

void HGNativeTextField::setReturnKeyType(int kind)
{
    if (kind >= 1 && kind <= 4)
        m_pOverlay->setReturnKeyType(kind);
}
