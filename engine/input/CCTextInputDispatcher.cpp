/*
 * Links text-input delegates to the window shell. Each delegate enters the shared dispatcher's
 * list in its constructor and leaves it in its destructor. Among those listed, attachDelegate and
 * detachDelegate settle which one is m_pHolder, asking the delegates concerned for consent. The
 * shell's hooks then bring typed text and backspaces to the holder, and keyboard notices to the
 * whole list.
 */
#include "engine/input/CCTextInputDispatcher.h"

#include <algorithm>

#include "engine/input/CCIMEDelegate.h"

namespace engine {

// ---- CCIMEDelegate ------------------------------------------------------------

CCIMEDelegate::CCIMEDelegate()
{
    CCTextInputDispatcher::sharedTextInputDispatcher()->registerDelegate(this);
}

CCIMEDelegate::~CCIMEDelegate()
{
    // The derived part is already destroyed here, so a virtual notice could no longer reach its
    // overrides; unregistering therefore sends none.
    CCTextInputDispatcher::sharedTextInputDispatcher()->unregisterDelegate(this);
}

bool CCIMEDelegate::attachWithIME()
{
    return CCTextInputDispatcher::sharedTextInputDispatcher()->attachDelegate(this);
}

bool CCIMEDelegate::detachWithIME()
{
    return CCTextInputDispatcher::sharedTextInputDispatcher()->detachDelegate(this);
}

// ---- CCTextInputDispatcher ----------------------------------------------------

CCTextInputDispatcher* CCTextInputDispatcher::sharedTextInputDispatcher()
{
    // Never destroyed: delegates in static storage may unregister after
    // every other static object is gone.
    static CCTextInputDispatcher* dispatcher = new CCTextInputDispatcher();
    return dispatcher;
}

CCTextInputDispatcher::CCTextInputDispatcher()
{
    // The hooks capture `this`, which stays valid because the single dispatcher is never
    // destroyed.
    CCShellHooks& hooks = ccShellHooks();
    hooks.insertText = [this](const char* text, int length) { deliverInsertText(text, length); };
    hooks.deleteBackward = [this]() { deliverDeleteBackward(); };
    hooks.keyboardNotice = [this](ccKeyboardNotice notice, CCKeyboardFrameInfo& info) {
        switch (notice) {
        case kCCKeyboardWillShow:
            deliverKeyboardWillShow(info);
            break;
        case kCCKeyboardDidShow:
            deliverKeyboardDidShow(info);
            break;
        case kCCKeyboardWillHide:
            deliverKeyboardWillHide(info);
            break;
        case kCCKeyboardDidHide:
            deliverKeyboardDidHide(info);
            break;
        }
    };
}

bool CCTextInputDispatcher::isRegistered(CCIMEDelegate* delegate) const
{
    return std::find(m_delegates.begin(), m_delegates.end(), delegate) != m_delegates.end();
}

void CCTextInputDispatcher::registerDelegate(CCIMEDelegate* delegate)
{
    if (delegate && !isRegistered(delegate))
        m_delegates.push_back(delegate);
}

void CCTextInputDispatcher::unregisterDelegate(CCIMEDelegate* delegate)
{
    if (!delegate || !isRegistered(delegate))
        return;
    if (m_pHolder == delegate)
        m_pHolder = nullptr;
    m_delegates.erase(std::find(m_delegates.begin(), m_delegates.end(), delegate));
}

bool CCTextInputDispatcher::attachDelegate(CCIMEDelegate* delegate)
{
    if (!delegate || !isRegistered(delegate))
        return false;
    if (m_pHolder) {
        // The holder is asked first; if it refuses, the newcomer is not asked. Either refusal
        // leaves the holder as it was, with no notice sent.
        if (!m_pHolder->mayDetachWithIME() || !delegate->mayAttachWithIME())
            return false;
        CCIMEDelegate* old = m_pHolder;
        // Cleared before the notice, so the old holder sees no keyboard holder while it is told. A
        // holder attaching again passes through the same detach and attach steps.
        m_pHolder = nullptr;
        old->detachedWithIME();
    } else if (!delegate->mayAttachWithIME()) {
        return false;
    }
    m_pHolder = delegate;
    delegate->attachedWithIME();
    return true;
}

bool CCTextInputDispatcher::detachDelegate(CCIMEDelegate* delegate)
{
    // Only the current holder can give up the keyboard; for another delegate this fails without
    // asking it.
    if (!delegate || delegate != m_pHolder || !delegate->mayDetachWithIME())
        return false;
    m_pHolder = nullptr;
    delegate->detachedWithIME();
    return true;
}

void CCTextInputDispatcher::deliverInsertText(const char* text, int length)
{
    // Text with no holder is dropped, not kept for the next one.
    if (text && length > 0 && m_pHolder)
        m_pHolder->insertText(text, length);
}

void CCTextInputDispatcher::deliverDeleteBackward()
{
    if (m_pHolder)
        m_pHolder->deleteBackward();
}

template <typename Notice> void CCTextInputDispatcher::deliverToAll(Notice notice)
{
    // A delegate may leave (or others join) while it is being told.
    std::vector<CCIMEDelegate*> delegates = m_delegates;
    // The copy keeps the walk valid while m_delegates changes. The check before each call skips
    // delegates destroyed by an earlier one; those that joined meanwhile are not in the copy and
    // miss this notice.
    for (CCIMEDelegate* delegate : delegates)
        if (isRegistered(delegate))
            notice(delegate);
}

void CCTextInputDispatcher::deliverKeyboardWillShow(CCKeyboardFrameInfo& info)
{
    deliverToAll([&info](CCIMEDelegate* d) { d->keyboardWillShow(info); });
}

void CCTextInputDispatcher::deliverKeyboardDidShow(CCKeyboardFrameInfo& info)
{
    deliverToAll([&info](CCIMEDelegate* d) { d->keyboardDidShow(info); });
}

void CCTextInputDispatcher::deliverKeyboardWillHide(CCKeyboardFrameInfo& info)
{
    deliverToAll([&info](CCIMEDelegate* d) { d->keyboardWillHide(info); });
}

void CCTextInputDispatcher::deliverKeyboardDidHide(CCKeyboardFrameInfo& info)
{
    deliverToAll([&info](CCIMEDelegate* d) { d->keyboardDidHide(info); });
}

}  // namespace engine
