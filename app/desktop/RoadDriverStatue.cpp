// The tour's visits and actions on the statue's country war arena.

#include <cstdio>
#include <string>

#include "app/desktop/RoadDriver.h"
#include "app/desktop/TourAction.h"
#include "app/desktop/TourNodes.h"
#include "app/desktop/tour/TourVisits.h"
#include "engine/base/CCArray.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/network/CCHttpClient.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScene.h"
#include "game/arena/CMStatueArenaMain.h"
#include "game/arena/CMStatueArenaRanking.h"
#include "game/battle/BMResult.h"
#include "game/battle/BattleCore.h"
#include "game/city/buildings/CMStatue.h"
#include "game/city/map/BuildingUnit.h"
#include "game/city/scene/CityCore.h"
#include "game/foundation/navigation/SceneFactories.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/lists/HGListNode.h"

using namespace engine;
using tour::boundButton;
using tour::findFirst;
using tour::gameSeconds;
using tour::shown;

namespace {

// A panel's entrance, the most a reply or a panel takes, the most a scene
// takes to come, and the most a replay plays before the tour leaves it.
constexpr double kSettle = 0.8;
constexpr double kReplyWait = 6.0;
constexpr double kSceneWait = 15.0;
constexpr double kReplayWait = 120.0;

bool busy(CCNode* screen)
{
    // The request count is not tied to a screen: a request from anywhere in the program keeps this
    // true, while the loading layer is searched for under the given screen only.
    return extension::CCHttpClient::pendingCount() > 0 || findFirst<LoadingLayer>(screen) != nullptr;
}

// The first shown menu item under `node` with `handler`, in a shown row.
CCMenuItem* shownItem(CCNode* node, CCMenuHandler handler)
{
    // A hidden node ends the search of its whole branch, so an item in a hidden row is not found
    // even when it is itself marked visible. The null test also takes in children that are not
    // nodes, which the cast below turns into null.
    if (!node || !node->isVisible())
        return nullptr;
    // An item with the right handler that is disabled is passed over, and the search goes on among
    // its children.
    if (auto* item = dynamic_cast<CCMenuItem*>(node))
        if (item->getHandler() == handler && item->isEnabled())
            return item;
    CCArray* children = node->getChildren();
    for (unsigned int i = 0; children && i < children->count(); ++i)
        if (CCMenuItem* found = shownItem(dynamic_cast<CCNode*>(children->objectAtIndex(i)), handler))
            return found;
    return nullptr;
}

// A unit must be visible and have its image, as it is going to be tapped on the map. Without a
// city core the list is null and the result is null.
BuildingUnit* statueOf(CCScene* city)
{
    CityCore* core = findFirst<CityCore>(city);
    CCArray* units = core ? core->getBuildingUnits() : nullptr;
    for (unsigned int i = 0; units && i < units->count(); ++i) {
        BuildingUnit* unit = dynamic_cast<BuildingUnit*>(units->objectAtIndex(i));
        if (unit && unit->isVisible() && unit->getImage() && unit->getBuildingKey() == "statue")
            return unit;
    }
    return nullptr;
}

}  // namespace

