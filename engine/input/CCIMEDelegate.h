#ifndef ENGINE_SCENE_CCIMEDELEGATE_H
#define ENGINE_SCENE_CCIMEDELEGATE_H

// Anything that can receive typed text. Every delegate is listed with the
// text-input dispatcher from construction to destruction; at most one holds
// the keyboard and gets the typed text and backspaces.

#include "engine/base/CCShellHooks.h"

namespace engine {

class CCIMEDelegate {
public:
    virtual ~CCIMEDelegate();

    // Asks the dispatcher for the keyboard, or to give it up.
    virtual bool attachWithIME();
    virtual bool detachWithIME();

    // Whether the delegate takes or gives up the keyboard now; both false by
    // default, so a plain delegate never holds it.
    virtual bool mayAttachWithIME() { return false; }
    virtual void attachedWithIME() { }
    virtual bool mayDetachWithIME() { return false; }
    virtual void detachedWithIME() { }

    // Typed text as UTF-8 bytes with their count.
    virtual void insertText(const char* text, int length)
    {
        (void)text;
        (void)length;
    }
    virtual void deleteBackward() { }
    virtual const char* contentText() { return nullptr; }

    // Keyboard notices reach every listed delegate.
    virtual void keyboardWillShow(CCKeyboardFrameInfo& info) { (void)info; }
    virtual void keyboardDidShow(CCKeyboardFrameInfo& info) { (void)info; }
    virtual void keyboardWillHide(CCKeyboardFrameInfo& info) { (void)info; }
    virtual void keyboardDidHide(CCKeyboardFrameInfo& info) { (void)info; }

protected:
    CCIMEDelegate();
};

}  // namespace engine

#endif
