/*
 * Finds the buttons that can be pressed in a node tree and the one a point on the screen would
 * hit. buttonAt joins the parts: it gathers the pressable buttons, walks the tree in drawing order
 * and keeps the last button whose box and clipping windows hold the point. The holdingPanel
 * functions climb the parents instead, to name the panel a node belongs to.
 */
#include "app/desktop/roadkit/PressableButtons.h"

#include <unordered_set>

#include "app/desktop/roadkit/SceneNodes.h"
#include "engine/menus/CCMenu.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/ui/CCControl.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelNodes.h"

using namespace engine;

namespace roadkit {

namespace {

// A button a finger can press now: shown, enabled, in an enabled menu.
bool pressableNow(CCNode* node)
{
    if (!panelcheck::shownWithParents(node) || !panelcheck::hasSize(node))
        return false;
    // An item whose parent is no CCMenu is judged by its own enabled state alone.
    if (auto* item = dynamic_cast<CCMenuItem*>(node)) {
        auto* menu = dynamic_cast<CCMenu*>(item->getParent());
        return item->isEnabled() && (!menu || menu->isEnabled());
    }
    if (auto* control = dynamic_cast<extension::CCControl*>(node))
        return control->isEnabledState();
    return false;
}

void collectPressableButtons(CCNode* node, std::vector<CCNode*>& buttons)
{
    // A hidden node hides what is under it, so the whole branch is left out.
    if (!node || !node->isVisible())
        return;
    if (pressableNow(node))
        buttons.push_back(node);
    // The walk goes on below a button too, so buttons nested in one another are all listed.
    eachChild(node, [&](CCNode* child) { collectPressableButtons(child, buttons); });
}

void collectInDrawingOrder(CCNode* node, std::vector<CCNode*>& nodes)
{
    nodes.push_back(node);
    for (CCNode* child : panelcheck::drawnChildren(node))
        collectInDrawingOrder(child, nodes);
}

}  // namespace

std::vector<CCNode*> pressableButtons(CCNode* root)
{
    std::vector<CCNode*> buttons;
    collectPressableButtons(root, buttons);
    return buttons;
}

bool unclippedAt(CCNode* node, const CCPoint& at)
{
    // Starts at the parent: a node's own clipping limits its children, not itself. A null node has
    // no windows above it and counts as unclipped.
    for (CCNode* n = node ? node->getParent() : nullptr; n; n = n->getParent())
        if (panelcheck::clipsChildren(n) && !panelcheck::screenBox(n).containsPoint(at))
            return false;
    return true;
}

CCNode* holdingPanel(CCNode* node)
{
    for (CCNode* n = node; n; n = n->getParent())
        if (dynamic_cast<PanelBinding*>(n))
            return n;
    return nullptr;
}

std::string holdingPanelName(CCNode* node)
{
    CCNode* panel = holdingPanel(node);
    return panel ? classOf(panel) : "the screen";
}

std::vector<CCNode*> inDrawingOrder(CCNode* root)
{
    std::vector<CCNode*> nodes;
    if (root)
        collectInDrawingOrder(root, nodes);
    return nodes;
}

CCNode* buttonAt(CCNode* root, const CCPoint& at)
{
    const std::vector<CCNode*> pressable = pressableButtons(root);
    const std::unordered_set<CCNode*> buttons(pressable.begin(), pressable.end());
    CCNode* found = nullptr;
    // Later nodes are drawn over earlier ones, so each match replaces the one before. Only buttons
    // are weighed; a plain node drawn on top does not hide them here.
    for (CCNode* node : inDrawingOrder(root))
        if (buttons.count(node) && panelcheck::screenBox(node).containsPoint(at) && unclippedAt(node, at))
            found = node;
    return found;
}

}  // namespace roadkit
