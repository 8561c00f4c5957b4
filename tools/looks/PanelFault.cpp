/*
 * Builds a node's path by climbing its parents up to the panel, one step per level, and formats a
 * finished fault as one line.
 */
#include "tools/looks/PanelFault.h"

#include "engine/scene/CCNode.h"
#include "game/ui/panels/PanelNodes.h"

using namespace engine;

std::string panelNodeStep(CCNode* node, std::size_t index)
{
    std::string step = panelcheck::className(node) + "[" + std::to_string(index) + "]";
    if (node->getTag() != -1)
        step += "#" + std::to_string(node->getTag());
    return step;
}

std::string panelNodePath(CCNode* panel, CCNode* node)
{
    std::string path;
    CCNode* at = node;
    for (; at && at != panel; at = at->getParent()) {
        std::size_t index = 0;
        if (CCNode* parent = at->getParent()) {
            // Counts earlier arrivals, not drawing position: a child with two siblings that
            // arrived before it is [2] even when it is drawn first.
            for (CCNode* sibling : panelcheck::drawnChildren(parent))
                index += sibling->getOrderOfArrival() < at->getOrderOfArrival() ? 1 : 0;
        }
        path = "/" + panelNodeStep(at, index) + path;
    }
    // The panel itself gives only its class name, without index or tag.
    return (at ? panelcheck::className(at) : std::string()) + path;
}

std::string describeFault(const PanelFault& fault)
{
    return fault.kind + " at " + fault.node + ": " + fault.detail;
}
