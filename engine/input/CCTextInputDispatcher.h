#ifndef ENGINE_SCENE_CCTEXTINPUTDISPATCHER_H
#define ENGINE_SCENE_CCTEXTINPUTDISPATCHER_H

// Knows every live text-input delegate, decides which one holds the
// keyboard and routes what the window shell reports: typed text and
// backspaces to the holder, keyboard notices to every delegate.

#include <vector>

#include "engine/base/CCShellHooks.h"

namespace engine {

class CCIMEDelegate;

class CCTextInputDispatcher {
public:
    // Made on first use; it installs itself as the shell's text-input hooks.
    static CCTextInputDispatcher* sharedTextInputDispatcher();

    // Null and repeated registrations are ignored.
    void registerDelegate(CCIMEDelegate* delegate);
    // The holder is cleared without a notice when it leaves.
    void unregisterDelegate(CCIMEDelegate* delegate);

    // The holder changes only when the old holder may detach and the new
    // delegate may attach; the old holder hears of it first.
    bool attachDelegate(CCIMEDelegate* delegate);
    bool detachDelegate(CCIMEDelegate* delegate);

    void deliverInsertText(const char* text, int length);
    void deliverDeleteBackward();
    void deliverKeyboardWillShow(CCKeyboardFrameInfo& info);
    void deliverKeyboardDidShow(CCKeyboardFrameInfo& info);
    void deliverKeyboardWillHide(CCKeyboardFrameInfo& info);
    void deliverKeyboardDidHide(CCKeyboardFrameInfo& info);

    CCIMEDelegate* getKeyboardHolder() const { return m_pHolder; }
    bool isRegistered(CCIMEDelegate* delegate) const;

private:
    CCTextInputDispatcher();
    template <typename Notice> void deliverToAll(Notice notice);

    std::vector<CCIMEDelegate*> m_delegates;  // not owned, registration order
    CCIMEDelegate* m_pHolder = nullptr;
};

}  // namespace engine

#endif
