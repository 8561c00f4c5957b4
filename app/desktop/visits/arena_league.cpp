// The tour's visits to the arena's league: the league from the chooser and
// the rankings over it, and a league battle whose reply is spoilt on its
// way, the league then showing what the server holds.

#include <memory>
#include <string>

#include "app/desktop/roadkit/SceneNodes.h"
#include "app/desktop/roadkit/ServerControl.h"
#include "app/desktop/roadkit/Visit.h"
#include "app/desktop/visits/ArenaSteps.h"
#include "app/desktop/visits/FeatureVisits.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/scene/CCScene.h"
#include "engine/text/CCLabelTTF.h"
#include "game/arena/main/CMArenaMain.h"
#include "game/arena/modes/CMArenaLeague.h"
#include "game/arena/modes/CMArenaTitle.h"
#include "game/arena/rankings/CMArenaRanking.h"
#include "game/arena/shared/ArenaHub.h"
#include "game/arena/shared/ArenaRows.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/navigation/SceneFactories.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/dialogs/NUIAlertView.h"

using namespace engine;
using JsonBox::JsonValue;

using namespace roadkit;
using namespace visits;

// The league from the chooser, the rankings over it, and Back to the league.
void queueLeagueRankings(VisitQueue& tour)
{
    auto action = std::make_shared<Visit>("arena: the league and its rankings");
    action->then(
        "the chooser's league button", tapWhenOnArena<CMArenaTitle>("onButtonLeague"), kArenaPanelSeconds);
    action->then(
        "the league's rows",
        [&tour](double elapsed) {
            CMArenaLeague* league = onArena<CMArenaLeague>();
            if (!league || replyPending() || elapsed < kSettle)
                return Visit::wait();
            auto* start = dynamic_cast<CCMenuItem*>(boundButton(league, "onButtonStartBattle"));
            const bool built = league->rivals().empty() || (start && start->isEnabled());
            if (!built)
                return Visit::wait();
            tour.lookAt("arena league (CMArenaLeague)", league);
            return Visit::next();
        },
        kArenaPanelSeconds);
    action->then("the ranking button", tapWhenOnArena<CMArenaMain>("onButtonRanking"), kArenaPanelSeconds);
    // The rows fill one a tenth of a second after the reply.
    action->then("the rankings' rows",
        lookStep<CMArenaRanking>(tour, "arena rankings (CMArenaRanking)", onArena<CMArenaRanking>, 2.0),
        kArenaPanelSeconds);
    action->then(
        "Back to the league",
        [tappedAt = -1.0](double elapsed) mutable {
            if (onArena<CMArenaLeague>() && !onArena<CMArenaRanking>())
                return Visit::next();
            CMArenaMain* main = onArena<CMArenaMain>();
            return tapEvery(main ? boundButton(main, "onButtonBack") : nullptr, elapsed, tappedAt);
        },
        kArenaPanelSeconds);
    action->setFigures("chooser -> league -> rankings -> league");
    tour.queueVisit(action);
}

namespace {

// Sets the gateway's fault `kind` for the next batch holding `request`
// ("none" takes it away); false when the server's control endpoints are
// out of reach or refuse it.
bool setReplyFault(const char* kind, const char* request)
{
    JsonValue fields;
    fields["endpoint"] = "gateway";
    fields["kind"] = kind;
    fields["times"] = 1;
    fields["requests"] = request;
    const ServerControl server = ServerControl::fromEnvironment();
    return server.reachable() && server.post("fault", fields);
}

// What the league's summary on the main panel says, one line.
std::string leagueSummaryShown(CMArenaMain* main)
{
    const auto textOf = [](CCLabelTTF* label) {
        return std::string(label && label->getString() ? label->getString() : "");
    };
    return textOf(main->_labelWinningPercentage) + ", " + textOf(main->m_pLabelContinuousWinning) +
        ", today " + textOf(main->_labelDailyScoreValue) + ", week " + textOf(main->_labelWeeklyScoreValue);
}

// The same as the record `arena` holds it.
std::string leagueSummaryHeld(const JsonValue& arena)
{
    return leagueRecordText(arena) + ", " + getLocalizedString("arena_winningstreak_001") +
        std::to_string(arena["series_success"].intOrZero()) + getLocalizedString("arena_winningstreak_002") +
        ", today " + std::to_string(arena["today_score"].intOrZero()) + ", week " +
        std::to_string(arena["score"].intOrZero());
}

std::string uidsOf(const JsonBox::JsonArray& rivals)
{
    std::string uids;
    for (const JsonValue& rival : rivals)
        uids += (uids.empty() ? "" : " ") + rival["uid"].stringOrEmpty();
    return uids;
}

struct SpoiltBattleState {
    std::string summaryBefore;
    std::string rivalsBefore;
    double alertAt = -1;
    double tappedAt = -1;
};
}  // namespace

