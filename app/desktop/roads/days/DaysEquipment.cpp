// A new player's days at the samurai detail: an item of the bag worn by a
// samurai, then taken off with the detail's unload button, the samurai's
// figures and the slot held against the server's record.
#include "app/desktop/roads/days/DaysEquipment.h"

#include <memory>
#include <string>

#include "app/desktop/roadkit/LedgerWatch.h"
#include "app/desktop/roadkit/SceneNodes.h"
#include "app/desktop/roadkit/Visit.h"
#include "app/desktop/roads/days/DaysRecords.h"
#include "app/desktop/visits/EquipSteps.h"
#include "app/desktop/visits/PanelVisits.h"
#include "app/desktop/visits/SamuraiNodes.h"
#include "app/desktop/visits/VisitSteps.h"
#include "engine/menus/CCMenuItem.h"
#include "game/city/hud/CMMain.h"
#include "game/equipment/forge/MProduce.h"
#include "game/samurai/roster/MSamuriInfo.h"
#include "game/samurai/roster/MSamuriList.h"
#include "game/shop/shared/ItemCells.h"
#include "game/ui/lists/HGDroppableMenuItemImage.h"

using namespace engine;
using JsonBox::JsonValue;

using namespace roadkit;
using namespace visits;

namespace {

using namespace samuraitour;

}  // namespace

// Looks up each held item's table row by its iid and stops at the first whose type is "1" or "20";
// a player without items gives false.
bool holdsWearable()
{
    for (const auto& item : playerData()["item"].objectOrEmpty()) {
        const std::string type = itemTableRow(item.second["iid"].stringOrEmpty())["type"].stringOrEmpty();
        if (type == "1" || type == "20")
            return true;
    }
    return false;
}

