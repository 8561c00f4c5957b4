#pragma once

// The buttons a finger can press on the screen now, and the panels that
// hold them: what the looks that tap through a panel, or press an action's
// button again, aim at and name.
#include <string>
#include <vector>

#include "engine/base/CCGeometry.h"

namespace engine {
class CCNode;
}

namespace roadkit {

// The shown buttons at or under `root` a finger can press now (a menu item
// enabled in an enabled menu, an enabled control), in the order of the tree.
std::vector<engine::CCNode*> pressableButtons(engine::CCNode* root);
// Whether `at` (design points) lies in what every clipped window above
// `node` shows.
bool unclippedAt(engine::CCNode* node, const engine::CCPoint& at);
// The panel of its own class (a panel binding) at or above `node`; null
// when none holds it.
engine::CCNode* holdingPanel(engine::CCNode* node);
// That panel's class, "the screen" when none holds `node`.
std::string holdingPanelName(engine::CCNode* node);
// The nodes at or under `root` in the order they are drawn: each before
// its children, the children by z order, then by arrival.
std::vector<engine::CCNode*> inDrawingOrder(engine::CCNode* root);
// The pressable button a finger at `at` meets first under `root`: of those
// whose box holds the point where no clipped window hides it, the one drawn
// last. Null when none does.
engine::CCNode* buttonAt(engine::CCNode* root, const engine::CCPoint& at);

}  // namespace roadkit
