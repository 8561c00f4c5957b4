// The tour's visits and actions on the statue's country war arena.

#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "app/desktop/roadkit/SceneNodes.h"
#include "app/desktop/roadkit/Visit.h"
#include "app/desktop/visits/PanelVisits.h"
#include "app/desktop/visits/SceneVisits.h"
#include "app/desktop/visits/VisitSteps.h"
#include "engine/base/CCArray.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/network/CCHttpClient.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScene.h"
#include "game/arena/statue/CMStatueArenaMain.h"
#include "game/arena/statue/CMStatueArenaRanking.h"
#include "game/battle/hud/BMResult.h"
#include "game/battle/replay/BattleCore.h"
#include "game/city/buildings/CMStatue.h"
#include "game/city/map/BuildingUnit.h"
#include "game/city/scene/CityCore.h"
#include "game/foundation/navigation/SceneFactories.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/lists/HGListNode.h"

using namespace engine;
using roadkit::boundButton;
using roadkit::findFirst;
using roadkit::gameSeconds;
using roadkit::shown;

namespace {

// The most a reply or a panel takes, the most a scene takes to come, and the
// most a replay plays before the tour leaves it (a panel's entrance is
// roadkit::kSettle).
constexpr double kReplyWait = 6.0;
// Also bounds leave()'s wait for the city, so a tour that ended early in the arena is not held
// there for longer than this.
constexpr double kSceneWait = 15.0;
constexpr double kReplayWait = 120.0;
// The bound of the replay watched: its rounds bound it first.
constexpr double kStillOfReplay = 3600.0;

// Any pending request of the shared HTTP client counts, not just the arena's own, so an unrelated
// request also holds back a step that asks this.
bool statueBusy(CCNode* screen)
{
    return extension::CCHttpClient::pendingCount() > 0 || findFirst<LoadingLayer>(screen) != nullptr;
}

// The first shown menu item under `node` with `handler`, in a shown row.
CCMenuItem* shownItem(CCNode* node, CCMenuHandler handler)
{
    // Stopping at a hidden node cuts off everything below it, which is how an item in a hidden row
    // is passed over. A child that is no CCNode arrives here as null and ends the same way.
    if (!node || !node->isVisible())
        return nullptr;
    // A disabled item with the right handler does not end the search: its children and then its
    // later siblings are still tried.
    if (auto* item = dynamic_cast<CCMenuItem*>(node))
        if (item->getHandler() == handler && item->isEnabled())
            return item;
    CCArray* children = node->getChildren();
    // Depth first in child order, so of several rows with the same handler the earliest in the
    // tree wins.
    for (unsigned int i = 0; children && i < children->count(); ++i)
        if (CCMenuItem* found = shownItem(dynamic_cast<CCNode*>(children->objectAtIndex(i)), handler))
            return found;
    return nullptr;
}

// Goes through the city core's units for a visible one that has its image and the statue's key.
// Null covers both a missing core and a missing statue; the first step of the visit reports it.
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

namespace {

// The bound of a step that waits for the arena's own pace.
constexpr double kStatueStepSeconds = 200.0;

// Looked up anew at each poll instead of being kept, because the replay runs in a battle scene and
// the arena may be a different object afterwards.
CMStatueArenaMain* statueArena()
{
    return findFirst<CMStatueArenaMain>(roadkit::runningScene());
}

// Looks at the statue arena once it has settled under `name`, then taps its
// button bound to `selector`.
visits::StepPoll statueViewStep(VisitQueue& tour, const char* name, const char* selector)
{
    // The step holds `tour` by reference and the two strings as bare pointers, so all must outlive
    // the visit; the callers pass literals. It has no failure of its own: without an arena it
    // waits until the bound given to then().
    return [&tour, name, selector](double elapsed) {
        CMStatueArenaMain* arena = statueArena();
        if (!arena || elapsed < roadkit::kSettle)
            return Visit::wait();
        // The look comes before the tap, since the tap changes the view. Each step thus shows what
        // the step before it opened: "own stage" is the view onButtonMyBattle led to, and its own
        // tap opens the formation.
        tour.lookAt(name, arena);
        roadkit::tap(boundButton(arena, selector));
        return Visit::next();
    };
}

}  // namespace

bool StatueArenaTour::play(VisitQueue& tour, CCScene* running)
{
    // Until the city is the running scene there is nothing to build from, and play() returns
    // false. The steps are built once, on the first call that finds the city; later calls only go
    // on with them.
    if (!m_visit) {
        if (!isSceneOfKind(running, SceneKind::City))
            return false;
        // The three calls below append to one visit, so their order is the order of play: into the
        // arena, through its views, then the replay and the way home.
        m_visit = std::make_shared<Visit>("statue: the country war arena and a past battle's replay");
        arenaSteps(running);
        viewSteps(tour);
        replaySteps(tour);
    }
    // leave() is reached only once playVisit() returns false, so it cannot tap the back button
    // while steps are still being played.
    return visits::playVisit(tour, *m_visit) || leave(running);
}

bool StatueArenaTour::leave(CCScene* running)
{
    // The usual end: the last step has already brought the city back, and nothing is left to do.
    if (isSceneOfKind(running, SceneKind::City))
        return false;
    // A negative m_leftAt means the back button has not been tapped yet. Setting it makes the tap
    // happen once; later calls only wait for the city.
    if (m_leftAt < 0) {
        CMStatueArenaMain* arena = findFirst<CMStatueArenaMain>(running);
        // Only the arena has a back button known here. In another scene, such as the battle, the
        // tour ends where it stands.
        if (!arena)
            return false;
        roadkit::tap(boundButton(arena, "onButtonBack"));
        m_leftAt = gameSeconds();
        return true;
    }
    // With the tap at game second 100, this stays true up to second 115 and then gives up, unless
    // the city has come first.
    return gameSeconds() - m_leftAt <= kSceneWait;
}

void StatueArenaTour::arenaSteps(CCScene* city)
{
    // The unit is found while the steps are built and kept as a plain pointer, so the first step
    // has to run while this city still stands.
    BuildingUnit* statue = statueOf(city);
    // tapBuilding() is handed both values at each poll and needs them to last between polls. The
    // lambda's own captures are const, so they sit behind a shared pointer.
    auto drags = std::make_shared<std::pair<int, double>>(0, 0.0);
    m_visit->then(
        "the statue",
        [statue, drags](double elapsed) {
            // The missing statue is reported from the step, not while building, so that it becomes
            // this visit's failure.
            if (!statue)
                return Visit::fail("the city has no statue");
            if (elapsed < roadkit::kSettle)
                return Visit::wait();
            const PanelVisit::Open opened = tapBuilding(statue, drags->first, drags->second);
            if (opened == PanelVisit::kTapped)
                return Visit::next();
            // No control at the statue fails at once. Other results short of a tap are tried again
            // at the next poll, for up to 15 seconds.
            if (opened == PanelVisit::kNoControl || elapsed > kSceneWait)
                return Visit::fail("the statue cannot be tapped");
            return Visit::wait();
        },
        kStatueStepSeconds);
    m_visit->then(
        "the statue's arena button",
        [](double elapsed) {
            CMStatue* panel = findFirst<CMStatue>(roadkit::runningScene());
            CCNode* button = panel ? boundButton(panel, "onButtonArena") : nullptr;
            // Up to 6 seconds pass before a missing button counts as a failure, and the message
            // then tells a panel that did not open from one that lacks the button.
            if (!button || elapsed < roadkit::kSettle) {
                if (elapsed > kReplyWait)
                    return Visit::fail(
                        panel ? "the statue shows no arena button" : "the statue's panel did not open");
                return Visit::wait();
            }
            roadkit::tap(button);
            return Visit::next();
        },
        kStatueStepSeconds);
}

void StatueArenaTour::viewSteps(VisitQueue& tour)
{
    m_visit->then(
        "the statue arena",
        [&tour](double elapsed) {
            CMStatueArenaMain* arena = statueArena();
            // The first view is filled from the server, so it must be neither loading nor waiting
            // for a reply. The 15 second limit covers that too: a request still pending after it
            // fails the step.
            if (!arena || statueBusy(roadkit::runningScene()) || elapsed < roadkit::kSettle) {
                return elapsed > kSceneWait ? Visit::fail("the statue arena did not open") : Visit::wait();
            }
            tour.lookAt("statue arena: registered players (CMStatueArenaMain)", arena);
            roadkit::tap(boundButton(arena, "onButtonMyBattle"));
            return Visit::next();
        },
        kStatueStepSeconds);
    m_visit->then("its own stage",
        statueViewStep(tour, "statue arena: own stage and past battles", "onButtonOnSamuri"),
        kStatueStepSeconds);
    // The reward button tapped at the end of this step opens the ranking rewards that the next
    // step looks for inside the arena.
    m_visit->then("its formation", statueViewStep(tour, "statue arena: formation", "onButtonReward"),
        kStatueStepSeconds);
    m_visit->then(
        "the ranking rewards",
        [&tour](double elapsed) {
            CMStatueArenaRanking* rewards = findFirst<CMStatueArenaRanking>(statueArena());
            if (!rewards || elapsed < roadkit::kSettle) {
                return elapsed > kReplyWait ? Visit::fail("the ranking rewards did not open") : Visit::wait();
            }
            tour.lookAt("statue arena: ranking rewards (CMStatueArenaRanking)", rewards);
            // Found by handler, since any tier's item will do: the first one that is visible and
            // enabled is tapped.
            CCMenuItem* item = shownItem(rewards, CC_MENU_HANDLER(CMStatueArenaRanking::onButtonBonusItem));
            if (!item)
                return Visit::fail("no reward tier shows an item");
            roadkit::tap(item);
            return Visit::next();
        },
        kStatueStepSeconds);
    m_visit->then(
        "a reward item's board",
        [&tour](double elapsed) {
            CMStatueArenaRanking* rewards = findFirst<CMStatueArenaRanking>(statueArena());
            if (!rewards || elapsed < roadkit::kSettle)
                return Visit::wait();
            // The board made is not enough: it shows (and the picture
            // after the item's tap differs from the one before it).
            if (!rewards->board() || !shown(rewards->board()))
                return Visit::fail("the reward item shows no board");
            tour.lookAt("statue arena: ranking rewards, an item's board", rewards);
            // Both taps go out in the same poll: one closes the rewards, the other returns the
            // arena to the player's own battles, where the replay buttons are. The next step
            // checks that the closing worked.
            roadkit::tap(boundButton(rewards, "onButtonCloseForm"));
            roadkit::tap(boundButton(statueArena(), "onButtonMyBattle"));
            return Visit::next();
        },
        kStatueStepSeconds);
}

void StatueArenaTour::replaySteps(VisitQueue& tour)
{
    m_visit->then(
        "a past battle's replay",
        [](double elapsed) {
            CMStatueArenaMain* arena = statueArena();
            if (!arena || elapsed < roadkit::kSettle)
                return Visit::wait();
            // By now the closing has had kSettle to finish, so rewards still in the tree mean the
            // tap did not close them.
            if (findFirst<CMStatueArenaRanking>(arena))
                return Visit::fail("the ranking rewards did not close");
            CCMenuItem* replay = shownItem(arena, CC_MENU_HANDLER(CMStatueArenaMain::onButtonViewBattle));
            // An empty battle list is believed only when nothing is loading, as it could otherwise
            // just not have arrived. With a battle listed but no button shown, the step waits up
            // to 6 seconds and then fails.
            if (!replay) {
                // A player who has fought no battle in this arena has none to replay.
                if (!statueBusy(roadkit::runningScene()) &&
                    arena->country()["battle_list"]["last"].objectOrEmpty().empty())
                    return Visit::skip("the player has fought no battle in this arena");
                return elapsed > kReplyWait ? Visit::fail("no past battle offers its replay") : Visit::wait();
            }
            roadkit::tap(replay);
            return Visit::next();
        },
        kStatueStepSeconds);
    // This step only polls for the scene's kind; its limit is the 15 seconds passed as the step's
    // bound.
    m_visit->then(
        "the replay's battle",
        [](double) {
            return isSceneOfKind(roadkit::runningScene(), SceneKind::Battle) ? Visit::next() : Visit::wait();
        },
        kSceneWait);
    // Waits the driver leaps over move the game's clock on by minutes: the
    // replay is given its time per round, and fails only when its rounds
    // stop moving on.
    auto round = std::make_shared<std::pair<int, double>>(-1, gameSeconds());
    m_visit->then(
        "the replay watched",
        [&tour, round](double elapsed) {
            CCScene* running = roadkit::runningScene();
            BMResult* result = findFirst<BMResult>(running);
            if (!result || !shown(result) || elapsed < roadkit::kSettle) {
                const double now = gameSeconds();
                BattleCore* core = findFirst<BattleCore>(running);
                // The time stored above dates from when the steps were built. Built at second 100
                // and first polled at 400, a replay with no battle core yet would be 300 seconds
                // late at once, so the first poll starts the count afresh.
                if (round->first < 0 && elapsed == 0)
                    round->second = now;
                // Each change of round restarts the 120 seconds, so a long replay passes as long
                // as no single round takes more than that.
                if (core && core->_roundIndex != round->first) {
                    round->first = core->_roundIndex;
                    round->second = now;
                }
                // The round index counts from 0 and the message from 1: stuck at index 4, it reads
                // "round 5".
                if (now - round->second > kReplayWait)
                    return Visit::fail(core
                            ? "the replay did not end, round " + std::to_string(core->_roundIndex + 1)
                            : "the battle scene has no battle");
                return Visit::wait();
            }
            tour.lookAt("statue arena: the replay's result (BMResult)", result);
            roadkit::tap(boundButton(result, "onButtonOk"));
            return Visit::next();
        },
        kStillOfReplay);
    // The visit is captured as a raw pointer because it owns this step; a shared pointer would
    // make the visit keep itself alive.
    m_visit->then(
        "back in the statue arena",
        [&tour, visit = m_visit.get()](double elapsed) {
            CMStatueArenaMain* arena = statueArena();
            if (!arena || statueBusy(roadkit::runningScene()) || elapsed < roadkit::kSettle) {
                return elapsed > kSceneWait
                    ? Visit::fail("the replay's result did not lead back to the statue arena")
                    : Visit::wait();
            }
            tour.lookAt("statue arena: back from the replay", arena);
            // Set only here, once the arena is back, so the figures do not claim a round trip that
            // failed halfway.
            visit->setFigures("city -> statue arena, replay played, statue arena again");
            roadkit::tap(boundButton(arena, "onButtonBack"));
            return Visit::next();
        },
        kStatueStepSeconds);
    m_visit->then(
        "back in the city",
        [](double elapsed) {
            // The city needs no time to settle, as nothing more is tapped. leave() then finds the
            // city and ends the tour.
            if (isSceneOfKind(roadkit::runningScene(), SceneKind::City))
                return Visit::next();
            return elapsed > kSceneWait ? Visit::fail("the city did not come back from the statue arena")
                                        : Visit::wait();
        },
        kStatueStepSeconds);
}