// A league battle whose reply is spoilt on its way (another batch's reply,
// after the server fought it): the player's data is read again, the words
// say the battle may have gone through, and the league shows what the
// server holds: its summary, scores, streak and rivals.
void queueSpoiltLeagueBattle(VisitQueue& tour)
{
    auto action = std::make_shared<Visit>("arena: a league battle whose reply is spoilt");
    auto state = std::make_shared<SpoiltBattleState>();
    action->then(
        "the battle started under a spoilt reply",
        [state](double elapsed) {
            CMArenaLeague* league = onArena<CMArenaLeague>();
            CMArenaMain* main = onArena<CMArenaMain>();
            CCMenuItem* start = league ? arenaStartButtonOf(league) : nullptr;
            if (!league || !main || replyPending() || elapsed < kSettle || !start || !start->isEnabled()) {
                if (elapsed > kArenaPanelSeconds - 1) {
                    const std::string lacking = rivalsLacking(ArenaHub::kLeagueTag);
                    return lacking.empty() ? Visit::fail("no rival to fight") : Visit::skip(lacking);
                }
                return Visit::wait();
            }
            if (!ServerControl::fromEnvironment().reachable())
                return Visit::skip("the server's control endpoints are out of reach (VM_CONTROL_TOKEN)");
            if (!setReplyFault("other_reply", "arena.today_battle"))
                return Visit::fail("the development server refused the reply's fault");
            state->summaryBefore = leagueSummaryShown(main);
            state->rivalsBefore = uidsOf(league->rivals());
            roadkit::tap(start);
            return Visit::next();
        },
        kArenaPanelSeconds);
    action->then(
        "the league as the server holds it",
        [self = action.get(), state](double elapsed) {
            CCScene* scene = runningScene();
            if (scene && isSceneOfKind(scene, SceneKind::Battle)) {
                setReplyFault("none", "arena.today_battle");
                return Visit::fail("the spoilt reply was taken for the battle's");
            }
            // Wounds the population cannot heal ask first: the player goes ahead.
            NUIAlertView* warning = inArena() ? findFirst<NUIAlertView>(scene) : nullptr;
            if (warning && shown(warning))
                return tapEvery(boundButton(warning, "onButtonOk"), elapsed, state->tappedAt);
            CMArenaLeague* league = onArena<CMArenaLeague>();
            CMArenaMain* main = onArena<CMArenaMain>();
            NUIAlert* alert = league ? findFirst<NUIAlert>(league) : nullptr;
            if (!league || !main || !alert || !shown(alert) || replyPending())
                return Visit::wait();
            // The rows fill one a tick and the top bar counts up.
            if (state->alertAt < 0)
                state->alertAt = elapsed;
            if (elapsed - state->alertAt < kSettle + ArenaHubPanel::kCountSeconds)
                return Visit::wait();
            const std::string words = alert->getLabelText() && alert->getLabelText()->getString()
                ? alert->getLabelText()->getString()
                : "";
            const std::shared_ptr<JsonValue> record = serverRecord();
            if (!record)
                return Visit::fail("the server's record could not be read");
            const JsonValue& arena = static_cast<const JsonValue&>(*record)["arena"];
            const std::string shownSummary = leagueSummaryShown(main);
            const std::string heldSummary = leagueSummaryHeld(arena);
            const std::string shownRivals = uidsOf(league->rivals());
            const std::string heldRivals = uidsOf(arena["today_rivals"].arrayOrEmpty());
            if (words != getLocalizedString("net_reply_unread_reread"))
                return Visit::fail("the words over the league: \"" + words + "\"");
            if (shownSummary != heldSummary)
                return Visit::fail("the league shows " + shownSummary + "; the server holds " + heldSummary);
            if (shownRivals != heldRivals)
                return Visit::fail("the league lists " + shownRivals + "; the server deals " + heldRivals);
            if (shownSummary == state->summaryBefore)
                return Visit::fail("the battle left the server's league record as it was: " + shownSummary);
            self->setFigures(state->summaryBefore + " -> " + shownSummary + "; rivals " +
                state->rivalsBefore + " -> " + shownRivals + ", as the server holds them");
            state->tappedAt = -1;
            return Visit::next();
        },
        kArenaPanelSeconds * 2);
    action->then(
        "the words answered, the league looked at",
        [state, &tour](double elapsed) {
            CCNode* box = nullptr;
            CCNode* answer = alertAnswer(runningScene(), &box);
            if (box)
                return tapEvery(answer, elapsed, state->tappedAt);
            CMArenaLeague* league = onArena<CMArenaLeague>();
            if (!league)
                return Visit::fail("the league closed with the words");
            tour.lookAt("arena league after a spoilt battle reply (CMArenaLeague)", league);
            return Visit::next();
        },
        kArenaPanelSeconds);
    tour.queueVisit(action);
}