// A new player's days: the samurai list opened from the main form, an item
// of the bag worn by a samurai, the worn item tapped so the detail shows
// it, then taken off with the detail's unload button; the samurai's
// figures and the slot held against the server's record.
void queueEquipmentByButton(VisitQueue& tour, CCNode* hud, CMMain* form)
{
    auto action = std::make_shared<Visit>("days: an item worn, then taken off by the unload button");
    // Shared by the steps, which run after this function has returned: they need the samurai's
    // key, the slot and the item worn there.
    auto state = std::make_shared<EquipmentDragState>();
    // An empty string lets the visit go ahead; other text is the reason it cannot.
    action->needs(
        [] { return holdsWearable() ? std::string() : "the player holds no item that can be worn"; });
    action->then(
        "the main form's samurai button", visits::tapFormStep(form, "onButtonSamuri"), kPanelSeconds);
    // Adds its own steps between the samurai button and the tap on the worn item, so their order
    // here is the order of play.
    equipSteps(*action, state, hud);
    action
        ->then(
            "the worn item tapped",
            [&tour, hud, state](double elapsed) {
                auto* info = detailPanel<MSamuriInfo>(hud);
                // The slot must hold a number by now, since stoi throws on other text; it is
                // converted only when the detail panel is found.
                HGDroppableMenuItemImage* slot = info ? slotOf(info, std::stoi(state->slot)) : nullptr;
                // Waiting is tested before the slot, so a panel that is still settling is not
                // failed for a slot that has yet to appear.
                if (!info || elapsed < kSettle || busy(info))
                    return Visit::wait();
                if (!slot || !shown(slot))
                    return Visit::fail("slot " + state->slot + " does not show");
                tour.lookAt("days: an item worn", info);
                roadkit::tap(slot);
                return Visit::next();
            },
            kPanelSeconds)
        .then(
            "the unload button",
            [hud](double elapsed) {
                auto* info = detailPanel<MSamuriInfo>(hud);
                // The panel is looked up afresh at each poll instead of being kept from the step
                // before, so no pointer to a closed panel is used.
                HGDroppableMenuItemImage* unload = info ? info->getUnloadTarget() : nullptr;
                if (!info || elapsed < kSettle || busy(info))
                    return Visit::wait();
                if (!unload || !shown(unload))
                    return Visit::fail("the detail shows no unload button");
                roadkit::tap(unload);
                return Visit::next();
            },
            kPanelSeconds)
        .then(
            "the unload's reply",
            [&tour, hud, self = action.get(), state](double elapsed) {
                auto* info = detailPanel<MSamuriInfo>(hud);
                Visit::Result result;
                // A refusal is looked for before the wait below, so it ends the step at once
                // instead of letting it run into its time limit.
                if (info && refused(info, result))
                    return result;
                // The slot is read only when no reply is pending and the panel is idle; read
                // earlier, it could still show the item and fail the visit.
                if (!info || elapsed < 0.5 || busy(info) || replyPending())
                    return Visit::wait();
                const std::string after = worn(state->key, state->slot);
                // The visit is held as a raw pointer because it owns this step; a shared pointer
                // captured here would keep the visit alive for ever. For samurai 7, slot 2 and
                // item 31 in a slot that was empty, the line reads "samurai 7 slot 2: none -> 31
                // -> none".
                self->setFigures("samurai " + state->key + " slot " + state->slot + ": " + state->before +
                    " -> " + state->item + " -> " + after);
                if (after != "none")
                    return Visit::fail("the unload button left " + after + " in slot " + state->slot);
                const std::shared_ptr<JsonValue> read = serverRecord();
                if (!read)
                    return Visit::fail("the server's record cannot be read");
                const JsonValue& record = *read;
                const JsonValue& samurai = samuraiOf(state->key);
                // The start of the samurai's paths in the server's record: for key 7 the attack is
                // compared at "samuri.7.atk".
                const std::string path = "samuri." + state->key + ".";
                for (const char* figure : {"atk", "def", "hp"})
                    runLedger().note("days: an item taken off",
                        ledgerDifference({"samurai " + state->key + " " + figure,
                                             std::to_string(samurai[figure].intOrZero()), path + figure},
                            record));
                // The server may keep an empty slot as no text or as "0"; both agree with the
                // detail. Another value goes to the ledger as a difference, and the visit still
                // goes on to close the panels.
                const std::string kept = record["samuri"][state->key]["arm"][state->slot].stringOrEmpty();
                runLedger().note("days: an item taken off",
                    kept.empty() || kept == "0" ? ""
                                                : "the detail shows slot " + state->slot + " of " +
                            state->key + " empty, the server keeps " + kept + " there");
                tour.lookAt("days: the item taken off", info);
                return visits::tapClose(info, "onButtonCloseForm");
            },
            kReplySeconds)
        .then(
            "the list closed",
            [hud](double elapsed) {
                // The detail has to be gone before the list is tapped. If the list went with it
                // there is nothing to close, and the step ends at once.
                MSamuriList* list = samuraiList(hud);
                if (detailPanel<MSamuriInfo>(hud) || elapsed < kSettle)
                    return Visit::wait();
                return list ? visits::tapClose(list, "onButtonCloseForm") : Visit::next();
            },
            kPanelSeconds)
        .then(
            "the list gone", [hud](double) { return samuraiList(hud) ? Visit::wait() : Visit::next(); },
            kPanelSeconds);
    tour.queueVisit(action);
}

// Gives the item's key in the player's bag, not its iid, and takes the first match in the order
// the items are stored.
std::string forgeableItem()
{
    for (const auto& item : playerData()["item"].objectOrEmpty())
        if (itemTableRow(item.second["iid"].stringOrEmpty())["type"].stringOrEmpty() == "1")
            return item.first;
    return std::string();
}

// The cost comes from the item's present level and its table row, so it has to be read before a
// forge changes that level.
long long forgeableItemPrice()
{
    const std::string key = forgeableItem();
    if (key.empty())
        return 0;
    const JsonValue& item = playerData()["item"][key];
    return ProducePanel::forgeCost(
        static_cast<int>(item["lv"].intOrZero()), itemTableRow(item["iid"].stringOrEmpty()));
}

