#pragma once
// Fingers on the screen for tests: each touch reaches the director's touch
// dispatcher as the GL view hands it over. A finger that goes down gets a
// new touch object in its slot, every later phase moves that object, and the
// object is let go once the finger is lifted (or the touch cancelled), so a
// handler that keeps a touch sees what it would see on a device.
//
// Points are GL points (origin at the bottom left), as node positions are.

#include <map>

#include "engine/base/CCGeometry.h"

namespace engine {
class CCNode;
class CCTouch;
}  // namespace engine

namespace vmtest {

class TouchPad {
public:
    TouchPad() = default;
    // Lets go of the touches of fingers still down, telling no one.
    ~TouchPad();
    TouchPad(const TouchPad&) = delete;
    TouchPad& operator=(const TouchPad&) = delete;

    // One phase (kCCTouchBegan, Moved, Ended, Cancelled) of finger `finger`
    // (a slot, 0 to 4) at a point. A finger that is already down cannot go
    // down again, nor one that is up move or lift: that fails the test, for
    // real input never does it.
    void touch(int phase, const engine::CCPoint& at, int finger = 0);

    // Down and up at the point (or at the middle of the node).
    void tap(const engine::CCPoint& at, int finger = 0);
    void tap(engine::CCNode* node, int finger = 0);

    // Down at `from`, `moves` even steps to `to` (the last one on it), up
    // there. With `framesPerMove` the shared display link steps that many
    // frames after going down and after each move, so a drag takes time.
    void drag(const engine::CCPoint& from, const engine::CCPoint& to, int moves = 4, int framesPerMove = 0);
    void drag(engine::CCNode* node, const engine::CCPoint& to, int moves = 4, int framesPerMove = 0);

    bool isDown(int finger = 0) const { return m_down.count(finger) != 0; }

private:
    std::map<int, engine::CCTouch*> m_down;
};

}  // namespace vmtest
