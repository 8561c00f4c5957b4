/*
 * Builds the tour's common visits and puts them on the queue, with a few steps that actions call
 * directly. Queueing only describes a visit: the container, open, seen and unreachable callbacks
 * run later, and open may be asked again while it answers kNotYet. Progress between those calls
 * therefore lives in shared state or in variables the caller owns, with -1 marking a time not yet
 * set. A panel kept open serves the visits queued after it, until a closing visit ends it.
 */
#include "app/desktop/visits/PanelVisits.h"

#include <algorithm>
#include <memory>
#include <string>

#include "app/desktop/roadkit/SceneNodes.h"
#include "engine/base/CCArray.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/scene/CCDirector.h"
#include "engine/sprites/CCSprite.h"
#include "game/city/map/BuildingUnit.h"
#include "game/city/scene/CityCore.h"
#include "game/ui/panels/PanelBinding.h"

using namespace engine;
using namespace roadkit;

namespace {

// Drags of the map that may bring a building into view.
constexpr int kMostMapDrags = 4;

}  // namespace

void queueKeptPanelVisits(VisitQueue& tour, const PanelContainer& container,
    std::initializer_list<PanelRow> panels, const char* keptName)
{
    // The opener asks the tour for the kept panel when a row runs, because that panel need not
    // exist while the rows are queued. It holds the tour by reference, so the queue must outlive
    // its visits.
    queuePanelRows(
        tour, container, [&tour] { return tour.kept(); }, panels);
    queueKeptClose(tour, container, keptName);
}

PanelContainer containerOf(CCNode* node)
{
    // Only the pointer is captured, so the node must stay alive until the last visit using this
    // container has run.
    return [node] { return node; };
}

void queueKeptClose(
    VisitQueue& tour, const PanelContainer& container, const std::string& name, const PanelContainer& adopt)
{
    PanelVisit close;
    close.name = name;
    close.container = container;
    close.closesKept = true;
    close.adopt = adopt;
    tour.queueVisit(close);
}

// The caller keeps `drags` and `draggedAt` from one call to the next, starting with zero drags;
// they carry the whole progress of bringing the building into view.
PanelVisit::Open tapBuilding(BuildingUnit* unit, int& drags, double& draggedAt)
{
    const double now = gameSeconds();
    // The map eases back after a drag; a tap while it moves is no click.
    if (drags > 0 && now - draggedAt < 1.0)
        return PanelVisit::kNotYet;
    const CCSize screen = CCDirector::sharedDirector()->getWinSize();
    const CCPoint middle(screen.width * 0.5f, screen.height * 0.5f);
    const CCPoint at = centreOf(unit->getImage());
    // The bounds leave the screen's edges out: on a 1000 by 500 screen the centre must lie between
    // 150 and 800 across and between 100 and 425 up.
    const bool clear = at.x > screen.width * 0.15f && at.x < screen.width * 0.8f &&
        at.y > screen.height * 0.2f && at.y < screen.height * 0.85f;
    // Once the drags are used up the building is tapped wherever it stands, so a building that
    // cannot be centred does not hold the visit here forever.
    if (!clear && drags < kMostMapDrags) {
        // The target mirrors the building's offset through the middle. On a screen 1000 wide, a
        // building at 900 gives a drag from 500 to 100; one at 1200 would give -200, which is
        // clamped to 20, and the rest is left to another drag.
        const CCPoint to(std::clamp(middle.x + (middle.x - at.x), 20.0f, screen.width - 20.0f),
            std::clamp(middle.y + (middle.y - at.y), 20.0f, screen.height - 20.0f));
        drag(middle, to);
        ++drags;
        draggedAt = now;
        return PanelVisit::kNotYet;
    }
    tap(unit->getImage());
    return PanelVisit::kTapped;
}

