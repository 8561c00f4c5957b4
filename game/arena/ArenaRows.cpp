/*
 * Fills the arena's list rows and formation strip from the player's and rivals' JSON, reaching the
 * parts by numeric tag. A row is built in layers: fillRivalRow or fillOwnRow comes first and sets
 * name, level, portrait and buttons, then the caller adds league or challenge figures and the
 * place, which fillRivalRow has hidden. The small node helpers at the top accept a null node, so a
 * layout that lacks a part shows less instead of crashing. Nothing is remembered here between
 * calls: the state lies in the node tree and in the shared player data.
 */
#include "game/arena/ArenaRows.h"

#include <unistd.h>

#include "engine/base/CCPointExtension.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/scene/CCDirector.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/text/CCLabelTTF.h"
#include "game/arena/ArenaHub.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/ReputationTitles.h"
#include "game/foundation/data/SamuraiFigures.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/data/TimeFormats.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/text/NameLabels.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

namespace {

// Slots are numbered 1 to 9 in the player's "corp" data but tagged 0 to 8 in the layout, hence the
// i - 1 where a slot is looked up.
constexpr int kSlots = 9;
constexpr int kFormationColumns = 7;
constexpr const char* kLockFrame = "programmable_formation_pnl_lock.png";

// A picture of the download folder, or null without a log line when it is
// not there: a missing download is an ordinary state.
CCSprite* downloadedSprite(const std::string& name)
{
    // The full path serves the read test alone; the sprite is created from the relative one. The
    // test comes first so that an absent file never reaches CCSprite::create.
    const std::string path = getDownloadPath(name);
    const char* full = CCFileUtils::sharedFileUtils()->fullPathFromRelativePath(path.c_str());
    if (!full || access(full, R_OK) != 0)
        return nullptr;
    return CCSprite::create(path.c_str());
}

// Takes over just the frame of a temporary sprite, so the target keeps its place, scale and
// children. With a null picture the target keeps the frame it had.
void setFrameFrom(CCNode* node, CCSprite* picture)
{
    CCSprite* sprite = dynamic_cast<CCSprite*>(node);
    if (sprite && picture)
        sprite->setDisplayFrame(picture->displayFrame());
}

void setText(CCNode* node, const std::string& text)
{
    if (CCLabelTTF* label = dynamic_cast<CCLabelTTF*>(node))
        label->setString(text.c_str());
}

void show(CCNode* node, bool on)
{
    if (node)
        node->setVisible(on);
}

CCNode* childOf(CCNode* node, int tag)
{
    return node ? node->getChildByTag(tag) : nullptr;
}

// Ids and keys may arrive as text or as integers, and both must give the same lookup key: "12" and
// 12 both become "12". A value of another kind gives "", which callers treat as no id.
std::string textOf(const JsonValue& value)
{
    if (value.holdsString())
        return value.stringOrEmpty();
    if (value.holdsInt())
        return std::to_string(value.intOrZero());
    return "";
}

// Makes the item visible in either case and lets `enabled` decide whether it can be pressed. A
// null handler leaves the item's present target and handler untouched.
void setButton(CCNode* node, CCObject* target, CCMenuHandler handler, bool enabled)
{
    CCMenuItem* item = dynamic_cast<CCMenuItem*>(node);
    if (!item)
        return;
    item->setVisible(true);
    item->setEnabled(enabled);
    if (handler)
        item->setHandler(target, handler);
}

// Puts the leader portrait into the row: the picture tag 14 shows, else a
// new sprite at the centre of tag 13.
void setRowPortrait(CCNode* row, const std::string& sid)
{
    CCSprite* portrait = arenaPortrait(sid);
    if (!portrait)
        return;
    // Reusing the layout's own picture keeps its position and scale; just the frame changes. When
    // the portrait is not downloaded, the return above leaves the row's former picture in place.
    if (CCSprite* face = dynamic_cast<CCSprite*>(row->getChildByTag(ArenaRow::kPortrait))) {
        face->setDisplayFrame(portrait->displayFrame());
        return;
    }
    if (CCNode* holder = row->getChildByTag(ArenaRow::kPortraitHolder)) {
        const CCSize size = holder->getContentSize();
        portrait->setPosition(ccp(size.width / 2, size.height / 2));
        holder->addChild(portrait);
    }
}

}  // namespace

