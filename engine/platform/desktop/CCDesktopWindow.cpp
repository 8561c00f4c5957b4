#include "engine/platform/desktop/CCDesktopWindow.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <SDL.h>

#include "engine/base/CCCommon.h"
#include "engine/base/CCShellHooks.h"
#include "engine/platform/CCEGLViewProtocol.h"
#include "engine/platform/desktop/CCApplication.h"
#include "engine/platform/desktop/CCDevice.h"

namespace engine {

namespace {

CCDesktopWindow* s_window = nullptr;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

enum { kPhaseBegan, kPhaseMoved, kPhaseEnded, kPhaseCancelled };

bool envSet(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

bool wantsHeadless(int option)
{
    if (option >= 0) {
        return option == 1;
    }
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver != nullptr && driver[0] != '\0') {
        return std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
    }
    return !envSet("DISPLAY") && !envSet("WAYLAND_DISPLAY");
}

void sendTouch(int phase, intptr_t id, float x, float y)
{
    CCEGLViewProtocol* view = CCEGLViewProtocol::activeView();
    if (view == nullptr) {
        return;
    }
    const intptr_t ids[1] = {id};
    const float xs[1] = {x};
    const float ys[1] = {y};
    switch (phase) {
    case kPhaseBegan:
        view->dispatchTouchesBegan(1, ids, xs, ys);
        break;
    case kPhaseMoved:
        view->dispatchTouchesMoved(1, ids, xs, ys);
        break;
    case kPhaseEnded:
        view->dispatchTouchesEnded(1, ids, xs, ys);
        break;
    default:
        view->dispatchTouchesCancelled(1, ids, xs, ys);
        break;
    }
}

// A system alert in a real window: one button, as the platform alert has.
void presentMessageBox(const char* title, const char* message)
{
    CCDesktopWindow* window = CCDesktopWindow::sharedWindow();
    if (window == nullptr || window->isHeadless()) {
        return;
    }
    SDL_MessageBoxButtonData button = {
        SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "確定"};
    SDL_MessageBoxData data = {};
    data.flags = SDL_MESSAGEBOX_INFORMATION;
    data.window = window->getSDLWindow();
    data.title = title != nullptr ? title : "";
    data.message = message != nullptr ? message : "";
    data.numbuttons = 1;
    data.buttons = &button;
    int pressed = 0;
    SDL_ShowMessageBox(&data, &pressed);
}

}  // namespace

CCDesktopWindow* CCDesktopWindow::create(const CCWindowConfig& config)
{
    if (s_window != nullptr) {
        return s_window;
    }
    CCDesktopWindow* window = new CCDesktopWindow();
    if (!window->open(config)) {
        delete window;
        return nullptr;
    }
    s_window = window;
    if (!window->m_bHeadless) {
        CCSetMessageBoxPresenter(presentMessageBox);
    }
    return window;
}

CCDesktopWindow* CCDesktopWindow::sharedWindow()
{
    return s_window;
}

void CCDesktopWindow::destroy()
{
    CCDesktopWindow* window = s_window;
    if (window == nullptr) {
        return;
    }
    s_window = nullptr;
    CCSetMessageBoxPresenter(nullptr);
    if (window->m_pContext != nullptr) {
        SDL_GL_MakeCurrent(nullptr, nullptr);
        SDL_GL_DeleteContext(window->m_pContext);
    }
    if (window->m_pWindow != nullptr) {
        SDL_DestroyWindow(window->m_pWindow);
    }
    // Shutting the video driver down terminates EGL, whose teardown under the
    // address sanitizer reports the driver's own allocations and can crash.
    if (!kAddressSanitizer) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    delete window;
}

bool CCDesktopWindow::open(const CCWindowConfig& config)
{
    m_title = config.title;
    m_bHeadless = wantsHeadless(config.headless);
    // Override priority: an explicit choice beats SDL_VIDEODRIVER in the environment.
    if (m_bHeadless) {
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    } else if (config.headless == 0 || !envSet("SDL_VIDEODRIVER")) {
        // A real window: let SDL pick the display's driver.
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "", SDL_HINT_OVERRIDE);
    }
    // GLES through EGL on X11 as well, so that one code path serves both.
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (m_bHeadless) {
            CCConsoleLog("could not start the offscreen video driver: %s", SDL_GetError());
            return false;
        }
        CCConsoleLog("no display (%s); running headless", SDL_GetError());
        m_bHeadless = true;
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            CCConsoleLog("could not start the offscreen video driver: %s", SDL_GetError());
            return false;
        }
    } else if (!m_bHeadless) {
        // When no display answers (a stale DISPLAY, no Wayland socket), SDL
        // settles on a driver that shows nothing; a window there would run
        // its main loop unseen for ever.
        const char* driver = SDL_GetCurrentVideoDriver();
        if (driver != nullptr &&
            (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
            CCConsoleLog("no display could be opened; running headless");
            m_bHeadless = true;
        }
    }

    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

    const CCDeviceProfile& profile = CCDevice::getProfile();
    m_nWidthPoints = static_cast<int>(profile.width);
    m_nHeightPoints = static_cast<int>(profile.height);
    m_fContentScale = 1.0f;

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (m_bHeadless) {
        flags |= SDL_WINDOW_HIDDEN;
    }
    m_pWindow = SDL_CreateWindow(m_title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
        m_nWidthPoints, m_nHeightPoints, flags);
    if (m_pWindow == nullptr) {
        CCConsoleLog("could not open a window: %s", SDL_GetError());
        return false;
    }
    m_pContext = SDL_GL_CreateContext(m_pWindow);
    if (m_pContext == nullptr) {
        CCConsoleLog("could not make a GLES 2.0 context: %s", SDL_GetError());
        SDL_DestroyWindow(m_pWindow);
        m_pWindow = nullptr;
        return false;
    }
    SDL_GL_MakeCurrent(m_pWindow, m_pContext);
    // The display-link driver paces frames itself.
    SDL_GL_SetSwapInterval(0);
    glViewport(0, 0, getDrawableWidth(), getDrawableHeight());
    return true;
}

