/*
 * Builds SDL mouse, wheel and key events and puts them in SDL's queue, then has the shared window
 * pump them. Design points pass through toWindow, which flips y and scales to window units. Each
 * public function returns without input when there is no window, after window has recorded the
 * failure.
 */
#include "support/window_input.h"

#include <cstring>

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "engine/platform/desktop/CCDesktopWindow.h"
#include "engine/scene/CCDirector.h"

namespace vmtest {

namespace {

// The failure is not fatal, so callers must check for null before they use the window.
engine::CCDesktopWindow* window()
{
    engine::CCDesktopWindow* shared = engine::CCDesktopWindow::sharedWindow();
    EXPECT_NE(shared, nullptr) << "no window to give input to";
    return shared;
}

// The window's units for a design point: x from the left, y from the top.
void toWindow(engine::CCDesktopWindow* w, const engine::CCPoint& at, int& x, int& y)
{
    // With a height of 640 and 2 points per unit, (100, 600) becomes (50, 20). Adding 0.5 before
    // the cast rounds positive values to the nearest unit.
    const float height = engine::CCDirector::sharedDirector()->getWinSize().height;
    x = static_cast<int>(at.x / w->pointsPerWindowUnitX() + 0.5f);
    y = static_cast<int>((height - at.y) / w->pointsPerWindowUnitY() + 0.5f);
}

// SDL copies the event into its queue, so callers can pass one from their stack. A result of 0
// means an event filter dropped it, which fails here too.
void push(SDL_Event& event)
{
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

void pushButton(engine::CCDesktopWindow* w, Uint32 type, const engine::CCPoint& at)
{
    SDL_Event event;
    std::memset(&event, 0, sizeof event);
    event.type = type;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    toWindow(w, at, event.button.x, event.button.y);
    push(event);
}

void pushMotion(engine::CCDesktopWindow* w, const engine::CCPoint& at, const engine::CCPoint& before)
{
    SDL_Event event;
    std::memset(&event, 0, sizeof event);
    event.type = SDL_MOUSEMOTION;
    event.motion.state = SDL_BUTTON_LMASK;
    toWindow(w, at, event.motion.x, event.motion.y);
    int bx = 0;
    int by = 0;
    toWindow(w, before, bx, by);
    // The step is taken between the two rounded positions, not rounded on its own, so the relative
    // moves of a drag add up to its whole distance in window units.
    event.motion.xrel = event.motion.x - bx;
    event.motion.yrel = event.motion.y - by;
    push(event);
}

void pump(engine::CCDesktopWindow* w)
{
    EXPECT_TRUE(w->pumpEvents()) << "the window was asked to close";
}

}  // namespace

void mouseDrag(
    const engine::CCPoint& from, const engine::CCPoint& to, int moves, const std::function<void()>& step)
{
    engine::CCDesktopWindow* w = window();
    if (!w)
        return;
    pushButton(w, SDL_MOUSEBUTTONDOWN, from);
    pump(w);
    if (step)
        step();
    // Kept so that each motion event can tell how far it moved from the one before.
    engine::CCPoint last = from;
    for (int i = 1; i <= moves; ++i) {
        const float f = static_cast<float>(i) / static_cast<float>(moves);
        const engine::CCPoint at(from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f);
        pushMotion(w, at, last);
        last = at;
        pump(w);
        if (step)
            step();
    }
    pushButton(w, SDL_MOUSEBUTTONUP, to);
    pump(w);
}

void mouseClick(const engine::CCPoint& at)
{
    engine::CCDesktopWindow* w = window();
    if (!w)
        return;
    // Both events are queued before the one pump, so no frame runs between press and release.
    pushButton(w, SDL_MOUSEBUTTONDOWN, at);
    pushButton(w, SDL_MOUSEBUTTONUP, at);
    pump(w);
}

void mousePress(const engine::CCPoint& at)
{
    if (engine::CCDesktopWindow* w = window()) {
        pushButton(w, SDL_MOUSEBUTTONDOWN, at);
        pump(w);
    }
}

void mouseRelease(const engine::CCPoint& at)
{
    if (engine::CCDesktopWindow* w = window()) {
        pushButton(w, SDL_MOUSEBUTTONUP, at);
        pump(w);
    }
}

void mouseWheel(const engine::CCPoint& at, float notches)
{
    engine::CCDesktopWindow* w = window();
    if (!w)
        return;
    SDL_Event event;
    std::memset(&event, 0, sizeof event);
    event.type = SDL_MOUSEWHEEL;
    event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    // The whole-number field drops the fraction: 0.5 notches gives y 0 and preciseY 0.5, so a
    // small turn shows only in the precise field.
    event.wheel.y = static_cast<Sint32>(notches);
    event.wheel.preciseY = notches;
    toWindow(w, at, event.wheel.mouseX, event.wheel.mouseY);
    push(event);
    pump(w);
}

void pressEscape()
{
    engine::CCDesktopWindow* w = window();
    if (!w)
        return;
    // Down must be queued before up; one pump then reads both.
    for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
        SDL_Event event;
        std::memset(&event, 0, sizeof event);
        event.type = type;
        event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.sym = SDLK_ESCAPE;
        event.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
        push(event);
    }
    pump(w);
}

}  // namespace vmtest
