// The days' later steps (from the second login on): the day's flip cards
// held against what the server paid; and the night before each next day's
// login.
#include <memory>
#include <string>

#include "app/desktop/roadkit/LedgerWatch.h"
#include "app/desktop/roadkit/SceneNodes.h"
#include "app/desktop/roadkit/ServerControl.h"
#include "app/desktop/roadkit/Visit.h"
#include "app/desktop/roads/days/DaysRecords.h"
#include "app/desktop/roads/days/DaysSteps.h"
#include "app/desktop/visits/FeatureVisits.h"
#include "engine/scene/CCScene.h"
#include "game/city/hud/CMMain.h"
#include "game/city/hud/CityHud.h"
#include "game/city/scene/CityCore.h"

using namespace engine;
using JsonBox::JsonValue;
using namespace roadkit;
using namespace visits;

namespace days {

namespace {

// A minute into the next day on the server's clock: past its midnight the
// next session signs the player in anew.
constexpr long long kLaterDayMargin = 60;
constexpr long long kServerDaySeconds = 86400;

// The seconds from the server's time `now` to a minute into its next day.
long long secondsToNextDay(long long now)
{
    return kServerDaySeconds - now % kServerDaySeconds + kLaterDayMargin;
}

}  // namespace

// The day's flip cards, played as the city opened: every flip the server
// granted is used in its record, and each flip's reward waits in the
// temporary backpack the game shows (the ledger holds it against the
// server's entry by entry).
void queueFlipCardsPaid(VisitQueue& tour)
{
    auto action = std::make_shared<Visit>("days: the day's flip cards turned");
    action->then(
        "the flips the server counts",
        [self = action.get()](double) {
            JsonValue record;
            if (!ServerControl::fromEnvironment().playerRecord(
                    playerData()["user"]["uid"].stringOrEmpty(), record))
                return Visit::fail("the server's record cannot be read");
            const long long granted = record["can_get_daily_bonus_num"].intOrZero();
            const long long used = record["daily_bonus_num"].intOrZero();
            const long long waiting = static_cast<long long>(record["tmp_backpack"].objectOrEmpty().size());
            self->setFigures(std::to_string(used) + " of " + std::to_string(granted) + " flips used, " +
                std::to_string(waiting) + " rewards waiting");
            if (granted < 1)
                return Visit::fail("the server granted no flip for the day");
            if (used != granted)
                return Visit::fail("the flip cards closed with " + std::to_string(granted - used) +
                    " of the day's flips unused on the server");
            if (waiting < used)
                return Visit::fail("the temporary backpack holds " + std::to_string(waiting) +
                    " rewards after " + std::to_string(used) + " flips");
            return Visit::next();
        },
        kPanelSeconds);
    tour.queueVisit(action);
}

void queueNightPassed(VisitQueue& tour)
{
    auto action = std::make_shared<Visit>("days: the night passed into the next day");
    action->then(
        "both clocks leapt past the server's midnight",
        [&tour, self = action.get()](double) {
            const std::string why = syncServerClock();
            if (!why.empty())
                return Visit::fail(why);
            const ServerControl server = ServerControl::fromEnvironment();
            const long long now = server.serverNow();
            if (now < 0)
                return Visit::fail("the server's clock cannot be read (/_control/clock)");
            const long long leap = secondsToNextDay(now);
            if (!server.advanceClock(leap))
                return Visit::fail("the server's clock cannot be moved on (/_control/clock)");
            tour.leapClock(static_cast<double>(leap));
            self->setFigures(
                std::to_string(leap) + " s to day " + std::to_string((now + leap) / kServerDaySeconds));
            return Visit::next();
        },
        kPanelSeconds);
    tour.queueVisit(action);
}

}  // namespace days