const char* CCDesktopWindow::getVideoDriver() const
{
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr ? driver : "";
}

int CCDesktopWindow::getDrawableWidth() const
{
    int w = 0;
    int h = 0;
    SDL_GL_GetDrawableSize(m_pWindow, &w, &h);
    return w;
}

int CCDesktopWindow::getDrawableHeight() const
{
    int w = 0;
    int h = 0;
    SDL_GL_GetDrawableSize(m_pWindow, &w, &h);
    return h;
}

bool CCDesktopWindow::makeCurrent()
{
    return SDL_GL_MakeCurrent(m_pWindow, m_pContext) == 0;
}

void CCDesktopWindow::swapBuffers()
{
    // Offscreen, the swap shows nothing and so never makes the driver catch
    // up: a software renderer would keep queueing frames, growing by the
    // whole backlog and drawing it only when pixels are finally read. Waiting
    // here keeps one frame in flight, and a frame counts as presented once it
    // is drawn.
    const Uint64 start = SDL_GetPerformanceCounter();
    if (m_bHeadless) {
        glFinish();
    }
    SDL_GL_SwapWindow(m_pWindow);
    m_dPresentSeconds += static_cast<double>(SDL_GetPerformanceCounter() - start) /
        static_cast<double>(SDL_GetPerformanceFrequency());
}

bool CCDesktopWindow::canChangeContentScale() const
{
    return CCDevice::getScreenScale() != 1.0f;
}

void CCDesktopWindow::setContentScaleFactor(float factor)
{
    if (factor <= 0.0f) {
        return;
    }
    m_fContentScale = factor;
    resize(m_nWidthPoints, m_nHeightPoints);
}