// Text goes through atoi, so "42" gives 42 and text that does not start with a number gives 0.
// Numbers are cut towards zero, not rounded: 7.9 gives 7.
int arenaInt(const JsonValue& value)
{
    if (value.holdsString())
        return std::atoi(value.stringOrEmpty().c_str());
    return static_cast<int>(arenaNumber(value));
}

CCSprite* arenaPortrait(const std::string& sid)
{
    const std::string name = getSamuraiAnimName(sid);
    return name.empty() ? nullptr : downloadedSprite("char/" + name);
}

// Works in two independent passes per slot: first who stands there, from the player's "corp"
// entries, then whether the formation opens the slot, from the table row's columns b1 to b7. It
// can be called repeatedly, since the item under tag 0 is reused once loaded and its visibility is
// set afresh.
void refreshFormationStrip(CCNode* formation, CCObject* owner)
{
    if (!formation)
        return;
    const JsonValue& player = arenaPlayer();
    const JsonValue& corp = player["corp"];
    const std::string leader = textOf(corp["leader"]);
    const std::string formationId = textOf(corp["formation"]);
    // The const reference keeps the reads of the shared tables to const lookups, so this function
    // cannot alter them.
    const JsonValue& table = static_cast<const JsonValue&>(DatModule::sharedDatModule()->_formation);
    const JsonValue* row = getRowById(table["formation"]["base"], formationId);
    const int level = arenaInt(player["formation"][formationId]);
    bool sheetAdded = false;
    for (int i = 1; i <= kSlots; ++i) {
        CCNode* slot = formation->getChildByTag(i - 1);
        if (!slot)
            continue;
        CCNode* item = slot->getChildByTag(0);
        if (!item) {
            item = loadCCBPanel(
                "menu_form_samuri_item.ccbi", owner, CCNodeLoaderLibrary::sharedLoaderLibrary(), nullptr);
            if (item)
                slot->addChild(item, 0, 0);
        }
        if (item) {
            // Hidden first, so that a slot the player has emptied since the last call stops
            // showing its former samurai.
            item->setVisible(false);
            const std::string key = textOf(corp[std::to_string(i)]);
            const JsonValue& samurai = player["samuri"][key];
            // An empty key and "0" both mean that nobody is set here, and a key without an entry
            // in "samuri" is treated the same way.
            if (!key.empty() && key != "0" && !samurai.holdsNull()) {
                item->setVisible(true);
                setFrameFrom(
                    item->getChildByTag(0), downloadedSprite("char/isa" + textOf(samurai["sid"]) + ".png"));
                // The leader is matched by the player's own samurai key, not by the type id "sid",
                // so two samurai of one type are told apart.
                show(item->getChildByTag(2), key == leader);
                setText(item->getChildByTag(1), "Lv." + std::to_string(arenaInt(samurai["lv"])));
            }
        }
        slot->setVisible(false);
        // Without a table row for the chosen formation every slot found stays hidden, whoever
        // stands in it.
        if (!row)
            continue;
        // Column j holds the number of the slot it opens, and j is also the formation level the
        // slot needs. With b3 = 5 and level 2, slot 5 (tag 4) is shown but gets the lock frame,
        // because 3 is above 2; from level 3 on it is shown without it.
        for (int j = 1; j <= kFormationColumns; ++j) {
            if (arenaInt((*row)["b" + std::to_string(j)]) != i)
                continue;
            slot->setVisible(true);
            if (j <= level)
                continue;
            CCSpriteFrameCache* cache = CCSpriteFrameCache::sharedSpriteFrameCache();
            // The sheet is asked for when the first locked slot turns up and once per call, so a
            // strip without locks never touches it.
            if (!sheetAdded) {
                cache->addSpriteFramesWithFile("ui/programmable.plist");
                sheetAdded = true;
            }
            CCSprite* sprite = dynamic_cast<CCSprite*>(slot);
            if (CCSpriteFrame* lock = cache->spriteFrameByName(kLockFrame); sprite && lock)
                sprite->setDisplayFrame(lock);
        }
    }
}

