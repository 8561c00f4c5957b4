// The slide that makes room for an on-screen keyboard keeps the panel's
// frame inside the window: a fifth of the window up where there is room, up
// to the window's top where there is less, not at all from the top; never
// further than the keyboard reaches, so not at all for the desktop's, which
// covers nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/platform/desktop/CCDesktopWindow.h"
#include "engine/scene/CCLayer.h"
#include "game/ui/panels/EditSlide.h"
#include "support/panel_kit.h"

using namespace engine;

namespace {

const ccColor4B kEditSlideCream = {250, 240, 215, 255};

class EditSlideTest : public vmtest::PanelTest { };

TEST_F(EditSlideTest, ThePanelRisesAFifthOrToTheWindowsTopAndNoFurther)
{
    // The window is 960 × 640: a fifth is 128.
    const struct {
        const char* what;
        float parentY;  // the panel's parent's place on the screen
        CCRect frame;  // in the panel
        bool shade;  // a picture over the whole window under the frame
        float rise;
    } cases[] = {
        {"room above", 0, CCRect(100, 40, 600, 400), false, 128},
        {"little room", 0, CCRect(50, 30, 860, 580), false, 30},
        {"little room, a shade over the window", 0, CCRect(50, 30, 860, 580), true, 30},
        {"little room, the parent raised", 50, CCRect(100, 150, 600, 400), false, 40},
        {"at the top", 0, CCRect(100, 240, 600, 400), false, 0},
        {"above the top already", 0, CCRect(100, 300, 600, 400), false, 0},
        {"no picture", 0, CCRect(), false, 128},
    };
    CCDesktopWindow* window = CCDesktopWindow::sharedWindow();
    ASSERT_NE(window, nullptr);
    // The desktop's keyboard, one lower than a fifth, a phone's over half
    // the window.
    for (float keyboard : {0.0f, 64.0f, 320.0f})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", a keyboard " + std::to_string(keyboard) + " high");
            window->setKeyboardHeight(keyboard);
            const float rise = std::min(c.rise, keyboard);
            CCLayer* parent = CCLayer::create();
            parent->setPosition(CCPoint(0, c.parentY));
            CCLayer* panel = CCLayer::create();
            panel->setPosition(CCPoint(0, 0));
            if (c.shade)
                panel->addChild(CCLayerColor::create(kEditSlideCream, 960, 640));
            if (c.frame.size.width > 0) {
                CCLayerColor* frame =
                    CCLayerColor::create(kEditSlideCream, c.frame.size.width, c.frame.size.height);
                frame->setPosition(c.frame.origin);
                panel->addChild(frame);
            }
            parent->addChild(panel);
            run(parent);

            EditSlide slide;
            slide.begin(panel, nullptr);
            frames(12);
            EXPECT_FLOAT_EQ(panel->getPosition().y, rise);
            // Edited again while sliding back: the same place.
            slide.end(panel, nullptr);
            frames(2);
            slide.begin(panel, nullptr);
            frames(12);
            EXPECT_FLOAT_EQ(panel->getPosition().y, rise);
            slide.end(panel, nullptr);
            frames(12);
            EXPECT_FLOAT_EQ(panel->getPosition().y, 0);
        }
    window->setKeyboardHeight(0);
}

}  // namespace