void queueBuildingButtonVisit(VisitQueue& tour, CityCore* core, const PanelContainer& container,
    const std::string& buildingKey, std::vector<const char*> selectors, const std::string& name,
    bool keepsOpen)
{
    BuildingUnit* unit = nullptr;
    CCArray* units = core->getBuildingUnits();
    // The first visible building with an image and this key wins; a null list finds none.
    for (unsigned int i = 0; units && i < units->count() && !unit; ++i) {
        BuildingUnit* each = dynamic_cast<BuildingUnit*>(units->objectAtIndex(i));
        if (each && each->isVisible() && each->getImage() && each->getBuildingKey() == buildingKey)
            unit = each;
    }
    if (!unit) {
        // Said in its turn; the actions in the panel it would keep open are
        // skipped until the kept panel's close.
        PanelVisit missing;
        missing.name = name;
        missing.keepsOpen = keepsOpen;
        missing.unreachable = [buildingKey] { return "the city has no " + buildingKey; };
        tour.queueVisit(missing);
        return;
    }
    PanelVisit visit;
    visit.name = name;
    visit.container = container;
    visit.keepsOpen = keepsOpen;
    // Shared by the open, seen and unreachable callbacks, so that each sees what the others
    // recorded, even when the visit is copied into the queue.
    struct State {
        int drags = 0;
        double draggedAt = 0;
        bool buildingTapped = false;
        // When the current step's button was first found; -1 until then and again after each tap.
        double buttonSince = -1;
        std::size_t step = 0;
        std::vector<CCNode*> panelsBefore;  // the panels shown at the last tap; compared only
        std::string disabled;  // why the visit ends: its button shows that it is disabled
    };
    auto state = std::make_shared<State>();
    // A disabled button takes no tap and says nothing: the visit is skipped
    // for it, and the building's panel closed.
    visit.unreachable = [state] { return state->disabled; };
    // Each call does at most one thing. A button for the current step is looked for first, and the
    // building is tapped only if none is found, so a panel already open is used as it is.
    visit.open = [unit, container, selectors, state] {
        for (CCNode* panel : childrenOf(container())) {
            if (CCNode* button = boundButton(panel, selectors[state->step])) {
                auto* item = dynamic_cast<CCMenuItem*>(button);
                if (item && !item->isEnabled()) {
                    state->disabled =
                        std::string("its button ") + selectors[state->step] + " is disabled for this player";
                    return PanelVisit::kNotYet;
                }
                // The panel comes in with an animation: the tap waits for it.
                const double now = gameSeconds();
                if (state->buttonSince < 0)
                    state->buttonSince = now;
                if (now - state->buttonSince < kSettle)
                    return PanelVisit::kNotYet;
                // Taken just before the last tap, since a snapshot made afterwards could already
                // hold the new panel and make it look old.
                if (state->step + 1 == selectors.size())
                    state->panelsBefore = shownPanels(container());
                tap(button);
                state->buttonSince = -1;
                // With two selectors the first tap moves the step to 1 and answers kNotYet; the
                // second moves it to 2 and answers kTapped.
                return ++state->step == selectors.size() ? PanelVisit::kTapped : PanelVisit::kNotYet;
            }
        }
        // The building's panel opens over a few frames; its button is
        // looked for until it shows.
        if (state->buildingTapped)
            return PanelVisit::kNotYet;
        const PanelVisit::Open opened = tapBuilding(unit, state->drags, state->draggedAt);
        state->buildingTapped = opened == PanelVisit::kTapped;
        // Tapping the building is only the way in, so its kTapped is turned into kNotYet and the
        // visit goes on to the buttons.
        return opened == PanelVisit::kTapped ? PanelVisit::kNotYet : opened;
    };
    // The last button opens a panel of its own: the one it was tapped on,
    // still showing, is not the panel the visit names.
    if (!selectors.empty()) {
        const std::string last = selectors.back();
        // One shown panel missing from the snapshot is enough for an empty answer; otherwise the
        // answer names the button and the panel still showing.
        visit.seen = [state, last, container](CCNode* panel) {
            for (CCNode* shown : shownPanels(container()))
                if (std::find(state->panelsBefore.begin(), state->panelsBefore.end(), shown) ==
                    state->panelsBefore.end())
                    return std::string();
            return "the tap on " + last + " opened no panel; " + classOf(panel) +
                ", where it was tapped, shows";
        };
    }
    tour.queueVisit(visit);
}

