#pragma once

// The visits many features' parts of the tour queue alike: the panels a
// kept panel opens with its buttons, a building's panel reached through its
// buttons, plain panels opened by a button and looked at (a table of rows).
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "app/desktop/roadkit/Visit.h"
#include "app/desktop/visits/VisitQueue.h"

namespace engine {
class CCNode;
}
class BuildingUnit;
class CityCore;
class CMMain;

// A place a visit's panel appears in.
using PanelContainer = std::function<engine::CCNode*()>;

// The node itself, as a visit's container.
PanelContainer containerOf(engine::CCNode* node);

// The visit that closes the panel kept open, named `name`; `adopt`, when
// given, finds the panel that has taken the kept one's place since.
void queueKeptClose(VisitQueue& tour, const PanelContainer& container, const std::string& name,
    const PanelContainer& adopt = nullptr);

// A plain panel of the tour: opened by tapping the button bound to
// `selector`, looked at and closed with its own close.
struct PanelRow {
    const char* name;
    const char* selector;
    double showsAfterSeconds = 0;  // PanelVisit::showsAfterSeconds
};
// The visits of plain panels, in the order of the rows: each button found
// on the panel `opener` finds (shown, when `mustShow`), its panel looked at
// in `container`.
void queuePanelRows(VisitQueue& tour, const PanelContainer& container, const PanelContainer& opener,
    std::initializer_list<PanelRow> rows, bool mustShow = false);

// The visits of the panels the kept panel opens with its buttons, then
// the kept panel's close, named `keptName`.
void queueKeptPanelVisits(VisitQueue& tour, const PanelContainer& container,
    std::initializer_list<PanelRow> panels, const char* keptName);

// The visit named `name` of a panel appearing in `container`, opened by
// `open`.
PanelVisit visitOn(
    const PanelContainer& container, const std::string& name, std::function<PanelVisit::Open()> open);
// The visit of the panel the main form's button bound to `selector` opens,
// kept open for the visits after it.
PanelVisit keptFormVisit(
    const PanelContainer& container, CMMain* form, const char* selector, const std::string& name);

// Taps the button bound to `selector` on `panel`: kTapped, or kNoControl
// when none shows.
PanelVisit::Open tapBound(engine::CCNode* panel, const char* selector);

// Brings a building to the middle of the screen by dragging the map when
// the HUD covers it, then taps it (kNotYet while the map moves).
PanelVisit::Open tapBuilding(BuildingUnit* unit, int& drags, double& draggedAt);

// The visit of a panel reached from a building: the building `buildingKey`
// is tapped, then on the panels that open one after the other the buttons
// bound to `selectors`, in turn.
void queueBuildingButtonVisit(VisitQueue& tour, CityCore* core, const PanelContainer& container,
    const std::string& buildingKey, std::vector<const char*> selectors, const std::string& name,
    bool keepsOpen);

// The panels (nodes with a panel binding) shown at or under `root`.
std::vector<engine::CCNode*> shownPanels(engine::CCNode* root);

// An action's step on a revealed card: waits while `card` is null, looks at
// it once it has faded in (`since` holds when it first showed, -1 before)
// and moves on.
Visit::Result lookAtFadedIn(VisitQueue& tour, const std::string& name, engine::CCNode* card, double& since);

// The figures after a reveal: "samurai <before> -> <now>, <others>" for the
// action's line; it fails unless one samurai more came.
Visit::Result oneSamuraiMore(Visit& action, long long before, const std::string& others);
