// The tour's visits and actions in the arena: its panels opened from the
// main panel and the chooser, a league battle fought and its reward box.

#include <memory>
#include <string>

#include "app/desktop/RoadDriver.h"
#include "app/desktop/TourAction.h"
#include "app/desktop/TourNodes.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/network/CCHttpClient.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScene.h"
#include "game/arena/ArenaHub.h"
#include "game/arena/ArenaScene.h"
#include "game/arena/CMArenaLeague.h"
#include "game/arena/CMArenaMain.h"
#include "game/arena/CMArenaRanking.h"
#include "game/arena/CMArenaRewards.h"
#include "game/arena/CMArenaTitle.h"
#include "game/battle/BMResult.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/navigation/SceneFactories.h"
#include "game/ui/lists/HGVList.h"

using namespace engine;
using JsonBox::JsonValue;

using tour::boundButton;
using tour::findFirst;
using tour::gameSeconds;
using tour::shown;

namespace {

using Result = TourAction::Result;

// Elapsed seconds a step lets pass before it trusts a panel it has found; each step compares its
// own elapsed time with it.
constexpr double kSettle = 0.8;
constexpr double kPanelSeconds = 10.0;
constexpr double kBattleSeconds = 240.0;
constexpr double kRetap = 1.0;

CCScene* runningScene()
{
    return CCDirector::sharedDirector()->getRunningScene();
}

bool inArena()
{
    CCScene* scene = runningScene();
    return scene && isSceneOfKind(scene, SceneKind::Arena);
}

// Counts the pending requests of the whole HTTP client, so a step waits while any request is out,
// whichever panel sent it.
bool busy()
{
    return extension::CCHttpClient::pendingCount() > 0;
}

// Gives null while another scene runs, so a step polled across a scene change finds no panel and
// keeps waiting. Callers must take null as "not there yet" and look the node up again at each
// poll.
template <class T> T* onArena()
{
    return inArena() ? findFirst<T>(runningScene()) : nullptr;
}

// The reference leads into the live user data, which a reply may change. A figure to be compared
// later has to be copied out as a number before the tap, as the battle's start step does with the
// score and the rival count.
const JsonValue& arenaRecord()
{
    return static_cast<const JsonValue&>(DatModule::sharedDatModule()->_userDataServer)["arena"];
}

// Taps `node` once a second until the step moves on.
Result tapEvery(CCNode* node, double elapsed, double& tappedAt)
{
    // A missing or hidden node leaves tappedAt alone, so the first tap goes out as soon as the
    // node shows.
    if (!node || !shown(node))
        return TourAction::wait();
    // A negative tappedAt means not tapped yet. With a first tap at 0.9 seconds, the next goes out
    // at the first poll from 1.9 on.
    if (tappedAt < 0 || elapsed - tappedAt >= kRetap) {
        RoadDriver::tap(node);
        tappedAt = elapsed;
    }
    // The answer is wait even after a tap, so the caller has to test for the end of its step
    // before it calls this; otherwise the step would never move on.
    return TourAction::wait();
}

}  // namespace

