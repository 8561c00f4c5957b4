#pragma once

namespace engine {
class CCNode;
}

// A card opened from a list panel (a player's card over a board's row, a
// rival's over the arena's list) holds the window while it shows: every
// touch and wheel turn goes to it and to what is drawn over it, so nothing
// behind it acts, neither the opener's tabs and rows nor its list under the
// wheel. It may lie on another node than its opener (the HUD, to be drawn
// over the opener's neighbours), yet it belongs to the opener: once the
// opener leaves a screen that stays (closed, replaced by another tab,
// closed with its hub) the card closes with it. When the whole screen goes,
// both go with it, and come back together.
//
// Adds `card` to `holder` at `zOrder` under `tag`, held for `opener`. A
// null card or holder adds nothing.
void openHeldCard(engine::CCNode* opener, engine::CCNode* card, engine::CCNode* holder, int zOrder, int tag);
