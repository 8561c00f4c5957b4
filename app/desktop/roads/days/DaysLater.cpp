// The days' later steps (from the first day's return on): the day's flip
// cards held against what the server paid, their rewards taken from the
// temporary backpack into the bag; and the night before each next day's
// login.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/desktop/roadkit/LedgerWatch.h"
#include "app/desktop/roadkit/SceneNodes.h"
#include "app/desktop/roadkit/ServerControl.h"
#include "app/desktop/roadkit/Visit.h"
#include "app/desktop/roads/days/DaysRecords.h"
#include "app/desktop/roads/days/DaysSteps.h"
#include "app/desktop/roads/days/SignInWatch.h"
#include "app/desktop/visits/FeatureVisits.h"
#include "app/desktop/visits/VisitSteps.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/scene/CCScene.h"
#include "game/city/hud/CMMain.h"
#include "game/city/hud/CityHud.h"
#include "game/city/scene/CityCore.h"
#include "game/shop/gifts/CMBagReward.h"
#include "game/ui/lists/HGVList.h"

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

// The entries `keys` of the temporary backpack `waiting`.
JsonValue entriesOf(const JsonValue& waiting, const std::vector<std::string>& keys)
{
    JsonValue entries;
    for (const std::string& key : keys)
        if (waiting.holdsObject() && waiting.hasMember(key))
            entries[key] = waiting[key];
    return entries;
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
            const std::shared_ptr<JsonValue> record = serverRecord();
            if (!record)
                return Visit::fail("the server's record cannot be read");
            const long long granted = (*record)["can_get_daily_bonus_num"].intOrZero();
            const long long used = (*record)["daily_bonus_num"].intOrZero();
            const long long waiting =
                static_cast<long long>((*record)["tmp_backpack"].objectOrEmpty().size());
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

// The day's flip rewards taken: the main form's gifts button opens the
// temporary backpack, every reward waiting there is picked (the first is
// picked from the start) and one take moves them all into the bag. Done
// when the server's record keeps none of them waiting and its bag gained
// what they held, kind by kind; the ledger then holds the bag and the
// temporary backpack the game shows against the record entry by entry.
void queueFlipRewardsTaken(VisitQueue& tour, CMMain* form)
{
    auto action = std::make_shared<Visit>("days: the day's flip rewards taken into the bag");
    action->needs([form] { return formLacks(form, "onButtonBagReward", "temporary backpack"); });
    struct State {
        std::vector<std::string> keys;  // the rewards waiting as the backpack opened
        double tappedAt = -1;
        ItemCounts taken;  // what they hold, kind by kind, on the server
        ItemCounts bag;  // the server's bag before the take
    };
    auto state = std::make_shared<State>();
    action->then("the main form's gifts button", tapFormStep(form, "onButtonBagReward"), kPanelSeconds)
        .then(
            "every waiting reward picked",
            [state](double elapsed) {
                auto* panel = findFirst<CMBagReward>(runningScene());
                if (!panel || elapsed < kSettle || busy(panel) || gameSeconds() - state->tappedAt < 0.3)
                    return Visit::wait();
                if (state->keys.empty())
                    for (const auto& entry : playerData()["tmp_backpack"].objectOrEmpty())
                        state->keys.push_back(entry.first);
                if (state->keys.empty())
                    return Visit::fail("no flip reward waits in the temporary backpack");
                const std::vector<std::string>& picked = panel->getSelectedKeys();
                for (const std::string& key : state->keys) {
                    if (std::find(picked.begin(), picked.end(), key) != picked.end())
                        continue;
                    CCMenuItem* cell = itemKeyed(panel->m_pItemList, key);
                    if (!cell || !inView(cell, panel->m_pItemList))
                        return Visit::fail("the reward " + key + " shows no cell in the list");
                    state->tappedAt = gameSeconds();
                    tap(cell);
                    return Visit::wait();
                }
                return Visit::next();
            },
            kPanelSeconds)
        .then("the take button",
            tapTakeStep(tour, "temporary backpack: the day's flip rewards picked",
                [state](const JsonValue& record) {
                    state->taken = itemCountsOf(entriesOf(record["tmp_backpack"], state->keys));
                    state->bag = itemCountsOf(record["item"]);
                }),
            kPanelSeconds)
        .then("the server's reply",
            replyStep<CMBagReward>([&tour, self = action.get(), state](CMBagReward* panel) {
                const std::shared_ptr<JsonValue> record = serverRecord();
                if (!record)
                    return Visit::fail("the server's record cannot be read");
                const long long left = static_cast<long long>(
                    entriesOf((*record)["tmp_backpack"], state->keys).objectOrEmpty().size());
                const ItemCounts gained = itemGains(state->bag, itemCountsOf((*record)["item"]));
                self->setFigures(std::to_string(state->keys.size()) + " rewards picked, " +
                    std::to_string(left) + " still waiting; the bag gained " + itemCountsText(gained) +
                    ", the rewards held " + itemCountsText(state->taken));
                if (left != 0)
                    return Visit::fail(std::to_string(left) + " of the picked rewards still wait");
                if (gained != state->taken)
                    return Visit::fail("the bag gained " + itemCountsText(gained) + ", the rewards held " +
                        itemCountsText(state->taken));
                tour.lookAt("temporary backpack: after the day's take", panel);
                return tapClose(panel, "onButtonCloseForm");
            }),
            kReplySeconds);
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
