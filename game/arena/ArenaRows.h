#pragma once

#include <string>

#include "engine/base/CCHandlers.h"
#include "game/foundation/json/JsonBox.h"

namespace engine {
class CCLabelTTF;
class CCNode;
class CCObject;
class CCSprite;
}  // namespace engine

// What the arena's mode panels share: the formation strip under the list, the
// rows of "arena_list_item.ccbi" that show a rival (or the player), and the
// check that the formation's wounds can be healed before a battle.

// The formation strip: `formation` holds nine slots tagged 0 … 8. Each slot
// gets a "menu_form_samuri_item.ccbi" item (read for `owner` once, tag 0)
// showing the samurai the player set there; the slot shows only when the
// chosen formation opens it, with the lock frame above the formation's level.
// A slot once locked keeps the lock frame.
void refreshFormationStrip(engine::CCNode* formation, engine::CCObject* owner);

// The missing HP of the formation's samurai.
int formationWoundTotal();
// Whether a battle needs the warning first: wounds the population cannot heal.
bool formationNeedsWarning();

// The children of a list row by tag.
struct ArenaRow {
    enum Tag {
        kButton = 1,  // its child 1 is the row's button
        kMarkA = 2,
        kMarkB = 4,
        kName = 5,
        kLevel = 6,
        kFigures = 7,  // children 1 … 4: captions and values
        kHiddenA = 8,
        kHiddenB = 9,
        kInfo = 10,  // its child 1 is the info button
        kInfoBack = 11,
        kPlace = 12,
        kPortraitHolder = 13,
        kPortrait = 14,
    };
};

// A name in a row's label: shrunk by 3 points while wider than `width` / s;
// a name holding a four-byte character is drawn one `font` label per
// character and the label's own text emptied.
void setRowName(engine::CCLabelTTF* label, const std::string& name, float width, const char* font);

// Fills the parts every rival row shares from `rival`: the row button and the
// info button calling `onSelect` and `onInfo` on `target`, the name (within
// `nameWidth` / s), "Lv." and the hq level, the rival's leader portrait, the
// figures shown and the unused parts hidden. The place (tag 12) is hidden.
void fillRivalRow(engine::CCNode* row, const JsonBox::JsonValue& rival, float nameWidth, const char* font,
    engine::CCObject* target, engine::CCMenuHandler onSelect, engine::CCMenuHandler onInfo);
// The own row: the player's name, level and leader portrait; no buttons.
void fillOwnRow(engine::CCNode* row, float nameWidth, const char* font);

// A row's league figures: the score and the win rate the server keeps in
// percent ("N/A" below 1 when `rateMayBeMissing`).
void showLeagueFigures(engine::CCNode* row, int score, int rate, bool rateMayBeMissing);
// A row's challenge figures: the reputation and the title it earns.
void showChallengeFigures(engine::CCNode* row, int reputation);
// A row's place: the number, or "N/A" below 1.
void showRowPlace(engine::CCNode* row, int place);
// The selection marks of a row.
void setRowHighlighted(engine::CCNode* row, bool on);

// The leader portrait of a samurai type, "char/<Samurai_Ani2>" of the
// download folder; null when it cannot be read.
engine::CCSprite* arenaPortrait(const std::string& sid);
// A number of either kind or of text, as the server may send it.
int arenaInt(const JsonBox::JsonValue& value);

// The item frame of a rarity from the shared sheet ("item___rare<n>.png"),
// the plain frame for a rarity the sheet lacks.
engine::CCSprite* arenaRarityFrame(const std::string& rarity);
// The icon of an item table's row, "item/<imageicon>" of the download
// folder; the missing-texture picture for an item without one; null when
// the icon cannot be read.
engine::CCSprite* arenaItemIcon(const JsonBox::JsonValue& row);
