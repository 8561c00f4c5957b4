#pragma once
// The rows of a scrolling list against the list's own size: a row of a list
// that scrolls up and down must lie within the list's width, one of a list
// that scrolls sideways within its height. What sticks out is cut at the
// list's edge when the list clips, and spills over the panel when it does
// not; scrolling never brings it into view. A row's extent is that of
// everything it shows (pictures, texts, buttons' faces), whatever the size
// its node was given, and every row is looked at, scrolled into view or not.
//
//   "row wider than its list"   (or "row taller than its list" for a list
//                               that scrolls sideways)

#include <string>
#include <vector>

#include "tools/looks/PanelFault.h"

namespace engine {
class CCNode;
}  // namespace engine

// The faults of the rows of `list` (an HGVList or an HGHList; nothing for
// another node), told at `path`, the list's own.
std::vector<PanelFault> checkListRows(engine::CCNode* list, const std::string& path);
