#pragma once
// What the panel checks (tools/looks/) and the panels' own guards ask
// of a panel's nodes: their boxes on the screen, their texts and pictures,
// in the order they are drawn.

#include <string>
#include <vector>

#include "engine/base/CCGeometry.h"

#include "engine/base/CCArray.h"
#include "engine/scene/CCNode.h"

namespace panelcheck {

// Half a point: the rounding of centred placements.
constexpr float kTolerance = 0.5f;

// The node's class without its namespace.
std::string className(const engine::CCNode* node);
// "(x, y, w × h)", to a tenth of a point.
std::string formatRect(const engine::CCRect& rect);
// The node's content box in screen points.
engine::CCRect screenBox(engine::CCNode* node);
bool inside(const engine::CCRect& inner, const engine::CCRect& outer);
// Overlap by more than the tolerance on both axes.
bool touches(const engine::CCRect& a, const engine::CCRect& b);
float area(const engine::CCRect& rect);
bool hasSize(engine::CCNode* node);
// The children in drawing order: z order, then order of arrival.
std::vector<engine::CCNode*> drawnChildren(engine::CCNode* node);
// A text's string; null for nodes that are not texts.
const char* textOf(engine::CCNode* node);
// Null, empty or only white space.
bool blank(const char* text);
// A visible sprite, nine-slice picture or coloured layer of a size, not fully
// transparent; texts are not pictures.
bool isPicture(engine::CCNode* node);
// A visible animated figure (a campaign enemy, a troop model) with the quads
// of a frame to draw: its content size says nothing of what it shows.
bool isFigure(engine::CCNode* node);
// A clipped window (a scroll view, pages, a list that clips): what it holds
// shows only inside its box.
bool clipsChildren(engine::CCNode* node);
// The largest picture shown under `node` (the node itself included), in
// screen points, among those of an area less than `lessThan`; what a clipped
// window holds counts only through the window's own pictures. Empty when
// there is none.
engine::CCRect largestPicture(engine::CCNode* node, float lessThan = 1e30f);
// Whether something shown under `node` (the node itself included), a
// picture or a text that is not blank, lies at `at` (screen points); what a
// clipped window holds counts only inside the window.
bool showsAt(engine::CCNode* node, const engine::CCPoint& at);
// Whether `node` and every node above it are visible (so it is drawn when
// its tree is); false for a null node.
bool shownWithParents(engine::CCNode* node);
// The first child of `node` of class T (a guard, a tie, a mark the node was
// given), or null.
template <class T> T* childOfClass(engine::CCNode* node)
{
    engine::CCArray* children = node ? node->getChildren() : nullptr;
    for (unsigned i = 0; children && i < children->count(); ++i)
        if (auto* child = dynamic_cast<T*>(children->objectAtIndex(i)))
            return child;
    return nullptr;
}
// Whether `node` is `ancestor` or lies under it.
bool isUnder(engine::CCNode* node, engine::CCNode* ancestor);
// Whether `node` is drawn after (over) `panel` on the same tree; a node under
// the panel counts when its z order puts it after the panel itself.
bool drawnOver(engine::CCNode* node, engine::CCNode* panel);

}  // namespace panelcheck
