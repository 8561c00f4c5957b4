/*
 * Turns samurai, skill, item and crest data into what the samurai panels display, and writes it
 * into their nodes. Data runs one way: table rows and the player's record come from DatModule,
 * lookups such as rowOf give a shared null value on a miss, functions such as skillLook and
 * itemLook turn rows into plain texts and flags, and the painting functions put those into labels,
 * sprites and bars. The skill page functions work as a set: showSkillPage fills it first, then
 * showComboSkill and backToSkills switch between its two views.
 */
#include "game/samurai/shared/SamuraiPanels.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/actions/CCActionInstant.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/base/CCArray.h"
#include "engine/base/CCPointExtension.h"
#include "engine/base/CCString.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/scene/CCDirector.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/text/CCLabelTTF.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/GameRules.h"
#include "game/foundation/data/PlayerChecks.h"
#include "game/foundation/data/SamuraiFigures.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/device/SndModule.h"
#include "game/foundation/net/NetModule.h"
#include "game/samurai/shared/SamuraiDetailHandOver.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/lists/HGHList.h"
#include "game/ui/lists/HGListNode.h"
#include "game/ui/lists/HGUILayer.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/NUIEffectsView.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/panels/ProgressBar.h"
#include "game/ui/replies/ReplyStep.h"

using namespace engine;
using JsonBox::JsonValue;