bool CCDesktopWindow::matchSurfaceToWindow()
{
    // The offscreen driver keeps the surface it was born with; when the
    // surface does not follow the window, move the context onto a new window
    // of the right size (GL objects survive: the context stays the same).
    // A real window's surface follows the window by itself.
    if (std::strcmp(getVideoDriver(), "offscreen") != 0) {
        return true;
    }
    EGLDisplay display = eglGetCurrentDisplay();
    EGLSurface surface = eglGetCurrentSurface(EGL_DRAW);
    if (display == EGL_NO_DISPLAY || surface == EGL_NO_SURFACE) {
        return true;
    }
    EGLint w = 0;
    EGLint h = 0;
    eglQuerySurface(display, surface, EGL_WIDTH, &w);
    eglQuerySurface(display, surface, EGL_HEIGHT, &h);
    int wantW = 0;
    int wantH = 0;
    SDL_GetWindowSize(m_pWindow, &wantW, &wantH);
    if (w == wantW && h == wantH) {
        return true;
    }
    Uint32 flags = SDL_GetWindowFlags(m_pWindow) &
        (SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
    SDL_Window* replacement = SDL_CreateWindow(
        m_title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, wantW, wantH, flags);
    if (replacement == nullptr) {
        CCConsoleLog("could not resize the surface: %s", SDL_GetError());
        return false;
    }
    if (SDL_GL_MakeCurrent(replacement, m_pContext) != 0) {
        CCConsoleLog("could not move the context to the resized surface: %s", SDL_GetError());
        SDL_DestroyWindow(replacement);
        SDL_GL_MakeCurrent(m_pWindow, m_pContext);
        return false;
    }
    SDL_DestroyWindow(m_pWindow);
    m_pWindow = replacement;
    return true;
}

void CCDesktopWindow::resize(int widthPoints, int heightPoints)
{
    if (widthPoints <= 0 || heightPoints <= 0) {
        return;
    }
    m_nWidthPoints = widthPoints;
    m_nHeightPoints = heightPoints;
    SDL_SetWindowSize(m_pWindow, static_cast<int>(widthPoints * m_fContentScale),
        static_cast<int>(heightPoints * m_fContentScale));
    matchSurfaceToWindow();
    layout();
}

void CCDesktopWindow::layout()
{
    int w = getDrawableWidth();
    int h = getDrawableHeight();
    if (w <= 0 || h <= 0) {
        return;
    }
    m_nWidthPoints = static_cast<int>(w / m_fContentScale);
    m_nHeightPoints = static_cast<int>(h / m_fContentScale);
    if (CCEGLViewProtocol* view = CCEGLViewProtocol::activeView()) {
        view->updateFrameSize(static_cast<float>(m_nWidthPoints), static_cast<float>(m_nHeightPoints));
    }
    const auto& laidOut = ccShellHooks().viewLaidOut;
    if (laidOut) {
        laidOut();
    }
}

void CCDesktopWindow::sendKeyboardNotices(bool show)
{
    const auto& notice = ccShellHooks().keyboardNotice;
    if (!notice) {
        return;
    }
    // The strip the keyboard covers at the view's bottom, shown at once
    // from just below the edge: of no height on the desktop, whose keyboard
    // covers none of the view.
    const float width = static_cast<float>(m_nWidthPoints);
    const float bottom = static_cast<float>(m_nHeightPoints);
    CCKeyboardFrameInfo info;
    info.begin = CCRect(0.0f, bottom, width, m_fKeyboardHeight);
    info.end = CCRect(0.0f, bottom - m_fKeyboardHeight, width, m_fKeyboardHeight);
    info.duration = 0.0f;
    if (!show) {
        std::swap(info.begin, info.end);
    }
    notice(show ? kCCKeyboardWillShow : kCCKeyboardWillHide, info);
    notice(show ? kCCKeyboardDidShow : kCCKeyboardDidHide, info);
}

void CCDesktopWindow::commitMarkedText()
{
    if (m_markedText.empty()) {
        return;
    }
    const std::string marked = m_markedText;
    m_markedText.clear();
    if (m_bKeyboardVisible) {
        // The input method forgets what it composed, so that it never types it twice.
        SDL_StopTextInput();
        SDL_StartTextInput();
        const CCShellHooks& hooks = ccShellHooks();
        if (hooks.insertText) {
            hooks.insertText(marked.c_str(), static_cast<int>(marked.size()));
        }
    }
}

void CCDesktopWindow::setKeyboardVisible(bool visible)
{
    if (visible == m_bKeyboardVisible) {
        return;
    }
    if (!visible) {
        commitMarkedText();
    }
    m_bKeyboardVisible = visible;
    if (visible) {
        SDL_StartTextInput();
    } else {
        SDL_StopTextInput();
    }
    sendKeyboardNotices(visible);
}

void CCDesktopWindow::setKeyboardHeight(float points)
{
    m_fKeyboardHeight = points > 0.0f ? points : 0.0f;
}

float CCDesktopWindow::pointsPerWindowUnitX() const
{
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(m_pWindow, &w, &h);
    return w > 0 ? static_cast<float>(m_nWidthPoints) / static_cast<float>(w) : 1.0f;
}

float CCDesktopWindow::pointsPerWindowUnitY() const
{
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(m_pWindow, &w, &h);
    return h > 0 ? static_cast<float>(m_nHeightPoints) / static_cast<float>(h) : 1.0f;
}

void CCDesktopWindow::dispatchMouse(int phase, int x, int y)
{
    sendTouch(phase, 0, x * pointsPerWindowUnitX(), y * pointsPerWindowUnitY());
}

bool CCDesktopWindow::pumpEvents()
{
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        handleEvent(event);
    }
    return !m_bQuit;
}