// Adds max HP minus HP over the occupied slots: samurai at 80 of 100 and 50 of 50 give 20.
// Reserves outside the nine slots do not count.
int formationWoundTotal()
{
    const JsonValue& player = arenaPlayer();
    int total = 0;
    for (int i = 1; i <= kSlots; ++i) {
        const std::string key = textOf(player["corp"][std::to_string(i)]);
        if (key.empty() || key == "0")
            continue;
        const JsonValue& samurai = player["samuri"][key];
        total += arenaInt(samurai["mhp"]) - arenaInt(samurai["hp"]);
    }
    return total;
}

// One unit of population is weighed against one missing HP. The comparison is strict, so 30 wounds
// with a population of 30 need no warning, and an unhurt formation never does.
bool formationNeedsWarning()
{
    const int wounds = formationWoundTotal();
    return wounds > 0 && arenaInt(arenaPlayer()["user"]["population"]) < wounds;
}

void setRowName(CCLabelTTF* label, const std::string& name, float width, const char* font)
{
    if (!label)
        return;
    // The text must be set before the width is fitted, because the fit measures the label. The
    // size it returns is then used for the separately drawn characters.
    label->setString(name.c_str());
    const float size = fitLabelWidth(label, width);
    if (!hasWideCharacter(name))
        return;
    drawNameByCharacters(label, name, size, 0, 0, 0, 1, kNameCharacterTag, font);
    label->setString("");
}

// Shows the info parts explicitly as well as hiding the unused ones, so a row that was filled
// differently before ends up the same. Call showRowPlace, or show the place by hand, after this
// and not before, or the place is hidden again.
void fillRivalRow(CCNode* row, const JsonValue& rival, float nameWidth, const char* font, CCObject* target,
    CCMenuHandler onSelect, CCMenuHandler onInfo)
{
    if (!row)
        return;
    setButton(childOf(row->getChildByTag(ArenaRow::kButton), 1), target, onSelect, true);
    setRowName(dynamic_cast<CCLabelTTF*>(row->getChildByTag(ArenaRow::kName)),
        rival["user_name"].stringOrEmpty(), nameWidth, font);
    setText(row->getChildByTag(ArenaRow::kLevel), "Lv." + std::to_string(arenaInt(rival["hq_level"])));
    show(row->getChildByTag(ArenaRow::kFigures), true);
    show(row->getChildByTag(ArenaRow::kHiddenA), false);
    show(row->getChildByTag(ArenaRow::kHiddenB), false);
    CCNode* info = row->getChildByTag(ArenaRow::kInfo);
    show(info, true);
    setButton(childOf(info, 1), target, onInfo, true);
    show(row->getChildByTag(ArenaRow::kInfoBack), true);
    show(row->getChildByTag(ArenaRow::kPlace), false);
    setRowPortrait(row, textOf(rival["sid"]));
}

