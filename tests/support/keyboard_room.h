#pragma once
// Where a panel with text fields stands while the keyboard is up. The
// desktop's keyboard covers none of the window, and the panel stays where it
// was; over a phone's on-screen keyboard (OnScreenKeyboard) it is raised from
// its rest to make room, a fifth of the window, or less where its frame (its
// largest picture smaller than the window) would leave the window's top.

#include <cmath>
#include <string>

#include "engine/platform/desktop/CCDesktopWindow.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCNode.h"
#include "game/ui/panels/PanelNodes.h"

namespace vmtest {

// For as long as it lives the window reports a phone's on-screen keyboard
// over its lower half, so the panels make room as they would on a phone;
// then the desktop's own keyboard, which covers nothing, again.
class OnScreenKeyboard {
public:
    OnScreenKeyboard()
    {
        if (engine::CCDesktopWindow* window = engine::CCDesktopWindow::sharedWindow())
            window->setKeyboardHeight(static_cast<float>(window->getHeight()) / 2);
    }
    ~OnScreenKeyboard()
    {
        if (engine::CCDesktopWindow* window = engine::CCDesktopWindow::sharedWindow())
            window->setKeyboardHeight(0);
    }
    OnScreenKeyboard(const OnScreenKeyboard&) = delete;
    OnScreenKeyboard& operator=(const OnScreenKeyboard&) = delete;
};

// Empty when `panel`, risen from `rest`, stands as told above; else what is
// wrong with where it stands.
inline std::string raisedForTheKeyboard(engine::CCNode* panel, const engine::CCPoint& rest)
{
    const engine::CCSize window = engine::CCDirector::sharedDirector()->getWinSize();
    const float rise = panel->getPosition().y - rest.y;
    const engine::CCRect frame = panelcheck::largestPicture(panel, window.width * window.height);
    const float top = frame.getMaxY();
    std::string wrong;
    if (top > window.height + panelcheck::kTolerance)
        wrong = "its frame's top is at " + std::to_string(top) + ", above the window";
    else if (rise <= 0 && top < window.height - panelcheck::kTolerance)
        wrong = "it did not rise";
    else if (std::fabs(rise - window.height / 5) > panelcheck::kTolerance &&
        std::fabs(top - window.height) > panelcheck::kTolerance)
        wrong = "it rose " + std::to_string(rise) + " and its frame's top is at " + std::to_string(top) +
            ": neither a fifth of the window nor the window's top";
    return wrong;
}

}  // namespace vmtest
