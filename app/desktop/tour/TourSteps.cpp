/*
 * Builds the polled steps that visits are put together from, with helpers that answer a box, close
 * a panel or drive a whole visit. A step answers wait to be asked again, next to move on, or fail
 * with the reason. What a step must remember between two polls lives in shared memory that its
 * lambda holds.
 */
#include "app/desktop/tour/TourSteps.h"

#include <string>

#include "app/desktop/tour/TourVisits.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/scene/CCScene.h"
#include "game/city/map/BuildingUnit.h"
#include "game/city/scene/CityCore.h"
#include "game/ui/dialogs/NUIAlertView.h"

using namespace engine;

namespace tour {

StepPoll tapFormStep(CMMain* form, const char* selector)
{
    // Copies of the returned function share this one value, so the swipe noted in one poll is
    // still known in the next.
    auto swipedAt = std::make_shared<double>(-1);
    return [form, selector, swipedAt](double) {
        return tapFormButton(form, selector, *swipedAt) ? TourVisit::next() : TourVisit::wait();
    };
}

StepPoll tapBuildingStep(CityCore* core, std::string key)
{
    struct Drags {
        int count = 0;
        double at = 0;
    };
    auto drags = std::make_shared<Drags>();
    return [core, key, drags](double) {
        // Looked up by key at each poll, so no pointer to a unit is kept while the town changes
        // between polls.
        BuildingUnit* unit = core ? core->findBuildingUnit(key) : nullptr;
        if (!unit || !unit->isVisible())
            return TourVisit::fail("the town shows no " + key);
        const PanelVisit::Open opened = tapBuilding(unit, drags->count, drags->at);
        if (opened == PanelVisit::kNoControl)
            return TourVisit::fail("the " + key + " cannot be tapped");
        return opened == PanelVisit::kTapped ? TourVisit::next() : TourVisit::wait();
    };
}

CCNode* confirmationOk()
{
    NUIAlertView* box = findFirst<NUIAlertView>(runningScene());
    if (!box || !shown(box))
        return nullptr;
    // The button bound to the OK handler comes first; a box without one is answered by the first
    // menu item found in it.
    if (CCNode* ok = boundButton(box, "onButtonOk"))
        return ok;
    return findFirst<CCMenuItem>(box);
}

StepPoll confirmStep()
{
    return [](double elapsed) {
        CCNode* ok = confirmationOk();
        if (!ok || elapsed < kSettle)
            return TourVisit::wait();
        tap(ok);
        return TourVisit::next();
    };
}

bool refusedByBox(TourVisit::Result& result)
{
    // The result is written only when a box shows; on false the caller's value is untouched.
    std::string text;
    if (!shownAlert(&text))
        return false;
    result = refusal(text);
    return true;
}

bool playVisit(TourQueue& tour, TourVisit& visit)
{
    if (visit.over())
        return false;
    // True means the visit still needs polling. The call whose poll ends it reports it and gives
    // false, and a visit already over returns above without a second report.
    if (!visit.poll(gameSeconds()))
        return true;
    tour.reportAction(visit);
    return false;
}

TourVisit::Result tapClose(CCNode* panel, const char* selector)
{
    CCNode* close = boundButton(panel, selector);
    if (!close)
        return TourVisit::fail("no close button");
    tap(close);
    return TourVisit::next();
}

}  // namespace tour