void fillOwnRow(CCNode* row, float nameWidth, const char* font)
{
    if (!row)
        return;
    const JsonValue& player = arenaPlayer();
    show(row->getChildByTag(ArenaRow::kFigures), true);
    show(row->getChildByTag(ArenaRow::kHiddenA), false);
    show(row->getChildByTag(ArenaRow::kHiddenB), false);
    // The leader entry is a key into the player's samurai, so it takes a second lookup to reach
    // the type id the portrait needs.
    const std::string leader = textOf(player["corp"]["leader"]);
    setRowPortrait(row, textOf(player["samuri"][leader]["sid"]));
    setRowName(dynamic_cast<CCLabelTTF*>(row->getChildByTag(ArenaRow::kName)),
        player["user"]["username"].stringOrEmpty(), nameWidth, font);
    setText(
        row->getChildByTag(ArenaRow::kLevel), "Lv." + std::to_string(arenaInt(player["city"]["hq"]["lv"])));
    CCNode* info = row->getChildByTag(ArenaRow::kInfo);
    show(info, false);
    if (CCMenuItem* button = dynamic_cast<CCMenuItem*>(childOf(info, 1))) {
        button->setVisible(false);
        button->setEnabled(false);
    }
    show(row->getChildByTag(ArenaRow::kInfoBack), false);
    // The row's button stays visible as its background but is disabled, whereas the info button
    // above is hidden as well.
    if (CCMenuItem* button = dynamic_cast<CCMenuItem*>(childOf(row->getChildByTag(ArenaRow::kButton), 1)))
        button->setEnabled(false);
}

void showLeagueFigures(CCNode* row, int score, int rate, bool rateMayBeMissing)
{
    CCNode* figures = childOf(row, ArenaRow::kFigures);
    setText(childOf(figures, 2), std::to_string(score));
    // formatPercent is given a fraction, so a stored rate of 57 is passed as 0.57. When the rate
    // may be missing, 0 reads as "N/A"; otherwise it is formatted like any other rate.
    setText(childOf(figures, 4),
        rateMayBeMissing && rate < 1 ? std::string("N/A") : formatPercent(static_cast<float>(rate) / 100, 2));
}

void showChallengeFigures(CCNode* row, int reputation)
{
    CCNode* figures = childOf(row, ArenaRow::kFigures);
    // Children 1 and 3 are captions and are replaced here, while showLeagueFigures writes just the
    // values 2 and 4 and relies on the captions the row already has.
    setText(childOf(figures, 1), getLocalizedString("arena_revolt_honour"));
    setText(childOf(figures, 2), std::to_string(reputation));
    setText(childOf(figures, 3), getLocalizedString("arena_revolt_title"));
    setText(childOf(figures, 4), getReputationTitle(reputation));
}

void showRowPlace(CCNode* row, int place)
{
    CCNode* label = childOf(row, ArenaRow::kPlace);
    setText(label, place < 1 ? std::string("N/A") : std::to_string(place));
    show(label, true);
}

void setRowHighlighted(CCNode* row, bool on)
{
    show(childOf(row, ArenaRow::kMarkA), on);
    show(childOf(row, ArenaRow::kMarkB), on);
}

CCSprite* arenaRarityFrame(const std::string& rarity)
{
    CCSpriteFrameCache* cache = CCSpriteFrameCache::sharedSpriteFrameCache();
    cache->addSpriteFramesWithFile("ui/programmable.plist");
    CCSpriteFrame* frame = cache->spriteFrameByName(("item___rare" + rarity + ".png").c_str());
    if (!frame)
        frame = cache->spriteFrameByName("item___rare0.png");
    // Falls back twice, to the plain frame and then to an empty sprite, so a missing sheet costs
    // the picture but still gives callers a node to place.
    return frame ? CCSprite::createWithSpriteFrame(frame) : CCSprite::create();
}

CCSprite* arenaItemIcon(const JsonValue& row)
{
    const std::string icon = row["image"]["imageicon"].stringOrEmpty();
    // An item with no icon named and an icon not yet downloaded are different cases: the first
    // gets the placeholder picture, the second null, so the caller must check the result.
    if (icon.empty() || icon == "0")
        return CCSprite::create("missing-texture.png");
    const std::string path = getDownloadPath("item/" + icon);
    const char* full = CCFileUtils::sharedFileUtils()->fullPathFromRelativePath(path.c_str());
    if (!full || access(full, R_OK) != 0)
        return nullptr;
    return CCSprite::create(path.c_str());
}
