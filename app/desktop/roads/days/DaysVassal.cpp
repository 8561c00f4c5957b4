// The first vassal seat given a free samurai.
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
#include "game/city/hud/CMMain.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/GameRules.h"
#include "game/foundation/data/PlayerChecks.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/data/TimeFormats.h"
#include "game/samurai/lineup/MHqFormation.h"
#include "game/samurai/vassals/MVassal.h"
#include "game/samurai/vassals/MVassalList.h"

using namespace engine;
using JsonBox::JsonValue;
using namespace roadkit;
using namespace visits;

namespace days {

namespace {

// The samurai the vassal list may seat: held, outside the formation, on no
// duty and in no seat; "" when the player holds none.
bool isFreeSamurai(const std::string& key)
{
    const JsonValue& record = playerData();
    if (!record["samuri"].hasMember(key) || !record["samuri"][key]["duty"].stringOrEmpty().empty())
        return false;
    for (int position = 1; position <= MHqFormation::kPositions; ++position)
        if (record["corp"][std::to_string(position)].stringOrEmpty() == key)
            return false;
    for (const auto& seat : record["vassal"]["pos"].objectOrEmpty())
        if (seat.second["sid"].stringOrEmpty() == key)
            return false;
    return true;
}

std::string freeSamurai()
{
    for (const auto& samurai : playerData()["samuri"].objectOrEmpty())
        if (isFreeSamurai(samurai.first))
            return samurai.first;
    return "";
}

// What the vassal's action noted: the samurai seated, the coins before.
struct VassalSeating {
    std::string samurai;
    long long coins = 0;
    ListStrokes strokes;
};

// The seats looked at; the first one's samurai button tapped once it is
// open and empty and a samurai is free for it.
StepPoll vassalSeatsStep(VisitQueue& tour, std::shared_ptr<VassalSeating> state)
{
    return [&tour, state](double elapsed) {
        auto* panel = findFirst<MVassal>(runningScene());
        if (!panel || elapsed < kSettle || busy(panel))
            return Visit::wait();
        tour.lookAt("days: the vassal seats (MVassal)", panel);
        const int hq = playerData()["city"]["hq"]["lv"].intOrZero();
        if (hq < kVassalSeatOpensAt[0]) {
            tapClose(panel, "onButtonCloseView");
            return Visit::skip("the first seat opens at headquarters level " +
                std::to_string(kVassalSeatOpensAt[0]) + ", the player's is " + std::to_string(hq));
        }
        if (!playerData()["vassal"]["pos"]["1"]["sid"].stringOrEmpty().empty()) {
            tapClose(panel, "onButtonCloseView");
            return Visit::skip("the first seat holds a vassal already");
        }
        state->samurai = freeSamurai();
        if (state->samurai.empty()) {
            tapClose(panel, "onButtonCloseView");
            return Visit::skip("every samurai the player holds is in the formation or on duty");
        }
        CCMenuItemImage* samurai = panel->getMenuItemSamuri();
        if (!samurai || !shown(samurai))
            return Visit::fail("the seats show no samurai button");
        state->coins = userFigure("coin");
        roadkit::tap(samurai);
        return Visit::next();
    };
}

// The appointment's reply: the server keeps the samurai in the first seat,
// for nothing.
StepPoll vassalReplyStep(VisitQueue& tour, Visit* self, std::shared_ptr<VassalSeating> state)
{
    return [&tour, self, state](double elapsed) {
        auto* panel = findFirst<MVassal>(runningScene());
        if (!panel || elapsed < 0.5 || busy(panel))
            return Visit::wait();
        Result ended;
        std::shared_ptr<JsonValue> record = recordAfterReply(ended);
        if (!record)
            return ended;
        const std::string kept = (*record)["vassal"]["pos"]["1"]["sid"].stringOrEmpty();
        runLedger().note("days: a vassal appointed",
            kept == state->samurai ? ""
                                   : "the list seated " + state->samurai +
                    " in the first seat, the server keeps \"" + kept + "\" there");
        // An empty seat is filled for nothing.
        runLedger().note("days: a vassal appointed",
            priceDifference("the empty first seat", 0, state->coins, recordFigure(*record, "user.coin")));
        self->setFigures("samurai " + state->samurai + " in the first seat, " +
            figureChange("coins", state->coins, userFigure("coin")));
        if (kept != state->samurai)
            return Visit::fail("the first seat does not hold " + state->samurai);
        tour.lookAt("days: the vassal seated", panel);
        return Visit::next();
    };
}

}  // namespace

// The vassal seats: the first seat, once the headquarters has opened it,
// given a samurai from the list its samurai button opens; the server must
// keep him in the seat, at the price the panel showed (none for an empty
// seat).
void queueVassal(VisitQueue& tour, CMMain* form)
{
    auto action = std::make_shared<Visit>("days: a vassal appointed");
    auto state = std::make_shared<VassalSeating>();
    action->needs([form] { return lockedFor(form, "onButtonVassal"); });
    action->then("the main form's vassal button", tapFormStep(form, "onButtonVassal"), kPanelSeconds)
        .then("the seats", vassalSeatsStep(tour, state), kPanelSeconds)
        .then("the samurai picked in the list",
            // A free samurai whose row shows whole; else the list is
            // stroked towards the first free one.
            pickSamuraiStep(
                isFreeSamurai, nullptr, [state](const std::string& key) { state->samurai = key; },
                &state->strokes, "the list shows no free samurai",
                "a free samurai's row never came into view"),
            kPanelSeconds * 4)
        .then("the list's seat button",
            tapButtonStep<MVassalList>(onScreen<MVassalList>(), "onButtonSetVassal",
                "the vassal list shows no seat button", 0.3,
                pickedIsSelected<MVassalList>([state] { return state->samurai; })),
            kPanelSeconds)
        .then("the appointment's reply", vassalReplyStep(tour, action.get(), state), kReplySeconds)
        .then("the seats closed", visits::closeStep<MVassal>("onButtonCloseView"), kPanelSeconds);
    tour.queueVisit(action);
}

}  // namespace days
