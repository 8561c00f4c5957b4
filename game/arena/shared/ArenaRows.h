#pragma once

#include <string>

#include "engine/base/CCGeometry.h"
#include "engine/base/CCHandlers.h"
#include "game/foundation/json/JsonBox.h"
#include "game/foundation/net/NetModule.h"

class HGVList;
class ReplyStep;

namespace engine {
class CCLabelTTF;
class CCMenuItemImage;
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

// Small steps of the arena panels.
// The child `tag` of `node`, or null.
engine::CCNode* childOf(engine::CCNode* node, int tag);
// A value as text: a string as it is, an integer in decimal, else "".
std::string textOf(const JsonBox::JsonValue& value);
// The node's height; 0 without a node.
float heightOf(engine::CCNode* node);
// The window's size in points.
engine::CCSize window();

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
// A time the arena's record holds, in 64 bits, given as a number or as text.
long long arenaTime(const JsonBox::JsonValue& value);

// The reward row both rankings read ("arena_rr_item.ccbi"): the tier's
// text (tag 1), three places (menus tagged 2 to 4, each holding its button
// at tag 1) and, under each place, the name of the reward it shows (tags 11
// to 13), so that a count is never shown without what it counts.
constexpr int kRewardRowFirstNameTag = 11;

// The item frame of a rarity from the shared sheet ("item___rare<n>.png"),
// the plain frame for a rarity the sheet lacks.
engine::CCSprite* arenaRarityFrame(const std::string& rarity);
// The icon of an item table's row, "item/<imageicon>" of the download
// folder; the missing-texture picture for an item without one; null when
// the icon cannot be read.
engine::CCSprite* arenaItemIcon(const JsonBox::JsonValue& row);

// What the league, the friend match and the challenge share around their
// rival list.

// The layout they share once loaded: the top and bottom bars at the window's
// edges, the formation (its caption, tag 100, kept in place on screen) and
// the start button raised by the height the window lacks against the design,
// the list clipped and without a knob. The time scale returns to 1.
void placeRivalPanel(engine::CCNode* top, engine::CCNode* bottom, engine::CCNode* formation,
    engine::CCNode* startButton, HGVList* list);
// Empties `list` and adds `count` rows of "arena_list_item.ccbi" tagged 0 … .
void addRivalRows(HGVList* list, int count);
// The list's row of an index; null for none.
engine::CCNode* rivalRowAt(HGVList* list, int index);
// The tag of the row whose button or info button is `sender`; -1 for none.
int rivalRowOf(engine::CCObject* sender);
// The selection marks of the list's row of `index`, when there are rivals.
void markRivalRow(HGVList* list, int index, bool anyRivals, bool on);
// The start button open or closed, its caption lit or greyed.
void setStartButton(engine::CCMenuItemImage* item, engine::CCLabelTTF* caption, bool on);
// Whether `index` names one of `count` rivals.
bool isRivalIndex(int index, size_t count);
// The player card "menu_friend_info.ccbi" for `rival`, read for `owner` and
// placed as the design centres it; the rival is marked as coming from the
// arena. Null when the card cannot be read; the caller fills and adds it.
engine::CCNode* loadRivalCard(engine::CCObject* owner, JsonBox::JsonValue& rival);
// Before a battle: when the formation needs the warning, shows it on `panel`
// ("item_hint_010", confirmed through `onConfirm`), centred or at the origin,
// and answers true; false when the battle may start at once.
bool warnBeforeBattle(engine::CCNode* panel, engine::CCMenuHandler onConfirm, bool centred);
// Asks the server for a battle against `uid` through `request`, recording the
// asked rival in the battle request and covering `panel` while it waits.
void requestArenaBattle(
    engine::CCNode* panel, const JsonBox::JsonValue& uid, const char* request, NetReplyHandler onReply);
// A battle reply that failed: the error shown on `panel`, the overlay
// removed and the news taken. False when the reply succeeded.
bool battleReplyFailed(engine::CCNode* panel, const ReplyStep& step, int alertTag);
// Goes to the battle scene.
void enterArenaBattle();
