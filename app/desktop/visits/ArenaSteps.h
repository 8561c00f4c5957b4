#pragma once
// What the tour's arena visits share: the arena screen's panels found, why
// a player has no rival in a mode, a button tapped again until the step
// moves on. The battles (visits/arena.cpp), the league's rankings and its
// spoilt battle (visits/arena_league.cpp) and the challenge rivals' cards
// (visits/arena_rivals.cpp) stand on them.
#include <string>

#include "app/desktop/roadkit/SceneNodes.h"
#include "app/desktop/visits/VisitSteps.h"
#include "engine/scene/CCScene.h"

namespace engine {
class CCMenuItem;
}  // namespace engine
namespace JsonBox {
class JsonValue;
}

namespace visits {

// The most an arena panel takes to come or to fill: its replies are slower
// than a city panel's.
constexpr double kArenaPanelSeconds = 10.0;

// Whether the arena's screen runs.
bool inArena();

// The first T on the arena's screen; null while another screen runs.
template <class T> T* onArena()
{
    return inArena() ? findFirst<T>(runningScene()) : nullptr;
}

// Why the player has nobody to fight in the mode of `tag` (ArenaHub's
// tags), when his record says so; "" when he should have rivals.
std::string rivalsLacking(int tag);

// Taps the button bound to `selector` on the arena's panel T once it shows.
template <class T> StepPoll tapWhenOnArena(const char* selector)
{
    return [selector](double) {
        T* panel = onArena<T>();
        engine::CCNode* button = panel ? boundButton(panel, selector) : nullptr;
        if (!button)
            return Visit::wait();
        roadkit::tap(button);
        return Visit::next();
    };
}

// The player's arena record as the game holds it.
const JsonBox::JsonValue& arenaRecord();

// Taps `node` once a second until the step moves on (an arena panel takes
// no tap during its entrance); waits while it does not show. `tappedAt`
// holds the step's seconds at the last tap, -1 before the first.
Visit::Result tapEvery(engine::CCNode* node, double elapsed, double& tappedAt);

// A rival panel's start button, found by the selector its layout binds.
engine::CCMenuItem* arenaStartButtonOf(engine::CCNode* panel);

}  // namespace visits
