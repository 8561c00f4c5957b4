// The samurai detail's part of the tour: an item of the equipment tab
// dragged onto a slot, then from its slot onto the unload target.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/desktop/LedgerWatch.h"
#include "app/desktop/RecordFigures.h"
#include "app/desktop/ServerControl.h"
#include "app/desktop/TourNodes.h"
#include "app/desktop/TourVisit.h"
#include "app/desktop/tour/SamuraiNodes.h"
#include "app/desktop/tour/TourScripts.h"
#include "engine/base/CCArray.h"
#include "engine/base/CCString.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/network/CCHttpClient.h"
#include "engine/platform/CCUserDefault.h"
#include "engine/scene/CCNode.h"
#include "engine/scene/CCScene.h"
#include "engine/text/CCLabelTTF.h"
#include "game/battle/map/CMLevelMain.h"
#include "game/battle/map/CMResult.h"
#include "game/city/hud/CMMain.h"
#include "game/city/map/BuildingUnit.h"
#include "game/city/scene/CityCore.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/GameRules.h"
#include "game/rewards/MRewards.h"
#include "game/samurai/raising/MMerge.h"
#include "game/samurai/raising/MSEvolution.h"
#include "game/samurai/roster/MSamuriInfo.h"
#include "game/samurai/roster/MSamuriList.h"
#include "game/shop/market/CMMarket.h"
#include "game/shop/shared/ItemCells.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/lists/HGDroppableMenuItemImage.h"
#include "game/ui/lists/HGHList.h"
#include "game/ui/lists/HGVList.h"

using namespace engine;
using JsonBox::JsonValue;

using namespace tour;

namespace {

using Result = TourVisit::Result;
using namespace samuraitour;

}  // namespace

