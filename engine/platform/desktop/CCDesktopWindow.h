#ifndef ENGINE_BASE_DESKTOP_CCDESKTOPWINDOW_H
#define ENGINE_BASE_DESKTOP_CCDESKTOPWINDOW_H

#include <string>

union SDL_Event;
struct SDL_Window;

namespace engine {

struct CCWindowConfig {
    std::string title = "vastmerel";
    // -1: headless when there is no display (or SDL_VIDEODRIVER names the
    // offscreen or dummy driver); 0: a real window; 1: always headless.
    int headless = -1;
};

// The platform GL view of the desktop: an SDL window with a GLES 2.0 context
// (RGBA8 colour, 16-bit depth). Its size in points is the device profile's
// screen; its drawable is that size times the content scale factor in use.
// Headless, the same code runs on SDL's offscreen driver. It turns mouse and
// finger events into the GL view's raw touches (the mouse is touch 0) and
// routes typed text and backspaces to the text-input hooks, and the back and
// menu keys (Escape and the context-menu key) to the keypad hook.
class CCDesktopWindow {
public:
    // Makes the shared window (a second call returns the first window).
    // Null when no window or context could be made; the reason is logged.
    static CCDesktopWindow* create(const CCWindowConfig& config = CCWindowConfig());
    static CCDesktopWindow* sharedWindow();
    // Destroys the window and its context.
    static void destroy();

    bool isHeadless() const { return m_bHeadless; }
    const char* getVideoDriver() const;
    SDL_Window* getSDLWindow() const { return m_pWindow; }

    // Size in points.
    int getWidth() const { return m_nWidthPoints; }
    int getHeight() const { return m_nHeightPoints; }
    int getDrawableWidth() const;
    int getDrawableHeight() const;

    bool makeCurrent();
    // Presents the frame; headless, it first waits until the frame is drawn.
    void swapBuffers();
    // Seconds spent presenting so far: headless, the renderer's time to
    // finish each frame.
    double getPresentSeconds() const { return m_dPresentSeconds; }

    // Answered only for a high-density device profile.
    bool canChangeContentScale() const;
    float getContentScaleFactor() const { return m_fContentScale; }
    // Resizes the drawable to points × factor and lays out again.
    void setContentScaleFactor(float factor);
    // A new size in points (window resized by the program).
    void resize(int widthPoints, int heightPoints);
    // Frame size follows the drawable; the director is told (updateWindowSize
    // and one frame).
    void layout();

    // Shows or hides the keyboard: text input on or off, with the keyboard
    // notices. Text still being composed is typed first.
    void setKeyboardVisible(bool visible);
    bool isKeyboardVisible() const { return m_bKeyboardVisible; }
    // How far up from the window's bottom (points) the keyboard covers while
    // it shows, the height its notices report. 0: a desktop's keyboard lies
    // beside the screen, and nothing need make room for it. A phone's
    // on-screen keyboard may be stood in for, to see what a panel does for
    // one; a negative height counts as 0.
    void setKeyboardHeight(float points);
    float getKeyboardHeight() const { return m_fKeyboardHeight; }
    // What an input method is composing and has not yet typed ("" when nothing).
    const std::string& getMarkedText() const { return m_markedText; }

    // Handles every pending event; false once a quit was asked for.
    bool pumpEvents();
    void handleEvent(const SDL_Event& event);

    void hide();

    // The view's points per unit of the window's mouse coordinates: the
    // mouse's place in the window times these is a touch's place.
    float pointsPerWindowUnitX() const;
    float pointsPerWindowUnitY() const;

private:
    CCDesktopWindow() = default;
    bool open(const CCWindowConfig& config);
    bool matchSurfaceToWindow();
    void dispatchMouse(int phase, int x, int y);
    void sendKeyboardNotices(bool show);
    // Types the text being composed, as a platform keyboard does before its
    // field loses the focus; the input method starts afresh.
    void commitMarkedText();

    SDL_Window* m_pWindow = nullptr;
    void* m_pContext = nullptr;
    std::string m_title;
    bool m_bHeadless = false;
    int m_nWidthPoints = 0;
    int m_nHeightPoints = 0;
    float m_fContentScale = 1.0f;
    bool m_bKeyboardVisible = false;
    float m_fKeyboardHeight = 0.0f;
    std::string m_markedText;
    bool m_bMouseDown = false;
    bool m_bMinimized = false;
    bool m_bQuit = false;
    double m_dPresentSeconds = 0.0;
};

}  // namespace engine

#endif
