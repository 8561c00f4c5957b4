#pragma once

#include <string>

#include "game/foundation/json/JsonBox.h"

namespace engine {
class CCNode;
class CCSprite;
class CCSpriteFrame;
}  // namespace engine

// What the samurai panels share: read-only views of the player's data and the
// tables (a missing member reads as null and is never inserted), the reply
// steps every handler ends with, and picture helpers that leave a sprite as
// the layout drew it when a file or frame is missing.
namespace samuraipanels {

// The player's server data, read only.
const JsonBox::JsonValue& player();
// The row of `id` among `rows`; a shared null when there is none.
const JsonBox::JsonValue& rowOf(const JsonBox::JsonValue& rows, const std::string& id);
// The samurai base table's rows, the item table's rows.
const JsonBox::JsonValue& samuraiRows();
const JsonBox::JsonValue& itemRows();
std::string languageSuffix();
// The member `key` + language suffix of `row`, as text ("" when missing).
std::string localized(const JsonBox::JsonValue& row, const std::string& key);

// The display frame of a sprite made from the image file `path`, or null.
engine::CCSpriteFrame* frameOfFile(const std::string& path);
// The display frame named `name` in the sprite-frame cache, or null.
engine::CCSpriteFrame* frameNamed(const std::string& name);
// Gives `sprite` the frame when both exist; true when it did.
bool setFrame(engine::CCNode* sprite, engine::CCSpriteFrame* frame);
// Sets the text of a label child; nothing when the node is no label.
void setLabel(engine::CCNode* label, const std::string& text);

}  // namespace samuraipanels
