/*
 * Feeds hand-made SDL events and direct calls to the shared desktop window, then checks the
 * touches, hook calls, sizes and pixels that come out. Input goes in through the window's
 * handleEvent, is turned into touches by the shared GL view, and ends up in a recording delegate
 * that the fixture installs. The window, the view, the shell hooks and the device profile are
 * shared by the whole process, so the fixture puts them back after each test. Expected positions
 * and sizes assume the 960 by 640 window that this clean-up restores.
 */
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/base/CCSet.h"
#include "engine/base/CCShellHooks.h"
#include "engine/platform/CCTouch.h"
#include "engine/platform/desktop/CCDesktopWindow.h"
#include "engine/platform/desktop/CCDevice.h"
#include "engine/platform/desktop/CCEGLView.h"
#include "support/gl_context.h"

using namespace engine;

namespace {

// One row stands for one touch, not for one dispatch, so a set of two touches adds two rows with
// the same phase.
struct TouchRecord {
    std::string phase;
    int id;
    float x, y;
};

class Recorder : public EGLTouchDelegate {
public:
    std::vector<TouchRecord> log;
    void dispatchTouchesBegan(CCSet* s, CCEvent*) override { record("began", s); }
    void dispatchTouchesMoved(CCSet* s, CCEvent*) override { record("moved", s); }
    void dispatchTouchesEnded(CCSet* s, CCEvent*) override { record("ended", s); }
    void dispatchTouchesCancelled(CCSet* s, CCEvent*) override { record("cancelled", s); }

private:
    // Copies the values out during the callback, so later changes to a touch object cannot alter
    // the log. An empty set adds no row, which means the log size counts touches and not calls.
    void record(const char* phase, CCSet* set)
    {
        for (CCSetIterator it = set->begin(); it != set->end(); ++it) {
            auto* t = static_cast<CCTouch*>(*it);
            log.push_back({phase, t->getID(), t->getLocationInView().x, t->getLocationInView().y});
        }
    }
};

// Zeroing the whole event leaves each field not set here at a known value. A device of 0 marks a
// real mouse; a test that wants a click made up from a touch overwrites it with SDL_TOUCH_MOUSEID.
SDL_Event mouseButton(Uint32 type, int x, int y)
{
    SDL_Event e;
    std::memset(&e, 0, sizeof(e));
    e.type = type;
    e.button.which = 0;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    return e;
}

// The button state in the event stays zero even when a test sends the move between a press and a
// release, so a drag is recognised only if the press before it was remembered.
SDL_Event mouseMotion(int x, int y)
{
    SDL_Event e;
    std::memset(&e, 0, sizeof(e));
    e.type = SDL_MOUSEMOTION;
    e.motion.which = 0;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

// SDL gives finger positions as fractions of the window, not as pixels: (0.5, 0.25) in a 960 by
// 640 window is (480, 160).
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y)
{
    SDL_Event e;
    std::memset(&e, 0, sizeof(e));
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

GLuint compileShader(GLenum type, const char* source)
{
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

// Queues enough blended full-frame quads that a software renderer is still
// drawing them well after the calls return.
void queueHeavyFrame()
{
    static const char* vertex = "attribute vec4 a_position;\n"
                                "void main() { gl_Position = a_position; }\n";
    static const char* fragment = "precision mediump float; uniform vec4 u_color;\n"
                                  "void main() { gl_FragColor = u_color; }\n";
    // Corners in clip space, ordered for a triangle strip, so the quad fills the viewport whatever
    // its size.
    static const GLfloat corners[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    GLuint program = glCreateProgram();
    glAttachShader(program, compileShader(GL_VERTEX_SHADER, vertex));
    glAttachShader(program, compileShader(GL_FRAGMENT_SHADER, fragment));
    // An attribute location takes effect at the next link, so this has to come before
    // glLinkProgram for index 0 below to be a_position.
    glBindAttribLocation(program, 0, "a_position");
    glLinkProgram(program);
    glUseProgram(program);
    // With no buffer bound, the pointer given to glVertexAttribPointer is read as client memory;
    // with one bound it would be taken as an offset into that buffer.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, corners);
    // At an alpha of one half each quad mixes with what lies beneath it, so none of the 300 layers
    // can be skipped as hidden.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const GLint color = glGetUniformLocation(program, "u_color");
    for (int i = 0; i < 300; ++i) {
        glUniform4f(color, (i % 7) / 7.0f, (i % 5) / 5.0f, (i % 3) / 3.0f, 0.5f);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
    glDisable(GL_BLEND);
    glUseProgram(0);
    glDeleteProgram(program);
}

class DesktopWindow : public ::testing::Test {
protected:
    // The context comes first because the calls after it use the window and view. Touch slots are
    // static, so they are emptied before the new delegate starts to listen.
    void SetUp() override
    {
        ASSERT_TRUE(vmtest::ensureGLContext());
        window = CCDesktopWindow::sharedWindow();
        view = CCEGLView::sharedGLView();
        CCEGLViewProtocol::resetTouches();
        view->setTouchDelegate(&recorder);
    }
    void TearDown() override
    {
        CCEGLViewProtocol::resetTouches();
        // The recorder is a member of the fixture and dies with it, so the shared view must drop
        // its pointer here.
        view->setTouchDelegate(nullptr);
        window->setKeyboardVisible(false);
        window->setKeyboardHeight(0);
        // The hooks are replaced before the window is scaled and resized below: a resize calls
        // viewLaidOut, and a test's lambda would then write to a local variable that no longer
        // exists.
        ccShellHooks() = CCShellHooks();
        CCDevice::setProfile(CCDevice::phoneProfile());
        window->setContentScaleFactor(1.0f);
        window->resize(960, 640);
        view->setFrameSize(960.0f, 640.0f);
    }

    // Both pointers are borrowed from the shared instances and are not freed here. The recorder is
    // new for each test, so its log starts empty.
    CCDesktopWindow* window = nullptr;
    CCEGLView* view = nullptr;
    Recorder recorder;
};

TEST_F(DesktopWindow, HeadlessContextHasTheDefaultProfileSizeAndReadsBackAClear)
{
    EXPECT_TRUE(window->isHeadless());
    EXPECT_STREQ(window->getVideoDriver(), "offscreen");
    EXPECT_EQ(window->getDrawableWidth(), 960);
    EXPECT_EQ(window->getDrawableHeight(), 640);
    EXPECT_EQ(view->getFrameSize().width, 960.0f);
    EXPECT_EQ(view->getFrameSize().height, 640.0f);
    EXPECT_TRUE(view->isViewReady());
    EXPECT_FALSE(view->supportsRetina());
    // The default profile has no retina support, so a scale of 2 is refused; the retina test below
    // switches the profile first.
    EXPECT_FALSE(view->setContentScaleFactor(2.0f));

    glViewport(0, 0, 960, 640);
    glClearColor(0.0f, 0.5f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // Reads the pixel farthest from the origin, which shows that the surface covers the full 960
    // by 640. Green is 0.5 × 255 = 127.5, which may round either way, hence the tolerance of 1.
    vmtest::Pixels corner = vmtest::readPixels(959, 639, 1, 1);
    EXPECT_EQ(corner.at(0, 0)[0], 0);
    EXPECT_NEAR(corner.at(0, 0)[1], 128, 1);
    EXPECT_EQ(corner.at(0, 0)[2], 255);
    view->presentBuffer();
}

// Offscreen, a present that returned before the frame was drawn would let a
// software renderer pile up every frame of a run (and draw the backlog only
// when a screenshot reads the pixels).
TEST_F(DesktopWindow, AHeadlessPresentReturnsOnlyOnceTheFrameIsDrawn)
{
    EGLDisplay display = eglGetCurrentDisplay();
    ASSERT_NE(display, EGL_NO_DISPLAY);
    // The extension list is checked before the functions are looked up, because eglGetProcAddress
    // may return a non-null pointer for a function the driver does not support.
    const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
    if (extensions == nullptr || std::strstr(extensions, "EGL_KHR_fence_sync") == nullptr)
        GTEST_SKIP() << "the EGL driver has no fences";
    auto createSync = reinterpret_cast<PFNEGLCREATESYNCKHRPROC>(eglGetProcAddress("eglCreateSyncKHR"));
    auto syncStatus = reinterpret_cast<PFNEGLGETSYNCATTRIBKHRPROC>(eglGetProcAddress("eglGetSyncAttribKHR"));
    auto destroySync = reinterpret_cast<PFNEGLDESTROYSYNCKHRPROC>(eglGetProcAddress("eglDestroySyncKHR"));
    ASSERT_TRUE(createSync && syncStatus && destroySync);

    glViewport(0, 0, window->getDrawableWidth(), window->getDrawableHeight());
    // A second round shows that the wait happens on a later present too, not just on the first.
    for (int frame = 0; frame < 2; ++frame) {
        queueHeavyFrame();
        // The fence stands after the frame's drawing: it is signalled only
        // once all of it has been rasterised.
        EGLSyncKHR fence = createSync(display, EGL_SYNC_FENCE_KHR, nullptr);
        ASSERT_NE(fence, EGL_NO_SYNC_KHR);
        const double presenting = window->getPresentSeconds();
        view->presentBuffer();
        // The wait is counted: the road tells frames drawn while it only waits by it.
        EXPECT_GT(window->getPresentSeconds(), presenting) << "frame " << frame;
        // Starts at a value that is not EGL_SIGNALED_KHR, so a failed query cannot pass for a
        // finished frame. The query itself does not wait, so the fence must already be signalled
        // when presentBuffer returns.
        EGLint status = 0;
        EXPECT_TRUE(syncStatus(display, fence, EGL_SYNC_STATUS_KHR, &status));
        EXPECT_EQ(status, EGL_SIGNALED_KHR) << "frame " << frame;
        destroySync(display, fence);
    }
}

TEST_F(DesktopWindow, ResizeFollowsTheDrawableReappliesThePolicyAndTellsTheDirector)
{
    view->setDesignResolutionSize(960.0f, 640.0f, kResolutionShowAll);
    int laidOut = 0;
    ccShellHooks().viewLaidOut = [&] { ++laidOut; };

    window->resize(1024, 768);
    // Show-all takes the smaller of 1024 / 960 = 1.0667 and 768 / 640 = 1.2. The design area is
    // then 640 × 1.0667 = 682.67 high, which leaves a bar of (768 - 682.67) / 2 = 42.67 at the top
    // and bottom.
    EXPECT_EQ(laidOut, 1);
    EXPECT_EQ(window->getDrawableWidth(), 1024);
    EXPECT_EQ(view->getFrameSize().width, 1024.0f);
    EXPECT_EQ(view->getSize().width, 960.0f);
    EXPECT_NEAR(view->getScaleX(), 1.066667f, 1e-4f);
    EXPECT_NEAR(view->getViewPortRect().origin.y, 42.666667f, 1e-3f);

    // The surface really grew: a clear reaches its far corner.
    glViewport(0, 0, 1024, 768);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    vmtest::Pixels pixels = vmtest::readFramebuffer();
    ASSERT_EQ(pixels.width, 1024);
    ASSERT_EQ(pixels.height, 768);
    EXPECT_EQ(pixels.at(1023, 767)[0], 255) << vmtest::saveFailureImage(pixels, "window_resized");

    // A touch in the centre of the window is the centre of the design area.
    SDL_Event down = mouseButton(SDL_MOUSEBUTTONDOWN, 512, 384);
    window->handleEvent(down);
    ASSERT_EQ(recorder.log.size(), 1u);
    // The bar is taken off before dividing by the scale: 512 / 1.0667 = 480 and (384 - 42.67) /
    // 1.0667 = 320.
    EXPECT_NEAR(recorder.log[0].x, 480.0f, 1e-3f);
    EXPECT_NEAR(recorder.log[0].y, 320.0f, 1e-3f);
    window->handleEvent(mouseButton(SDL_MOUSEBUTTONUP, 512, 384));
}

TEST_F(DesktopWindow, MouseIsTouchZeroAndFingersAreTouchesOfTheirOwn)
{
    window->handleEvent(mouseMotion(5, 5));  // no button held: no touch
    window->handleEvent(mouseButton(SDL_MOUSEBUTTONDOWN, 100, 200));
    window->handleEvent(finger(SDL_FINGERDOWN, 0, 0.5f, 0.25f));
    window->handleEvent(mouseMotion(110, 210));
    window->handleEvent(finger(SDL_FINGERUP, 0, 0.5f, 0.5f));
    window->handleEvent(mouseButton(SDL_MOUSEBUTTONUP, 120, 220));
    window->handleEvent(mouseMotion(130, 230));  // after the release: nothing

    // Mouse events SDL makes up from touches are not a second touch.
    SDL_Event synthetic = mouseButton(SDL_MOUSEBUTTONDOWN, 1, 1);
    synthetic.button.which = SDL_TOUCH_MOUSEID;
    window->handleEvent(synthetic);

    // Eight events give five rows: the two moves with no button held and the synthetic click leave
    // none. The mouse is touch 0 because it pressed first and took the lowest slot; the finger
    // gets slot 1 although its SDL id is also 0.
    std::vector<TouchRecord> expected = {
        {"began", 0, 100.0f, 200.0f},
        {"began", 1, 480.0f, 160.0f},
        {"moved", 0, 110.0f, 210.0f},
        {"ended", 1, 480.0f, 320.0f},
        {"ended", 0, 120.0f, 220.0f},
    };
    ASSERT_EQ(recorder.log.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(recorder.log[i].phase, expected[i].phase);
        EXPECT_EQ(recorder.log[i].id, expected[i].id);
        EXPECT_FLOAT_EQ(recorder.log[i].x, expected[i].x);
        EXPECT_FLOAT_EQ(recorder.log[i].y, expected[i].y);
    }
    EXPECT_EQ(CCEGLViewProtocol::touchSlotsInUse(), 0u);
}

TEST_F(DesktopWindow, APressAfterAMissedReleaseCancelsTheOldTouch)
{
    window->handleEvent(mouseButton(SDL_MOUSEBUTTONDOWN, 10, 10));
    window->handleEvent(mouseButton(SDL_MOUSEBUTTONDOWN, 20, 20));
    window->handleEvent(mouseButton(SDL_MOUSEBUTTONUP, 30, 30));
    // The second press yields two rows, the cancel of the old touch and then a new begin, so three
    // events make four rows and no slot stays taken.
    ASSERT_EQ(recorder.log.size(), 4u);
    EXPECT_EQ(recorder.log[1].phase, "cancelled");
    EXPECT_EQ(recorder.log[2].phase, "began");
    EXPECT_FLOAT_EQ(recorder.log[2].x, 20.0f);
    EXPECT_EQ(recorder.log[3].phase, "ended");
    EXPECT_EQ(CCEGLViewProtocol::touchSlotsInUse(), 0u);
}

TEST_F(DesktopWindow, TypedTextAndBackspaceReachTheTextHooksOnlyWhileTheKeyboardShows)
{
    std::string typed;
    int backspaces = 0;
    std::vector<int> notices;
    ccShellHooks().insertText = [&](const char* text, int length) { typed.append(text, length); };
    ccShellHooks().deleteBackward = [&] { ++backspaces; };
    ccShellHooks().keyboardNotice = [&](ccKeyboardNotice n, CCKeyboardFrameInfo&) { notices.push_back(n); };

    SDL_Event text;
    std::memset(&text, 0, sizeof(text));
    text.type = SDL_TEXTINPUT;
    std::strcpy(text.text.text, "\xE6\x97\xA5");  // one three-byte character
    SDL_Event backspace;
    std::memset(&backspace, 0, sizeof(backspace));
    backspace.type = SDL_KEYDOWN;
    backspace.key.keysym.sym = SDLK_BACKSPACE;
    // Return arrives as a key press and not as text input, yet it has to reach insertText as a
    // newline.
    SDL_Event enter = backspace;
    enter.key.keysym.sym = SDLK_RETURN;

    window->handleEvent(text);
    window->handleEvent(backspace);
    EXPECT_TRUE(typed.empty());
    EXPECT_EQ(backspaces, 0);

    view->setKeyboardVisible(true);
    window->handleEvent(text);
    window->handleEvent(enter);
    window->handleEvent(backspace);
    view->setKeyboardVisible(false);
    // Sent after the keyboard is hidden, so it must be dropped: the expected text holds the
    // character once, from the middle round only.
    window->handleEvent(text);

    EXPECT_EQ(typed, "\xE6\x97\xA5\n");
    EXPECT_EQ(backspaces, 1);
    std::vector<int> expectedNotices = {
        kCCKeyboardWillShow, kCCKeyboardDidShow, kCCKeyboardWillHide, kCCKeyboardDidHide};
    EXPECT_EQ(notices, expectedNotices);
}

// The keyboard notices report the strip the keyboard covers, rising from
// the window's bottom edge and going back below it: of no height on the
// desktop, or as high as a stood-in phone keyboard; the GL view reports the
// same height to what makes room for it.
TEST_F(DesktopWindow, KeyboardNoticesReportTheHeightTheKeyboardCovers)
{
    const float width = static_cast<float>(window->getWidth());
    const float bottom = static_cast<float>(window->getHeight());
    std::vector<std::pair<int, CCKeyboardFrameInfo>> notices;
    // The frame info comes by reference and is copied into the list, so each notice keeps the
    // values it was sent with.
    ccShellHooks().keyboardNotice = [&](ccKeyboardNotice n, CCKeyboardFrameInfo& info) {
        notices.emplace_back(n, info);
    };
    for (float height : {0.0f, 200.0f}) {
        SCOPED_TRACE(height);
        notices.clear();
        window->setKeyboardHeight(height);
        EXPECT_FLOAT_EQ(view->getKeyboardHeight(), height);
        view->setKeyboardVisible(true);
        view->setKeyboardVisible(false);
        ASSERT_EQ(notices.size(), 4u);
        // For a height of 200 in a window 640 high, the strip starts at y = 640 when hidden and at
        // y = 440 when shown. For a height of 0 the two rectangles are the same.
        const CCRect below(0, bottom, width, height);
        const CCRect shown(0, bottom - height, width, height);
        for (const auto& notice : notices) {
            // The two show notices run from below to shown, and the two hide notices run the other
            // way.
            const bool showing = notice.first == kCCKeyboardWillShow || notice.first == kCCKeyboardDidShow;
            EXPECT_TRUE(notice.second.begin.equals(showing ? below : shown)) << notice.first;
            EXPECT_TRUE(notice.second.end.equals(showing ? shown : below)) << notice.first;
        }
    }
    window->setKeyboardHeight(-5);
    EXPECT_FLOAT_EQ(window->getKeyboardHeight(), 0) << "no keyboard covers less than nothing";
}

TEST_F(DesktopWindow, RetinaProfileDoublesTheDrawableAndTouchesStayInPoints)
{
    // The profile has to change before the scale is set, since setContentScaleFactor(2) is refused
    // under the default one.
    CCDevice::setProfile(CCDevice::retinaPhoneProfile());
    window->resize(480, 320);
    view->setFrameSize(480.0f, 320.0f);
    EXPECT_TRUE(view->supportsRetina());
    int laidOut = 0;
    ccShellHooks().viewLaidOut = [&] { ++laidOut; };
    ASSERT_TRUE(view->setContentScaleFactor(2.0f));
    EXPECT_TRUE(view->isRetinaEnabled());
    EXPECT_EQ(laidOut, 1);
    EXPECT_EQ(window->getDrawableWidth(), 960);
    EXPECT_EQ(window->getDrawableHeight(), 640);
    // Only the drawable doubles; the frame size stays in points, so layout code sees the same 480
    // by 320.
    EXPECT_EQ(view->getFrameSize().width, 480.0f);

    // The window is 960 units wide for 480 points: a click at (600, 400) is (300, 200).
    window->handleEvent(mouseButton(SDL_MOUSEBUTTONDOWN, 600, 400));
    ASSERT_EQ(recorder.log.size(), 1u);
    EXPECT_FLOAT_EQ(recorder.log[0].x, 300.0f);
    EXPECT_FLOAT_EQ(recorder.log[0].y, 200.0f);
    window->handleEvent(mouseButton(SDL_MOUSEBUTTONUP, 600, 400));

    // A design area of the whole frame in points fills the whole drawable.
    view->setViewPortInPoints(0.0f, 0.0f, 480.0f, 320.0f);
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    // Points are multiplied by the content scale: 480 × 2 = 960 and 320 × 2 = 640.
    EXPECT_EQ(vp[2], 960);
    EXPECT_EQ(vp[3], 640);
}

}  // namespace