namespace {

// One of these is shared by the steps of a visit, which hold it through a shared_ptr and so keep
// it alive after the queueing function returns. It fills in order: key when the row is tapped,
// item and worn just before the drag, slot and before once the equip's reply is in. Later steps
// turn slot into a number with std::stoi, which throws on an empty string, so none of them may run
// before the equip step has found a slot.
struct EquipmentDragState {
    std::string key, item, slot, before;
    // All arm slots are noted, not just the one aimed at, because the slot that took the item is
    // only looked up after the reply. Should an item dropped on slot 1 end in slot 3, the item it
    // replaced is read from worn["3"].
    std::map<std::string, std::string> worn;  // slot to item before the drag
};

// Both visits in this file begin with these steps, appended to action in the order they run. The
// first one waits for the samurai list, so the list must be open already or be opened by an
// earlier step. The last one leaves the detail open on the equipment tab with state->slot filled
// in.
void equipSteps(TourVisit& action, const std::shared_ptr<EquipmentDragState>& state, CCNode* hud)
{
    action
        .then(
            "a row picked",
            [hud, state](double) {
                MSamuriList* panel = samuraiList(hud);
                if (!panel || busy(panel))
                    return TourVisit::wait();
                // The last row in view: another than the one selected on entry.
                std::vector<ListCell> cells = listCells(panel);
                // The emptiness test comes first because back() on an empty vector is undefined.
                CCMenuItem* select = cells.empty() ? nullptr : MSamuriList::selectButton(cells.back().cell);
                if (!select)
                    return TourVisit::fail("no row in view has a select button");
                // The key is kept before the tap, since the next two steps compare the list's
                // selection and the opened detail with it.
                state->key = cells.back().key;
                tour::tap(select);
                return TourVisit::next();
            },
            kPanelSeconds)
        .then("the list's detail button",
            tapButtonStep<MSamuriList>([hud] { return samuraiList(hud); }, "onButtonSamuriInfo",
                "no detail button shows", 0.3,
                [state](MSamuriList* panel) {
                    // An empty string means the selection is as expected, and any other text is
                    // the reason it is not. Without this check the detail of the samurai selected
                    // on entry could be opened instead.
                    return panel->getSelectedKey() == state->key
                        ? std::string()
                        : std::string("the tapped row is not selected");
                }),
            kPanelSeconds)
        .then("the detail's equipment tab",
            tapButtonStep<MSamuriInfo>([hud] { return detailPanel<MSamuriInfo>(hud); }, "onButtonEquipments",
                "no equipment tab button", kSettle,
                [state](MSamuriInfo* info) {
                    // The same samurai must be followed from list to detail, because the slots are
                    // later read by state->key and not from the panel.
                    return info->getSamuraiKey() == state->key
                        ? std::string()
                        : "the detail shows " + info->getSamuraiKey() + ", not " + state->key;
                }),
            kPanelSeconds)
        .then(
            "an item dragged onto a slot",
            [hud, state](double elapsed) {
                auto* info = detailPanel<MSamuriInfo>(hud);
                // The list's draggables are set a frame after the tab shows.
                if (!info || elapsed < 0.5 || busy(info))
                    return TourVisit::wait();
                HGVList* items = info->getItemList();
                HGDroppableMenuItemImage* from = nullptr;
                // Rows are counted apart from draggable cells to tell two cases apart: no rows at
                // all is a skip, while rows of which none in view can be dragged is a failure.
                const bool anyRow = items && items->getContainer()->getChildrenCount() > 0;
                // The first cell that has a draggable and lies in view wins. It has to be in view
                // because the drag is made between points on the screen, and a row scrolled out
                // has no point to take hold of.
                for (HGDroppableMenuItemImage* cell : info->itemDroppables())
                    if (!from && cell->getDraggable() && tour::inView(cell, items))
                        from = cell;
                HGDroppableMenuItemImage* to = slotOf(info, 1);
                // A list with no row: the player holds nothing to wear.
                if (!anyRow)
                    return TourVisit::skip("the player holds no item that can be worn");
                if (!from)
                    return TourVisit::fail("no item in view can be worn");
                if (!to || !shown(to))
                    return TourVisit::fail("the first slot does not show");
                // Item and slots are read before the drag, as the equip changes both the record
                // and what the cells show.
                state->item = tour::keyOf(from);
                for (int slot = 1; slot <= kArmSlots; ++slot)
                    state->worn[std::to_string(slot)] = worn(state->key, std::to_string(slot));
                tour::drag(centreOf(from), centreOf(to));
                return TourVisit::next();
            },
            kPanelSeconds)
        .then(
            "the equip's reply",
            [hud, state](double elapsed) {
                // A refusal is looked for before the waiting test, so it ends the step with its
                // own result even within the first 0.3 seconds or while the panel is busy.
                auto* info = detailPanel<MSamuriInfo>(hud);
                Result result;
                if (info && refused(info, result))
                    return result;
                if (!info || elapsed < 0.3 || busy(info))
                    return TourVisit::wait();
                // The slot is found by what it holds, not assumed to be the one aimed at. An empty
                // answer means no slot has the item, and it must not be used as an index into
                // worn, where operator[] would add an entry.
                state->slot = slotHolding(state->key, state->item);
                if (!state->slot.empty())
                    state->before = state->worn[state->slot];
                if (state->slot.empty())
                    return TourVisit::fail("no slot of " + state->key + " holds " + state->item);
                // The record has been checked by now, and this checks the screen: the panel's slot
                // must show the same item. The conversion is sound because an empty slot name has
                // already failed above.
                HGDroppableMenuItemImage* slot = slotOf(info, std::stoi(state->slot));
                if (!slot || tour::keyOf(slot->getDraggable()) != state->item)
                    return TourVisit::fail("slot " + state->slot + " does not show " + state->item);
                return TourVisit::next();
            },
            kReplySeconds);
}

// Continues a visit that equipSteps has begun on the same action and state. The steps keep
// references to the queue and a plain pointer to the action, so both must outlive them.
void unloadSteps(
    TourVisit& action, const std::shared_ptr<EquipmentDragState>& state, TourQueue& tour, CCNode* hud)
{
    action
        .then(
            "the slot's item dragged onto the unload target",
            [&tour, hud, state](double) {
                auto* info = detailPanel<MSamuriInfo>(hud);
                // With no detail on screen both pointers stay null and the step fails at once. It
                // does not wait, because the step before has just seen the panel idle with the
                // item in its slot.
                HGDroppableMenuItemImage* slot = info ? slotOf(info, std::stoi(state->slot)) : nullptr;
                HGDroppableMenuItemImage* unload = info ? info->getUnloadTarget() : nullptr;
                if (!slot || !unload || !shown(unload))
                    return TourVisit::fail("no unload target shows");
                // The picture is taken before the drag, while the item still shows in its slot.
                tour.lookAt("samurai detail: an item equipped", info);
                tour::drag(centreOf(slot), centreOf(unload));
                return TourVisit::next();
            },
            kPanelSeconds)
        .then(
            "the unload's reply",
            [hud, self = &action, state](double elapsed) {
                auto* info = detailPanel<MSamuriInfo>(hud);
                Result result;
                if (info && refused(info, result))
                    return result;
                if (!info || elapsed < 0.3 || busy(info))
                    return TourVisit::wait();
                // The slot is read from the player's data once the panel is idle, and "none" is
                // the answer for an empty one.
                const std::string after = worn(state->key, state->slot);
                // The figures are set before the check so that a failure carries them too. An item
                // 45 put in place of 31 and then taken off reads "31 -> 45 -> none".
                self->setFigures("samurai " + state->key + " slot " + state->slot + ": " + state->before +
                    " -> " + state->item + " -> " + after);
                // The slot must end empty even if it held something before the drag: the earlier
                // item coming back would also fail here.
                if (after != "none")
                    return TourVisit::fail("slot " + state->slot + " still holds " + after);
                return tour::tapClose(info, "onButtonCloseForm");
            },
            kReplySeconds)
        .then(
            "back to the list",
            [hud](double) { return samuraiList(hud) ? TourVisit::next() : TourVisit::wait(); },
            kPanelSeconds);
}

}  // namespace

