#ifndef ENGINE_BASE_DESKTOP_CCEGLVIEW_H
#define ENGINE_BASE_DESKTOP_CCEGLVIEW_H

#include "engine/platform/CCEGLViewProtocol.h"

namespace engine {

// The desktop GL view: forwards presentation, keyboard and content scale to
// the shell's window (made on first use when the program has not made it).
class CCEGLView : public CCEGLViewProtocol {
public:
    static CCEGLView* sharedGLView();

    void closeView() override;
    bool isViewReady() override;
    void presentBuffer() override;
    void setKeyboardVisible(bool visible) override;
    // The window's (CCDesktopWindow::getKeyboardHeight).
    float getKeyboardHeight() const override;
    bool setContentScaleFactor(float factor) override;
    bool supportsRetina() override;

private:
    CCEGLView();
};

}  // namespace engine

#endif
