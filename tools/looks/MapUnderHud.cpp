/*
 * Finds pieces of the map that cover the HUD or show through its texts. collectMapShown flattens
 * each tree into a list of visible pictures and texts with their boxes cut to what can be seen,
 * and checkMapUnderHud then compares every map piece with the HUD parts until one gives a fault.
 */
#include "tools/looks/MapUnderHud.h"

#include <algorithm>
#include <string>

#include "engine/scene/CCNode.h"
#include "game/ui/panels/PanelNodes.h"

using namespace engine;
using namespace panelcheck;

namespace {

// The box is the visible share, which can be smaller than the node's own. The node is a plain
// pointer, so the trees must stay unchanged while the lists are in use.
struct MapShownNode {
    CCNode* node;
    CCRect box;
    std::string path;
};

// What shows under `node` on the screen: visible pictures and texts, each
// with the part of its box its clipped windows let through.
void collectMapShown(CCNode* node, const std::string& path, CCRect window, std::vector<MapShownNode>& shown)
{
    // Returning here drops the whole branch, so a visible child of a hidden node is not collected.
    if (!node->isVisible())
        return;
    const CCRect box = screenBox(node);
    const bool showsItself =
        isPicture(node) || (panelcheck::textOf(node) && !blank(panelcheck::textOf(node)));
    if (showsItself && hasSize(node) && touches(box, window)) {
        const float left = std::max(box.getMinX(), window.getMinX());
        const float bottom = std::max(box.getMinY(), window.getMinY());
        const float right = std::min(box.getMaxX(), window.getMaxX());
        const float top = std::min(box.getMaxY(), window.getMaxY());
        shown.push_back({node, CCRect(left, bottom, right - left, top - bottom), path});
    }
    if (clipsChildren(node)) {
        // A clipping node outside the current window can show nothing below it, so its branch is
        // left out.
        if (!touches(box, window))
            return;
        const float left = std::max(box.getMinX(), window.getMinX());
        const float bottom = std::max(box.getMinY(), window.getMinY());
        // The window was passed by value, so narrowing it affects this node's children but not its
        // siblings. Inside a window from 100 to 500, a child from 450 to 600 is kept as 450 to
        // 500.
        window = CCRect(left, bottom, std::min(box.getMaxX(), window.getMaxX()) - left,
            std::min(box.getMaxY(), window.getMaxY()) - bottom);
    }
    std::vector<CCNode*> children = drawnChildren(node);
    for (size_t i = 0; i < children.size(); ++i)
        collectMapShown(
            children[i], path + "/" + className(children[i]) + "[" + std::to_string(i) + "]", window, shown);
}

}  // namespace

std::vector<PanelFault> checkMapUnderHud(CCNode* map, CCNode* hud, const CCSize& screen)
{
    std::vector<PanelFault> faults;
    if (!map || !hud)
        return faults;
    // Both walks start from the screen, so the ground test further down weighs only the visible
    // area. On a 960 × 640 screen a 480 × 320 piece already counts as ground, since 153600 × 4
    // equals 614400.
    const CCRect whole(0, 0, screen.width, screen.height);
    std::vector<MapShownNode> world;
    std::vector<MapShownNode> over;
    collectMapShown(map, className(map), whole, world);
    collectMapShown(hud, className(hud), whole, over);
    for (const MapShownNode& piece : world) {
        for (const MapShownNode& part : over) {
            if (!touches(piece.box, part.box))
                continue;
            if (drawnOver(piece.node, part.node)) {
                faults.push_back({"map drawn over the HUD", piece.path,
                    className(piece.node) + " " + formatRect(piece.box) + " over " + part.path + " " +
                        formatRect(part.box)});
                // One fault per map piece is enough; the remaining HUD parts are not compared with
                // it.
                break;
            }
            // A text of the HUD with nothing of its own behind it shows the
            // map through its letters.
            // The world's ground lies under everything.
            if (!panelcheck::textOf(part.node) || !isPicture(piece.node) ||
                area(piece.box) * 4 >= area(whole))
                continue;
            const CCPoint middle(part.box.getMidX(), part.box.getMidY());
            bool backed = false;
            // Only a HUD node without text, drawn before this text and lying under its middle,
            // counts as backing.
            for (const MapShownNode& behind : over)
                backed = backed ||
                    (behind.node != part.node && !panelcheck::textOf(behind.node) &&
                        behind.box.containsPoint(middle) && drawnOver(part.node, behind.node));
            // A piece that merely touches the text's edge is passed over, and the search goes on
            // with the next part.
            if (!backed && piece.box.containsPoint(middle)) {
                faults.push_back({"map drawn over the HUD", piece.path,
                    className(piece.node) + " " + formatRect(piece.box) + " shows through " + part.path +
                        " \"" + panelcheck::textOf(part.node) + "\" " + formatRect(part.box)});
                break;
            }
        }
    }
    return faults;
}
