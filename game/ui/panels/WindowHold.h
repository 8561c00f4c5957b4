#pragma once

namespace engine {
class CCNode;
}  // namespace engine

// One press, one action. From the press that sends an action until its
// result has been shown (the reply, the effect it plays, the card or box it
// reveals), the window is held: every touch and wheel turn that begins then
// is taken and does nothing (it is not kept for later), and the back key
// presses nothing. Nothing beneath acts: no second request, no other row
// chosen, no tab changed.
//
// A hold is a node's: the window is held while a node given here is on the
// running scene, however it leaves it (removed, its panel closed, the
// screen replaced). The loading overlay holds it while it shows (a request
// in flight), so every action that shows 加载中 holds the window from its
// press; a reply handler that takes the overlay away and then plays the
// result (a burst, a card that flies in, a count that runs up) holds the
// window on the node that plays it, or for the moment it waits.

// Holds the window while `node` is on the running scene. Null holds
// nothing; a node held twice holds once.
void holdWindowWhile(engine::CCNode* node);

// Holds the window for `seconds` from now, on `host` (a mark that leaves it
// when the time has passed, or with `host`). A result that is shown after a
// pause (a book that opens once the cards have flown) is held through it.
void holdWindowFor(engine::CCNode* host, float seconds);

// Whether a node on the running scene holds the window now.
bool windowHeld();
