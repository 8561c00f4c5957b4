/*
 * Fills and reads the nodes the arena panels have in common: rival and player rows, the formation
 * strip, the rival list and the steps into a battle. Nodes are found by tag, and lookups pass null
 * along so that a layout lacking a part just goes without it. Rows carry their list index as tag,
 * which links a pressed button back to its rival. A battle runs from warnBeforeBattle through
 * requestArenaBattle to the reply, where battleReplyFailed deals with errors and enterArenaBattle
 * changes the scene. Player data stays in DatModule; nothing is kept here between calls.
 */
#include "game/arena/shared/ArenaRows.h"

#include <unistd.h>

#include "engine/base/CCPointExtension.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScheduler.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/transitions/CCTransition.h"
#include "game/arena/shared/ArenaHub.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/ReputationTitles.h"
#include "game/foundation/data/SamuraiFigures.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/data/TimeFormats.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlertView.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/replies/ReplyStep.h"
#include "game/ui/scenes/TransitionScene.h"
#include "game/ui/text/LabelText.h"
#include "game/ui/text/NameLabels.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

namespace {

// Slots count from 1 in the player's corp data, while the strip's child nodes carry tags 0 to 8.
constexpr int kSlots = 9;
// Columns b1 to b7 of a formation row each name a slot; column j is unlocked once the formation's
// level reaches j.
constexpr int kFormationColumns = 7;
constexpr const char* kLockFrame = "programmable_formation_pnl_lock.png";

// A picture of the download folder, or null without a log line when it is
// not there: a missing download is an ordinary state.
CCSprite* downloadedSprite(const std::string& name)
{
    const std::string path = getDownloadPath(name);
    const char* full = CCFileUtils::sharedFileUtils()->fullPathFromRelativePath(path.c_str());
    if (!full || access(full, R_OK) != 0)
        return nullptr;
    return CCSprite::create(path.c_str());
}

// Only the frame is taken over, so the node keeps its position and scale. A null picture leaves
// the node's present frame in place.
void setFrameFrom(CCNode* node, CCSprite* picture)
{
    CCSprite* sprite = dynamic_cast<CCSprite*>(node);
    if (sprite && picture)
        sprite->setDisplayFrame(picture->displayFrame());
}

// The item is shown even when disabled, and a null handler keeps whatever handler it already had.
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

// Accepts a null parent, so that lookups several levels deep can be nested without a check at each
// level.
CCNode* childOf(CCNode* node, int tag)
{
    return node ? node->getChildByTag(tag) : nullptr;
}

// Ids may come as strings or integers; both give the same text, 12 and "12" alike, so the result
// can serve as a key. Any other kind gives an empty string.
std::string textOf(const JsonValue& value)
{
    if (value.holdsString())
        return value.stringOrEmpty();
    if (value.holdsInt())
        return std::to_string(value.intOrZero());
    return "";
}

float heightOf(CCNode* node)
{
    return node ? node->getContentSize().height : 0;
}

CCSize window()
{
    return CCDirector::sharedDirector()->getWinSize();
}

// Numbers sent as text are parsed up to the first character that is no digit, so "12a" gives 12
// and "abc" gives 0. Fractions are cut off, not rounded: 7.9 gives 7.
int arenaInt(const JsonValue& value)
{
    if (value.holdsString())
        return std::atoi(value.stringOrEmpty().c_str());
    return static_cast<int>(arenaNumber(value));
}

// Kept in 64 bits because times in seconds since the epoch can outgrow a 32-bit int.
long long arenaTime(const JsonValue& value)
{
    if (value.holdsString())
        return std::atoll(value.stringOrEmpty().c_str());
    return value.wholeOrZero();
}

// Null either when the sid has no picture name or when its picture is not downloaded, so callers
// have to check.
CCSprite* arenaPortrait(const std::string& sid)
{
    const std::string name = getSamuraiAnimName(sid);
    return name.empty() ? nullptr : downloadedSprite("char/" + name);
}

// Rebuilds the strip from the player's corp data and the formation table. With b1 = 5, b2 = 2 and
// a formation level of 1, slot 5 shows open, slot 2 shows the lock and slots that no column names
// stay hidden.
void refreshFormationStrip(CCNode* formation, CCObject* owner)
{
    if (!formation)
        return;
    const JsonValue& player = arenaPlayer();
    const JsonValue& corp = player["corp"];
    const std::string leader = textOf(corp["leader"]);
    const std::string formationId = textOf(corp["formation"]);
    const JsonValue& table = static_cast<const JsonValue&>(DatModule::sharedDatModule()->_formation);
    const JsonValue* row = getRowById(table["formation"]["base"], formationId);
    const int level = arenaInt(player["formation"][formationId]);
    // The sheet is added at the first locked slot and at most once a call.
    bool sheetAdded = false;
    for (int i = 1; i <= kSlots; ++i) {
        CCNode* slot = formation->getChildByTag(i - 1);
        if (!slot)
            continue;
        CCNode* item = slot->getChildByTag(0);
        // The item is loaded on the first refresh only; it is added with tag 0, so later refreshes
        // find and reuse it.
        if (!item) {
            item = loadCCBPanel(
                "menu_form_samuri_item.ccbi", owner, CCNodeLoaderLibrary::sharedLoaderLibrary(), nullptr);
            if (item)
                slot->addChild(item, 0, 0);
        }
        if (item) {
            // Hidden first, so a slot whose samurai has left does not go on showing them.
            item->setVisible(false);
            const std::string key = textOf(corp[std::to_string(i)]);
            const JsonValue& samurai = player["samuri"][key];
            // An empty key or "0" marks a free slot; a key without a samurai record is treated the
            // same way.
            if (!key.empty() && key != "0" && !samurai.holdsNull()) {
                item->setVisible(true);
                setFrameFrom(
                    item->getChildByTag(0), downloadedSprite("char/isa" + textOf(samurai["sid"]) + ".png"));
                showNode(item->getChildByTag(2), key == leader);
                setLabel(item->getChildByTag(1), "Lv." + std::to_string(arenaInt(samurai["lv"])));
            }
        }
        // A slot appears only if a column names it, so without a table row for the formation the
        // whole strip stays hidden.
        slot->setVisible(false);
        if (!row)
            continue;
        for (int j = 1; j <= kFormationColumns; ++j) {
            if (arenaInt((*row)["b" + std::to_string(j)]) != i)
                continue;
            slot->setVisible(true);
            if (j <= level)
                continue;
            CCSpriteFrameCache* cache = CCSpriteFrameCache::sharedSpriteFrameCache();
            if (!sheetAdded) {
                cache->addSpriteFramesWithFile("ui/programmable.plist");
                sheetAdded = true;
            }
            CCSprite* sprite = dynamic_cast<CCSprite*>(slot);
            // The lock replaces the picture of the slot node itself, which works only where that
            // node is a sprite.
            if (CCSpriteFrame* lock = cache->spriteFrameByName(kLockFrame); sprite && lock)
                sprite->setDisplayFrame(lock);
        }
    }
}

// Adds up mhp minus hp over the samurai in the nine slots: 80 of 100 and 50 of 50 give 20. A key
// without a record adds 0, because its missing members read as 0.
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

// Population equal to the wounds is enough: 30 wounds warn at a population of 29 but not at 30.
bool formationNeedsWarning()
{
    const int wounds = formationWoundTotal();
    return wounds > 0 && arenaInt(arenaPlayer()["user"]["population"]) < wounds;
}

// The name goes into the label first because the fit measures it. When it has to be drawn by
// characters, they take the fitted size and the label is emptied, so the name does not show twice.
void setRowName(CCLabelTTF* label, const std::string& name, float width, const char* font)
{
    if (!label)
        return;
    label->setString(name.c_str());
    const float size = fitLabelWidth(label, width);
    if (!hasWideCharacter(name))
        return;
    drawNameByCharacters(label, name, size, 0, 0, 0, 1, kNameCharacterTag, font);
    label->setString("");
}

// The select and info buttons sit one level down, as child 1 of their holder; rivalRowOf counts on
// that depth. The place label is hidden here, so showRowPlace has to come after this call.
void fillRivalRow(CCNode* row, const JsonValue& rival, float nameWidth, const char* font, CCObject* target,
    CCMenuHandler onSelect, CCMenuHandler onInfo)
{
    if (!row)
        return;
    setButton(childOf(row->getChildByTag(ArenaRow::kButton), 1), target, onSelect, true);
    setRowName(dynamic_cast<CCLabelTTF*>(row->getChildByTag(ArenaRow::kName)),
        rival["user_name"].stringOrEmpty(), nameWidth, font);
    setLabel(row->getChildByTag(ArenaRow::kLevel), "Lv." + std::to_string(arenaInt(rival["hq_level"])));
    showNode(row->getChildByTag(ArenaRow::kFigures), true);
    showNode(row->getChildByTag(ArenaRow::kHiddenA), false);
    showNode(row->getChildByTag(ArenaRow::kHiddenB), false);
    CCNode* info = row->getChildByTag(ArenaRow::kInfo);
    showNode(info, true);
    setButton(childOf(info, 1), target, onInfo, true);
    showNode(row->getChildByTag(ArenaRow::kInfoBack), true);
    showNode(row->getChildByTag(ArenaRow::kPlace), false);
    setRowPortrait(row, textOf(rival["sid"]));
}

// Gives the player's own row the look of a rival's, read from the local player data instead of a
// rival record. Selecting and the info button are disabled, as there is no one to challenge or
// look up.
void fillOwnRow(CCNode* row, float nameWidth, const char* font)
{
    if (!row)
        return;
    const JsonValue& player = arenaPlayer();
    showNode(row->getChildByTag(ArenaRow::kFigures), true);
    showNode(row->getChildByTag(ArenaRow::kHiddenA), false);
    showNode(row->getChildByTag(ArenaRow::kHiddenB), false);
    const std::string leader = textOf(player["corp"]["leader"]);
    // The leader is a key into the samurai list, and that record's sid picks the portrait; the key
    // itself would not.
    setRowPortrait(row, textOf(player["samuri"][leader]["sid"]));
    setRowName(dynamic_cast<CCLabelTTF*>(row->getChildByTag(ArenaRow::kName)),
        player["user"]["username"].stringOrEmpty(), nameWidth, font);
    setLabel(
        row->getChildByTag(ArenaRow::kLevel), "Lv." + std::to_string(arenaInt(player["city"]["hq"]["lv"])));
    CCNode* info = row->getChildByTag(ArenaRow::kInfo);
    showNode(info, false);
    if (CCMenuItem* button = dynamic_cast<CCMenuItem*>(childOf(info, 1))) {
        button->setVisible(false);
        button->setEnabled(false);
    }
    showNode(row->getChildByTag(ArenaRow::kInfoBack), false);
    if (CCMenuItem* button = dynamic_cast<CCMenuItem*>(childOf(row->getChildByTag(ArenaRow::kButton), 1)))
        button->setEnabled(false);
}

// The rate is a whole percentage, cast before the division so that 80 becomes 0.8 and not 0. A
// rate of 0 reads "N/A" when it may be missing, else "0.00%".
void showLeagueFigures(CCNode* row, int score, int rate, bool rateMayBeMissing)
{
    CCNode* figures = childOf(row, ArenaRow::kFigures);
    setLabel(childOf(figures, 2), std::to_string(score));
    setLabel(childOf(figures, 4),
        rateMayBeMissing && rate < 1 ? std::string("N/A") : formatPercent(static_cast<float>(rate) / 100, 2));
}

// Writes the captions in children 1 and 3 as well as the values in 2 and 4; showLeagueFigures
// leaves those captions as they are.
void showChallengeFigures(CCNode* row, int reputation)
{
    CCNode* figures = childOf(row, ArenaRow::kFigures);
    setLabel(childOf(figures, 1), getLocalizedString("arena_revolt_honour"));
    setLabel(childOf(figures, 2), std::to_string(reputation));
    setLabel(childOf(figures, 3), getLocalizedString("arena_revolt_title"));
    setLabel(childOf(figures, 4), getReputationTitle(reputation));
}

// Places count from 1, so 0 or less reads "N/A". The label is made visible again because
// fillRivalRow hides it.
void showRowPlace(CCNode* row, int place)
{
    CCNode* label = childOf(row, ArenaRow::kPlace);
    setLabel(label, place < 1 ? std::string("N/A") : std::to_string(place));
    showNode(label, true);
}

void setRowHighlighted(CCNode* row, bool on)
{
    showNode(childOf(row, ArenaRow::kMarkA), on);
    showNode(childOf(row, ArenaRow::kMarkB), on);
}

// An unknown rarity falls back to the frame of rarity 0, and failing that to an empty sprite, so
// callers can add the result without picking a case.
CCSprite* arenaRarityFrame(const std::string& rarity)
{
    CCSpriteFrameCache* cache = CCSpriteFrameCache::sharedSpriteFrameCache();
    cache->addSpriteFramesWithFile("ui/programmable.plist");
    CCSpriteFrame* frame = cache->spriteFrameByName(("item___rare" + rarity + ".png").c_str());
    if (!frame)
        frame = cache->spriteFrameByName("item___rare0.png");
    return frame ? CCSprite::createWithSpriteFrame(frame) : CCSprite::create();
}

// A row without an icon gets the placeholder picture, but an icon that is named and not yet
// downloaded gives null, which callers must handle.
CCSprite* arenaItemIcon(const JsonValue& row)
{
    const std::string icon = row["image"]["imageicon"].stringOrEmpty();
    if (icon.empty() || icon == "0")
        return CCSprite::create("missing-texture.png");
    const std::string path = getDownloadPath("item/" + icon);
    const char* full = CCFileUtils::sharedFileUtils()->fullPathFromRelativePath(path.c_str());
    if (!full || access(full, R_OK) != 0)
        return nullptr;
    return CCSprite::create(path.c_str());
}

// The shifts are added to the present positions, so calling this twice on one layout moves the
// nodes twice. At scale 1 and a window height of 700, extra is -60: the formation moves down 19.8,
// its caption up 19.8 within it, and the start button down 31.2.
void placeRivalPanel(CCNode* top, CCNode* bottom, CCNode* formation, CCNode* startButton, HGVList* list)
{
    CCDirector* director = CCDirector::sharedDirector();
    // The time scale belongs to the shared scheduler, so this puts the whole game back to normal
    // speed, not just the panel.
    director->getScheduler()->setTimeScale(1.0f);
    const CCSize win = director->getWinSize();
    if (bottom)
        bottom->setPosition(ccp(win.width / 2, 0));
    if (top)
        top->setPosition(ccp(win.width / 2, win.height));
    // Taller windows than the design give the formation and the start button
    // more room; the formation's caption keeps its place on screen.
    const float extra = 640 / director->getContentScaleFactor() - win.height;
    if (formation) {
        formation->setPositionY(formation->getPositionY() + 0.33f * extra);
        if (CCNode* caption = formation->getChildByTag(100))
            caption->setPositionY(caption->getPositionY() - 0.33f * extra);
    }
    if (startButton)
        startButton->setPositionY(startButton->getPositionY() + 0.52f * extra);
    if (list) {
        list->setClippingEnabled(true);
        list->setKnobImage(nullptr);
    }
}

void addRivalRows(HGVList* list, int count)
{
    if (!list)
        return;
    // Old rows go first; otherwise two rows could carry the same index as tag.
    list->removeAllItems();
    for (int i = 0; i < count; ++i) {
        CCNode* row =
            loadCCBPanel("arena_list_item.ccbi", list, CCNodeLoaderLibrary::sharedLoaderLibrary(), nullptr);
        // A failed load ends the loop, so the list can hold fewer rows than count and the tags
        // still run without a gap.
        if (!row)
            break;
        row->setTag(i);
        list->addItem(row);
    }
}

// Rows are children of the list's container, not of the list. An index past the last row gives
// null.
CCNode* rivalRowAt(HGVList* list, int index)
{
    if (!list || index < 0)
        return nullptr;
    return list->getContainer()->getChildByTag(index);
}

// A negative index means no row is selected, and nothing is marked.
void markRivalRow(HGVList* list, int index, bool anyRivals, bool on)
{
    if (index >= 0 && anyRivals)
        setRowHighlighted(rivalRowAt(list, index), on);
}

void setStartButton(CCMenuItemImage* item, CCLabelTTF* caption, bool on)
{
    static const ccColor3B kStartOn = {246, 235, 208};
    static const ccColor3B kStartOff = {127, 127, 127};
    if (item)
        item->setEnabled(on);
    if (caption)
        caption->setColor(on ? kStartOn : kStartOff);
}

// Climbs from the pressed item to its holder and on to the row, the reverse of the lookup in
// fillRivalRow, and returns the index addRivalRows stored as tag. -1 means there was no such row,
// which isRivalIndex rejects.
int rivalRowOf(CCObject* sender)
{
    CCNode* button = dynamic_cast<CCNode*>(sender);
    CCNode* holder = button ? button->getParent() : nullptr;
    CCNode* row = holder ? holder->getParent() : nullptr;
    return row ? row->getTag() : -1;
}

bool isRivalIndex(int index, size_t count)
{
    // The count is cast to int because comparing against size_t would turn a negative index into a
    // huge number.
    return index >= 0 && index < static_cast<int>(count);
}

// The card is returned without being added anywhere; placing it in the scene is left to the
// caller.
CCNode* loadRivalCard(CCObject* owner, JsonValue& rival)
{
    CCNodeLoaderLibrary* library = CCNodeLoaderLibrary::sharedLoaderLibrary();
    registerPanelLoader(library, "MFriendInfo");
    CCNode* card = loadCCBPanel("menu_friend_info.ccbi", owner, library, nullptr);
    if (!card)
        return nullptr;
    CCDirector* director = CCDirector::sharedDirector();
    const CCSize win = director->getWinSize();
    const float s = director->getContentScaleFactor();
    // Centres an area of 960 by 640 pixels: at scale 2 in a window of 568 by 320 the card's
    // position is (44, 0).
    card->setPosition(ccp((win.width - 960 / s) / 2, (win.height - 640 / s) / 2));
    // Written into the caller's own record, which is why rival is not const, and only once the
    // card has loaded.
    rival["from_arena"] = 1;
    return card;
}

// True tells the caller to stop, because the warning's OK button now carries on through onConfirm.
// That handler should go straight to the battle: coming back here with the same figures would only
// warn again.
bool warnBeforeBattle(CCNode* panel, CCMenuHandler onConfirm, bool centred)
{
    if (!formationNeedsWarning())
        return false;
    NUIAlertView* warning =
        NUIAlertView::createWithText(panel, getLocalizedString("item_hint_010").c_str(), nullptr, nullptr);
    // Without an alert the answer is still true, so the battle does not start unannounced.
    if (!warning)
        return true;
    warning->setOkCallback(panel, onConfirm);
    panel->addChild(warning);
    if (centred)
        centerPanel(warning);
    else
        warning->setPosition(ccp(0, 0));
    return true;
}

void requestArenaBattle(CCNode* panel, const JsonValue& uid, const char* request, NetReplyHandler onReply)
{
    JsonBox::JsonArray asked;
    asked.push_back(uid);
    // The opponent's uid is stored as a list of one before the request is sent, so it is in place
    // when the reply arrives.
    DatModule::sharedDatModule()->_battleRequest["data"] = JsonValue(asked);
    NetModule* net = NetModule::create(panel, 0);
    if (!net)
        return;
    // The values are passed by address in a list that nullptr ends, so the name needs a variable
    // of its own.
    const JsonValue name(request);
    net->addRequestWithValues(panel, onReply, &name, &uid, nullptr);
    net->send();
    // The overlay stays up until the reply; on an error battleReplyFailed takes it down.
    showLoadingOverlay(panel, panel, 1, true);
}

// True means the failure has been dealt with and the caller should return. On success nothing is
// touched, so the overlay and the reply's news are still the caller's to handle.
bool battleReplyFailed(CCNode* panel, const ReplyStep& step, int alertTag)
{
    if (step.succeeded())
        return false;
    step.showError(panel, ReplyStep::kDefaultErrorKey, alertTag, alertTag, panel);
    removeLoadingOverlay(panel);
    step.takeNews();
    return true;
}

// Like leaveFor, passes through a TransitionScene that must know its destination before it takes
// over.
void enterArenaBattle()
{
    if (TransitionScene* next = TransitionScene::create()) {
        next->setNextScene(TransitionScene::kSceneBattle, -1);
        CCDirector::sharedDirector()->replaceScene(CCTransitionFade::create(0.01f, next, ccc3(0, 0, 0)));
    }
}