// The blacksmith's panel, its forge kept open; the weapon dragged into the
// forge's slot and forged for coins; the forge closed.
void queueDaysForge(VisitQueue& tour, CityCore* core, CCNode* hud)
{
    // The forge is reached through the town's blacksmith: without a city
    // there is none to tap.
    if (!core)
        return;
    // Looks at the player's items when it is called, not when the visits are queued, and gives the
    // reason for both the panel's visit and the forging.
    auto lacking = [] {
        return forgeableItem().empty() ? "the player holds no weapon to forge" : std::string();
    };
    // Queued first and keeping its panel open, because the forging visit looks for that panel on
    // the screen and does not open it.
    queueBuildingButtonVisit(
        tour, core, containerOf(hud), "blacksmith", {"onButtonProduce"}, "days: the forge, kept", true);
    tour.markUnreachable("days: the forge, kept", lacking);
    auto action = std::make_shared<Visit>("days: a weapon forged at the blacksmith");
    action->needs(lacking);
    // The key, level, coins and price from before the forge, kept for the reply step to compare
    // with what came after.
    struct State {
        std::string key;
        long long level = 0, coins = 0, price = 0;
        ForgeDrop drop;
    };
    auto state = std::make_shared<State>();
    action
        ->then(
            "the weapon dropped into the slot",
            [state](double elapsed) {
                auto* panel = findFirst<MProduce>(runningScene());
                if (!panel || elapsed < kSettle || busy(panel))
                    return Visit::wait();
                // The weapon is chosen anew only until the drop has been made; afterwards the key
                // stays fixed, so the later checks concern the item lying in the slot.
                if (state->drop.droppedAt < 0)
                    state->key = forgeableItem();
                const Visit::Result dropped =
                    dropIntoForge(panel, state->key, state->drop, "the forge's list shows no " + state->key);
                // The drop takes several polls. Its waits and failures are passed on as they are,
                // and the code below runs only once it reports that it is finished.
                if (dropped.kind != Visit::Result::kNext)
                    return dropped;
                CCNode* forge = boundButton(panel, "onButtonProduce");
                auto* item = dynamic_cast<CCMenuItem*>(forge);
                if (!forge)
                    return Visit::fail("the forge shows no forge button");
                // A disabled button is waited for, within the step's time limit. A node that is no
                // menu item has no such state to ask for and is tapped as it is.
                if (item && !item->isEnabled())
                    return Visit::wait();
                const std::shared_ptr<JsonValue> record = serverRecord();
                if (!record)
                    return Visit::fail("the server's record cannot be read");
                // Read before the tap, since the forge changes them: the level from the game's own
                // data, the coins from the server's record.
                state->level = playerData()["item"][state->key]["lv"].intOrZero();
                state->coins = days::recordFigure(*record, "user.coin");
                state->price = forgeableItemPrice();
                // Too few coins skip the visit and do not fail it: a price of 500 against 300
                // coins is skipped, while 500 against 500 goes on.
                if (state->price > state->coins)
                    return Visit::skip("the forge costs " + std::to_string(state->price) +
                        " coins, the player holds " + std::to_string(state->coins));
                roadkit::tap(forge);
                return Visit::next();
            },
            roadkit::kStrokingSeconds)
        .then(
            "the forge's reply",
            [&tour, self = action.get(), state](double elapsed) {
                auto* panel = findFirst<MProduce>(runningScene());
                // The record and the level are compared only after the reply has been taken and
                // the panel is idle, so that old figures are not held against new ones.
                if (!panel || elapsed < 0.3 || busy(panel) || replyPending())
                    return Visit::wait();
                Visit::Result result;
                if (refused(result))
                    return result;
                const std::shared_ptr<JsonValue> record = serverRecord();
                if (!record)
                    return Visit::fail("the server's record cannot be read");
                const long long coins = days::recordFigure(*record, "user.coin");
                // Holds the price noted before the tap against the change in the server's coins:
                // from 1000 coins at a price of 200, 800 should be left. A difference is noted in
                // the ledger and does not end the visit.
                runLedger().note("days: a weapon forged",
                    priceDifference("the forge of " + state->key, state->price, state->coins, coins));
                // From level 3 both 3 and 4 are accepted, while 2 or 5 fails the visit. The
                // figures are set first, so they are there in either case.
                const long long level = playerData()["item"][state->key]["lv"].intOrZero();
                self->setFigures(figureChange(state->key + "'s level", state->level, level) + ", " +
                    figureChange("coins", state->coins, coins));
                // The server draws the forge's chance: a miss keeps the level.
                if (level != state->level + 1 && level != state->level)
                    return Visit::fail("the level jumped");
                tour.lookAt("days: the forge after a weapon forged", panel);
                return Visit::next();
            },
            kReplySeconds);
    // Goes between the visit that opens the forge and the one that closes it; queued after the
    // close, it would find no panel and wait until its time ran out.
    tour.queueVisit(action);
    queueKeptClose(tour, containerOf(hud), "days: the forge, closed");
}
