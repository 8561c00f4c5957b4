// The tour's visits and actions on the statue's country war arena.

#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "app/desktop/TourNodes.h"
#include "app/desktop/TourVisit.h"
#include "app/desktop/tour/TourScenes.h"
#include "app/desktop/tour/TourSteps.h"
#include "app/desktop/tour/TourVisits.h"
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
using tour::boundButton;
using tour::findFirst;
using tour::gameSeconds;
using tour::shown;

namespace {

// The most a reply or a panel takes, the most a scene takes to come, and the
// most a replay plays before the tour leaves it (a panel's entrance is
// tour::kSettle).
constexpr double kReplyWait = 6.0;
// Mostly compared with the elapsed time inside steps whose outer bound is kStatueStepSeconds. At
// 15 seconds the step can fail with a message of its own, long before the 200 second bound is
// reached.
constexpr double kSceneWait = 15.0;
// Counted from the last change of round, not from the start: ten rounds of 60 seconds each pass,
// while one round that lasts over 120 fails.
constexpr double kReplayWait = 120.0;
// The bound of the replay watched: its rounds bound it first.
constexpr double kStillOfReplay = 3600.0;

// Either sign is enough: a request still out, or a loading layer on the screen. Until both are
// gone an empty view may just be one whose data has not come.
bool statueBusy(CCNode* screen)
{
    return extension::CCHttpClient::pendingCount() > 0 || findFirst<LoadingLayer>(screen) != nullptr;
}

// The first shown menu item under `node` with `handler`, in a shown row.
CCMenuItem* shownItem(CCNode* node, CCMenuHandler handler)
{
    // A hidden node ends the search of its whole branch, so a button that is itself visible inside
    // a hidden row is not found.
    if (!node || !node->isVisible())
        return nullptr;
    // A disabled item with the right handler is passed over, and the search goes on through its
    // children and then its siblings.
    if (auto* item = dynamic_cast<CCMenuItem*>(node))
        if (item->getHandler() == handler && item->isEnabled())
            return item;
    CCArray* children = node->getChildren();
    // Depth first, in child order. A child that is not a CCNode becomes null in the cast and is
    // turned away by the test at the top.
    for (unsigned int i = 0; children && i < children->count(); ++i)
        if (CCMenuItem* found = shownItem(dynamic_cast<CCNode*>(children->objectAtIndex(i)), handler))
            return found;
    return nullptr;
}

// Gives null when the scene has no city core, no units, or no statue that is visible and has its
// image. The caller reports that as a failure of the visit's first step.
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

// Looked up again at each poll, because the replay replaces the scene and a pointer kept from
// before would dangle. It is null while the battle runs.
CMStatueArenaMain* statueArena()
{
    return findFirst<CMStatueArenaMain>(tour::runningScene());
}

// Looks at the statue arena once it has settled under `name`, then taps its
// button bound to `selector`.
tour::StepPoll statueViewStep(TourQueue& tour, const char* name, const char* selector)
{
    // The name and selector are captured as bare pointers, so they must be string literals or live
    // as long as the step. The picture shows the view that the previous step's tap opened, and the
    // tap here opens the view for the next step.
    return [&tour, name, selector](double elapsed) {
        CMStatueArenaMain* arena = statueArena();
        if (!arena || elapsed < tour::kSettle)
            return TourVisit::wait();
        tour.lookAt(name, arena);
        tour::tap(boundButton(arena, selector));
        return TourVisit::next();
    };
}

}  // namespace

// True means the tour is still at work here and wants to be called again. The visit is built once,
// on the first call made in the city; in another scene that first call gives false and builds
// nothing.
bool StatueArenaTour::play(TourQueue& tour, CCScene* running)
{
    if (!m_visit) {
        if (!isSceneOfKind(running, SceneKind::City))
            return false;
        m_visit = std::make_shared<TourVisit>("statue: the country war arena and a past battle's replay");
        arenaSteps(running);
        viewSteps(tour);
        replaySteps(tour);
    }
    // leave runs only once the visit itself has nothing more to play, so its tap cannot cut into
    // the steps.
    return tour::playVisit(tour, *m_visit) || leave(running);
}

// Brings the player back to the city when the visit ended early, for example skipped in the arena
// for want of a past battle. After a full run the city is already showing and this gives false at
// once.
bool StatueArenaTour::leave(CCScene* running)
{
    if (isSceneOfKind(running, SceneKind::City))
        return false;
    // A negative m_leftAt means the back button has not been tapped yet, so it is tapped just once
    // however often this is polled. Outside the arena there is no such button and the attempt is
    // given up.
    if (m_leftAt < 0) {
        CMStatueArenaMain* arena = findFirst<CMStatueArenaMain>(running);
        if (!arena)
            return false;
        tour::tap(boundButton(arena, "onButtonBack"));
        m_leftAt = gameSeconds();
        return true;
    }
    // With the tap at 100 this stays true until 115, then gives up even if the city has not come.
    return gameSeconds() - m_leftAt <= kSceneWait;
}

