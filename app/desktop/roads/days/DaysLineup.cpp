// The chapter's rewards spent first: the barrack's recruits and the
// formation with the new samurai.
#include "app/desktop/roads/days/DaysRecords.h"
#include "app/desktop/roads/days/DaysSteps.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/desktop/roadkit/LedgerWatch.h"
#include "app/desktop/roadkit/SceneNodes.h"
#include "app/desktop/roadkit/ServerControl.h"
#include "app/desktop/roadkit/Visit.h"
#include "app/desktop/visits/FeatureVisits.h"
#include "app/desktop/visits/SamuraiNodes.h"
#include "engine/base/CCArray.h"
#include "engine/base/CCString.h"
#include "engine/menus/CCMenu.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/scene/CCScene.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/ui/CCControlButton.h"
#include "game/city/buildings/CMBarrack.h"
#include "game/city/hud/CMMain.h"
#include "game/city/scene/CityCore.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/PlayerChecks.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/data/TimeFormats.h"
#include "game/samurai/lineup/MHqFormation.h"
#include "game/ui/lists/HGDroppableMenuItemImage.h"

using namespace engine;
using JsonBox::JsonValue;
using namespace roadkit;
using namespace visits;

namespace days {

// The barrack's recruits: the free ones when they are due, then the ones
// bought at the price the panel shows; the population must rise by what
// the panel said and the coins fall by its price.
void queueRecruits(VisitQueue& tour, CityCore* core, CCNode* hud)
{
    // Four steps pass one set of figures along: the buying step stores what the panel and the
    // record say before the tap, and the reply step compares the new record with them. The lambdas
    // hold the state by shared_ptr, so it outlives this function; the visit itself is captured as
    // a raw pointer, since a shared one stored inside its own step would keep the visit alive for
    // good.
    auto action = std::make_shared<Visit>("days: troopers recruited at the barrack");
    struct State {
        long long population = 0, coins = 0, quantity = 0, price = 0;
    };
    auto state = std::make_shared<State>();
    // An empty string means the need is met; any other text is the reason it is not.
    action->needs([core] { return unitOf(core, "barrack") ? std::string() : "the city shows no barrack"; });
    action->then("the barrack tapped", openBuilding(core, hud, "barrack"), 12.0)
        .then(
            "the buying part opened",
            [hud](double elapsed) {
                // The cast gives null while no panel is open or another building's panel shows, so
                // the step waits instead of failing.
                auto* barrack = dynamic_cast<CMBarrack*>(buildingPanel(hud));
                if (!barrack || elapsed < kSettle || busy(barrack))
                    return Visit::wait();
                CCNode* toggle = boundButton(barrack, "onButtonToggleBuyArmyInterface");
                if (!toggle)
                    return Visit::fail("the barrack shows no button to buy troopers");
                roadkit::tap(toggle);
                return Visit::next();
            },
            kPanelSeconds)
        .then(
            "the buy button at the price shown",
            [&tour, hud, state](double elapsed) {
                auto* barrack = dynamic_cast<CMBarrack*>(buildingPanel(hud));
                if (!barrack || elapsed < kSettle)
                    return Visit::wait();
                // The tap before this one has only just asked for the buying part, so a missing
                // button means waiting here, where the toggle's absence one step earlier fails the
                // visit.
                CCNode* buy = boundButton(barrack, "onButtonBuyArmy");
                if (!buy)
                    return Visit::wait();
                // Quantity and price come from the labels the player sees, so the later comparison
                // holds the server to what the panel promised.
                state->quantity = numberIn(textOf(barrack->getLabelBuyTroopersQuantity()));
                state->price = numberIn(textOf(barrack->getLabelBuyTroopersCost()));
                // The figures before the purchase must be read ahead of the tap, or the gain would
                // already be in them. The server's record is preferred, and the game's own figures
                // stand in when it cannot be read.
                std::shared_ptr<JsonValue> record = serverRecord();
                state->coins = record ? recordFigure(*record, "user.coin") : userFigure("coin");
                state->population =
                    record ? recordFigure(*record, "user.population") : userFigure("population");
                // Nothing to buy, or too few coins just below, skips the visit: the player's state
                // rules the purchase out, and that is no failure of the barrack.
                if (state->quantity <= 0)
                    return Visit::skip("the barrack offers no trooper to buy (" +
                        textOf(barrack->getLabelBuyTroopersQuantity()) + ")");
                if (state->price > state->coins)
                    return Visit::skip("the player cannot pay " + std::to_string(state->price) + " coins");
                tour.lookAt("days: the barrack's recruits chosen", barrack);
                roadkit::tap(buy);
                return Visit::next();
            },
            kPanelSeconds)
        .then(
            "the recruits' reply",
            [&tour, self = action.get(), hud, state](double elapsed) {
                CMBarrack* barrack = dynamic_cast<CMBarrack*>(buildingPanel(hud));
                // The step also waits while the city's figures are still counting, so that the
                // look taken below does not catch them halfway.
                if (elapsed < 0.5 || busy(barrack) || hudCounting(hud))
                    return Visit::wait();
                // When no record comes back, this result says how the step ends for this run and
                // is returned as it stands.
                Result ended;
                std::shared_ptr<JsonValue> record = recordAfterReply(ended);
                if (!record)
                    return ended;
                const long long population = recordFigure(*record, "user.population");
                runLedger().note("days: recruits",
                    priceDifference("the barrack's recruits", state->price, state->coins,
                        recordFigure(*record, "user.coin")));
                // An empty note means the figures agree. With 120 people before and 30 troopers
                // shown, 150 notes nothing, while 140 notes "120 -> 140". A difference goes to the
                // ledger and the visit still carries on to close the barrack.
                runLedger().note("days: recruits",
                    population == state->population + state->quantity ? ""
                                                                      : "the barrack showed " +
                            std::to_string(state->quantity) + " troopers, the population went " +
                            std::to_string(state->population) + " -> " + std::to_string(population));
                self->setFigures(figureChange("population", state->population, population) + ", " +
                    std::to_string(state->price) + " coins");
                // The panel may be gone by now; the figures are checked either way, and only the
                // look needs it.
                if (barrack)
                    tour.lookAt("days: the barrack after the recruits", barrack);
                return Visit::next();
            },
            kReplySeconds)
        .then("the barrack closed", closeBuilding(hud), kPanelSeconds);
    tour.queueVisit(action);
}

// The lineup: a samurai dragged from his position onto an open empty one,
// then confirmed; the server must keep what the panel showed.
void queueFormationChange(VisitQueue& tour, CMMain* form)
{
    auto action = std::make_shared<Visit>("days: a formation change saved");
    struct State {
        // Positions count from 1, so 0 stands for "none found yet" in both fields.
        int from = 0, to = 0;
        std::string samurai;
        std::string refusal;
    };
    auto state = std::make_shared<State>();
    action->then("the main form's formation button", tapFormStep(form, "onButtonFormation"), kPanelSeconds)
        .then(
            "a samurai dragged to an empty position",
            [state](double elapsed) {
                auto* panel = findFirst<MHqFormation>(runningScene());
                if (!panel || elapsed < 1.0 || busy(panel))
                    return Visit::wait();
                // The lineup is keyed by the position number written as a string, here and in the
                // server's record.
                const JsonValue& corp = panel->getCorp();
                const std::string formation = panel->getSelectedFormationId();
                for (int position = 1; position <= MHqFormation::kPositions; ++position) {
                    // Positions that are not open can neither give nor take a samurai, so they
                    // count for neither end of the drag.
                    if (MHqFormation::positionState(formation, position, nullptr) !=
                        MHqFormation::PositionState::Open)
                        continue;
                    const std::string held = corp[std::to_string(position)].stringOrEmpty();
                    // Both an empty text and "0" mean that nobody stands there.
                    const bool empty = held.empty() || held == "0";
                    // The first match wins for each end. With position 1 held, 2 empty and 3 held,
                    // the drag goes from 1 to 2.
                    if (empty && !state->to)
                        state->to = position;
                    if (!empty && !state->from) {
                        state->from = position;
                        state->samurai = held;
                    }
                }
                // Every open position held: two samurai swap places.
                if (state->from && !state->to) {
                    // The search runs down from the last position and stops above the one dragged
                    // from. With 1, 2 and 3 open and held and the rest closed, it picks 3. Nothing
                    // below needs a look: the start is already the lowest open held position.
                    for (int position = MHqFormation::kPositions; position > state->from && !state->to;
                         --position)
                        if (MHqFormation::positionState(formation, position, nullptr) ==
                                MHqFormation::PositionState::Open &&
                            !corp[std::to_string(position)].stringOrEmpty().empty())
                            state->to = position;
                }
                // This covers a lineup with no samurai in an open position, and one whose only
                // open position is the one already held.
                if (!state->from || !state->to)
                    return Visit::fail("the lineup has no two open positions to move a samurai between");
                HGDroppableMenuItemImage* from = panel->getSpot(state->from);
                HGDroppableMenuItemImage* to = panel->getSpot(state->to);
                // The drag runs between the two centres on the screen, so both spots have to be
                // visible.
                if (!from || !to || !shown(from) || !shown(to))
                    return Visit::fail("positions " + std::to_string(state->from) + " and " +
                        std::to_string(state->to) + " do not both show");
                roadkit::drag(centreOf(from), centreOf(to));
                return Visit::next();
            },
            kPanelSeconds)
        .then(
            "the move shown, then confirmed",
            [state](double elapsed) {
                auto* panel = findFirst<MHqFormation>(runningScene());
                if (!panel || elapsed < 0.8)
                    return Visit::wait();
                // The panel's own lineup is checked before confirming; otherwise a drag that
                // missed would save the old lineup and the fault would surface only at the server
                // comparison.
                if (panel->getCorp()[std::to_string(state->to)].stringOrEmpty() != state->samurai)
                    return Visit::fail("the drag of " + state->samurai + " to position " +
                        std::to_string(state->to) + " moved nothing");
                CCNode* confirm = boundButton(panel, "onButtonConfirm");
                if (!confirm)
                    return Visit::fail("the formation panel shows no confirm button");
                roadkit::tap(confirm);
                return Visit::next();
            },
            kPanelSeconds)
        .then(
            "the save's reply",
            [&tour, self = action.get(), state](double elapsed) {
                if (elapsed < 0.5 || replyPending())
                    return Visit::wait();
                std::string text;
                // The alert is looked for before the open panel: a refusal can leave the panel up,
                // and the wait below would then run on without reporting the alert's text.
                if (shownAlert(&text)) {
                    auto* panel = findFirst<MHqFormation>(runningScene());
                    if (panel)
                        tour.lookAt("days: the formation refused", panel);
                    return Visit::fail("the change was refused: " + text);
                }
                // The panel's closing is taken as the sign that the save went through, so the
                // record is read only after it.
                if (findFirst<MHqFormation>(runningScene()))
                    return Visit::wait();
                std::shared_ptr<JsonValue> record = serverRecord();
                if (!record)
                    return Visit::fail("the server's record cannot be read");
                // A position missing from the record reads as an empty text and so counts as a
                // difference.
                const std::string kept = (*record)["corp"][std::to_string(state->to)].stringOrEmpty();
                // A mismatch is noted in the ledger and does not fail the visit, so the figures
                // below are set in both cases.
                runLedger().note("days: the formation saved",
                    kept == state->samurai ? ""
                                           : "the panel put " + state->samurai + " at position " +
                            std::to_string(state->to) + ", the server keeps \"" + kept + "\" there");
                self->setFigures(state->samurai + " position " + std::to_string(state->from) + " -> " +
                    std::to_string(state->to));
                return Visit::next();
            },
            kReplySeconds);
    tour.queueVisit(action);
}

}  // namespace days