// Plays the whole visit as a state machine, one step a call, with the step and its start time kept
// in members. True asks for further calls; false means that it is done, or that it cannot start
// because the city is not running.
bool RoadDriver::playStatueArena(CCScene* running)
{
    enum {
        kStatue,
        kPanel,
        kArena,
        kBattleView,
        kFormationView,
        kRewards,
        kRewardBoard,
        kReplay,
        kToBattle,
        kWatching,
        kBackToArena,
        kBackToCity,
        kDone
    };
    const std::string what = "statue: the country war arena and a past battle's replay";
    const double now = gameSeconds();
    // Stamps the new step's start and returns true, so a step can end with one return. Both tests
    // below count from this stamp: for a step begun at 100.0, settled holds from 100.8 and a wait
    // of kReplyWait is over after 106.0.
    auto next = [&](int step) {
        m_statueStep = step;
        m_statueSince = now;
        return true;
    };
    auto waited = [&](double seconds) { return now - m_statueSince > seconds; };
    auto settled = [&] { return now - m_statueSince >= kSettle; };
    // Looked up afresh on every call, because the scene changes between steps and an old pointer
    // would not outlive its scene. It is null while no arena is in the running scene.
    CMStatueArenaMain* arena = findFirst<CMStatueArenaMain>(running);
    // An action that ends inside the arena leaves it as a player does, by
    // its back button: the campaign is played from the city.
    auto leave = [&] {
        if (arena && !isSceneOfKind(running, SceneKind::City)) {
            tour::tap(boundButton(arena, "onButtonBack"));
            // Tells the last step that the outcome has already been reported, so a city that does
            // not come back is not reported on top of it.
            m_statueLeaving = true;
            return next(kBackToCity);
        }
        m_statueStep = kDone;
        return false;
    };
    // Passes on what leave returns: true while the way back to the city still has to be waited
    // for, false when the action ends on the spot.
    auto fail = [&](const std::string& why) {
        reportAction(what, "city", "", why);
        return leave();
    };
    auto skip = [&](const std::string& why) {
        TourAction action(what);
        action.skipWith(why);
        reportAction(action);
        return leave();
    };

    switch (m_statueStep) {
    case kStatue: {
        if (!isSceneOfKind(running, SceneKind::City))
            return false;
        BuildingUnit* statue = statueOf(running);
        if (!statue)
            return fail("the city has no statue");
        // The first call finds zero here. Unstamped, a clock at 50 would count as 50 seconds
        // waited, so the statue would get no time to settle and a first try without a tap would
        // already fail.
        if (m_statueSince == 0)
            m_statueSince = now;
        if (!settled())
            return true;
        // The map may have to be dragged before the statue can be tapped, so the drag count and
        // time are kept in members between calls. An outcome other than a tap or a missing control
        // is tried again until kSceneWait has passed.
        const TourVisit::Open opened = tapBuilding(statue, m_statueDrags, m_statueDraggedAt);
        if (opened == TourVisit::kTapped)
            return next(kPanel);
        if (opened == TourVisit::kNoControl || waited(kSceneWait))
            return fail("the statue cannot be tapped");
        return true;
    }
    case kPanel: {
        CMStatue* panel = findFirst<CMStatue>(running);
        CCNode* button = panel ? boundButton(panel, "onButtonArena") : nullptr;
        if (!button || !settled()) {
            if (waited(kReplyWait))
                return fail(panel ? "the statue shows no arena button" : "the statue's panel did not open");
            return true;
        }
        tour::tap(button);
        return next(kArena);
    }
    case kArena:
        if (!arena || busy(running) || !settled()) {
            if (waited(kSceneWait))
                return fail("the statue arena did not open");
            return true;
        }
        // The look comes before the tap in this and the following steps, since the tap changes
        // what the arena shows.
        lookAt("statue arena: registered players (CMStatueArenaMain)", arena, m_passLog);
        tour::tap(boundButton(arena, "onButtonMyBattle"));
        return next(kBattleView);
    case kBattleView:
        if (!arena || !settled())
            return true;
        lookAt("statue arena: own stage and past battles", arena, m_passLog);
        tour::tap(boundButton(arena, "onButtonOnSamuri"));
        return next(kFormationView);
    case kFormationView:
        if (!arena || !settled())
            return true;
        lookAt("statue arena: formation", arena, m_passLog);
        tour::tap(boundButton(arena, "onButtonReward"));
        return next(kRewards);
    case kRewards: {
        CMStatueArenaRanking* rewards = findFirst<CMStatueArenaRanking>(arena);
        if (!rewards || !settled()) {
            if (waited(kReplyWait))
                return fail("the ranking rewards did not open");
            return true;
        }
        lookAt("statue arena: ranking rewards (CMStatueArenaRanking)", rewards, m_passLog);
        CCMenuItem* item = shownItem(rewards, CC_MENU_HANDLER(CMStatueArenaRanking::onButtonBonusItem));
        if (!item)
            return fail("no reward tier shows an item");
        tour::tap(item);
        return next(kRewardBoard);
    }
    case kRewardBoard: {
        CMStatueArenaRanking* rewards = findFirst<CMStatueArenaRanking>(arena);
        if (!rewards || !settled())
            return true;
        // Tested only after the settling time, so a missing board means that the tap on the item
        // opened none.
        if (!rewards->board())
            return fail("the reward item shows no board");
        lookAt("statue arena: ranking rewards, an item's board", rewards, m_passLog);
        // The rewards are closed first and the arena is then turned back to its battle page, where
        // the next step looks for a replay. That step also checks that the rewards are really
        // gone.
        tour::tap(boundButton(rewards, "onButtonCloseForm"));
        tour::tap(boundButton(arena, "onButtonMyBattle"));
        return next(kReplay);
    }
    case kReplay: {
        if (!arena || !settled())
            return true;
        if (findFirst<CMStatueArenaRanking>(arena))
            return fail("the ranking rewards did not close");
        CCMenuItem* replay = shownItem(arena, CC_MENU_HANDLER(CMStatueArenaMain::onButtonViewBattle));
        // The empty list is believed only when nothing is loading; before the reply arrives it
        // would look the same as a player without battles, and the action would be skipped
        // wrongly.
        if (!replay) {
            // A player who has fought no battle in this arena has none to replay.
            if (!busy(running) && arena->country()["battle_list"]["last"].objectOrEmpty().empty())
                return skip("the player has fought no battle in this arena");
            if (waited(kReplyWait))
                return fail("no past battle offers its replay");
            return true;
        }
        tour::tap(replay);
        return next(kToBattle);
    }
    case kToBattle:
        if (!isSceneOfKind(running, SceneKind::Battle)) {
            if (waited(kSceneWait))
                return fail("the replay's battle did not come");
            return true;
        }
        return next(kWatching);
    case kWatching: {
        BMResult* result = findFirst<BMResult>(running);
        // Finding the result panel is not enough: it must also be shown, and until then the battle
        // is followed round by round.
        if (!result || !shown(result) || !settled()) {
            BattleCore* core = findFirst<BattleCore>(running);
            // Waits the driver leaps over move the game's clock on by
            // minutes: the replay is given its time per round.
            if (core && core->_roundIndex != m_statueRound) {
                // Each new round restarts the wait, so kReplayWait limits a round and not the
                // replay. Five rounds of 100 seconds pass, while a single round of more than 120
                // fails.
                m_statueRound = core->_roundIndex;
                m_statueSince = now;
            }
            if (waited(kReplayWait))
                return fail(core ? "the replay did not end, round " + std::to_string(core->_roundIndex + 1)
                                 : "the battle scene has no battle");
            return true;
        }
        lookAt("statue arena: the replay's result (BMResult)", result, m_passLog);
        tour::tap(boundButton(result, "onButtonOk"));
        return next(kBackToArena);
    }
    case kBackToArena:
        if (!arena || busy(running) || !settled()) {
            if (waited(kSceneWait))
                return fail("the replay's result did not lead back to the statue arena");
            return true;
        }
        lookAt("statue arena: back from the replay", arena, m_passLog);
        // Success is reported here, before the way home, because the replay has led back to the
        // arena by now. If the city then stays away, the last step adds a failure of its own.
        reportAction(what, "city", "statue arena, replay played, statue arena again", "");
        tour::tap(boundButton(arena, "onButtonBack"));
        return next(kBackToCity);
    case kBackToCity:
        // Reached from a finished replay and from leave alike; only the first still has a failure
        // to report when the wait runs out.
        if (!isSceneOfKind(running, SceneKind::City)) {
            if (waited(kSceneWait)) {
                if (!m_statueLeaving)
                    reportAction(what, "city", "", "the city did not come back from the statue arena");
                m_statueStep = kDone;
                return false;
            }
            return true;
        }
        m_statueStep = kDone;
        return false;
    default:
        return false;
    }
}
