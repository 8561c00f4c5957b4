#pragma once

#include <string>
#include <vector>

#include "app/desktop/roadkit/ContactSheet.h"

namespace engine {
class CCImage;
}  // namespace engine

// What the panel tour found, kept apart from the driving so that the lines it
// prints, the count it ends with and the contact sheet it writes can be made
// from plain data.

// One panel the tour opened (or tried to).
struct LookedPanel {
    std::string name;  // what a player would call it, with its class: "building Barrack (CMBarrack)"
    std::string screenshot;  // the PNG written of it; "" when none was
    std::vector<std::string> faults;  // one line each, "<kind>: <detail>"
    // Why the panel was not looked at although the tour came by it (its class
    // is not in the game yet); not a fault.
    std::string skipped;
};

// The faults the log lines written while a panel opened point at: each file
// that could not be read ("missing file: <path>"), once, and the null
// children added ("child is null: <n> times").
std::vector<std::string> faultsInLog(const std::vector<std::string>& lines);

// "tour: ok   <name>", "tour: 2 faults   <name>" followed by one indented
// line per fault, or "tour: skipped <name>: <why>".
std::string panelLines(const LookedPanel& panel);

struct PanelCount {
    int panels = 0;  // looked at
    int skipped = 0;
    // Visits whose screen showed another panel than the one they name: a
    // fault each, and not looked at.
    int notSeen = 0;
    int withFaults = 0;
    int faults = 0;
};
PanelCount countPanels(const std::vector<LookedPanel>& panels);
// The fault of a visit whose screen shows another panel than the one it
// names starts with this.
extern const char* const kNotSeenFault;
// "tour: 30 panels looked at, 4 with faults, 9 faults; 12 skipped", and
// ", 2 not on the screen" when visits missed the panel they name.
std::string panelSummaryLine(const PanelCount& count);

// The names under a contact sheet's tiles: the panels with a screenshot, in
// order, red for those with faults.
std::vector<ContactSheet::Name> contactSheetNames(const std::vector<LookedPanel>& panels);

// The contact sheet: the screenshots of `panels` (those without one are left
// out) as a grid of `columns` tiles, each the screenshot scaled to
// `tileWidth` points wide with its name written under it (red for a panel with
// faults). A screenshot that cannot be read leaves its tile grey with the
// name. False when no panel has a screenshot.
bool composeContactSheet(
    const std::vector<LookedPanel>& panels, int columns, int tileWidth, engine::CCImage& sheet);
