/*
 * Helpers for arena steps: finding the running screen's nodes, reading why a mode has no
 * opponents, and tapping at a limited rate. Nothing is cached here, since the scene and the
 * player's data are looked up on each call. The one value kept between calls is the tap time,
 * which belongs to the calling step.
 */
#include "app/desktop/visits/ArenaSteps.h"

#include "engine/menus/CCMenuItem.h"
#include "engine/scene/CCScene.h"
#include "game/arena/modes/CMArenaMatch.h"
#include "game/arena/shared/ArenaHub.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/navigation/SceneFactories.h"

using namespace engine;
using JsonBox::JsonValue;

namespace visits {

namespace {
constexpr double kArenaRetapSeconds = 1.0;
}  // namespace

bool inArena()
{
    CCScene* scene = runningScene();
    return scene && isSceneOfKind(scene, SceneKind::Arena);
}

// A player without friends has no friendly match, and a player the server
// keeps no arena record for has no rival dealt.
std::string rivalsLacking(int tag)
{
    if (tag == ArenaHub::kMatchTag) {
        CMArenaMatch* match = onArena<CMArenaMatch>();
        // Both lists must be empty: a player with friends but no rivals shown yet gets no excuse
        // here.
        if (match && match->rivals().empty() && playerData()["friends"].arrayOrEmpty().empty())
            return "the player has no friend to match (the friends open at headquarters level 6)";
    }
    const JsonValue& arena = playerData()["arena"];
    if (tag == ArenaHub::kLeagueTag && arena["today_rivals"].arrayOrEmpty().empty())
        return "the server has dealt this player no league rivals (its record holds none)";
    if (tag == ArenaHub::kChallengeTag && !arena["challenge"].hasMember("energy"))
        return "the server keeps no challenge record for this player (no challenge energy)";
    return "";
}

const JsonValue& arenaRecord()
{
    // The const view picks the read-only lookup, so asking for a missing record cannot add one to
    // the game's data.
    return static_cast<const JsonValue&>(DatModule::sharedDatModule()->_userDataServer)["arena"];
}

Visit::Result tapEvery(CCNode* node, double elapsed, double& tappedAt)
{
    if (!node || !shown(node))
        return Visit::wait();
    // A negative time lets the first tap through at once; after a tap at 0.3 s the next comes no
    // earlier than 1.3 s.
    if (tappedAt < 0 || elapsed - tappedAt >= kArenaRetapSeconds) {
        roadkit::tap(node);
        tappedAt = elapsed;
    }
    return Visit::wait();
}

CCMenuItem* arenaStartButtonOf(CCNode* panel)
{
    return dynamic_cast<CCMenuItem*>(boundButton(panel, "onButtonStartBattle"));
}

}  // namespace visits
