/*
 * Forwards the engine's view calls to the desktop window, which the constructor creates when
 * sharedGLView is first called. The other methods look the window up anew through
 * CCDesktopWindow::sharedWindow and do without it when it is null, so the view keeps no window
 * pointer of its own. Closing also stops the display link.
 */
#include "engine/platform/desktop/CCEGLView.h"

#include "engine/platform/desktop/CCDesktopWindow.h"
#include "engine/platform/desktop/CCDevice.h"
#include "engine/platform/desktop/CCDisplayLinkDriver.h"

namespace engine {

CCEGLView* CCEGLView::sharedGLView()
{
    static CCEGLView view;
    return &view;
}

CCEGLView::CCEGLView()
{
    CCDesktopWindow* window = CCDesktopWindow::create();
    if (window != nullptr) {
        // The frame size is taken once, here; without a window the base class's value stays.
        setFrameSize(static_cast<float>(window->getWidth()), static_cast<float>(window->getHeight()));
    }
}

void CCEGLView::closeView()
{
    // Frames stop before the window is hidden.
    CCDisplayLinkDriver::stop();
    CCEGLViewProtocol::resetTouches();
    if (CCDesktopWindow* window = CCDesktopWindow::sharedWindow()) {
        window->hide();
    }
}

bool CCEGLView::isViewReady()
{
    return CCDesktopWindow::sharedWindow() != nullptr;
}

void CCEGLView::presentBuffer()
{
    if (CCDesktopWindow* window = CCDesktopWindow::sharedWindow()) {
        window->swapBuffers();
    }
}

void CCEGLView::setKeyboardVisible(bool visible)
{
    if (CCDesktopWindow* window = CCDesktopWindow::sharedWindow()) {
        window->setKeyboardVisible(visible);
    }
}

float CCEGLView::getKeyboardHeight() const
{
    const CCDesktopWindow* window = CCDesktopWindow::sharedWindow();
    return window != nullptr ? window->getKeyboardHeight() : 0.0f;
}

bool CCEGLView::setContentScaleFactor(float factor)
{
    CCDesktopWindow* window = CCDesktopWindow::sharedWindow();
    // A refusal leaves the scale fields and the retina flag as they were.
    if (window == nullptr || !window->canChangeContentScale()) {
        return false;
    }
    window->setContentScaleFactor(factor);
    m_fScaleX = m_fScaleY = factor;
    m_bIsRetinaEnabled = true;
    return true;
}

bool CCEGLView::supportsRetina()
{
    CCDesktopWindow* window = CCDesktopWindow::sharedWindow();
    // A screen scale of exactly 1 counts as no retina.
    return window != nullptr && window->canChangeContentScale() && CCDevice::getScreenScale() != 1.0f;
}

}  // namespace engine
