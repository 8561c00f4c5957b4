#pragma once

#include <string>

#include "game/foundation/json/JsonBox.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/text/LabelText.h"

namespace engine {
class CCNode;
class CCSpriteFrame;
}  // namespace engine

// How the item panels read the player's items and the item and skill tables.
// Everything here only reads: a missing item, row or column reads as null,
// "" or 0 and is never inserted, so a panel shows empty texts instead of
// failing.
namespace itemrecords {

// The player's server data and its "item" object (keyed by uuid).
const JsonBox::JsonValue& player();
const JsonBox::JsonValue& items();
// The player's item `uuid`; null when the player holds no such item.
const JsonBox::JsonValue& item(const std::string& uuid);
// The item table's row of kind `iid`, the skill table's row of `skillId`;
// null when the table has none.
const JsonBox::JsonValue& itemRow(const std::string& iid);
const JsonBox::JsonValue& skillRow(const std::string& skillId);
// The item table's row of the player's item `uuid`.
const JsonBox::JsonValue& rowOfItem(const std::string& uuid);

// The member `key` + the language suffix of `row`, as text.
std::string localized(const JsonBox::JsonValue& row, const std::string& key);
// A text column converted as the C library does: "" or a missing column is 0.
int intColumn(const JsonBox::JsonValue& value);
float fractionColumn(const JsonBox::JsonValue& value);

// The flat bonus of an item's evolution: 0 when it was never evolved.
int evolutionBonus(const JsonBox::JsonValue& item);
// The evolution level: 0 when it was never evolved.
int evolutionLevel(const JsonBox::JsonValue& item);

// A horse's speed and troops at its level, with the evolution bonus:
// trunc(base + growth × (lv − 1)) + bonus, in single precision.
int horseSpeed(const JsonBox::JsonValue& item, const JsonBox::JsonValue& row);
int horseTroops(const JsonBox::JsonValue& item, const JsonBox::JsonValue& row);

// Whether the row's kind is a horse ("type" "20"), forged equipment ("1"),
// an evolution material ("8" with "equip"."subtype" "15").
bool isHorseRow(const JsonBox::JsonValue& row);
bool isEquipmentRow(const JsonBox::JsonValue& row);
bool isEvolutionMaterialRow(const JsonBox::JsonValue& row);

// Sprite frames by name from the frame cache; null when missing.
engine::CCSpriteFrame* frameNamed(const std::string& name);
// The rarity frame of a row: "item___rare" + "equip"."rare" + ".png", else
// "item___rare0.png"; null when the sheet holds neither.
engine::CCSpriteFrame* rarityFrame(const JsonBox::JsonValue& row);
// Gives a sprite node the frame when both exist; true when it did.
bool setFrame(engine::CCNode* sprite, engine::CCSpriteFrame* frame);
// The uuid a node keeps as its user object; "" when it keeps none.
std::string uuidOfNode(engine::CCNode* node);

// The produce panels' effects view (its tag on the panel) and cells in a row
// of their item lists.
constexpr int kEffectsViewTag = 100;
constexpr int kCellsPerRow = 3;

}  // namespace itemrecords
