/*
 * Finds the rows of a scrolling list whose contents stick out across the direction it scrolls in.
 * checkListRows works out the direction from the list's type, then shownExtent gathers each row's
 * visible texts and pictures into one screen box through unite, and that box is compared with the
 * list's own.
 */
#include "tools/looks/ListRows.h"

#include <algorithm>

#include "engine/base/CCArray.h"
#include "engine/scene/CCNode.h"
#include "game/ui/lists/HGHList.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/PanelNodes.h"

using namespace engine;
using namespace panelcheck;

namespace {

// `box` taken into `extent`, which holds nothing yet unless `found`.
void unite(CCRect* extent, const CCRect& box, bool* found)
{
    // The first box replaces the extent, because uniting with an unset one would stretch it to the
    // origin. After that, 10 to 50 and 40 to 90 give 10 to 90.
    if (*found) {
        const float left = std::min(extent->getMinX(), box.getMinX());
        const float bottom = std::min(extent->getMinY(), box.getMinY());
        const float right = std::max(extent->getMaxX(), box.getMaxX());
        const float top = std::max(extent->getMaxY(), box.getMaxY());
        *extent = CCRect(left, bottom, right - left, top - bottom);
    } else {
        *extent = box;
    }
    *found = true;
}

// The screen box of everything `node` shows below it, hidden branches left
// out; false when it shows nothing.
bool shownExtent(CCNode* node, CCRect* extent)
{
    bool found = false;
    for (CCNode* child : drawnChildren(node)) {
        if (!child->isVisible())
            continue;
        // A node with a text is judged by that text alone, so a blank one adds nothing even if it
        // also passes as a picture.
        const char* text = textOf(child);
        if (((text && !blank(text)) || (!text && isPicture(child))) && hasSize(child))
            unite(extent, screenBox(child), &found);
        // Children are searched even when the child itself was counted, as they may reach beyond
        // its box.
        CCRect inner;
        if (shownExtent(child, &inner))
            unite(extent, inner, &found);
    }
    return found;
}

}  // namespace

std::vector<PanelFault> checkListRows(CCNode* list, const std::string& path)
{
    std::vector<PanelFault> faults;
    HGVList* upAndDownList = dynamic_cast<HGVList*>(list);
    const bool upAndDown = upAndDownList != nullptr;
    // Any other node, or null, fails both casts and gets an empty result, so callers may pass
    // nodes without checking their type.
    HGDragList* rows = upAndDown ? static_cast<HGDragList*>(upAndDownList) : dynamic_cast<HGHList*>(list);
    if (!rows || !rows->getContainer())
        return faults;
    const CCRect window = screenBox(list);
    std::vector<CCNode*> all = drawnChildren(rows->getContainer());
    for (std::size_t index = 0; index < all.size(); ++index) {
        CCNode* row = all[index];
        CCRect extent;
        // A clipping list hides the rows scrolled out of its window: what
        // they hold still shows once they scroll in.
        if (!shownExtent(row, &extent))
            continue;
        // Only the sides across the scrolling are compared. With a list from 0 to 300 and a row
        // from 20 to 340, the right side is 40 over, a fault if kTolerance is smaller.
        const bool out = upAndDown ? extent.getMinX() < window.getMinX() - kTolerance ||
                extent.getMaxX() > window.getMaxX() + kTolerance
                                   : extent.getMinY() < window.getMinY() - kTolerance ||
                extent.getMaxY() > window.getMaxY() + kTolerance;
        if (!out)
            continue;
        // The index counts skipped rows too, so it stays the row's place in drawnChildren.
        faults.push_back(PanelFault {upAndDown ? "row wider than its list" : "row taller than its list",
            path + "/row " + std::to_string(index),
            "the row shows " + formatRect(extent) + ", the list is " + formatRect(window)});
    }
    return faults;
}