namespace samuraipanels {

namespace {

// One static null shared by the lookups that miss, so they can return a reference that stays valid
// after the call.
const JsonValue& nullValue()
{
    static const JsonValue value;
    return value;
}

}  // namespace

bool isShown(CCNode* node)
{
    return node && node->isVisible();
}

// Follows two child tags in turn; a null node or a miss at either step gives null, so callers need
// no check in between.
CCNode* childPath(CCNode* node, int first, int second)
{
    CCNode* child = node ? node->getChildByTag(first) : nullptr;
    return child ? child->getChildByTag(second) : nullptr;
}

// Null and nodes that are not menu items are passed over, since the cast gives null for both.
void setEnabled(CCNode* node, bool enabled)
{
    if (CCMenuItem* item = dynamic_cast<CCMenuItem*>(node))
        item->setEnabled(enabled);
}

void paint(CCLabelTTF* label, const ccColor3B& colour)
{
    if (label)
        label->setColor(colour);
}

// A reference into the live record, not a copy: what is reached through it changes when the record
// does.
const JsonValue& player()
{
    return DatModule::sharedDatModule()->_userDataServer;
}

// A miss gives the null value rather than a null pointer, so callers read columns straight from
// the result and get empty texts. The result points into `rows`, which therefore has to outlive
// it.
const JsonValue& rowOf(const JsonValue& rows, const std::string& id)
{
    // No id names no row (a row without "id" beside its "ID" would match it).
    if (id.empty())
        return nullValue();
    const JsonValue* row = getRowById(rows, id);
    return row ? *row : nullValue();
}

const JsonValue& samuraiRows()
{
    // The const reference selects the read-only operator[]; the mutable one of JsonBox would add a
    // missing key to the shared table.
    const JsonValue& table = DatModule::sharedDatModule()->_samuriBase;
    return table["base"]["base"];
}

const JsonValue& itemRows()
{
    const JsonValue& table = DatModule::sharedDatModule()->_itemBase;
    return table["base"]["base"];
}

std::string languageSuffix()
{
    return DatModule::sharedDatModule()->getLanguageSuffix();
}

// The column read is `key` with the language suffix appended. A row without that column gives an
// empty text; there is no fall back to another language.
std::string localized(const JsonValue& row, const std::string& key)
{
    return row[key + languageSuffix()].stringOrEmpty();
}

CCSpriteFrame* frameOfFile(const std::string& path)
{
    // Asking for a file that is not there would log from the texture loader;
    // a missing download is an ordinary state here.
    if (path.empty())
        return nullptr;
    const char* full = CCFileUtils::sharedFileUtils()->fullPathFromRelativePath(path.c_str());
    if (!full || access(full, R_OK) != 0)
        return nullptr;
    // The sprite only serves to load the picture and wrap it in a frame; it is never added to a
    // node.
    CCSprite* sprite = CCSprite::create(path.c_str());
    return sprite ? sprite->displayFrame() : nullptr;
}

CCSpriteFrame* frameNamed(const std::string& name)
{
    return CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(name.c_str());
}

// Returns whether the picture was really changed. On false the node keeps the picture it had,
// which lets callers tie extras, such as the promotion stars, to a successful change.
bool setFrame(CCNode* node, CCSpriteFrame* frame)
{
    CCSprite* sprite = dynamic_cast<CCSprite*>(node);
    if (!sprite || !frame)
        return false;
    sprite->setDisplayFrame(frame);
    return true;
}

// Accepts either the key of a samurai in the player's record or a bare table id. A record with a
// "sid" makes it owned and supplies level and experience; otherwise the key itself is taken as the
// id and those fields keep their defaults. `samurai` and `row` point into shared data, so use them
// before that data is replaced.
SamuraiKind kindOf(const std::string& key)
{
    SamuraiKind kind;
    const JsonValue& samurai = player()["samuri"][key];
    kind.samurai = &samurai;
    const std::string sid = samurai["sid"].stringOrEmpty();
    if (!sid.empty()) {
        kind.sid = sid;
        kind.level = samurai["lv"].intOrZero();
        kind.exp = samurai["exp"].intOrZero();
        kind.owned = true;
    } else {
        kind.sid = key;
    }
    kind.row = &rowOf(samuraiRows(), kind.sid);
    return kind;
}

CrestBonus crestBonus()
{
    const std::string family = player()["use_family_mark"].stringOrEmpty();
    if (family.empty())
        return CrestBonus();
    return crestBonusOf(player()["family"][family]);
}

// Works in two steps: "family_mark_id" finds the mark's row, and that row's "link" names the JSON
// file holding one row of bonuses per level. An unknown mark, a level out of range or an empty row
// gives the default bonus.
CrestBonus crestBonusOf(const JsonValue& record)
{
    CrestBonus bonus;
    const JsonValue& marks = DatModule::sharedDatModule()->_markList;
    const JsonValue& mark = rowOf(marks["base"]["mark"], record["family_mark_id"].stringOrEmpty());
    if (mark.holdsNull())
        return bonus;
    // A file that yields no rows needs no check of its own: the range test below then rejects
    // every level.
    JsonValue levels;
    DatModule::readJsonFile(getDownloadPath("json/" + mark["link"].stringOrEmpty() + ".json"), levels);
    const JsonBox::JsonArray& rows = static_cast<const JsonValue&>(levels)["base"]["base"].arrayOrEmpty();
    const int level = record["level"].intOrZero();
    // Levels count from 1 and rows from 0, so level 3 reads rows[2]. The test for below 1 comes
    // first because a negative level would turn into a huge number in the size_t cast.
    if (level < 1 || static_cast<size_t>(level) > rows.size())
        return bonus;
    const JsonValue& row = rows[static_cast<size_t>(level - 1)];
    if (row.holdsNull())
        return bonus;
    bonus.hp = std::atoi(row["ubhp"].stringOrEmpty().c_str());
    bonus.attack = std::atoi(row["ubatk"].stringOrEmpty().c_str());
    bonus.defence = std::atoi(row["ubdef"].stringOrEmpty().c_str());
    return bonus;
}

namespace {

// A width worked out in single precision, as a whole number of points never
// below 0; what is no number shows nothing.
int truncatedWidth(float width)
{
    if (!std::isfinite(width) || width <= 0.0f)
        return 0;
    // Converting a float beyond the range of int is undefined in C++, so the width is capped
    // before the cast.
    if (width >= 1e9f)
        return 1000000000;
    return static_cast<int>(width);
}

// The experience share of the level's span, as a fraction; 1 (a full bar)
// when the span is empty or the next level has no row.
float experienceShare(float factor, int level, int exp)
{
    const JsonValue& rows =
        static_cast<const JsonValue&>(DatModule::sharedDatModule()->_samuriExp)["base"]["base"];
    if (!getRowById(rows, std::to_string(level)))
        return 1.0f;
    // Experience is a running total, so the level's own threshold is subtracted first. With factor
    // 1, thresholds of 100 and 300 and an exp of 150, the share is (150 - 100) / 200 = 0.25.
    const float floor = factor * static_cast<float>(getSamuraiNeedExp(level));
    const float span = factor * static_cast<float>(getSamuraiNeedExp(level + 1)) - floor;
    // Written as a negated comparison so that a span that is not a number also ends here; a factor
    // of 0 makes the span 0 and shows a full bar.
    if (!(span > 0.0f))
        return 1.0f;
    const float share = (static_cast<float>(exp) - floor) / span;
    return std::isfinite(share) ? share : 0.0f;
}

}  // namespace

// A missing or unreadable "ExpAdd" becomes 0, which experienceShare shows as a full bar.
float experienceFactor(const JsonValue& kindRow)
{
    return static_cast<float>(std::atof(kindRow["ExpAdd"].stringOrEmpty().c_str()));
}

// A width of 120 with 50 of 200 hit points gives 30. The early return avoids dividing by 0. The
// result is not capped at `width`, so a value above the maximum gives a wider bar.
int hitPointBarWidth(float width, int value, int maximum)
{
    if (maximum <= 0)
        return 0;
    return truncatedWidth(width * static_cast<float>(value) / static_cast<float>(maximum));
}

int experienceBarWidth(float width, float factor, int level, int exp)
{
    return truncatedWidth(width * experienceShare(factor, level, exp));
}

// 45 of 60 gives 75. The fraction is kept, unlike in the bar widths, which are cut to whole
// points.
float hitPointPercentage(int value, int maximum)
{
    if (maximum <= 0)
        return 0.0f;
    return static_cast<float>(value) / static_cast<float>(maximum) * 100.0f;
}

float experiencePercentage(float factor, int level, int exp)
{
    return experienceShare(factor, level, exp) * 100.0f;
}

const ccColor3B kSkillActive = {0, 0, 0};
const ccColor3B kSkillLocked = {166, 166, 166};

const JsonValue& skillRows()
{
    const JsonValue& table = DatModule::sharedDatModule()->_skillBase;
    return table["base"]["base"];
}

// `place` builds the column names: 2 reads "Skill2" and "Skill2UnlockLevel". An empty id or "0"
// means the place is unused and leaves the look not shown.
SkillLook skillLook(const JsonValue& kindRow, int place, int level)
{
    SkillLook look;
    const std::string number = std::to_string(place);
    const std::string skill = kindRow["Skill" + number].stringOrEmpty();
    if (skill.empty() || skill == "0")
        return look;
    look.shown = true;
    const JsonValue& row = rowOf(skillRows(), skill);
    look.name = localized(row, "SkillName");
    look.description = localized(row, "SkillDesc");
    const int unlock = std::atoi(kindRow["Skill" + number + "UnlockLevel"].stringOrEmpty().c_str());
    // Reaching the unlock level is enough: with 15, level 14 is locked and gets 15 written behind
    // its name, level 15 is not. A missing unlock column reads as 0 and locks nothing from level 0
    // up.
    if (level < unlock) {
        look.locked = true;
        look.name += "（" + getLocalizedString("item_hint_134") + std::to_string(unlock) +
            getLocalizedString("item_hint_135") + "）";
    }
    return look;
}

bool comboActive(const std::string& key, const JsonValue& kindRow)
{
    return comboActive(key, kindRow, player()["corp"], player()["samuri"]);
}

// True when the samurai stands in the lineup itself and each partner its kind names in Sid1 to
// Sid3 stands there too. Slots run from 0 up to and including kLineupPositions. A kind with a
// combo but no partners needs only its own place.
bool comboActive(
    const std::string& key, const JsonValue& kindRow, const JsonValue& corp, const JsonValue& samurai)
{
    const std::string combo = kindRow["Skill4"].stringOrEmpty();
    if (combo.empty() || combo == "0")
        return false;
    bool standing = false;
    for (int slot = 0; slot <= kLineupPositions; ++slot)
        standing = standing || corp[std::to_string(slot)].stringOrEmpty() == key;
    if (!standing)
        return false;
    for (const char* column : {"Sid1", "Sid2", "Sid3"}) {
        const std::string partner = kindRow[column].stringOrEmpty();
        // An unused partner column sets no condition, so it is skipped rather than counted as not
        // found.
        if (partner.empty() || partner == "0")
            continue;
        bool found = false;
        for (int slot = 0; slot <= kLineupPositions && !found; ++slot) {
            // The lineup holds samurai keys while the partner columns hold kind ids, so each key
            // goes through the samurai data. If slot 3 holds "k7" and samurai "k7" has sid "12", a
            // partner "12" is found.
            const std::string held = corp[std::to_string(slot)].stringOrEmpty();
            found = !held.empty() && samurai[held]["sid"].stringOrEmpty() == partner;
        }
        if (!found)
            return false;
    }
    return true;
}

// Combines the item's own record (level, evolution) with its table row. An item that matches no
// row still gives a usable look: empty name and property, and its level text.
ItemLook itemLook(const JsonValue& item)
{
    ItemLook look;
    const JsonValue& base = rowOf(itemRows(), item["iid"].stringOrEmpty());
    const JsonValue& equip = base["equip"];
    const int level = item["lv"].intOrZero();
    const float growth = std::strtof(equip["Ub1"].stringOrEmpty().c_str(), nullptr);
    const JsonValue& evolution = item["evolution"];
    const int extra = evolution["base"].intOrZero();
    // The table figure grows by Ub1 for each level above the first, plus the evolution's extra,
    // and the sum is cut to a whole number. Figure 100, growth 2.5, level 4 and extra 10 give 100
    // + 7.5 + 10 = 117.5, shown as 117.
    auto value = [&](int figure) {
        return std::to_string(static_cast<int>(
            static_cast<float>(figure) + growth * static_cast<float>(level - 1) + static_cast<float>(extra)));
    };
    const int attack = std::atoi(equip["batk"].stringOrEmpty().c_str());
    const int defence = std::atoi(equip["bdef"].stringOrEmpty().c_str());
    const int hp = std::atoi(equip["bhp"].stringOrEmpty().c_str());
    // One property is shown: the first that is not 0, in the order attack, defence, hit points.
    if (attack != 0)
        look.property = getLocalizedString("item_hint_034") + " +" + value(attack);
    else if (defence != 0)
        look.property = getLocalizedString("item_hint_033") + " +" + value(defence);
    else if (hp != 0)
        look.property = "生命 +" + value(hp);
    if (!evolution.holdsNull() && evolution["lv"].intOrZero() >= 1) {
        // The bracket repeats the evolution's part, which the total before it already contains:
        // 117 with an extra of 10 reads "+117(10)".
        look.property += "(" + std::to_string(extra) + ")";
        const int type = evolution["adv_type"].intOrZero();
        const char* key = type == 2 ? "item_hint_233" : type == 1 ? "item_hint_234" : "item_hint_232";
        look.evolution = getLocalizedString(key) + " +" + std::to_string(evolution["adv"].intOrZero()) + "%";
    }
    const std::string skill = equip["Skill"].stringOrEmpty();
    if (!skill.empty() && skill != "0")
        look.description = localized(rowOf(skillRows(), skill), "SkillDesc");
    look.name = localized(base, "name");
    look.level = "Lv." + std::to_string(level);
    return look;
}

// Rarities 1 to 5 have frames of their own; 9 borrows the background of 5 but has its own badge
// per language. Anything else, an empty text included, falls to the 99 frames. The length test
// keeps "12" from passing as 1.
RarityFrames rarityFrames(const std::string& rare)
{
    if (rare.size() == 1 && rare[0] >= '1' && rare[0] <= '5')
        return {"programmable_info_bg_rare" + rare + ".png", "ui__info__rare" + rare + ".png"};
    if (rare == "9")
        return {"programmable_info_bg_rare5.png", "ui__info__rare9" + languageSuffix() + ".png"};
    return {"programmable_info_bg_rare99.png", "ui__info__rare99" + languageSuffix() + ".png"};
}

// Unlike rarityFrames there is no fall back to 99: rarity "7" gives "ui_info_r7.png", whether or
// not such a frame exists.
std::string smallRarityFrame(const std::string& rare)
{
    const bool localizedFrame = rare == "9" || rare == "99";
    return "ui_info_r" + rare + (localizedFrame ? languageSuffix() : std::string()) + ".png";
}

std::string portraitPath(const std::string& sid)
{
    return getDownloadPath("char/sa" + sid + ".png");
}

std::string smallPicturePath(const std::string& sid)
{
    return getDownloadPath("char/" + getSamuraiAnimName(sid));
}

bool isInFormation(const std::string& key)
{
    // An empty slot reads as an empty text, so without this an empty key would match it.
    if (key.empty())
        return false;
    const JsonValue& corp = player()["corp"];
    // Only slots 1 to 9 count here; comboActive also looks at slot 0.
    for (int i = 1; i <= 9; ++i)
        if (corp[std::to_string(i)].stringOrEmpty() == key)
            return true;
    return false;
}

// An unused place is hidden with its old text left in it. Text and colour are both set on a shown
// one, so nothing of an earlier samurai or of the combo view remains.
void paintSkill(CCLabelTTF* name, CCLabelTTF* description, const JsonValue& kindRow, int place, int level)
{
    const SkillLook look = skillLook(kindRow, place, level);
    showNode(name, look.shown);
    showNode(description, look.shown);
    if (!look.shown)
        return;
    setLabel(name, look.name);
    setLabel(description, look.description);
    for (CCLabelTTF* label : {name, description})
        if (label)
            label->setColor(look.locked ? kSkillLocked : kSkillActive);
}

// Empty texts are written too, which clears what the previous item left. The icon is attached to
// the box, so it must not have a parent yet; without an icon node it is not used.
void showEquipmentBox(const EquipmentBox& box, const ItemLook& look, CCSprite* icon)
{
    setLabel(box.property, look.property);
    setLabel(box.evolution, look.evolution);
    setLabel(box.description, look.description);
    setLabel(box.name, look.name);
    setLabel(box.level, look.level);
    showNode(box.box, true);
    if (!box.icon)
        return;
    // Cleared even when no new icon is given, so that the last item's picture does not stay beside
    // the new texts.
    box.icon->removeAllChildrenWithCleanup(true);
    if (icon) {
        const CCSize size = box.icon->getContentSize();
        icon->setPosition(ccp(size.width / 2, size.height / 2));
        box.icon->addChild(icon);
    }
}

// Fills the first view of the page and resets title and buttons, whatever view was open before.
// Places count from 1, the label arrays from 0.
void showSkillPage(const SkillPage& page, const JsonValue& kindRow, int level)
{
    for (int place = 1; place <= 3; ++place)
        paintSkill(page.names[place - 1], page.descriptions[place - 1], kindRow, place, level);
    setLabel(page.title, getLocalizedString("skill_title001"));
    showNode(page.toSkills, false);
    showNode(page.toCombo, kindRow["Skill4"].stringOrEmpty() != "0");
}

// Undoes showComboSkill and relies on showSkillPage having run for the same kind. Only place 1 is
// painted again, because the combo overwrote its text and colour; 2 and 3 were merely hidden and
// still hold theirs.
void backToSkills(const SkillPage& page, const JsonValue& kindRow, int level)
{
    showNode(page.toCombo, true);
    showNode(page.toSkills, false);
    setLabel(page.title, getLocalizedString("skill_title001"));
    paintSkill(page.names[0], page.descriptions[0], kindRow, 1, level);
    for (int place = 2; place <= 3; ++place)
        if (kindRow["Skill" + std::to_string(place)].stringOrEmpty() != "0") {
            showNode(page.names[place - 1], true);
            showNode(page.descriptions[place - 1], true);
        }
}

// Shows the combo in the labels of place 1 and hides the other two. `active` only picks the
// colour; the caller decides it, for which comboActive gives the answer.
void showComboSkill(const SkillPage& page, const JsonValue& kindRow, bool active)
{
    showNode(page.toCombo, false);
    showNode(page.toSkills, true);
    setLabel(page.title, getLocalizedString("skill_title002"));
    const std::string combo = kindRow["Skill4"].stringOrEmpty();
    if (combo == "0")
        return;
    const JsonValue& skill = rowOf(skillRows(), combo);
    setLabel(page.names[0], localized(skill, "SkillName"));
    setLabel(page.descriptions[0], localized(skill, "SkillDesc"));
    for (CCLabelTTF* label : {page.names[0], page.descriptions[0]})
        if (label) {
            label->setColor(active ? kSkillActive : kSkillLocked);
            // Needed for a kind without a first skill, whose labels paintSkill has hidden.
            label->setVisible(true);
        }
    for (int place = 2; place <= 3; ++place) {
        showNode(page.names[place - 1], false);
        showNode(page.descriptions[place - 1], false);
    }
}

// The bar pictures keep their size; each layer is narrowed around its picture and clips the rest.
// A 200 wide bar with 30 of 120 hit points leaves a layer 50 wide.
void sizeDetailBars(
    HGUILayer* hpLayer, HGUILayer* expLayer, int hp, int maxHp, const JsonValue& kindRow, int level, int exp)
{
    CCNode* hpBar = hpLayer ? hpLayer->getChildByTag(0) : nullptr;
    const float barHeight = hpBar ? hpBar->getContentSize().height : 0.0f;
    // Both layers take the height of the hit point bar, so without that bar the experience layer
    // gets height 0 as well.
    const int height = barHeight > 0 ? static_cast<int>(barHeight) : 0;
    if (hpLayer) {
        hpLayer->setClippingEnabled(true);
        const float width = hpBar ? hpBar->getContentSize().width : 0.0f;
        hpLayer->setContentSize(
            CCSize(static_cast<float>(hitPointBarWidth(width, hp, maxHp)), static_cast<float>(height)));
    }
    if (expLayer) {
        expLayer->setClippingEnabled(true);
        CCNode* expBar = expLayer->getChildByTag(0);
        const float width = expBar ? expBar->getContentSize().width : 0.0f;
        expLayer->setContentSize(
            CCSize(static_cast<float>(experienceBarWidth(width, experienceFactor(kindRow), level, exp)),
                static_cast<float>(height)));
    }
}

// Returns false, with nothing added to `parent`, when the panel does not load or does not
// implement the hand-over. `parent` must not be null.
bool openSamuraiDetail(CCNode* parent, int returnPanel, const std::string& key)
{
    // The loader has to be registered before the file is read, as the library creates the panel's
    // class through it.
    registerPanelLoader(library(), "MSamuriInfo");
    CCNode* info = loadCCBPanel("menu_info.ccbi", parent, library(), nullptr);
    SamuraiDetailHandOver* detail = dynamic_cast<SamuraiDetailHandOver*>(info);
    if (!detail)
        return false;
    centerPanel(info);
    // The return panel is set before the panel joins the tree, and the samurai is shown only after
    // it has joined; keep this order.
    detail->setReturnPanel(returnPanel);
    parent->addChild(info, 1001, 1001);
    detail->showSamurai(key);
    return true;
}

// Fills one list cell through its child tags, which must agree with the cell's layout. `cell` must
// not be null.
void showSamuraiCellFigures(CCNode* cell, const std::string& key)
{
    const JsonValue& samurai = samuraiOf(key);
    const std::string sid = samurai["sid"].stringOrEmpty();
    const JsonValue& base = rowOf(samuraiRows(), sid);
    const std::string duty = samurai["duty"].stringOrEmpty();
    showNode(cell->getChildByTag(25), !duty.empty() && duty != "vassal");
    // Both marks are hidden first, so at most one ends up visible. The leader test comes before
    // the formation test, so a leader who also holds a slot shows only the leader mark.
    showNode(cell->getChildByTag(23), false);
    showNode(cell->getChildByTag(24), false);
    if (!key.empty() && player()["corp"]["leader"].stringOrEmpty() == key)
        showNode(cell->getChildByTag(24), true);
    else if (isInFormation(key))
        showNode(cell->getChildByTag(23), true);

    setLabel(cell->getChildByTag(1), localized(base, "Name"));
    setLabel(cell->getChildByTag(5), std::to_string(samurai["led"].intOrZero()));
    setLabel(cell->getChildByTag(6), std::to_string(samurai["pow"].intOrZero()));
    setLabel(cell->getChildByTag(7), std::to_string(samurai["int"].intOrZero()));
    setLabel(cell->getChildByTag(2), std::to_string(samurai["lv"].intOrZero()));
    const JsonValue& soldiers = DatModule::sharedDatModule()->_soldierBase;
    setLabel(cell->getChildByTag(8),
        localized(rowOf(soldiers["base"]["base"], samurai["tid"].stringOrEmpty()), "Name"));

    ProgressBar::putInto(cell->getChildByTag(19), cell->getChildByTag(21),
        experiencePercentage(experienceFactor(base), samurai["lv"].intOrZero(), samurai["exp"].intOrZero()));
    // The crest bonus belongs to the maximum, and text and bar share it: 80 hit points with an own
    // maximum of 90 and a bonus of 10 read "80/100" and fill 80 percent.
    const int maxHp = getSamuraiMaxHp(key) + crestBonus().hp;
    const int hp = samurai["hp"].intOrZero();
    setLabel(cell->getChildByTag(4), std::to_string(hp) + "/" + std::to_string(maxHp));
    ProgressBar::putInto(cell->getChildByTag(20), cell->getChildByTag(22), hitPointPercentage(hp, maxHp));

    CCNode* portrait = cell->getChildByTag(16);
    // Success also proves that the portrait node exists, so it is used below without a check. If
    // the picture is not there, the stars are left out with it.
    if (setFrame(portrait, frameOfFile(smallPicturePath(sid)))) {
        const int promotion = samurai["promotion"].intOrZero();
        if (promotion > 0) {
            // frameNamed searches only the frame cache, so the sheet with the stars has to be
            // loaded before the lookup.
            CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(
                "ui/programmable_info.plist");
            if (CCSpriteFrame* star =
                    frameNamed("ui__samuri_star_small_" + std::to_string(promotion) + ".png")) {
                CCSprite* stars = CCSprite::createWithSpriteFrame(star);
                const CCSize size = portrait->getContentSize();
                stars->setPosition(ccp(size.width / 2, size.height / 2));
                portrait->addChild(stars);
            }
        }
    }

    CCNode* frame = cell->getChildByTag(26);
    // If the frame is not in the cache, the node keeps its present picture and is still shown.
    setFrame(frame, frameNamed(smallRarityFrame(base["Rare"].stringOrEmpty())));
    showNode(frame, true);
}

// Moves 10 points right in 0.5 s and back in 0.25 s. Both moves are relative and cancel out, so
// the hand does not drift. Call it once per node: a second call would add another endless action
// on top.
void nudgeForever(CCNode* hand)
{
    if (!hand)
        return;
    hand->runAction(CCRepeatForever::create(CCSequence::createWithTwoActions(
        CCMoveBy::create(0.5f, ccp(10, 0)), CCMoveBy::create(0.25f, ccp(-10, 0)))));
}

}  // namespace samuraipanels
