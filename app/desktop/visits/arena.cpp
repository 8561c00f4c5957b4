// The tour's battles in the arena: a league battle, a friend match and a
// challenge, each started from its panel, fought, its result taken and its
// reward box looked at; and the order in which the arena's visits go.

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "app/desktop/roadkit/SceneNodes.h"
#include "app/desktop/roadkit/Visit.h"
#include "app/desktop/visits/ArenaSteps.h"
#include "app/desktop/visits/FeatureVisits.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/scene/CCScene.h"
#include "engine/text/CCLabelTTF.h"
#include "game/arena/main/CMArenaMain.h"
#include "game/arena/modes/CMArenaChallenge.h"
#include "game/arena/modes/CMArenaLeague.h"
#include "game/arena/modes/CMArenaMatch.h"
#include "game/arena/modes/CMArenaRewards.h"
#include "game/arena/modes/CMArenaTitle.h"
#include "game/arena/scene/ArenaScene.h"
#include "game/arena/shared/ArenaHub.h"
#include "game/battle/hud/BMResult.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/GameRules.h"
#include "game/foundation/navigation/SceneFactories.h"
#include "game/ui/dialogs/NUIAlertView.h"

using namespace engine;
using JsonBox::JsonValue;

using namespace roadkit;
using namespace visits;

