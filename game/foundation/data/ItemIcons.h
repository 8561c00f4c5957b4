#pragma once

#include "game/foundation/json/JsonBox.h"

#include <string>

namespace engine {
class CCSprite;
}

// The icon of an item: its rarity frame from the sheet "ui/programmable.plist"
// with the item's downloaded picture centred inside, anchored at its centre,
// and the id it was made for as its user object (a CCString). An item the
// tables lack, or a sheet without even the plain frame, gives an empty sprite
// (with the same anchor and user object) and one log line.
engine::CCSprite* createItemIcon(const std::string& itemId);
// The icon of the player's item `uuid` with its evolution badge on top; the
// user object holds the uuid.
engine::CCSprite* createOwnedItemIcon(const std::string& uuid);
// The same, the item taken from `items` (keyed by uuid).
engine::CCSprite* createOwnedItemIcon(const JsonBox::JsonValue& items, const std::string& uuid);
