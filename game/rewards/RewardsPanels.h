#pragma once

#include <string>

#include "engine/base/CCHandlers.h"
#include "game/foundation/json/JsonBox.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/text/LabelText.h"

namespace engine {
class CCNode;
class CCObject;
class CCSprite;
}  // namespace engine

// What the rewards panels share: read-only views of the tables (a missing
// member reads as null and is never inserted), texts, pictures that fall back
// to the missing-texture picture, the item slots of the reward rows and the
// way a panel finds the city HUD it sits on.
namespace rewardspanels {

// The item table's row of `id`; a shared null when there is none.
const JsonBox::JsonValue& itemRow(const std::string& id);
// The member `key` + language suffix of `row`, as text ("" when missing).
std::string localized(const JsonBox::JsonValue& row, const std::string& key);
// Text or a whole number as text; "" for anything else.
std::string textOf(const JsonBox::JsonValue& value);
// The leading digits of a text (or a whole number) as a number; 0 when there
// are none.
int leadingNumber(const JsonBox::JsonValue& value);

// The child with `tag` of `node`, null when either is missing.
engine::CCNode* childOf(engine::CCNode* node, int tag);

// An item's picture "item/<file>" from the download folder; the
// missing-texture picture when `file` is "" or "0" or cannot be read.
engine::CCSprite* itemPicture(const std::string& file);

// The city HUD among `node`'s ancestors, nearest first; null when it sits on
// none.
engine::CCNode* cityHudAbove(engine::CCNode* node);

// Fills an item slot of a reward row from the row's item object ("id",
// "count"): the icon in place of the slot's placeholder (tag 4), the count
// (tag 5) drawn over it, the name (tag 2) and the description button (tag 1,
// its child 5) with `handler` on `target` and the item id as its user
// object. An item id "" or "0" leaves the slot as the layout drew it; false
// then.
bool fillItemSlot(engine::CCNode* slot, const JsonBox::JsonValue& item, engine::CCObject* target,
    engine::CCMenuHandler handler);

// The description of the item a slot button carries (its user object); ""
// when it carries none or the item is unknown.
std::string itemDescriptionOf(engine::CCObject* button);

}  // namespace rewardspanels