// Queues two actions that build on each other: the first ends on the league panel, where the
// second looks for its start button. Every step finds its nodes afresh, since panels and scenes
// come and go between polls.
void RoadDriver::queueArenaVisits(CCScene* /*arena*/)
{
    // The league from the chooser, the rankings over it, and Back to the league.
    {
        auto action = std::make_shared<TourAction>("arena: the league and its rankings");
        action->then(
            "the chooser's league button",
            [](double) {
                CMArenaTitle* chooser = onArena<CMArenaTitle>();
                CCNode* button = chooser ? boundButton(chooser, "onButtonLeague") : nullptr;
                if (!button)
                    return TourAction::wait();
                RoadDriver::tap(button);
                return TourAction::next();
            },
            kPanelSeconds);
        action->then(
            "the league's rows",
            [this](double elapsed) {
                CMArenaLeague* league = onArena<CMArenaLeague>();
                if (!league || busy() || elapsed < kSettle)
                    return TourAction::wait();
                // A league without rivals has no battle to start, so its button is not waited for.
                // With rivals, the enabled start button is the sign that the panel is ready to be
                // looked at.
                const bool built = league->rivals().empty() ||
                    (league->m_pMenuItemStartBattle && league->m_pMenuItemStartBattle->isEnabled());
                if (!built)
                    return TourAction::wait();
                lookAt("arena league (CMArenaLeague)", league, m_passLog);
                return TourAction::next();
            },
            kPanelSeconds);
        action->then(
            "the ranking button",
            [](double) {
                CMArenaMain* main = onArena<CMArenaMain>();
                CCNode* button = main ? boundButton(main, "onButtonRanking") : nullptr;
                if (!button)
                    return TourAction::wait();
                RoadDriver::tap(button);
                return TourAction::next();
            },
            kPanelSeconds);
        action->then(
            "the rankings' rows",
            [this](double elapsed) {
                // At a tenth of a second a row, the two seconds asked for here leave time for
                // about twenty rows, where kSettle would cover only eight.
                CMArenaRanking* ranking = onArena<CMArenaRanking>();
                // The rows fill one a tenth of a second after the reply.
                if (!ranking || busy() || elapsed < 2.0)
                    return TourAction::wait();
                lookAt("arena rankings (CMArenaRanking)", ranking, m_passLog);
                return TourAction::next();
            },
            kPanelSeconds);
        action->then(
            "Back to the league",
            [tappedAt = -1.0](double elapsed) mutable {
                // The rankings lie over the league, so finding the league alone proves nothing:
                // the rankings must be gone as well. The test comes before the tap, or Back could
                // be tapped once more on the league itself.
                if (onArena<CMArenaLeague>() && !onArena<CMArenaRanking>())
                    return TourAction::next();
                CMArenaMain* main = onArena<CMArenaMain>();
                return tapEvery(main ? boundButton(main, "onButtonBack") : nullptr, elapsed, tappedAt);
            },
            kPanelSeconds);
        action->setFigures("chooser -> league -> rankings -> league");
        queueAction(action);
    }

    // A league battle: started on the league, played in the battle scene
    // (the road's frame hands its steps on there), its result's OK taken,
    // and the arena back in league mode with the battle's reward box.
    {
        auto action = std::make_shared<TourAction>("arena: a league battle and its reward box");
        struct State {
            int scoreBefore = 0;
            std::size_t rivalsBefore = 0;
            bool won = false;
            double tappedAt = -1;
        };
        // The steps share one State through the pointer; captured by value, each step would change
        // a copy the later ones never see.
        auto state = std::make_shared<State>();
        action->then(
            "the start button",
            [state](double elapsed) {
                CMArenaLeague* league = onArena<CMArenaLeague>();
                // The pending reply is waited for before the rivals are counted, since a list not
                // yet filled would be taken for a league without rivals and fail the action.
                if (!league || busy() || elapsed < kSettle)
                    return TourAction::wait();
                if (league->rivals().empty())
                    return TourAction::fail("the league has no rival to fight");
                CCMenuItem* start = league->m_pMenuItemStartBattle;
                if (!start || !start->isEnabled())
                    return TourAction::wait();
                // Both figures are taken before the tap, as the battle changes the record they are
                // read from.
                state->scoreBefore = arenaRecord()["score"].intOrZero();
                state->rivalsBefore = arenaRecord()["today_rivals"].arrayOrEmpty().size();
                RoadDriver::tap(start);
                return TourAction::next();
            },
            kPanelSeconds);
        action->then(
            "the battle scene",
            [](double) {
                CCScene* scene = runningScene();
                return scene && isSceneOfKind(scene, SceneKind::Battle) ? TourAction::next()
                                                                        : TourAction::wait();
            },
            kPanelSeconds * 2);
        action->then(
            "the battle's result",
            [this, state](double elapsed) {
                CCScene* scene = runningScene();
                // Tested first because the OK tap leads out of the battle scene, after which no
                // result panel is left to find. If the arena returns without the result having
                // been seen, won stays false and the next step fails.
                if (scene && isSceneOfKind(scene, SceneKind::Arena))
                    return TourAction::next();
                BMResult* result = scene ? findFirst<BMResult>(scene) : nullptr;
                if (!result || !shown(result))
                    return TourAction::wait();
                // Until the first OK tap is sent, tappedAt is negative, so the outcome is read and
                // the panel looked at before the tap can take them away, and not again at later
                // taps.
                if (state->tappedAt < 0) {
                    const JsonValue& battle = DatModule::sharedDatModule()->_battleData;
                    // A result of 1 or more counts as won; 0, or a value that is missing, counts
                    // as lost.
                    state->won = battle["base"]["result"]["result"].intOrZero() >= 1;
                    lookAtOnce("arena battle result (BMResult)", result);
                }
                return tapEvery(boundButton(result, "onButtonOk"), elapsed, state->tappedAt);
            },
            kBattleSeconds);
        action->then(
            "the arena in league mode",
            [state](double elapsed) {
                CCScene* scene = runningScene();
                ArenaLayer* hub = inArena() ? findFirst<ArenaLayer>(scene) : nullptr;
                if (!hub || elapsed < kSettle)
                    return TourAction::wait();
                if (!hub->getChildByTag(ArenaHub::kLeagueTag))
                    return TourAction::fail("the arena came back without the league");
                // A lost battle ends the action here, as the next step would only wait for a box
                // that does not come.
                if (!state->won)
                    return TourAction::fail("the battle was lost: no reward box");
                return TourAction::next();
            },
            kPanelSeconds);
        action->then(
            "the reward box",
            [this, action, state](double elapsed) {
                CMArenaRewards* box = onArena<CMArenaRewards>();
                if (!box || !shown(box->m_pNodeAlert) || elapsed < kSettle)
                    return TourAction::wait();
                lookAt("arena battle rewards (CMArenaRewards)", box, m_passLog);
                const JsonValue& arena = arenaRecord();
                // The figures are reported but not judged: a win from 1200 to 1215 points reads
                // "arena score 1200 -> 1215". The step passes on the box being shown.
                action->setFigures("arena score " + std::to_string(state->scoreBefore) + " -> " +
                    std::to_string(arena["score"].intOrZero()) + ", today's rivals " +
                    std::to_string(state->rivalsBefore) + " -> " +
                    std::to_string(arena["today_rivals"].arrayOrEmpty().size()) + ", reward box shown");
                // Elapsed time starts anew with each step, so the time of the OK tap must not be
                // carried over. Had that tap come at 95 seconds, the closing step would hold back
                // its first tap until 96, far beyond its ten seconds.
                state->tappedAt = -1;
                return TourAction::next();
            },
            kPanelSeconds);
        action->then(
            "the reward box closed",
            [state](double elapsed) {
                CMArenaRewards* box = onArena<CMArenaRewards>();
                if (!box)
                    return TourAction::next();
                return tapEvery(boundButton(box, "onButtonCloseDetail"), elapsed, state->tappedAt);
            },
            kPanelSeconds);
        queueAction(action);
    }
}