namespace {

using Result = Visit::Result;

constexpr double kBattleSeconds = 240.0;

// The troops the formation lacks: what the population refills before a fight.
int formationWounds()
{
    const JsonValue& data = DatModule::sharedDatModule()->_userDataServer;
    int wounds = 0;
    for (int slot = 1; slot <= kLineupPositions; ++slot) {
        const std::string key = data["corp"][std::to_string(slot)].stringOrEmpty();
        if (key.empty() || key == "0")
            continue;
        const JsonValue& samurai = data["samuri"][key];
        wounds += std::max(0, samurai["mhp"].intOrZero() - samurai["hp"].intOrZero());
    }
    return wounds;
}
// A battle the tour fights from an arena panel, opened from the chooser
// first when `chooserButton` names its button.
struct ArenaBattle {
    std::string what;
    const char* chooserButton = nullptr;
    std::string panelName;
    int tag = 0;
    std::function<CCNode*()> panel;
    // The panel's start button once the panel is ready to fight; null before.
    std::function<CCMenuItem*()> start;
    // A battle that must be won: its reward box is looked at.
    bool rewardRequired = false;
    // A friendly match takes nothing: neither troops nor population.
    bool friendly = false;
};

using Look = std::function<void(const std::string&, CCNode*)>;

struct ArenaBattleState {
    int scoreBefore = 0;
    int kizunaBefore = 0;
    int reputationBefore = 0;
    int populationBefore = 0;
    int woundsBefore = 0;
    bool won = false;
    bool rewarded = false;
    bool scorePageSeen = false;
    bool itemPageFirst = false;  // the box opened on an item page
    double tappedAt = -1;
};

// The battle started from its panel and played out.
void arenaBattleSteps(Visit& action, const std::shared_ptr<ArenaBattleState>& state,
    const ArenaBattle& battle, const Look& look)
{
    if (battle.chooserButton) {
        action.then(
            "the chooser's button",
            [battle, state](double elapsed) {
                if (battle.panel && battle.panel())
                    return Visit::next();
                CMArenaTitle* chooser = onArena<CMArenaTitle>();
                if (chooser && shown(chooser)) {
                    CCNode* button = boundButton(chooser, battle.chooserButton);
                    return tapEvery(button, elapsed, state->tappedAt);
                }
                // A mode's panel is open: Back closes it and shows the chooser.
                CMArenaMain* main = onArena<CMArenaMain>();
                return tapEvery(main ? boundButton(main, "onButtonBack") : nullptr, elapsed, state->tappedAt);
            },
            kArenaPanelSeconds);
    }
    action.then(
        "the start button",
        [battle, state, look](double elapsed) {
            CCNode* panel = battle.panel ? battle.panel() : nullptr;
            CCMenuItem* start = battle.start();
            if (replyPending() || elapsed < kSettle || !start || !start->isEnabled()) {
                if (elapsed > kArenaPanelSeconds - 1) {
                    const std::string lacking = rivalsLacking(battle.tag);
                    return lacking.empty() ? Visit::fail("no rival to fight") : Visit::skip(lacking);
                }
                return Visit::wait();
            }
            if (panel && !battle.panelName.empty())
                look(battle.panelName, panel);
            const JsonValue& user =
                static_cast<const JsonValue&>(DatModule::sharedDatModule()->_userDataServer)["user"];
            state->scoreBefore = arenaRecord()["score"].intOrZero();
            state->kizunaBefore = user["kizuna"].intOrZero();
            state->reputationBefore = user["reputation"].intOrZero();
            state->populationBefore = user["population"].intOrZero();
            state->woundsBefore = formationWounds();
            state->tappedAt = -1;
            roadkit::tap(start);
            return Visit::next();
        },
        kArenaPanelSeconds);
    action.then(
        "the battle scene",
        [state](double elapsed) {
            CCScene* scene = runningScene();
            if (scene && isSceneOfKind(scene, SceneKind::Battle)) {
                state->tappedAt = -1;
                return Visit::next();
            }
            // Wounds the population cannot heal ask first: the player goes ahead.
            NUIAlertView* warning = inArena() ? findFirst<NUIAlertView>(scene) : nullptr;
            if (warning && shown(warning))
                return tapEvery(boundButton(warning, "onButtonOk"), elapsed, state->tappedAt);
            return Visit::wait();
        },
        kArenaPanelSeconds * 2);
}

// The result taken and the arena back in the battle's mode.
void arenaReturnSteps(Visit& action, const std::shared_ptr<ArenaBattleState>& state,
    const ArenaBattle& battle, const Look& look, const Look& lookOnce)
{
    action.then(
        "the battle's result",
        [state, lookOnce](double elapsed) {
            CCScene* scene = runningScene();
            if (scene && isSceneOfKind(scene, SceneKind::Arena))
                return Visit::next();
            BMResult* result = scene ? findFirst<BMResult>(scene) : nullptr;
            if (!result || !shown(result))
                return Visit::wait();
            if (state->tappedAt < 0) {
                const JsonValue& record = DatModule::sharedDatModule()->_battleData;
                state->won = record["base"]["result"]["result"].intOrZero() >= 1;
                lookOnce("arena battle result (BMResult)", result);
            }
            return tapEvery(boundButton(result, "onButtonOk"), elapsed, state->tappedAt);
        },
        kBattleSeconds);
    action.then(
        "the arena in the battle's mode",
        [battle, state](double elapsed) {
            ArenaLayer* hub = onArena<ArenaLayer>();
            if (!hub || elapsed < kSettle)
                return Visit::wait();
            if (!hub->getChildByTag(battle.tag))
                return Visit::fail("the arena came back without the panel the battle was fought from");
            if (battle.rewardRequired && !state->won)
                return Visit::fail("the battle was lost: no reward box");
            state->tappedAt = -1;
            return Visit::next();
        },
        kArenaPanelSeconds);
    action.then(
        "the reward box",
        [self = &action, battle, state, look](double elapsed) {
            CMArenaRewards* box = onArena<CMArenaRewards>();
            const bool open = box && shown(box->m_pNodeAlert);
            if (open && elapsed >= kSettle && !state->rewarded) {
                look("arena battle rewards (CMArenaRewards)", box);
                state->rewarded = true;
                state->itemPageFirst = !shown(box->m_pLabelGetScore);
            }
            // The score page, at once or after the item page: the bonus it
            // names is what the league score rose by.
            if (open && state->rewarded && !state->scorePageSeen && shown(box->m_pLabelGetScore)) {
                state->scorePageSeen = true;
                if (state->itemPageFirst)
                    look("arena battle rewards, the score page (CMArenaRewards)", box);
                const std::string page = box->m_pLabelGetScore->getString();
                const std::size_t digits = page.find_first_of("0123456789");
                const long long named = digits == std::string::npos ? -1 : std::atoll(page.c_str() + digits);
                const int rose = arenaRecord()["score"].intOrZero() - state->scoreBefore;
                if (named != rose)
                    return Visit::fail("the score page says \"" + page + "\"; the league score rose by " +
                        std::to_string(rose));
            }
            if (open && state->rewarded)
                return tapEvery(boundButton(box, "onButtonCloseDetail"), elapsed, state->tappedAt);
            if (!box && (state->rewarded || !state->won || elapsed > 2.0)) {
                if (state->won && !state->rewarded)
                    return Visit::fail("a won battle showed no reward box");
                const JsonValue& user =
                    static_cast<const JsonValue&>(DatModule::sharedDatModule()->_userDataServer)["user"];
                // A fight takes from the population only the troops it
                // refilled before it began; a friendly match takes nothing.
                const int population = user["population"].intOrZero();
                const int taken =
                    battle.friendly ? 0 : std::min(state->woundsBefore, state->populationBefore);
                if (state->populationBefore - population != taken)
                    return Visit::fail("the population went " + std::to_string(state->populationBefore) +
                        " -> " + std::to_string(population) + " where the fight could take " +
                        std::to_string(taken));
                self->setFigures(std::string(state->won ? "won" : "lost") + ", population " +
                    std::to_string(state->populationBefore) + " -> " + std::to_string(population) +
                    ", arena score " + std::to_string(state->scoreBefore) + " -> " +
                    std::to_string(arenaRecord()["score"].intOrZero()) + ", kizuna " +
                    std::to_string(state->kizunaBefore) + " -> " +
                    std::to_string(user["kizuna"].intOrZero()) + ", reputation " +
                    std::to_string(state->reputationBefore) + " -> " +
                    std::to_string(user["reputation"].intOrZero()) +
                    (state->rewarded ? ", reward box shown and closed" : ", no reward box") +
                    (state->scorePageSeen ? ", its score page seen" : ""));
                return Visit::next();
            }
            return Visit::wait();
        },
        kArenaPanelSeconds);
}

std::shared_ptr<Visit> arenaBattleAction(const ArenaBattle& battle, const Look& look, const Look& lookOnce)
{
    auto action = std::make_shared<Visit>(battle.what);
    auto state = std::make_shared<ArenaBattleState>();
    arenaBattleSteps(*action, state, battle, look);
    arenaReturnSteps(*action, state, battle, look, lookOnce);
    return action;
}

}  // namespace

