// The days that pass until the house's taxes pay for what the player wants
// next.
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
#include "game/city/buildings/CMHouse.h"
#include "game/city/scene/CityCore.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/PlayerChecks.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/data/TimeFormats.h"

using namespace engine;
using JsonBox::JsonValue;
using namespace roadkit;
using namespace visits;

namespace days {

namespace {

// The most tax collections the road waits for one aim: past them the
// player's days could not pay for it, and the action's own skip says so.
constexpr int kMostCollections = 400;

// Where the collections stand: the leap to the next taxes, the house
// opened, its collect button, the reply, the house closed.
struct TaxCollections {
    enum Phase { kLeap, kLeapt, kOpen, kCollect, kReply, kClose } phase = kLeap;
    long long wanted = 0, first = -1, before = 0, shownGain = 0, collections = 0, leapt = 0;
    double since = 0;
    StepPoll open;
    StepPoll close;
};

// Done once the server keeps the coins wanted; else both clocks leapt to
// the house's next taxes.
Result leapToTaxes(VisitQueue& tour, Visit* self, const std::function<long long()>& wanted,
    TaxCollections& state, double now)
{
    const long long coins = serverCoins();
    if (coins < 0)
        return Visit::fail("the server's record cannot be read");
    if (state.first < 0) {
        state.first = coins;
        state.wanted = wanted();
    }
    if (coins >= state.wanted || state.collections >= kMostCollections) {
        self->setFigures(figureChange("coins", state.first, coins) + " in " +
            std::to_string(state.collections) + " collections, " + std::to_string(state.leapt / 3600) +
            " h passed, " + std::to_string(state.wanted) + " wanted");
        return Visit::next();
    }
    const std::string why = syncServerClock();
    if (!why.empty())
        return Visit::fail(why);
    const long long due = playerData()["city"]["house"]["next_collect_time"].wholeOrZero();
    const long long left = -static_cast<long long>(getSecondsSinceServerTime(due));
    if (left > 0) {
        if (!ServerControl::fromEnvironment().advanceClock(left + 1))
            return Visit::fail("the server's clock cannot be moved on (/_control/clock)");
        tour.leapClock(static_cast<double>(left + 1));
        state.leapt += left + 1;
    }
    // The game's clock takes the leap at the next frame.
    state.since = now + (left > 0 ? static_cast<double>(left + 1) : 0.0);
    state.phase = TaxCollections::kLeapt;
    return Visit::wait();
}

// The house's collect button tapped, the coins its panel says it gives noted.
Result tapCollect(CCNode* hud, TaxCollections& state, double now)
{
    auto* house = dynamic_cast<CMHouse*>(buildingPanel(hud));
    if (!house || now - state.since < kSettle || busy(house))
        return Visit::wait();
    CCNode* collect = boundButton(house, "onButtonImpose");
    if (!collect)
        return Visit::fail("the house shows no collect button");
    // "base(with the garrison's bonus)": the coins the collection gives.
    const std::string gain = textOf(house->getLabelGainCoin());
    const std::size_t open = gain.find('(');
    state.shownGain = open == std::string::npos
        ? numberIn(gain)
        : numberIn(gain.substr(open + 1, gain.find(')', open) - open - 1));
    state.before = serverCoins();
    roadkit::tap(collect);
    state.phase = TaxCollections::kReply;
    state.since = now;
    return Visit::wait();
}

// The collection's reply: the coins the server added are the ones shown.
Result collectionReply(VisitQueue& tour, CCNode* hud, TaxCollections& state, double now)
{
    auto* house = dynamic_cast<CMHouse*>(buildingPanel(hud));
    if (now - state.since < 0.5 || busy(house) || hudCounting(hud))
        return Visit::wait();
    Result refusal;
    if (refusedByBox(refusal))
        return refusal;
    const long long after = serverCoins();
    runLedger().note("days: the house's taxes",
        after - state.before == state.shownGain ? ""
                                                : "the house showed taxes of " +
                std::to_string(state.shownGain) + " coins, the server's coins went " +
                std::to_string(state.before) + " -> " + std::to_string(after));
    if (after <= state.before)
        return Visit::fail("the house's collect button brought no coins (" + std::to_string(state.before) +
            " -> " + std::to_string(after) + ")");
    if (house && state.collections == 0)
        tour.lookAtOnce("days: the house after its taxes collected", house);
    ++state.collections;
    state.close = closeBuilding(hud);
    state.phase = TaxCollections::kClose;
    state.since = now;
    return Visit::wait();
}

// A step of its own (opening, closing the house) polled to its end, then
// the phase `next`.
Result polledTo(StepPoll& step, TaxCollections& state, TaxCollections::Phase next, double now)
{
    const Result polled = step(now - state.since);
    if (polled.kind != Result::kNext)
        return polled;
    state.phase = next;
    state.since = now;
    return Visit::wait();
}

}  // namespace

// The days that pass until the coins pay for `aim`: each time the house's
// taxes are due (both clocks leapt to it, the energy and the barrack's free
// troopers growing back meanwhile), the house tapped and its taxes
// collected with its collect button; the coins the panel said it gives
// must be what the server added. `wanted` says the coins the aim costs now
// (0 or less: nothing is wanted). Ends once the server keeps that many.
void queueTaxDays(
    VisitQueue& tour, CityCore* core, CCNode* hud, const std::string& aim, std::function<long long()> wanted)
{
    auto action = std::make_shared<Visit>("days: the house's taxes collected for " + aim);
    auto state = std::make_shared<TaxCollections>();
    action->needs([core] { return unitOf(core, "house") ? std::string() : "the city shows no house"; });
    action->then(
        "the house's taxes, collected as they come due",
        [&tour, self = action.get(), core, hud, wanted, state](double) -> Result {
            const double now = gameSeconds();
            // Past its leap, a collection's step is done within a panel's time.
            static const char* const kPhases[] = {"", "the leap", "opening the house", "its collect button",
                "the collection's reply", "closing the house"};
            if (state->phase > TaxCollections::kLeapt && now - state->since > kReplySeconds * 2)
                return Visit::fail(std::string(kPhases[state->phase]) + ": not within " +
                    std::to_string(static_cast<int>(kReplySeconds * 2)) + " s");
            switch (state->phase) {
            case TaxCollections::kLeap:
                return leapToTaxes(tour, self, wanted, *state, now);
            case TaxCollections::kLeapt:
                if (now < state->since)
                    return Visit::wait();
                state->open = openBuilding(core, hud, "house");
                state->phase = TaxCollections::kOpen;
                state->since = now;
                return Visit::wait();
            case TaxCollections::kOpen:
                return polledTo(state->open, *state, TaxCollections::kCollect, now);
            case TaxCollections::kCollect:
                return tapCollect(hud, *state, now);
            case TaxCollections::kReply:
                return collectionReply(tour, hud, *state, now);
            case TaxCollections::kClose: {
                const Result closed = state->close(now - state->since);
                if (closed.kind != Result::kNext)
                    return closed;
                state->phase = TaxCollections::kLeap;
                return Visit::wait();
            }
            }
            return Visit::wait();
        },
        // Each collection's wait is leapt on the game's clock too.
        kMostCollections * 2000.0);
    tour.queueVisit(action);
}

}  // namespace days