void StatueArenaTour::arenaSteps(CCScene* city)
{
    // The statue is looked up while the steps are built and kept as a plain pointer, so the first
    // step must run while this same city scene is alive.
    BuildingUnit* statue = statueOf(city);
    // Shared so that the values tapBuilding works with last from one poll to the next.
    auto drags = std::make_shared<std::pair<int, double>>(0, 0.0);
    m_visit->then(
        "the statue",
        [statue, drags](double elapsed) {
            if (!statue)
                return TourVisit::fail("the city has no statue");
            if (elapsed < tour::kSettle)
                return TourVisit::wait();
            // Three outcomes: tapped moves on, no control fails at once, and anything else is
            // tried again until kSceneWait has passed.
            const PanelVisit::Open opened = tapBuilding(statue, drags->first, drags->second);
            if (opened == PanelVisit::kTapped)
                return TourVisit::next();
            if (opened == PanelVisit::kNoControl || elapsed > kSceneWait)
                return TourVisit::fail("the statue cannot be tapped");
            return TourVisit::wait();
        },
        kStatueStepSeconds);
    m_visit->then(
        "the statue's arena button",
        [](double elapsed) {
            CMStatue* panel = findFirst<CMStatue>(tour::runningScene());
            CCNode* button = panel ? boundButton(panel, "onButtonArena") : nullptr;
            if (!button || elapsed < tour::kSettle) {
                // The message depends on how far it got: a panel without its button, or no panel
                // at all.
                if (elapsed > kReplyWait)
                    return TourVisit::fail(
                        panel ? "the statue shows no arena button" : "the statue's panel did not open");
                return TourVisit::wait();
            }
            tour::tap(button);
            return TourVisit::next();
        },
        kStatueStepSeconds);
}

// A chain in which each step takes a picture of what the last tap opened and then taps on. The
// order is therefore fixed, and a step moved or removed leaves the next one waiting for a view
// that does not come.
void StatueArenaTour::viewSteps(TourQueue& tour)
{
    m_visit->then(
        "the statue arena",
        [&tour](double elapsed) {
            CMStatueArenaMain* arena = statueArena();
            // The first view depends on a scene change and on data from the server, so besides
            // settling it waits for the requests to finish.
            if (!arena || statueBusy(tour::runningScene()) || elapsed < tour::kSettle) {
                return elapsed > kSceneWait ? TourVisit::fail("the statue arena did not open")
                                            : TourVisit::wait();
            }
            tour.lookAt("statue arena: registered players (CMStatueArenaMain)", arena);
            tour::tap(boundButton(arena, "onButtonMyBattle"));
            return TourVisit::next();
        },
        kStatueStepSeconds);
    m_visit->then("its own stage",
        statueViewStep(tour, "statue arena: own stage and past battles", "onButtonOnSamuri"),
        kStatueStepSeconds);
    m_visit->then("its formation", statueViewStep(tour, "statue arena: formation", "onButtonReward"),
        kStatueStepSeconds);
    m_visit->then(
        "the ranking rewards",
        [&tour](double elapsed) {
            CMStatueArenaRanking* rewards = findFirst<CMStatueArenaRanking>(statueArena());
            if (!rewards || elapsed < tour::kSettle) {
                return elapsed > kReplyWait ? TourVisit::fail("the ranking rewards did not open")
                                            : TourVisit::wait();
            }
            tour.lookAt("statue arena: ranking rewards (CMStatueArenaRanking)", rewards);
            // The item is found by its handler and not by a name, and only in rows that show.
            CCMenuItem* item = shownItem(rewards, CC_MENU_HANDLER(CMStatueArenaRanking::onButtonBonusItem));
            if (!item)
                return TourVisit::fail("no reward tier shows an item");
            tour::tap(item);
            return TourVisit::next();
        },
        kStatueStepSeconds);
    m_visit->then(
        "a reward item's board",
        [&tour](double elapsed) {
            CMStatueArenaRanking* rewards = findFirst<CMStatueArenaRanking>(statueArena());
            if (!rewards || elapsed < tour::kSettle)
                return TourVisit::wait();
            if (!rewards->board())
                return TourVisit::fail("the reward item shows no board");
            tour.lookAt("statue arena: ranking rewards, an item's board", rewards);
            // Two taps in one step: the first closes the rewards, the second returns to the past
            // battles, where replaySteps looks for its button.
            tour::tap(boundButton(rewards, "onButtonCloseForm"));
            tour::tap(boundButton(statueArena(), "onButtonMyBattle"));
            return TourVisit::next();
        },
        kStatueStepSeconds);
}