void queueArenaVisits(VisitQueue& tour, bool newcomer)
{
    queueLeagueRankings(tour);

    auto look = [&tour](const std::string& name, CCNode* panel) { tour.lookAt(name, panel); };
    auto lookOnce = [&tour](const std::string& name, CCNode* panel) { tour.lookAtOnce(name, panel); };

    // A league battle: started on the league, played in the battle scene
    // (the road's frame hands its steps on there), its result's OK taken,
    // and the arena back in league mode with the battle's reward box.
    ArenaBattle league;
    league.what = "arena: a league battle and its reward box";
    league.tag = ArenaHub::kLeagueTag;
    league.start = [] {
        CMArenaLeague* panel = onArena<CMArenaLeague>();
        return panel && !panel->rivals().empty() ? arenaStartButtonOf(panel) : nullptr;
    };
    // A newcomer's league rivals outrank him: his battle may end lost.
    league.rewardRequired = !newcomer;
    tour.queueVisit(arenaBattleAction(league, look, lookOnce));

    // Another, its reply spoilt: the league shows the server's record.
    queueSpoiltLeagueBattle(tour);

    // A friend match from the chooser: the league closed with Back, the
    // match opened, a friend fought and the arena back in friend-match mode.
    ArenaBattle match;
    match.what = "arena: a friend match from the chooser";
    match.chooserButton = "onButtonMatch";
    match.panelName = "arena friend match (CMArenaMatch)";
    match.tag = ArenaHub::kMatchTag;
    match.panel = [] { return onArena<CMArenaMatch>(); };
    match.friendly = true;
    match.start = [] {
        CMArenaMatch* panel = onArena<CMArenaMatch>();
        return panel && !panel->rivals().empty() ? arenaStartButtonOf(panel) : nullptr;
    };
    tour.queueVisit(arenaBattleAction(match, look, lookOnce));

    // A challenge from the chooser: a credit spent on the first rival and the
    // arena back in the challenge view.
    ArenaBattle challenge;
    challenge.what = "arena: a challenge from the chooser";
    challenge.chooserButton = "onButtonChallenge";
    challenge.panelName = "arena challenge (CMArenaChallenge)";
    challenge.tag = ArenaHub::kChallengeTag;
    challenge.panel = [] { return onArena<CMArenaChallenge>(); };
    challenge.start = [] {
        CMArenaChallenge* panel = onArena<CMArenaChallenge>();
        return panel && panel->selectedRival() >= 0 ? arenaStartButtonOf(panel) : nullptr;
    };
    tour.queueVisit(arenaBattleAction(challenge, look, lookOnce));
    queueChallengeRivalCards(tour);
}
