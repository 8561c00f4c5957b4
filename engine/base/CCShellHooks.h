#ifndef ENGINE_BASE_CCSHELLHOOKS_H
#define ENGINE_BASE_CCSHELLHOOKS_H

// Where the window shell and the GL view call into the scene side. The
// director and the text-input dispatcher install these when they are made;
// an unset hook is skipped.

#include <functional>

#include "engine/base/CCGeometry.h"

namespace engine {

class CCEGLViewProtocol;

// A keyboard notice as the shell reports it.
struct CCKeyboardFrameInfo {
    CCRect begin;
    CCRect end;
    float duration = 0.0f;
};

enum ccKeyboardNotice {
    kCCKeyboardWillShow = 0,
    kCCKeyboardDidShow = 1,
    kCCKeyboardWillHide = 2,
    kCCKeyboardDidHide = 3,
};

// The two keypad keys the shell reports (the device's back and menu keys).
enum ccShellKeypadKey {
    kCCShellKeyBack = 0,
    kCCShellKeyMenu = 1,
};

struct CCShellHooks {
    // The display-link driver's frame: the director's runFrame.
    std::function<void()> runFrame;
    // The view's design resolution changed: rebuild the statistics labels, set
    // the window size in points and pixels to the view's design size, apply
    // the default GL state.
    std::function<void(CCEGLViewProtocol* view)> designResolutionChanged;
    // The view laid out again (drawable resized): updateWindowSize, then one
    // renderFrame at once.
    std::function<void()> viewLaidOut;
    // View point (top-left origin) to GL point (bottom-left origin).
    std::function<CCPoint(const CCPoint& point)> convertToGL;
    // Typed text as UTF-8 bytes with their count.
    std::function<void(const char* text, int length)> insertText;
    std::function<void()> deleteBackward;
    std::function<void(ccKeyboardNotice notice, CCKeyboardFrameInfo& info)> keyboardNotice;
    // A keypad key was pressed: handed to the director's keypad dispatcher.
    std::function<void(ccShellKeypadKey key)> keypadKey;
    // The window was minimised or restored. The application shell sets these
    // to run its own steps around the application object's; unset, the window
    // calls didEnterBackground or willEnterForeground itself.
    std::function<void()> enterBackground;
    std::function<void()> enterForeground;
};

CCShellHooks& ccShellHooks();

}  // namespace engine

#endif