void StatueArenaTour::replaySteps(TourQueue& tour)
{
    m_visit->then(
        "a past battle's replay",
        [](double elapsed) {
            CMStatueArenaMain* arena = statueArena();
            if (!arena || elapsed < tour::kSettle)
                return TourVisit::wait();
            // Confirms that the close tapped in the previous step took effect. It is judged only
            // after the settling time, which leaves the panel time to go.
            if (findFirst<CMStatueArenaRanking>(arena))
                return TourVisit::fail("the ranking rewards did not close");
            CCMenuItem* replay = shownItem(arena, CC_MENU_HANDLER(CMStatueArenaMain::onButtonViewBattle));
            // No button can mean no battles or rows still to come. The skip needs an idle screen
            // as well as an empty list, so a list not yet loaded is not taken for an empty one;
            // otherwise the step waits up to kReplyWait.
            if (!replay) {
                // A player who has fought no battle in this arena has none to replay.
                if (!statueBusy(tour::runningScene()) &&
                    arena->country()["battle_list"]["last"].objectOrEmpty().empty())
                    return TourVisit::skip("the player has fought no battle in this arena");
                return elapsed > kReplyWait ? TourVisit::fail("no past battle offers its replay")
                                            : TourVisit::wait();
            }
            tour::tap(replay);
            return TourVisit::next();
        },
        kStatueStepSeconds);
    m_visit->then(
        "the replay's battle",
        [](double) {
            return isSceneOfKind(tour::runningScene(), SceneKind::Battle) ? TourVisit::next()
                                                                          : TourVisit::wait();
        },
        kSceneWait);
    // Waits the driver leaps over move the game's clock on by minutes: the
    // replay is given its time per round, and fails only when its rounds
    // stop moving on.
    auto round = std::make_shared<std::pair<int, double>>(-1, gameSeconds());
    // The pair holds the last round seen, -1 for none, and the game time at which it changed. The
    // step ends when the result panel shows and has settled.
    m_visit->then(
        "the replay watched",
        [&tour, round](double elapsed) {
            CCScene* running = tour::runningScene();
            BMResult* result = findFirst<BMResult>(running);
            if (!result || !shown(result) || elapsed < tour::kSettle) {
                const double now = gameSeconds();
                BattleCore* core = findFirst<BattleCore>(running);
                // The time in the pair dates from when the steps were built. Built at 100 and
                // reached at 400, it would already be 300 seconds old and fail at once, so the
                // first poll starts it anew.
                if (round->first < 0 && elapsed == 0)
                    round->second = now;
                // A new round restarts the wait. In the message below the index is raised by one,
                // so index 4 reads as round 5.
                if (core && core->_roundIndex != round->first) {
                    round->first = core->_roundIndex;
                    round->second = now;
                }
                if (now - round->second > kReplayWait)
                    return TourVisit::fail(core
                            ? "the replay did not end, round " + std::to_string(core->_roundIndex + 1)
                            : "the battle scene has no battle");
                return TourVisit::wait();
            }
            tour.lookAt("statue arena: the replay's result (BMResult)", result);
            tour::tap(boundButton(result, "onButtonOk"));
            return TourVisit::next();
        },
        kStillOfReplay);
    m_visit->then(
        "back in the statue arena",
        [&tour, visit = m_visit.get()](double elapsed) {
            // The arena is a new one after the battle, so it is looked up and waited for just as
            // on the first entry. The visit is captured as a plain pointer because it owns this
            // step.
            CMStatueArenaMain* arena = statueArena();
            if (!arena || statueBusy(tour::runningScene()) || elapsed < tour::kSettle) {
                return elapsed > kSceneWait
                    ? TourVisit::fail("the replay's result did not lead back to the statue arena")
                    : TourVisit::wait();
            }
            tour.lookAt("statue arena: back from the replay", arena);
            visit->setFigures("city -> statue arena, replay played, statue arena again");
            tour::tap(boundButton(arena, "onButtonBack"));
            return TourVisit::next();
        },
        kStatueStepSeconds);
    m_visit->then(
        "back in the city",
        [](double elapsed) {
            // No settling is needed, as nothing is tapped in the city. Once this step ends, leave
            // finds the city and the tour is finished here.
            if (isSceneOfKind(tour::runningScene(), SceneKind::City))
                return TourVisit::next();
            return elapsed > kSceneWait ? TourVisit::fail("the city did not come back from the statue arena")
                                        : TourVisit::wait();
        },
        kStatueStepSeconds);
}
