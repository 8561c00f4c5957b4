#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "engine/base/CCGeometry.h"
#include "engine/base/CCHandlers.h"
#include "engine/render/ccTypes.h"
#include "game/foundation/data/GameRules.h"
#include "game/foundation/json/JsonBox.h"
#include "game/ui/text/LabelText.h"

namespace engine {
class CCLabelTTF;
class CCMenuItem;
class CCNode;
class CCObject;
class CCSprite;
class CCSpriteFrame;
}  // namespace engine
class HGHList;
class HGUILayer;
class HGVList;
class NetModule;
class NUIEffectsView;
class ReplyStep;

// What the samurai panels share: read-only views of the player's data and the
// tables (a missing member reads as null and is never inserted), the reply
// steps every handler ends with, and picture helpers that leave a sprite as
// the layout drew it when a file or frame is missing.
namespace samuraipanels {

// Tags on a samurai panel's parent: a panel's loading overlay, the samurai
// list (and the panels that take turns with it) and the samurai detail.
constexpr int kOverlayTag = 128;
constexpr int kListTag = 1000;
constexpr int kDetailTag = 1001;
// Where the samurai lists keep their chosen order and direction.
inline constexpr char kOrderKey[] = "samurilist.order";
inline constexpr char kAscendingKey[] = "samurilist.ascending";
// A samurai's equipment slots and the frames an empty one shows, in slot order.
constexpr int kSlots = kArmSlots;
inline constexpr const char* kSlotFrames[kSlots] = {
    "samuri_weapon.png", "samuri_arm.png", "samuri_item.png", "samuri_feet.png", "samuri_horse.png"};

// Node steps of the samurai panels; each does nothing without the node.
// Visible and there.
bool isShown(engine::CCNode* node);
// The child `second` of the child `first` of `node`, or null.
engine::CCNode* childPath(engine::CCNode* node, int first, int second);
// Enables or disables the node when it is a menu item.
void setEnabled(engine::CCNode* node, bool enabled);
// Colours a label.
void paint(engine::CCLabelTTF* label, const engine::ccColor3B& colour);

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

// The kind row, level and experience a samurai key shows. A key that names
// no owned samurai is taken as a kind id at level 1 with no experience.
struct SamuraiKind {
    const JsonBox::JsonValue* samurai = nullptr;  // the record, or a shared null
    const JsonBox::JsonValue* row = nullptr;  // the samuri_base row, or a shared null
    std::string sid;
    int level = 1;
    int exp = 0;
    bool owned = false;
};
SamuraiKind kindOf(const std::string& key);

// The flat bonuses every samurai receives from the crest in use; all 0
// without a crest, at level 0 or past the rows of its level file.
struct CrestBonus {
    int hp = 0;
    int attack = 0;
    int defence = 0;
};
CrestBonus crestBonus();
// The same for a crest record ("family_mark_id", "level") of any player.
CrestBonus crestBonusOf(const JsonBox::JsonValue& crest);

// The visible width of a bar `width` wide showing `value` of `maximum`:
// single precision, truncated, never below 0. Empty when the maximum is 0
// or less.
int hitPointBarWidth(float width, int value, int maximum);
// The same for experience `exp` at `level` of a kind with factor `factor`
// ("ExpAdd"): not capped above; full when the level's span is 0 or less or
// samuri_exp has no row for the next level.
int experienceBarWidth(float width, float factor, int level, int exp);
// The same two as percentages for a progress timer (which clamps them).
float hitPointPercentage(int value, int maximum);
float experiencePercentage(float factor, int level, int exp);
// The kind's "ExpAdd" in single precision.
float experienceFactor(const JsonBox::JsonValue& kindRow);

// How skill place `place` (1 to 3) of a kind reads at `level`.
struct SkillLook {
    bool shown = false;  // the kind has a skill there
    bool locked = false;  // below its unlock level: grey, with that level in its name
    std::string name;
    std::string description;
};
SkillLook skillLook(const JsonBox::JsonValue& kindRow, int place, int level);
// The colour a skill label is drawn in: black when active, grey when not.
extern const engine::ccColor3B kSkillActive;
extern const engine::ccColor3B kSkillLocked;
// The skill_base rows.
const JsonBox::JsonValue& skillRows();
// Shows skill place `place` of a kind at `level` in its name and
// description labels (both hidden when the kind has none there), coloured
// as active or locked.
void paintSkill(engine::CCLabelTTF* name, engine::CCLabelTTF* description, const JsonBox::JsonValue& kindRow,
    int place, int level);
// The skill page of a samurai's detail, this player's or another's: three
// places of a skill name and description, the page's title, and the arrows
// between the kind's skills (left) and its combo skill (right).
struct SkillPage {
    engine::CCLabelTTF* title = nullptr;
    engine::CCNode* toSkills = nullptr;
    engine::CCNode* toCombo = nullptr;
    engine::CCLabelTTF* names[3] = {};
    engine::CCLabelTTF* descriptions[3] = {};
};
// The kind's three skills at `level`, with the arrow to its combo skill
// when it has one ("Skill4" other than "0").
void showSkillPage(const SkillPage& page, const JsonBox::JsonValue& kindRow, int level);
// Back from the combo skill: the first place painted again at `level`, and
// the other places the kind has a skill in shown again.
void backToSkills(const SkillPage& page, const JsonBox::JsonValue& kindRow, int level);
// The combo skill in the first place, coloured as `active` or not, the other
// places hidden; only the title and arrows change for a kind without one.
void showComboSkill(const SkillPage& page, const JsonBox::JsonValue& kindRow, bool active);
// The samurai detail's two bars, clipped layers whose child 0 is the full
// bar: hit points `hp` of `maxHp`, and the experience `exp` at `level` of a
// kind of `kindRow`; both as high as the hit-point bar.
void sizeDetailBars(HGUILayer* hpLayer, HGUILayer* expLayer, int hp, int maxHp,
    const JsonBox::JsonValue& kindRow, int level, int exp);

// Whether samurai `key`'s combo skill ("Skill4") is active: it stands in one
// of "corp" "0" to "9" and each partner kind ("Sid1" to "Sid3", "0" for none)
// stands there too. False for a kind without one.
bool comboActive(const std::string& key, const JsonBox::JsonValue& kindRow);
// The same over any player's formation `corp` and samurai `samurai`.
bool comboActive(const std::string& key, const JsonBox::JsonValue& kindRow, const JsonBox::JsonValue& corp,
    const JsonBox::JsonValue& samurai);

// What the equipment box shows of an item record ("iid", "lv",
// "evolution"): its name, "Lv." and level, the main property with the
// evolution's base in brackets, the evolution bonus and the item's skill.
struct ItemLook {
    std::string name;
    std::string level;
    std::string property;
    std::string evolution;
    std::string description;
};
ItemLook itemLook(const JsonBox::JsonValue& item);
// The equipment box of a samurai's detail, this player's or another's.
struct EquipmentBox {
    engine::CCNode* box = nullptr;
    engine::CCLabelTTF* name = nullptr;
    engine::CCLabelTTF* level = nullptr;
    engine::CCLabelTTF* property = nullptr;
    engine::CCLabelTTF* evolution = nullptr;
    engine::CCLabelTTF* description = nullptr;
    engine::CCSprite* icon = nullptr;
};
// The box shown with what `look` says and `icon` (when there is one)
// centred in its icon place instead of the icon it held.
void showEquipmentBox(const EquipmentBox& box, const ItemLook& look, engine::CCSprite* icon);

// The background and badge frames of rarity `rare` in
// "ui/programmable_info.plist".
struct RarityFrames {
    std::string background;
    std::string badge;
};
RarityFrames rarityFrames(const std::string& rare);
// The small rarity frame of list rows and slots.
std::string smallRarityFrame(const std::string& rare);

// The kind's portrait, "char/sa<id>.png", and its small picture of list rows
// and slots, "char/" + its animation name, both in the download folder.
std::string portraitPath(const std::string& sid);
std::string smallPicturePath(const std::string& sid);

// Opens the samurai detail ("menu_info.ccbi") on `parent`, centred, at z
// and tag 1001, to come back to `returnPanel` and showing samurai `key`.
// False (nothing added) when it does not read.
bool openSamuraiDetail(engine::CCNode* parent, int returnPanel, const std::string& key);

// Whether samurai `key` stands in one of the formation slots "1" to "9".
bool isInFormation(const std::string& key);

// The marks and figures of a samurai list's cell ("menu_samuri_list_item.ccbi"
// and its kin) for samurai `key`: on duty elsewhere than as a vassal (25),
// the commander (24) or else in the formation (23); name (1), level (2), hit points (4) and their
// bar (20 in 22), leadership, power and intellect (5 to 7), troop kind (8),
// the experience bar (19 in 21), the small picture (16) with the promotion's
// stars, and the rarity frame (26), shown.
void showSamuraiCellFigures(engine::CCNode* cell, const std::string& key);

// The player's samurai `uuid` (a shared null when there is none) and its
// samuri_base row.
const JsonBox::JsonValue& samuraiOf(const std::string& uuid);
const JsonBox::JsonValue& kindRowOf(const std::string& uuid);
// The samurai's rarity, its kind row's "Rare" (0 for an unknown samurai).
int rarityOf(const std::string& uuid);
// Orders of the sorted samurai lists: whether a comes before b, by level
// (highest first) or by rarity (rarest first).
bool higherLevelFirst(const std::string& a, const std::string& b);
bool rarerFirst(const std::string& a, const std::string& b);
// The keys of the player's samurai in key order, then sorted by
// `compare` when there is one.
std::vector<std::string> playerSamuraiKeys(bool (*compare)(const std::string&, const std::string&));
// The same in a sorted list's order: by level (0), by rarity (1) or as held.
std::vector<std::string> samuraiKeysInOrder(int order);
// The text a node keeps as its user object; "" when it keeps none.
std::string userText(engine::CCObject* node);
// Whether samurai `uuid` is owned and free to be used up: in no formation
// slot, on no post, no vassal. Locks are each panel's own rule.
bool isFreeSamurai(const std::string& uuid);

// The panels that use samurai up (merge, sacrifice) share their choosing:
// candidate rows of three cells ("menu_merge_samuri_item.ccbi"), a strip of
// chosen samurai ("menu_merge_role_item.ccbi", the latest choice first) and a
// mark on each chosen cell. A row keeps its samurai keys whole, whatever
// their length.
//
// The card button of a strip item (child 1's child 2) and of a candidate
// cell (child 4's child 5).
engine::CCMenuItem* stripButton(engine::CCNode* item);
engine::CCMenuItem* cellButton(engine::CCNode* cell);
// The card button of samurai `uuid` among the candidate rows built so far;
// null when no built row holds it.
engine::CCMenuItem* candidateButton(HGVList* rows, const std::string& uuid);
// Puts samurai `uuid`'s small picture (or the missing picture) on a card
// button.
void setCardPicture(engine::CCNode* button, const std::string& uuid);
// Replaces the rows of `rows` with placeholders of three candidates each,
// built by `build` on `target` when they first show. `owner` owns the
// sample read for the row size. False when the row layout does not read.
bool fillCandidateRows(HGVList* rows, engine::CCNode* owner, const std::vector<std::string>& uuids,
    engine::CCObject* target, engine::CCCallFuncNHandler build);
// Builds a placeholder's cells: pictures, levels, rarity frames and the
// handler `tapped` on each button; a cell without a samurai is hidden.
// Answers the row's content (tag 0), or null.
engine::CCNode* buildCandidateCells(
    engine::CCNode* row, engine::CCNode* owner, engine::CCObject* target, engine::CCMenuHandler tapped);
// Fills a strip item for samurai `uuid` with the handler `tapped`.
void fillStripItem(
    engine::CCNode* item, const std::string& uuid, engine::CCObject* target, engine::CCMenuHandler tapped);
// Puts `item` at the left of the strip, before the items it held.
void addFirstToStrip(HGHList* strip, engine::CCNode* item);
// The samurai of the strip, left to right.
std::vector<std::string> stripKeys(HGHList* strip);
// Takes samurai `uuid` out of the strip (which keeps its scroll while the
// others close up, then glides back to its start in 0.33 s) and unmarks its
// cell in the built rows.
void removeFromStrip(HGHList* strip, HGVList* rows, const std::string& uuid);
// Readies a picker once read: the strip and the candidate list clipped,
// the list without a knob, and the effects view the cards play on, added to
// `panel` at z and tag 0 (null when it cannot be made).
NUIEffectsView* preparePicker(engine::CCNode* panel, HGVList* rows, HGHList* strip);
// The mark (child 2) of the candidate cell whose button is `sender`; null
// when there is none.
engine::CCNode* candidateMark(engine::CCObject* sender);
// Puts samurai `uuid` at the head of the strip ("menu_merge_role_item.ccbi"
// read for `target`), its button calling `tapped` on `target`.
void addToStrip(
    HGHList* strip, const std::string& uuid, engine::CCObject* target, engine::CCMenuHandler tapped);
// The card effect ("fx_merge_card") `animation` at `at`; nothing without a view.
void playCardEffect(NUIEffectsView* effects, const engine::CCPoint& at, const char* animation);
// One card effect over each of the strip's first items, left to right, at
// half the strip's height: the first item plays `animations[0]`, and so on.
void playStripEffects(NUIEffectsView* effects, HGHList* strip, std::initializer_list<const char*> animations);
// Takes the samurai a request used up (the values of `used`) out of the
// player's data.
void forgetSamurai(const JsonBox::JsonValue& used);
// A picker's use-up reply settled: its loading overlay (tag 128) goes on a
// failure or when no request is `pending` any more, and none is.
void settlePickerOverlay(engine::CCNode* panel, bool& pending, bool failed);
// After a use-up's card effects (2 s) `then` runs on `panel`.
void afterCardEffects(engine::CCNode* panel, engine::CCCallFuncHandler then);

// The use-up panels (merge, sacrifice, experience cards) go the same way
// from the request to the refilled lists:
//
// Sends the request `net` holds for `panel` and shows the loading overlay
// (tag 128), which stays until the reply settles it: `pending` from now on.
void sendUseUp(engine::CCNode* panel, NetModule* net, bool& pending);
// The keys as a use-up request numbers them: {"0": first, "1": second, ...}.
JsonBox::JsonValue numberedKeys(const std::vector<std::string>& keys);
// What a picker's one button uses up: every candidate of rarity 3 or below
// and the other candidates chosen in the strip, in the candidates' order.
std::vector<std::string> oneButtonChoice(const std::vector<std::string>& candidates, HGHList* strip);
// The "update" sound and the cards of a use-up that went through: one
// "fx5" card low on the left for `all`, else the strip's first items
// playing `stripAnimations`.
void playUseUpEffects(
    NUIEffectsView* effects, HGHList* strip, bool all, std::initializer_list<const char*> stripAnimations);
// The end of a use-up reply. Gone through: the base data merged, the
// overlay settled and the samurai of the request's value `usedAt` forgotten
// (none for -1). Refused: its error shown and the overlay gone. The news is
// taken either way.
void finishUseUp(engine::CCNode* panel, const ReplyStep& step, bool& pending, int usedAt);
// After the card effects: the overlay goes unless another request is
// pending, and the strip is emptied for the lists to be built again.
void clearAfterUseUp(engine::CCNode* panel, bool& pending, HGHList* strip);

// Moves a guide's pointing hand for ever: 10 points right in 0.5 s, back in
// 0.25 s. Nothing when there is no hand.
void nudgeForever(engine::CCNode* hand);

}  // namespace samuraipanels
