#pragma once

namespace engine {
class CCNode;
}  // namespace engine

// The arena's broadcast board: a node whose child with tag 0 is the text and
// whose child with tag 1 the frame. Each call shows the first queued server
// broadcast when the board is hidden, fading in, holding 5 s and fading out
// (7 s in all), and takes it off the queue. A text not narrower than the
// frame leaves the queue unseen.
void showNextBroadcast(engine::CCNode* board);
