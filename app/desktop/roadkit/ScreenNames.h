#pragma once

// The game's screens as a road's lines name them to the one who reads them
// ("the city", "the level map"): one name for each screen, kept here, so no
// line names a screen by its class.
#include <string>

#include "game/foundation/navigation/SceneFactories.h"

namespace engine {
class CCScene;
}

namespace roadkit {

// The name of the screen of `kind`.
const char* screenName(SceneKind kind);
// The screen `scene` is: the name of its kind, of the start-up's splash or
// story, or, while the game changes screens, "the way to" the screen it is
// going to; "no screen" for null, and "a screen the road does not know" for
// any other.
std::string screenName(engine::CCScene* scene);

}  // namespace roadkit
