#pragma once
// The item cell row "menu_bag_item.ccbi" the bag's lists share: four cells,
// each with a highlight (tag 1), name (2), level (3), menu (4) holding the
// button (5), icon frame (6), lock mark (7), count (8) and equipped mark (9).

#include <string>

#include "engine/base/CCHandlers.h"
#include "game/foundation/json/JsonBox.h"

namespace engine {
class CCNode;
class CCObject;
}  // namespace engine

// The item table's row of an id; a row the table lacks reads as empty texts
// and zeros.
const JsonBox::JsonValue& itemTableRow(const std::string& iid);

// Fills a cell for the player's entry `entry` under `key`: the button's
// handler and the key as its user object, the icon frame shown with the
// item's picture in its rarity's frame, the name, "Lv." and the count.
void fillItemCell(engine::CCNode* cell, const std::string& key, const JsonBox::JsonValue& entry,
    engine::CCObject* target, engine::CCMenuHandler handler);

// The cell's button (tag 4, then 5); null when the cell has none.
engine::CCNode* itemCellButton(engine::CCNode* cell);
