#pragma once
// The item cell row "menu_bag_item.ccbi" the bag's lists share: four cells,
// each with a highlight (tag 1), name (2), level (3), menu (4) holding the
// button (5), icon frame (6), lock mark (7), count (8) and equipped mark (9).

#include <string>
#include <vector>

#include "engine/base/CCHandlers.h"
#include "game/foundation/json/JsonBox.h"

namespace engine {
class CCNode;
class CCObject;
}  // namespace engine
class HGVList;

// Cells in a row.
constexpr int kCellsPerRow = 4;

// The language suffix of the tables' text columns ("name" + suffix()).
std::string suffix();

// Gives a sprite node the frame `frameName` of the frame cache when both
// exist; true when it did.
bool setFrame(engine::CCNode* node, const std::string& frameName);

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
// The cells of `list`'s built rows, row by row: each row's content (its
// child 0) holds four.
std::vector<engine::CCNode*> builtItemCells(HGVList* list);
// Whether the cell shows its lock mark: a slot still to be unlocked.
bool isItemCellLocked(engine::CCNode* cell);
// The button of the built cell that holds the player's entry `key`; null
// when no built cell does.
engine::CCNode* itemCellButtonOf(HGVList* list, const std::string& key);