// The detail of a samurai picked in the list: an item of the equipment
// tab dragged onto a slot, then from its slot onto the unload target.
void queueEquipmentDrag(TourQueue& tour, CCNode* hud)
{
    // The list is not opened here, so it has to be on its way when the visit starts. The order of
    // the two calls is the order of the steps, and unloadSteps needs the slot that equipSteps
    // finds.
    auto action = std::make_shared<TourVisit>("samurai detail: an item equipped and unloaded");
    auto state = std::make_shared<EquipmentDragState>();
    equipSteps(*action, state, hud);
    unloadSteps(*action, state, tour, hud);
    tour.queueVisit(action);
}

bool holdsWearable()
{
    // A player without items gives an empty object, so the loop does not run and the answer is
    // false.
    for (const auto& item : playerData()["item"].objectOrEmpty()) {
        // A held item carries only its iid here, and the type comes from that iid's row in the
        // item table. Types are compared as text, and the first match ends the search.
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
void queueEquipmentByButton(TourQueue& tour, CCNode* hud, CMMain* form)
{
    // Shares the equip steps with queueEquipmentDrag, but opens the list itself, takes the item
    // off by taps instead of a drag, and compares the outcome with the server's record.
    auto action = std::make_shared<TourVisit>("days: an item worn, then taken off by the unload button");
    auto state = std::make_shared<EquipmentDragState>();
    // An empty string means the need is met, otherwise the text is the reason. As a lambda it
    // reads the player's items when it is called, not when the visit is queued.
    action->needs(
        [] { return holdsWearable() ? std::string() : "the player holds no item that can be worn"; });
    // This has to precede equipSteps, whose first step waits for the list that this button opens.
    action->then("the main form's samurai button", tour::tapFormStep(form, "onButtonSamuri"), kPanelSeconds);
    equipSteps(*action, state, hud);
    action
        ->then(
            "the worn item tapped",
            [&tour, hud, state](double elapsed) {
                auto* info = detailPanel<MSamuriInfo>(hud);
                HGDroppableMenuItemImage* slot = info ? slotOf(info, std::stoi(state->slot)) : nullptr;
                if (!info || elapsed < kSettle || busy(info))
                    return TourVisit::wait();
                if (!slot || !shown(slot))
                    return TourVisit::fail("slot " + state->slot + " does not show");
                tour.lookAt("days: an item worn", info);
                tour::tap(slot);
                return TourVisit::next();
            },
            kPanelSeconds)
        .then(
            "the unload button",
            [hud](double elapsed) {
                auto* info = detailPanel<MSamuriInfo>(hud);
                HGDroppableMenuItemImage* unload = info ? info->getUnloadTarget() : nullptr;
                if (!info || elapsed < kSettle || busy(info))
                    return TourVisit::wait();
                // A missing button counts only after the settling time, since the tap on the worn
                // item needs a moment to change the detail.
                if (!unload || !shown(unload))
                    return TourVisit::fail("the detail shows no unload button");
                tour::tap(unload);
                return TourVisit::next();
            },
            kPanelSeconds)
        .then(
            "the unload's reply",
            [&tour, hud, self = action.get(), state](double elapsed) {
                auto* info = detailPanel<MSamuriInfo>(hud);
                Result result;
                if (info && refused(info, result))
                    return result;
                // Stricter than the wait after the drag: no reply may be pending, because the
                // server's record is read next and compared with the client's figures.
                if (!info || elapsed < 0.5 || busy(info) || replyPending())
                    return TourVisit::wait();
                const std::string after = worn(state->key, state->slot);
                // The step is stored in the visit it reports to, so it holds a plain pointer. A
                // shared_ptr here would make the visit own itself and never be freed.
                self->setFigures("samurai " + state->key + " slot " + state->slot + ": " + state->before +
                    " -> " + state->item + " -> " + after);
                if (after != "none")
                    return TourVisit::fail("the unload button left " + after + " in slot " + state->slot);
                JsonValue record;
                const std::string uid = playerData()["user"]["uid"].stringOrEmpty();
                // An unreadable record fails the visit, as there would be nothing to compare with.
                if (!ServerControl::fromEnvironment().playerRecord(uid, record))
                    return TourVisit::fail("the server's record cannot be read");
                const JsonValue& samurai = samuraiOf(state->key);
                const std::string path = "samuri." + state->key + ".";
                // Each figure is compared by its path in the record, for samurai 12
                // "samuri.12.atk" and so on. Differences go to the run's ledger and do not fail
                // the visit.
                for (const char* figure : {"atk", "def", "hp"})
                    runLedger().note("days: an item taken off",
                        ledgerDifference({"samurai " + state->key + " " + figure,
                                             std::to_string(samurai[figure].intOrZero()), path + figure},
                            record));
                // The server may keep an empty slot as a missing value or as "0", and both agree
                // with the client. Any other value is noted in the ledger with the item it names.
                const std::string kept = record["samuri"][state->key]["arm"][state->slot].stringOrEmpty();
                runLedger().note("days: an item taken off",
                    kept.empty() || kept == "0" ? ""
                                                : "the detail shows slot " + state->slot + " of " +
                            state->key + " empty, the server keeps " + kept + " there");
                tour.lookAt("days: the item taken off", info);
                return tour::tapClose(info, "onButtonCloseForm");
            },
            kReplySeconds)
        .then(
            "the list closed",
            [hud](double elapsed) {
                MSamuriList* list = samuraiList(hud);
                // The detail has to be gone before the list's close button is tapped. If the list
                // has gone as well, there is nothing to close and the visit moves on.
                if (detailPanel<MSamuriInfo>(hud) || elapsed < kSettle)
                    return TourVisit::wait();
                return list ? tour::tapClose(list, "onButtonCloseForm") : TourVisit::next();
            },
            kPanelSeconds)
        .then(
            "the list gone",
            [hud](double) { return samuraiList(hud) ? TourVisit::wait() : TourVisit::next(); },
            kPanelSeconds);
    tour.queueVisit(action);
}
