#pragma once
// The city's world drawn over its HUD: checkMapUnderHud. The scene must be
// running, laid out at the design size, as for checkPanel (PanelCheck.h).

#include <vector>

#include "engine/base/CCGeometry.h"
#include "tools/looks/PanelFault.h"

namespace engine {
class CCNode;
}  // namespace engine

// The pictures and texts of `map` (a scene's world: its buildings, their
// names) drawn over a picture or text of `hud` (the counters, the badges,
// the buttons over it) that they overlap, or a picture of the map under the
// middle of a HUD text that has no picture of the HUD behind it (the map
// shows through the letters, as if drawn over them; the world's ground, a
// picture as large as a quarter of the screen, does not count): "map drawn
// over the HUD", told at the map's node. What a clipped window of the HUD
// holds counts only inside its window.
std::vector<PanelFault> checkMapUnderHud(
    engine::CCNode* map, engine::CCNode* hud, const engine::CCSize& screen);
