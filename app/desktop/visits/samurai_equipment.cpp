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

#include "app/desktop/roadkit/LedgerWatch.h"
#include "app/desktop/roadkit/RecordFigures.h"
#include "app/desktop/roadkit/SceneNodes.h"
#include "app/desktop/roadkit/ServerControl.h"
#include "app/desktop/roadkit/Visit.h"
#include "app/desktop/visits/EquipSteps.h"
#include "app/desktop/visits/FeatureVisits.h"
#include "app/desktop/visits/SamuraiNodes.h"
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

using namespace roadkit;
using namespace visits;

namespace {

using Result = Visit::Result;
using namespace samuraitour;

}  // namespace

// Adds the steps from the open list to an item worn on a slot. Along the way they fill the shared
// state: the samurai's key, the item, what each slot held before, and the slot the item went to.
// The unload steps read these, so they have to be added to the same visit after these.
void equipSteps(Visit& action, const std::shared_ptr<EquipmentDragState>& state, CCNode* hud)
{
    action
        .then(
            "a row picked",
            [hud, state](double) {
                MSamuriList* panel = samuraiList(hud);
                // Rows aren't read while the panel is busy, for instance with what the visit
                // before has left running.
                if (!panel || busy(panel))
                    return Visit::wait();
                // The last row in view: another than the one selected on entry.
                std::vector<ListCell> cells = listCells(panel);
                // The empty case is tested first because back() on an empty vector is undefined.
                // It leads to the same failure as a row without a button.
                CCMenuItem* select = cells.empty() ? nullptr : MSamuriList::selectButton(cells.back().cell);
                if (!select)
                    return Visit::fail("no row in view has a select button");
                // Key and button come from the same cell. The next two steps hold the list's
                // selection and then the detail against this key.
                state->key = cells.back().key;
                roadkit::tap(select);
                return Visit::next();
            },
            kPanelSeconds)
        .then("the list's detail button",
            tapButtonStep<MSamuriList>([hud] { return samuraiList(hud); }, "onButtonSamuriInfo",
                "no detail button shows", 0.3,
                [state](MSamuriList* panel) {
                    // Shows that the tap took effect before the detail is opened, since the detail
                    // button works on the list's selection. An empty text lets the tap go ahead.
                    return panel->getSelectedKey() == state->key
                        ? std::string()
                        : std::string("the tapped row is not selected");
                }),
            kPanelSeconds)
        .then("the detail's equipment tab",
            tapButtonStep<MSamuriInfo>([hud] { return detailPanel<MSamuriInfo>(hud); }, "onButtonEquipments",
                "no equipment tab button", kSettle,
                [state](MSamuriInfo* info) {
                    // The list and the detail could differ, and everything worn is read under the
                    // picked key, so the detail has to show that same samurai.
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
                    return Visit::wait();
                HGVList* items = info->getItemList();
                HGDroppableMenuItemImage* from = nullptr;
                // Tells an empty list from one whose rows can't be used: the first skips the
                // visit, the second fails it. A missing list counts as empty.
                const bool anyRow = items && items->getContainer()->getChildrenCount() > 0;
                // Keeps the first cell that holds a draggable and is in view. The drag starts at
                // the cell's centre, so a cell scrolled out of the list would not be grasped
                // there.
                for (HGDroppableMenuItemImage* cell : info->itemDroppables())
                    if (!from && cell->getDraggable() && roadkit::inView(cell, items))
                        from = cell;
                // The drag aims at the first slot, but the reply step looks for the item in any
                // slot and doesn't assume it stayed in this one.
                HGDroppableMenuItemImage* to = slotOf(info, 1);
                // A list with no row: the player holds nothing to wear.
                if (!anyRow)
                    return Visit::skip("the player holds no item that can be worn");
                if (!from)
                    return Visit::fail("no item in view can be worn");
                if (!to || !shown(to))
                    return Visit::fail("the first slot does not show");
                state->item = roadkit::keyOf(from);
                // Slots are numbered from 1 and their keys are the numbers as text. All of them
                // are noted before the drag, as the slot the item ends in is known only after the
                // reply. If it ends in slot 3, the entry under "3" is the one used.
                for (int slot = 1; slot <= kArmSlots; ++slot)
                    state->worn[std::to_string(slot)] = worn(state->key, std::to_string(slot));
                roadkit::drag(centreOf(from), centreOf(to));
                return Visit::next();
            },
            kPanelSeconds)
        .then(
            "the equip's reply",
            [hud, state](double elapsed) {
                auto* info = detailPanel<MSamuriInfo>(hud);
                Result result;
                // Asked before the waits, so that a refused equip ends with the refusal and not
                // with a missing item.
                if (info && refused(info, result))
                    return result;
                if (!info || elapsed < 0.3 || busy(info))
                    return Visit::wait();
                // Taken from the samurai's data by the item's key. An empty text means that no
                // slot holds it.
                state->slot = slotHolding(state->key, state->item);
                // What the slot held is looked up only under a slot that was found; an empty one
                // fails just below.
                if (!state->slot.empty())
                    state->before = state->worn[state->slot];
                if (state->slot.empty())
                    return Visit::fail("no slot of " + state->key + " holds " + state->item);
                // The number can be parsed here because the empty text has been ruled out;
                // std::stoi throws on it.
                HGDroppableMenuItemImage* slot = slotOf(info, std::stoi(state->slot));
                // The data already names the slot, and this checks that the panel shows the same
                // item there.
                if (!slot || roadkit::keyOf(slot->getDraggable()) != state->item)
                    return Visit::fail("slot " + state->slot + " does not show " + state->item);
                return Visit::next();
            },
            kReplySeconds);
}

namespace {

// Adds the steps that take the item off again and return to the list. They rely on the key, item,
// slot and earlier content that the equip steps have stored, and on the detail still being open.
void unloadSteps(
    Visit& action, const std::shared_ptr<EquipmentDragState>& state, VisitQueue& tour, CCNode* hud)
{
    action
        .then(
            "the slot's item dragged onto the unload target",
            [&tour, hud, state](double) {
                auto* info = detailPanel<MSamuriInfo>(hud);
                // The slot must have been set by the equip's reply step, since std::stoi throws on
                // an empty text. A missing panel gives null for both nodes and is caught by the
                // test below.
                HGDroppableMenuItemImage* slot = info ? slotOf(info, std::stoi(state->slot)) : nullptr;
                HGDroppableMenuItemImage* unload = info ? info->getUnloadTarget() : nullptr;
                // This fails without waiting, because the step before ended with the detail open
                // and the item in its slot.
                if (!slot || !unload || !shown(unload))
                    return Visit::fail("no unload target shows");
                // Looked at before the drag, as this is the last moment the item is seen in its
                // slot.
                tour.lookAt("samurai detail: an item equipped", info);
                roadkit::drag(centreOf(slot), centreOf(unload));
                return Visit::next();
            },
            kPanelSeconds)
        .then(
            "the unload's reply",
            [hud, self = &action, state](double elapsed) {
                auto* info = detailPanel<MSamuriInfo>(hud);
                Result result;
                if (info && refused(info, result))
                    return result;
                // The short pause keeps the step from reading the slot before the drag has had its
                // effect.
                if (!info || elapsed < 0.3 || busy(info))
                    return Visit::wait();
                const std::string after = worn(state->key, state->slot);
                // The figures show the slot before, with the item and after, such as "slot 1: none
                // -> a -> none". The visit is reached by its address, so it must stay in place
                // while its steps run; the shared pointer it is created in keeps it there.
                self->setFigures("samurai " + state->key + " slot " + state->slot + ": " + state->before +
                    " -> " + state->item + " -> " + after);
                // An empty slot reads as "none". An item worn there before isn't put back: a slot
                // that held b goes from b to a to "none", and that counts as success.
                if (after != "none")
                    return Visit::fail("slot " + state->slot + " still holds " + after);
                // The outcome of the close is the outcome of the step. The last step then only
                // waits for the list, from which the merge visit goes on.
                return visits::tapClose(info, "onButtonCloseForm");
            },
            kReplySeconds)
        .then(
            "back to the list", [hud](double) { return samuraiList(hud) ? Visit::next() : Visit::wait(); },
            kPanelSeconds);
}

}  // namespace

// The detail of a samurai picked in the list: an item of the equipment
// tab dragged onto a slot, then from its slot onto the unload target.
void queueEquipmentDrag(VisitQueue& tour, CCNode* hud)
{
    auto action = std::make_shared<Visit>("samurai detail: an item equipped and unloaded");
    // Both groups of steps share this one state, and it lives as long as a step that holds it.
    auto state = std::make_shared<EquipmentDragState>();
    // The equip steps come first because the unload steps need the slot they find.
    equipSteps(*action, state, hud);
    unloadSteps(*action, state, tour, hud);
    tour.queueVisit(action);
}