// Walks the tree with a parent listed before its children. A hidden node ends the walk there, so a
// visible panel under a hidden parent is not counted.
std::vector<CCNode*> shownPanels(CCNode* root)
{
    std::vector<CCNode*> panels;
    if (!root || !root->isVisible())
        return panels;
    if (dynamic_cast<PanelBinding*>(root))
        panels.push_back(root);
    eachChild(root, [&](CCNode* child) {
        for (CCNode* panel : shownPanels(child))
            panels.push_back(panel);
    });
    return panels;
}

void queuePanelRows(VisitQueue& tour, const PanelContainer& container, const PanelContainer& opener,
    std::initializer_list<PanelRow> rows, bool mustShow)
{
    for (const PanelRow& row : rows) {
        PanelVisit visit;
        visit.name = row.name;
        visit.container = container;
        visit.showsAfterSeconds = row.showsAfterSeconds;
        // The pointer is copied because the row list is gone by the time the visit opens; the text
        // it points to must last, as a literal does.
        const char* selector = row.selector;
        visit.open = [opener, selector, mustShow] {
            CCNode* button = boundButton(opener(), selector);
            if (!button || (mustShow && !shown(button)))
                return PanelVisit::kNoControl;
            tap(button);
            return PanelVisit::kTapped;
        };
        tour.queueVisit(visit);
    }
}

// `since` is set on the first call that has a card and is not reset here, so a caller reusing it
// for another card must put it back to -1.
Visit::Result lookAtFadedIn(VisitQueue& tour, const std::string& name, CCNode* card, double& since)
{
    if (!card)
        return Visit::wait();
    const double now = gameSeconds();
    if (since < 0)
        since = now;
    if (now - since < 0.4)
        return Visit::wait();
    tour.lookAt(name, card);
    return Visit::next();
}

// The figures are set before the check, so a failed action carries them too. With 7 before, only 8
// now passes; 7 or 9 fails.
Visit::Result oneSamuraiMore(Visit& action, long long before, const std::string& others)
{
    const long long samurai = countOf("samuri");
    action.setFigures(figureChange("samurai", before, samurai) + ", " + others);
    if (samurai != before + 1)
        return Visit::fail(
            "the samurai count went " + std::to_string(before) + " -> " + std::to_string(samurai));
    return Visit::next();
}

PanelVisit::Open tapBound(CCNode* panel, const char* selector)
{
    CCNode* button = boundButton(panel, selector);
    if (!button)
        return PanelVisit::kNoControl;
    roadkit::tap(button);
    return PanelVisit::kTapped;
}

PanelVisit visitOn(
    const PanelContainer& container, const std::string& name, std::function<PanelVisit::Open()> open)
{
    PanelVisit visit;
    visit.name = name;
    visit.container = container;
    visit.open = std::move(open);
    return visit;
}

PanelVisit keptFormVisit(
    const PanelContainer& container, CMMain* form, const char* selector, const std::string& name)
{
    // Held on the heap because open runs repeatedly after this function has returned, and each try
    // must see the time the previous one left.
    auto swipedAt = std::make_shared<double>(-1);
    PanelVisit visit = visitOn(container, name, [form, selector, swipedAt] {
        // A button that could not be tapped yet gives kNotYet rather than kNoControl, so the visit
        // tries again.
        return tapFormButton(form, selector, *swipedAt) ? PanelVisit::kTapped : PanelVisit::kNotYet;
    });
    visit.keepsOpen = true;
    return visit;
}
