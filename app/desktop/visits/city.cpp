// The city's part of the tour: each building's panel, each panel of the
// main form and the panels they open, then each feature's actions in turn.
#include <memory>
#include <string>

#include "app/desktop/roadkit/SceneNodes.h"
#include "app/desktop/visits/FeatureVisits.h"
#include "engine/base/CCArray.h"
#include "engine/base/CCString.h"
#include "engine/scene/CCScene.h"
#include "engine/ui/CCControlButton.h"
#include "game/city/hud/CMMain.h"
#include "game/city/hud/CityHud.h"
#include "game/city/map/BuildingUnit.h"
#include "game/city/scene/CityCore.h"
#include "game/rewards/CMFeedbackReward.h"
#include "game/samurai/roster/MSamuriList.h"

using namespace engine;
using namespace roadkit;
using namespace visits;

bool queueCityVisits(VisitQueue& tour, CCScene* city)
{
    CityCore* core = findFirst<CityCore>(city);
    CityHud* hud = core ? core->getHud() : nullptr;
    CMMain* form = findFirst<CMMain>(city);
    if (!hud || !form)
        return false;
    auto onHud = [hud]() -> CCNode* { return hud; };

    // Each building, brought to the middle of the screen by dragging the map
    // when the HUD covers it, then tapped.
    CCArray* units = core->getBuildingUnits();
    for (unsigned int i = 0; units && i < units->count(); ++i) {
        BuildingUnit* unit = dynamic_cast<BuildingUnit*>(units->objectAtIndex(i));
        if (!unit || !unit->isVisible() || !unit->getImage())
            continue;
        PanelVisit visit;
        visit.name = "building " + unit->getDisplayName();
        visit.container = onHud;
        auto drags = std::make_shared<int>(0);
        auto draggedAt = std::make_shared<double>(0);
        visit.open = [unit, drags, draggedAt] { return tapBuilding(unit, *drags, *draggedAt); };
        tour.queueVisit(visit);
    }

    // The main form's buttons that open panels; the campaign's is played
    // after them, the zoom opens none, and two open other screens.
    static const char* const kFormSelectors[] = {"onButtonIllustration", "onButtonSamuri", "onButtonStore",
        "onButtonStoreLottery", "onButtonLab", "onButtonBag", "onButtonSocial", "onButtonOptions",
        "onButtonMessage", "onButtonBook", "onButtonBagReward", "onButtonAnnouncement", "onButtonVassal",
        "onButtonPushReward", "onButtonFirstPurchase", "onButtonFormation"};
    for (const char* selector : kFormSelectors) {
        CCNode* button = boundButton(form, selector);
        auto* control = dynamic_cast<extension::CCControlButton*>(button);
        const std::string title = control && control->shownTitle() && control->shownTitle()->getCString()[0]
            ? control->shownTitle()->getCString()
            : selector;
        PanelVisit visit;
        visit.name = "main form " + title;
        visit.container = onHud;
        const std::string name = selector;
        visit.keepsOpen = name == "onButtonOptions" || name == "onButtonPushReward" ||
            name == "onButtonSocial" || name == "onButtonIllustration" || name == "onButtonSamuri";
        auto swipedAt = std::make_shared<double>(-1);
        visit.unreachable = [form, selector] { return roadkit::lockedFor(form, selector); };
        visit.open = [form, selector, swipedAt] {
            CCNode* button = boundButton(form, selector);
            if (!button || !shown(button))
                return PanelVisit::kNoControl;
            // A button on another page of the menu: the pages are swiped
            // towards it first.
            return tapFormButton(form, selector, *swipedAt) ? PanelVisit::kTapped : PanelVisit::kNotYet;
        };
        tour.queueVisit(visit);
        // The samurai list opens its samurai's panels beside itself, on the HUD.
        if (name == "onButtonSamuri")
            queueSamuraiListVisits(tour, hud);
        // The in-game options open their panels above themselves, on the HUD.
        if (name == "onButtonOptions")
            queueMailInbox(tour);
        if (name == "onButtonOptions")
            queueKeptPanelVisits(tour, onHud,
                // The credits roll in from below a blank board: looked at
                // once their first sections fill it.
                {{"options: credits", "onButtonCredit", 9.0}, {"options: mail", "onButtonMail"},
                    {"options: FAQ", "onButtonFaq"}},
                "options");
        // The reward form's other tabs, each loaded into the form's tab holder.
        if (name == "onButtonPushReward")
            queueFeedbackTabVisits(tour, visit.name);
        // The friend list opens its search on itself.
        if (name == "onButtonSocial")
            queueKeptPanelVisits(
                tour, [&tour]() -> CCNode* { return tour.kept(); }, {{"friends: search", "onButtonAdd"}},
                "friends");
        if (name == "onButtonIllustration")
            queueLeaderboardVisits(tour, hud);
    }
    // Panels that the buildings' panels open with their buttons.
    queueBuildingButtonVisit(tour, core, onHud, "samuri", {"onButtonHorse"}, "samurai base: horses", true);
    queueKeptPanelVisits(tour, onHud, {{"horses: detail", "onButtonSamuriInfo"}}, "horses");
    // A player with no horse has no row to pick: the detail opens on none.
    tour.markUnreachable("horses: detail", roadkit::lacksHorse);
    queueBuildingButtonVisit(
        tour, core, onHud, "blacksmith", {"onButtonEvolution"}, "blacksmith: evolution", false);
    queueBuildingButtonVisit(tour, core, onHud, "temple", {"onButtonTech"}, "temple: research", false);
    queueBuildingButtonVisit(tour, core, onHud, "lab", {"onButtonTech"}, "laboratory: research", false);
    queueBuildingButtonVisit(tour, core, onHud, "hq", {"onButtonFamilyMark"}, "headquarters: crests", true);
    queueKeptPanelVisits(tour, onHud, {{"crests: detail", "onButtonMarkInfo"}}, "crests");
    // Smelting closes the list; its own close brings a new list, looked at too.
    queueBuildingButtonVisit(
        tour, core, onHud, "hq", {"onButtonFamilyMark", "onButtonSmelt"}, "crests: smelting", true);
    queueKeptPanelVisits(tour, onHud, {{"smelting: back to the crests", "onButtonCloseForm"}}, "smelting");
    // The actions each feature does in the city's panels, in their turn.
    queueStorePurchase(tour, form);
    queueBagSaleAndUnlock(tour, form);
    queueWorkshopActions(tour, core, hud);
    queueBackpackTake(tour, form);
    queueRewardActions(tour, city);
    queueSamuraiActions(tour, core, hud, form);
    queueSacrificeVisits(tour, hud, form);
    queueStationVisits(tour, core, hud);
    queueItemVisits(tour, core, hud, form);
    queuePaymentActions(tour, form);
    return true;
}

