#pragma once
// Input as a player gives it in a window: SDL events pushed into the
// window's own event queue and read by its pump (CCDesktopWindow::pumpEvents),
// the way the game's main loop reads the mouse, never handed to the engine
// past the window. Points are the design's GL points (origin at the bottom
// left), turned into the window's units.

#include <functional>

#include "engine/base/CCGeometry.h"

namespace vmtest {

// Press the left button at `from`, move to `to` in `moves` even steps (the
// last one on it), release there. `step` runs after the press and after
// each move (frames, so the drag takes time); the events are pumped before
// it.
void mouseDrag(
    const engine::CCPoint& from, const engine::CCPoint& to, int moves, const std::function<void()>& step);

// A left click at the point: press and release, pumped.
void mouseClick(const engine::CCPoint& at);
// The left button pressed at the point, pumped; and released there.
void mousePress(const engine::CCPoint& at);
void mouseRelease(const engine::CCPoint& at);

// The wheel turned `notches` with the pointer at `at`: positive away from
// the player, as the wheel reports it; pumped.
void mouseWheel(const engine::CCPoint& at, float notches);

// Escape pressed and let go, as the desktop's back key; pumped. No frame is
// stepped.
void pressEscape();

}  // namespace vmtest