void CCDesktopWindow::handleEvent(const SDL_Event& event)
{
    const CCShellHooks& hooks = ccShellHooks();
    switch (event.type) {
    case SDL_QUIT:
        m_bQuit = true;
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            matchSurfaceToWindow();
            layout();
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            if (!m_bMinimized) {
                m_bMinimized = true;
                if (hooks.enterBackground) {
                    hooks.enterBackground();
                } else if (CCApplication* app = CCApplication::sharedApplication()) {
                    app->didEnterBackground();
                }
            }
            break;
        case SDL_WINDOWEVENT_RESTORED:
            if (m_bMinimized) {
                m_bMinimized = false;
                if (hooks.enterForeground) {
                    hooks.enterForeground();
                } else if (CCApplication* app = CCApplication::sharedApplication()) {
                    app->willEnterForeground();
                }
            }
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            if (m_bMouseDown) {
                m_bMouseDown = false;
                sendTouch(kPhaseCancelled, 0, 0.0f, 0.0f);
            }
            break;
        default:
            break;
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (event.button.which != SDL_TOUCH_MOUSEID && event.button.button == SDL_BUTTON_LEFT) {
            // What was typed belongs to the field that held the keyboard,
            // whatever the tap goes on to (another field, a button).
            commitMarkedText();
            if (m_bMouseDown) {
                // The release was never seen (outside the window): that touch is over.
                sendTouch(kPhaseCancelled, 0, 0.0f, 0.0f);
            }
            m_bMouseDown = true;
            dispatchMouse(kPhaseBegan, event.button.x, event.button.y);
        }
        break;
    case SDL_MOUSEMOTION:
        if (event.motion.which != SDL_TOUCH_MOUSEID && m_bMouseDown) {
            dispatchMouse(kPhaseMoved, event.motion.x, event.motion.y);
        }
        break;
    case SDL_MOUSEBUTTONUP:
        if (event.button.which != SDL_TOUCH_MOUSEID && event.button.button == SDL_BUTTON_LEFT &&
            m_bMouseDown) {
            m_bMouseDown = false;
            dispatchMouse(kPhaseEnded, event.button.x, event.button.y);
        }
        break;
    case SDL_MOUSEWHEEL:
        if (event.wheel.which != SDL_TOUCH_MOUSEID) {
            // Notches away from the player and to the right, whichever way
            // the system turns the wheel; a smooth wheel's fractions kept.
            // An event made without the fractions carries whole notches.
            const float flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            const bool whole = event.wheel.preciseX == 0.0f && event.wheel.preciseY == 0.0f;
            const float dx = whole ? static_cast<float>(event.wheel.x) : event.wheel.preciseX;
            const float dy = whole ? static_cast<float>(event.wheel.y) : event.wheel.preciseY;
            if (CCEGLViewProtocol* view = CCEGLViewProtocol::activeView())
                view->dispatchWheel(event.wheel.mouseX * pointsPerWindowUnitX(),
                    event.wheel.mouseY * pointsPerWindowUnitY(), flip * dx, flip * dy);
        }
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        // Finger identities start at 1: identity 0 is the mouse.
        intptr_t id = static_cast<intptr_t>(event.tfinger.fingerId) + 1;
        if (event.type == SDL_FINGERDOWN) {
            commitMarkedText();
        }
        float x = event.tfinger.x * static_cast<float>(m_nWidthPoints);
        float y = event.tfinger.y * static_cast<float>(m_nHeightPoints);
        int phase = event.type == SDL_FINGERDOWN ? kPhaseBegan
            : event.type == SDL_FINGERMOTION     ? kPhaseMoved
                                                 : kPhaseEnded;
        sendTouch(phase, id, x, y);
        break;
    }
    case SDL_TEXTEDITING:
        // An input method's composition so far (it replaces the last one).
        m_markedText = m_bKeyboardVisible ? event.edit.text : "";
        break;
    case SDL_TEXTINPUT:
        m_markedText.clear();
        if (m_bKeyboardVisible && hooks.insertText) {
            int length = static_cast<int>(std::strlen(event.text.text));
            if (length > 0) {
                hooks.insertText(event.text.text, length);
            }
        }
        break;
    case SDL_KEYDOWN: {
        // Escape (or a keyboard's back key) is the device's back key, the
        // context-menu key its menu key; a held key counts once.
        const SDL_Keycode sym = event.key.keysym.sym;
        const bool back = sym == SDLK_ESCAPE || sym == SDLK_AC_BACK;
        const bool menu = sym == SDLK_MENU || sym == SDLK_APPLICATION;
        if (back || menu) {
            if (event.key.repeat == 0 && hooks.keypadKey) {
                hooks.keypadKey(back ? kCCShellKeyBack : kCCShellKeyMenu);
            }
            break;
        }
        if (!m_bKeyboardVisible) {
            break;
        }
        if (event.key.keysym.sym == SDLK_BACKSPACE) {
            if (hooks.deleteBackward) {
                hooks.deleteBackward();
            }
        } else if (event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_KP_ENTER) {
            // The return key arrives as a line break, as the on-screen keyboard sends it.
            if (hooks.insertText) {
                hooks.insertText("\n", 1);
            }
        }
        break;
    }
    default:
        break;
    }
}

void CCDesktopWindow::hide()
{
    if (m_pWindow != nullptr) {
        SDL_HideWindow(m_pWindow);
    }
}

}  // namespace engine
