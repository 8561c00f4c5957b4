/*
 * Holds pieces that visits can share: tapping buttons and buildings, answering boxes, picking a
 * row from a list, dropping an item into the forge. The steps are polled and answer wait, next or
 * fail; what has to last between polls, such as drag counts or strokes, lives in shared state or
 * in an object the caller keeps. Forms, queues and stroke counters are held by pointer or
 * reference, so they must outlive the step.
 */
#include "app/desktop/visits/VisitSteps.h"

#include <string>
#include <vector>

#include "app/desktop/visits/PanelVisits.h"
#include "engine/menus/CCMenu.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/scene/CCScene.h"
#include "game/city/map/BuildingUnit.h"
#include "game/city/scene/CityCore.h"
#include "game/equipment/forge/MProduce.h"
#include "game/samurai/vassals/MVassalList.h"
#include "game/shop/gifts/CMBagReward.h"
#include "game/ui/dialogs/NUIAlertView.h"
#include "game/ui/lists/HGVList.h"

using namespace engine;

namespace visits {

StepPoll tapFormStep(CMMain* form, const char* selector)
{
    auto swipedAt = std::make_shared<double>(-1);
    return [form, selector, swipedAt](
               double) { return tapFormButton(form, selector, *swipedAt) ? Visit::next() : Visit::wait(); };
}

StepPoll tapBuildingStep(CityCore* core, std::string key)
{
    struct Drags {
        int count = 0;
        double at = 0;
    };
    // One record for each step made: tapBuilding gets the same count and time on every poll until
    // the building is tapped.
    auto drags = std::make_shared<Drags>();
    return [core, key, drags](double) {
        BuildingUnit* unit = core ? core->findBuildingUnit(key) : nullptr;
        if (!unit || !unit->isVisible())
            return Visit::fail("the town shows no " + key);
        const PanelVisit::Open opened = tapBuilding(unit, drags->count, drags->at);
        if (opened == PanelVisit::kNoControl)
            return Visit::fail("the " + key + " cannot be tapped");
        return opened == PanelVisit::kTapped ? Visit::next() : Visit::wait();
    };
}

CCNode* confirmationOk()
{
    NUIAlertView* box = findFirst<NUIAlertView>(runningScene());
    if (!box || !shown(box))
        return nullptr;
    // The button bound to onButtonOk is preferred; a box without one gives its first menu item.
    if (CCNode* ok = boundButton(box, "onButtonOk"))
        return ok;
    return findFirst<CCMenuItem>(box);
}

StepPoll confirmStep()
{
    return [](double elapsed) {
        CCNode* ok = confirmationOk();
        if (!ok || elapsed < kSettle)
            return Visit::wait();
        tap(ok);
        return Visit::next();
    };
}

bool refusedByBox(Visit::Result& result)
{
    std::string text;
    if (!shownAlert(&text))
        return false;
    result = refusal(text);
    return true;
}

bool playVisit(VisitQueue& tour, Visit& visit)
{
    if (visit.over())
        return false;
    // True means the visit is still under way and took the frame; on the poll that ends it, it is
    // reported and the answer is already false.
    if (!visit.poll(gameSeconds()))
        return true;
    tour.reportAction(visit);
    return false;
}

Visit::Result tapClose(CCNode* panel, const char* selector)
{
    // A message box over the panel is answered first: it keeps every touch
    // from the close beneath it.
    if (CCNode* answer = alertAnswer(runningScene())) {
        tap(answer);
        // Waiting makes the step run again, so the close is tried on a later poll, once no box is
        // left to answer.
        return Visit::wait();
    }
    CCNode* close = boundButton(panel, selector);
    if (!close)
        return Visit::fail("no close button");
    tap(close);
    return Visit::next();
}

CCMenuItem* vassalRowButton(MVassalList* list, const std::string& key)
{
    HGVList* rows = list ? list->getList() : nullptr;
    CCMenuItem* found = nullptr;
    eachChild(rows ? rows->getContainer() : nullptr, [&](CCNode* row) {
        if (found || keyOf(row) != key)
            return;
        // The cell's own select button: item 1 of its menu 10.
        std::vector<CCNode*> pending {row};
        // Walks the row's subtree depth first with its own stack. A tag 10 menu without an item 1
        // leaves `found` null and the search goes on.
        while (!pending.empty() && !found) {
            CCNode* node = pending.back();
            pending.pop_back();
            if (node->getTag() == 10 && dynamic_cast<CCMenu*>(node))
                found = dynamic_cast<CCMenuItem*>(node->getChildByTag(1));
            eachChild(node, [&](CCNode* child) { pending.push_back(child); });
        }
    });
    return found && shown(found) ? found : nullptr;
}

StepPoll pickSamuraiStep(std::function<bool(const std::string& key)> eligible,
    std::function<bool(const std::string& key)> preferred, std::function<void(const std::string& key)> picked,
    ListStrokes* strokes, const std::string& none, const std::string& neverInView)
{
    return [eligible, preferred, picked, strokes, none, neverInView](double elapsed) {
        auto* list = findFirst<MVassalList>(runningScene());
        if (!list || elapsed < kSettle || busy(list))
            return Visit::wait();
        HGVList* rows = list->getList();
        std::string first;
        std::string favoured;
        CCNode* firstBuilt = nullptr;
        eachChild(rows ? rows->getContainer() : nullptr, [&](CCNode* child) {
            const std::string key = keyOf(child);
            if (key.empty() || !eligible(key))
                return;
            // Remembered before the button test, so an eligible row whose button does not show can
            // still be the target of the strokes.
            if (!firstBuilt)
                firstBuilt = child;
            if (!vassalRowButton(list, key))
                return;
            if (first.empty())
                first = key;
            if (favoured.empty() && preferred && preferred(key))
                favoured = key;
        });
        // A preferred row wins only among rows whose button shows now: if A and B show and B is
        // preferred, B is taken, but a preferred row further down is not sought.
        const std::string chosen = favoured.empty() ? first : favoured;
        if (!chosen.empty()) {
            picked(chosen);
            roadkit::tap(vassalRowButton(list, chosen));
            return Visit::next();
        }
        // Without stroke state the list is not scrolled, and having no row to tap fails at once.
        // With it, a count of 80 strokes still waits; 81 fails if the row is not yet in view.
        if (!strokes || !firstBuilt)
            return Visit::fail(none);
        // The list is stroked towards the first row it may pick.
        if (!strokeIntoView(rows, firstBuilt, *strokes) && strokes->strokes > 80)
            return Visit::fail(neverInView);
        return Visit::wait();
    };
}

Visit::Result dropIntoForge(
    MProduce* panel, const std::string& key, ForgeDrop& drop, const std::string& missing)
{
    // A negative droppedAt is the phase before the drag; the polls after it only check the slot. A
    // ForgeDrop therefore serves one drop and needs a fresh value for the next.
    if (drop.droppedAt < 0) {
        CCNode* cell = panel->itemDroppable(key);
        if (!cell)
            return Visit::fail(missing);
        if (!strokeIntoView(panel->getItemList(), cell, drop.strokes) || !shown(cell))
            return Visit::wait();
        roadkit::drag(centreOf(cell), centreOf(panel->getSlot()));
        drop.droppedAt = gameSeconds();
        return Visit::wait();
    }
    // Gives the panel half a second to take the item: dropped at 12.0, the slot is first read at
    // 12.5.
    if (gameSeconds() - drop.droppedAt < 0.5)
        return Visit::wait();
    if (panel->slotUuid() != key)
        return Visit::fail("the slot holds \"" + panel->slotUuid() + "\"");
    return Visit::next();
}

StepPoll tapTakeStep(
    VisitQueue& tour, std::string look, std::function<void(const JsonBox::JsonValue& record)> before)
{
    return [&tour, look, before](double) {
        auto* panel = findFirst<CMBagReward>(runningScene());
        CCNode* take = panel ? boundButton(panel, "onButtonTake") : nullptr;
        if (!take)
            return Visit::fail("the temporary backpack shows no take button");
        // Read ahead of the tap, so that `before` gets the record from before this take. `before`
        // is called without a test, so it must be set.
        const std::shared_ptr<JsonBox::JsonValue> record = serverRecord();
        if (!record)
            return Visit::fail("the server's record cannot be read");
        before(*record);
        tour.lookAt(look, panel);
        roadkit::tap(take);
        return Visit::next();
    };
}

}  // namespace visits
