// The buildings upgraded as the taxes pay for them, each wait leapt and its
// new level seen.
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
#include "game/city/buildings/BuildingPanel.h"
#include "game/city/hud/CMMain.h"
#include "game/city/map/BuildingUnit.h"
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

// The building `key` upgraded once the days' taxes pay for it.
void queuePaidUpgrade(VisitQueue& tour, CityCore* core, CCNode* hud, const std::string& key)
{
    queueTaxDays(tour, core, hud, "the " + key + "'s next level", [key] { return nextLevelPrice(key); });
    queueUpgrade(tour, core, hud, key, true);
}

namespace {

// What an upgrade's actions noted: the level and price the panel showed,
// the coins before, when the upgrade ends, the wait leapt, why it was
// skipped.
struct UpgradeWatch {
    long long level = 0, price = 0, coins = 0, ends = 0, leapt = 0;
    std::string skip;
};

// The price the panel shows noted, and its upgrade button tapped; the
// panel closed when the upgrade is to be skipped.
StepPoll upgradePriceStep(CCNode* hud, const std::string& key, std::shared_ptr<UpgradeWatch> state)
{
    return [hud, key, state](double elapsed) {
        BuildingPanel* panel = buildingPanel(hud);
        if (!panel || elapsed < kSettle || busy(panel))
            return Visit::wait();
        state->level = numberIn(textOf(panel->getLabelLevel()));
        state->price = numberIn(textOf(panel->getLabelUpgradeCost()));
        std::shared_ptr<JsonValue> record = serverRecord();
        state->coins = record ? recordFigure(*record, "user.coin") : userFigure("coin");
        if (panel->getNodeAccelerate() && shown(panel->getNodeAccelerate()))
            state->skip = "an upgrade of the " + key + " is under way";
        else if (state->price < 0)
            state->skip = "the " + key + " is at its top level";
        else if (state->coins < state->price)
            state->skip = "the player cannot pay " + std::to_string(state->price) + " coins (holds " +
                std::to_string(state->coins) + ")";
        if (!state->skip.empty())
            return tapClose(panel, "onButtonCloseForm");
        CCNode* button = panel->getMenuItemUpgrade();
        if (!button || !shown(button))
            return Visit::fail("the " + key + " panel shows no upgrade button");
        roadkit::tap(button);
        return Visit::next();
    };
}

// The upgrade's reply: the price taken is the one shown, and the button
// changed something.
StepPoll upgradeReplyStep(
    VisitQueue& tour, CCNode* hud, const std::string& key, std::shared_ptr<UpgradeWatch> state)
{
    return [&tour, hud, key, state](double elapsed) {
        if (!state->skip.empty())
            return buildingPanel(hud) ? Visit::wait() : Visit::skip(state->skip);
        BuildingPanel* panel = buildingPanel(hud);
        if (elapsed < 0.5 || busy(panel))
            return Visit::wait();
        Result refusal;
        if (refusedByBox(refusal))
            return refusal;
        std::shared_ptr<JsonValue> record = serverRecord();
        if (record)
            runLedger().note("days: the " + key + "'s upgrade",
                priceDifference(
                    "the " + key + " panel", state->price, state->coins, recordFigure(*record, "user.coin")));
        state->ends = playerData()["city"][key]["estimated"].wholeOrZero();
        // The live upgrade button changed something or said why.
        const bool changed = getSecondsSinceServerTime(state->ends) < 0 ||
            userFigure("coin") != state->coins || playerData()["city"][key]["lv"].intOrZero() != state->level;
        const std::string dead = tapDifference("the " + key + " panel's upgrade button", changed, false);
        runLedger().note("days: the " + key + "'s upgrade", dead);
        if (!dead.empty())
            return Visit::fail(dead);
        if (panel)
            tour.lookAt("days: the " + key + " upgrading", panel);
        return Visit::next();
    };
}

// The upgrade's wait leapt on both clocks.
StepPoll upgradeWaitStep(VisitQueue& tour, std::shared_ptr<UpgradeWatch> state)
{
    return [&tour, state](double) {
        // The waits leapt since the upgrade started moved the game's
        // clock alone: the server's catches up first.
        const std::string why = syncServerClock();
        if (!why.empty())
            return Visit::fail(why);
        const long long left = -static_cast<long long>(getSecondsSinceServerTime(state->ends));
        if (left > 0) {
            state->leapt = left + 2;
            if (!ServerControl::fromEnvironment().advanceClock(state->leapt))
                return Visit::fail("the server's clock cannot be moved on (/_control/clock)");
            tour.leapClock(static_cast<double>(state->leapt));
        }
        return Visit::next();
    };
}

// The level the map's label of building `key` shows ("兵营 Lv.10"); -1
// without one.
long long mapLevel(CityCore* core, const std::string& key)
{
    BuildingUnit* unit = unitOf(core, key);
    const std::string label = unit ? textOf(unit->getNameLabel()) : std::string();
    const std::size_t at = label.rfind("Lv.");
    return at == std::string::npos ? -1 : numberIn(label.substr(at + 3));
}

// The map's label of the building whose upgrade ran out shows the level
// reached, read with no panel open, and the server's.
StepPoll mapLevelStep(
    CityCore* core, CCNode* hud, const std::string& key, std::shared_ptr<UpgradeWatch> state)
{
    return [core, hud, key, state](double) {
        if (buildingPanel(hud))
            return Visit::fail("a building panel is open before the " + key + " is tapped again");
        const long long shown = mapLevel(core, key);
        if (shown != state->level + 1)
            return Visit::wait();
        if (std::shared_ptr<JsonValue> record = serverRecord())
            runLedger().note("days: the map's " + key + " after its upgrade",
                ledgerDifference(
                    {"the map's " + key + " label", std::to_string(shown), "city." + key + ".lv"}, *record));
        return Visit::next();
    };
}

// The building opened again once its upgrade ended: the new level shown,
// and the server's.
void queueUpgradeSeen(VisitQueue& tour, CityCore* core, CCNode* hud, const std::string& key,
    std::shared_ptr<UpgradeWatch> state)
{
    auto seen = std::make_shared<Visit>("days: the " + key + " seen finished");
    seen->needs([state, key] {
        if (!state->skip.empty())
            return state->skip;
        return state->ends > 0 ? std::string() : "no upgrade of the " + key + " was started";
    });
    seen->then("the map's " + key + " at its new level, no panel opened", mapLevelStep(core, hud, key, state),
            kReplySeconds)
        .then("the " + key + " tapped again", openBuilding(core, hud, key), 12.0)
        .then("the " + key + " tapped again", openBuilding(core, hud, key), 12.0)
        .then(
            "its new level",
            [&tour, self = seen.get(), hud, key, state](double elapsed) {
                BuildingPanel* panel = buildingPanel(hud);
                if (!panel || elapsed < kSettle || busy(panel))
                    return Visit::wait();
                const long long shownLevel = numberIn(textOf(panel->getLabelLevel()));
                self->setFigures(figureChange(key + " level", state->level, shownLevel) + ", " +
                    std::to_string(state->price) + " coins, " + std::to_string(state->leapt) + " s leapt");
                tour.lookAt("days: the " + key + " after its upgrade", panel);
                if (std::shared_ptr<JsonValue> record = serverRecord())
                    runLedger().note("days: the " + key + "'s upgrade ended",
                        ledgerDifference({"the " + key + "'s level due after its upgrade",
                                             std::to_string(state->level + 1), "city." + key + ".lv"},
                            *record));
                if (shownLevel != state->level + 1)
                    return Visit::fail("the upgrade to level " + std::to_string(state->level + 1) +
                        " ended; the panel shows level " + std::to_string(shownLevel));
                return Visit::next();
            },
            kPanelSeconds)
        .then("the panel closed again", closeBuilding(hud), kPanelSeconds);
    tour.queueVisit(seen);
}

}  // namespace

