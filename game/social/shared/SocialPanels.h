#pragma once

#include <string>

#include "game/foundation/json/JsonBox.h"
#include "game/ui/text/LabelText.h"

namespace engine {
class CCNode;
class CCSprite;
}  // namespace engine

// What the social panels share: read-only views of the player's data and the
// tables (a missing member reads as null and is never inserted), a player's
// portrait, the text of labels found by tag, and the centring point of the
// panels placed by hand.
namespace socialpanels {

const JsonBox::JsonValue& player();
std::string languageSuffix();
// An integer member of a player object: 0 when missing or not an integer.
int intOf(const JsonBox::JsonValue& value);
// A whole number given as a number or as decimal text.
int numberOf(const JsonBox::JsonValue& value);
// The identifier a player object names: "uuid", or "uid" when it has none.
std::string playerIdOf(const JsonBox::JsonValue& player);

// The samurai table's row of samurai id `sid` by the table's "dict" index (a
// missing id is position 0, the first row).
const JsonBox::JsonValue& samuraiRowByIndex(const std::string& sid);
// A sprite of the leader's portrait "char/" + the row's "Samurai_Ani2" from the
// download folder; null when it cannot be read.
engine::CCSprite* portraitOf(const std::string& sid);

// Scales a portrait so that it fits `width` × `height` whole (the pictures
// are drawn for other screens, larger than the lists' frames).
void fitInto(engine::CCNode* sprite, float width, float height);

// A message or mail row takes the height of the text it shows: the row
// grows or shrinks by `growth`, its marks and text area keep their distance
// from its top (`markGrowth` for the unread mark and the date, `growth` for
// the area), and its background (the row's first child) is stretched over
// the new height, so the rows of a list never overlap and every text stays
// on its own row.
void fitRowToText(engine::CCNode* row, engine::CCNode* area, float growth, float markGrowth);

// The child of `node` with `tag`, or null for a null node.
engine::CCNode* childOf(engine::CCNode* node, int tag);
void show(engine::CCNode* node, bool visible);
// Enables or disables a menu item.
void enable(engine::CCNode* item, bool enabled);

// Where a panel placed by hand goes: the design rectangle centred in the
// window.
float handX();
float handY();

// "%Y-%m-%d %H:%M:%S" of a time in seconds, local time.
std::string loginTimeText(long long seconds);
// "%Y/%m/%d %H:%M" of a time in seconds, local time: when a mail or a
// message of the lists was written.
std::string rowTimeText(long long seconds);

// The node `generations` parents up; null past the top.
engine::CCNode* ancestor(engine::CCNode* node, int generations);
// The leaderboard table's rows.
const JsonBox::JsonValue& boards();

}  // namespace socialpanels
