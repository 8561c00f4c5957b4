#pragma once
// The steps that put an item of the bag on a samurai from the samurai
// detail's equipment tab: the tour's drag and unload
// (visits/samurai_equipment.cpp) and the days road's worn item taken off
// by its button (roads/days/DaysEquipment.cpp) both begin with them.
#include <map>
#include <memory>
#include <string>

#include "app/desktop/roadkit/Visit.h"

namespace engine {
class CCNode;
}  // namespace engine

struct EquipmentDragState {
    std::string key, item, slot, before;
    std::map<std::string, std::string> worn;  // slot to item before the drag
};

// A row of the samurai list picked, its detail opened, an item of the
// equipment tab dragged onto a slot and the reply awaited; `state` holds
// the samurai, the item, the slot and what it held before.
void equipSteps(Visit& action, const std::shared_ptr<EquipmentDragState>& state, engine::CCNode* hud);
