/*
 * Turns what a panel tour found into text, totals and a contact sheet, working on plain data apart
 * from the image files it names. faultsInLog makes fault lines from log lines; panelLines and
 * countPanels read the finished LookedPanel entries, and panelSummaryLine words the totals. A
 * non-empty skipped text outranks faults in both printing and counting.
 */
#include "app/desktop/roadkit/PanelReport.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/platform/CCImage.h"

using namespace engine;

// Faults come out grouped by kind, not in log order: files first, then keys, then one line for all
// null children together.
std::vector<std::string> faultsInLog(const std::vector<std::string>& lines)
{
    // What a line names between `start` and `end` (or the line's end), each
    // name once: a file asked for again and again is still one missing file.
    auto collect = [](const std::string& line, const std::string& start, const std::string& end,
                       std::vector<std::string>& names) {
        const std::size_t at = line.find(start);
        if (at == std::string::npos)
            return;
        const std::size_t from = at + start.size();
        // From "Get data from file(a.png) failed" this takes "a.png"; without the end marker the
        // name runs to the end of the line.
        const std::size_t to = line.find(end, from);
        const std::string name = line.substr(from, to == std::string::npos ? std::string::npos : to - from);
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    };
    std::vector<std::string> files;
    // A caption that names a key the string table lacks shows the key.
    std::vector<std::string> keys;
    int nullChildren = 0;
    for (const std::string& line : lines) {
        collect(line, "Get data from file(", ") failed", files);
        collect(line, "layout text: no string for \"", "\"", keys);
        if (line.find("child is null") != std::string::npos)
            ++nullChildren;
    }
    std::vector<std::string> faults;
    for (const std::string& path : files)
        faults.push_back("missing file: " + path);
    for (const std::string& name : keys)
        faults.push_back("caption without its text: @" + name);
    if (nullChildren > 0)
        faults.push_back(
            "child is null: " + std::to_string(nullChildren) + (nullChildren == 1 ? " time" : " times"));
    return faults;
}

std::string panelLines(const LookedPanel& panel)
{
    if (!panel.skipped.empty())
        return "tour: skipped  " + panel.name + ": " + panel.skipped + "\n";
    if (panel.faults.empty())
        return "tour: ok        " + panel.name + "\n";
    const std::size_t n = panel.faults.size();
    std::string text =
        "tour: " + std::to_string(n) + (n == 1 ? " fault   " : " faults  ") + panel.name + "\n";
    for (const std::string& fault : panel.faults)
        text += "        - " + fault + "\n";
    return text;
}

const char* const kNotSeenFault = "not on the screen: ";

// A clean panel, one with two ordinary faults, one with only a not-seen fault and one skipped give
// panels 2, notSeen 1, skipped 1, withFaults 2 and faults 3.
PanelCount countPanels(const std::vector<LookedPanel>& panels)
{
    PanelCount count;
    for (const LookedPanel& panel : panels) {
        if (!panel.skipped.empty()) {
            ++count.skipped;
            continue;
        }
        bool seen = true;
        // One fault that starts with kNotSeenFault is enough to take the visit out of the panels
        // looked at, wherever it stands in the list.
        for (const std::string& fault : panel.faults)
            seen = seen && fault.rfind(kNotSeenFault, 0) != 0;
        if (seen)
            ++count.panels;
        else
            ++count.notSeen;
        // Visits that were not seen still add their faults here, so withFaults can be greater than
        // panels.
        count.faults += static_cast<int>(panel.faults.size());
        if (!panel.faults.empty())
            ++count.withFaults;
    }
    return count;
}

std::string panelSummaryLine(const PanelCount& count)
{
    return "tour: " + std::to_string(count.panels) + " panels looked at, " +
        std::to_string(count.withFaults) + " with faults, " + std::to_string(count.faults) +
        (count.faults == 1 ? " fault" : " faults") + "; " + std::to_string(count.skipped) + " skipped" +
        (count.notSeen > 0 ? ", " + std::to_string(count.notSeen) + " not on the screen" : std::string());
}

std::vector<ContactSheet::Name> contactSheetNames(const std::vector<LookedPanel>& panels)
{
    std::vector<ContactSheet::Name> names;
    for (const LookedPanel& panel : panels)
        if (!panel.screenshot.empty())
            names.push_back({panel.name, !panel.faults.empty()});
    return names;
}

bool composeContactSheet(const std::vector<LookedPanel>& panels, int columns, int tileWidth, CCImage& sheet)
{
    // Refused before any screenshot is added; the sheet is left as it came.
    if (columns < 1 || tileWidth < 8)
        return false;
    ContactSheet tiles(columns, tileWidth);
    for (const LookedPanel& panel : panels)
        if (!panel.screenshot.empty())
            tiles.addFile(panel.screenshot);
    // contactSheetNames leaves out the same panels as the loop above. The two conditions must stay
    // alike, or names would end up under other panels' tiles.
    return tiles.compose(contactSheetNames(panels), sheet);
}