// A building's upgrade: the price its panel shows taken, its countdown,
// and with `waitOut` the wait leapt on both clocks, the panel opened again
// on the new level.
void queueUpgrade(VisitQueue& tour, CityCore* core, CCNode* hud, const std::string& key, bool waitOut)
{
    auto action = std::make_shared<Visit>(
        waitOut ? "days: the " + key + " upgraded, its wait leapt" : key + ": an upgrade started");
    auto state = std::make_shared<UpgradeWatch>();
    action->needs([core, key] {
        if (unitOf(core, key))
            return std::string();
        // The temple and the church are one building of the player's choice.
        const std::string other = key == "church" ? "temple" : key == "temple" ? "church" : "";
        if (!other.empty() && playerData()["city"][other]["lv"].intOrZero() >= 1)
            return "the player chose the " + other + ", and the city holds no " + key;
        return "the city shows no " + key;
    });
    action
        ->then(
            "the server's clock at the game's",
            [](double) {
                const std::string why = syncServerClock();
                return why.empty() ? Visit::next() : Visit::fail(why);
            },
            kPanelSeconds)
        .then("the " + key + " tapped", openBuilding(core, hud, key), 12.0)
        .then("its upgrade's price", upgradePriceStep(hud, key, state), kPanelSeconds)
        .then("the upgrade's reply", upgradeReplyStep(tour, hud, key, state), kReplySeconds)
        .then("the panel closed", closeBuilding(hud), kPanelSeconds)
        .then(
            "its figures",
            [self = action.get(), key, state](double) {
                self->setFigures(key + " level " + std::to_string(state->level) + ", " +
                    std::to_string(state->price) + " coins taken");
                return Visit::next();
            },
            kPanelSeconds);
    if (!waitOut) {
        tour.queueVisit(action);
        return;
    }
    action->then("the upgrade's wait leapt", upgradeWaitStep(tour, state), kPanelSeconds)
        .then(
            "a moment after the end",
            [](double elapsed) { return elapsed < 1.5 ? Visit::wait() : Visit::next(); }, kPanelSeconds);
    tour.queueVisit(action);
    // The time ran out with the building's panel closed: the map reads the
    // record for the level the server reached, and no other request is
    // made before the building is looked at again.
    queueUpgradeSeen(tour, core, hud, key, state);
}

// The next level of `key` bought twice in a row: the second in the panel
// opened once the first's time ran out with no panel open, its price shown
// held against the price taken.
void queueUpgradeAfterUnattendedEnd(VisitQueue& tour, CityCore* core, CCNode* hud, const std::string& key)
{
    queueTaxDays(
        tour, core, hud, "the " + key + "'s next two levels", [key] { return nextLevelPrice(key, 2); });
    queueUpgrade(tour, core, hud, key, true);
    queueUpgrade(tour, core, hud, key, true);
}

}  // namespace days

// The tour's upgrade (visits/equipment.cpp) is the days' step.
void queueBuildingUpgrade(VisitQueue& tour, CityCore* core, CCNode* hud, const std::string& key, bool waitOut)
{
    days::queueUpgrade(tour, core, hud, key, waitOut);
}
