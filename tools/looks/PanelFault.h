#pragma once
// A fault a player would see on a panel, as the panel checks tell it (the
// boxes of PanelCheck.h, the pictures of PanelLooks.h, the city's map of
// MapUnderHud.h, the words of PanelWords.h), and how it names its node.

#include <cstddef>
#include <string>

namespace engine {
class CCNode;
}  // namespace engine

struct PanelFault {
    std::string kind;  // one of the kinds its check lists
    // The path from the panel: class names, each with its index among its
    // siblings in the order they were added (for a layout file's nodes, the
    // place among the description's children) and its tag when it has one:
    // "MVassal/CCMenu[3]/CCMenuItemImage[0]#12".
    std::string node;
    std::string detail;  // the text and the rectangles involved
};

// One step of a fault's path: `node`'s class, `index` (its place among its
// siblings in the order they were added) and its tag when it has one.
std::string panelNodeStep(engine::CCNode* node, std::size_t index);

// The path of `node` from `panel` as a fault names it (`node` itself when it
// is not under `panel`).
std::string panelNodePath(engine::CCNode* panel, engine::CCNode* node);

// One line: "<kind> at <node>: <detail>".
std::string describeFault(const PanelFault& fault);