void queueSamuraiListVisits(VisitQueue& tour, CCNode* hud)
{
    auto onHud = [hud]() -> CCNode* { return hud; };
    auto list = [hud]() -> CCNode* { return MSamuriList::listPlace(hud); };
    tour.queueVisit(visitOn(
        onHud, "samurai list: detail", [&tour] { return tapBound(tour.kept(), "onButtonSamuriInfo"); }));
    // The merge panel takes the list's place; closing it opens a new list.
    tour.queueVisit(
        visitOn(onHud, "samurai list: merge", [list] { return tapBound(list(), "onButtonMerge"); }));
    // The evolution panel, from a merge panel of the list opened anew.
    PanelVisit evolution;
    evolution.name = "samurai merge: evolution";
    evolution.container = onHud;
    auto mergedAt = std::make_shared<double>(-1);
    evolution.open = [list, mergedAt] {
        CCNode* current = list();
        if (CCNode* next = boundButton(current, "onButtonEvolution")) {
            if (gameSeconds() - *mergedAt < 1.0)
                return PanelVisit::kNotYet;
            tap(next);
            return PanelVisit::kTapped;
        }
        CCNode* button = boundButton(current, "onButtonMerge");
        if (!button || *mergedAt >= 0)
            return *mergedAt >= 0 ? PanelVisit::kNotYet : PanelVisit::kNoControl;
        tap(button);
        *mergedAt = gameSeconds();
        return PanelVisit::kNotYet;
    };
    tour.queueVisit(evolution);
    // The troop tree, from a samurai's detail; it takes the list's and the
    // detail's places, and its close brings a new list.
    PanelVisit troops;
    troops.name = "samurai detail: troop tree";
    troops.container = onHud;
    auto detailOpened = std::make_shared<bool>(false);
    troops.open = [hud, list, detailOpened] {
        if (!*detailOpened) {
            CCNode* button = boundButton(list(), "onButtonSamuriInfo");
            if (!button)
                return PanelVisit::kNoControl;
            tap(button);
            *detailOpened = true;
            return PanelVisit::kNotYet;
        }
        CCNode* detail = MSamuriList::detailPlace(hud);
        CCNode* button = detail ? boundButton(detail, "onButtonTrooper") : nullptr;
        if (!button)
            return PanelVisit::kNotYet;
        tap(button);
        return PanelVisit::kTapped;
    };
    tour.queueVisit(troops);
    queueKeptClose(tour, onHud, "samurai list", list);
}

void queueFeedbackTabVisits(VisitQueue& tour, const std::string& formName)
{
    auto tabs = [&tour]() -> CCNode* {
        CMFeedbackReward* form = dynamic_cast<CMFeedbackReward*>(tour.kept());
        return form ? form->getTabContents() : nullptr;
    };
    for (const auto& tab : {std::make_pair("reward form: sign-in", "onSwitchTypeSignIn"),
             std::make_pair("reward form: limited", "onSwitchTypeLimited")}) {
        PanelVisit visit;
        visit.name = tab.first;
        visit.container = tabs;
        visit.closedWithKept = true;
        const char* selector = tab.second;
        visit.open = [&tour, selector] {
            CCNode* button = boundButton(tour.kept(), selector);
            if (!button || !shown(button))
                return PanelVisit::kNoControl;
            tap(button);
            return PanelVisit::kTapped;
        };
        tour.queueVisit(visit);
    }
    queueKeptClose(tour, tabs, formName);
}
