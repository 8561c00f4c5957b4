/*
 * Lists reward tiers as rows that are built late, and shows a description board for a tapped item.
 * setBonusList keeps the tiers and fills the list with empty placeholders of the right size; each
 * carries its tier's index as tag and a callback to buildBonusRow, which loads the real row into
 * it. While building, the row stores each item's text on its menu item, and onButtonBonusItem
 * reads it back from there. The touch handlers and the item button share _board, so touchBegan
 * notes the id of the board to close and touchEnded closes it only if it is still the one shown.
 */
#include "game/arena/statue/CMStatueArenaRanking.h"

#include <unistd.h>

#include "engine/base/CCString.h"
#include "engine/input/CCTouchDispatcher.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/platform/CCTouch.h"
#include "engine/scene/CCDirector.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/text/CCLabelTTF.h"
#include "game/arena/shared/ArenaRows.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/ui/lists/HGListNode.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/text/LabelText.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

namespace {

// Looks only in the frame cache, so the sheet with these frames has to be loaded first. An empty
// or unknown rarity falls back to the rare0 frame; null comes back only when that one is missing
// too, and callers must check for it.
CCSprite* rarityFrame(const std::string& rare)
{
    CCSpriteFrameCache* frames = CCSpriteFrameCache::sharedSpriteFrameCache();
    CCSpriteFrame* frame = frames->spriteFrameByName(("item___rare" + rare + ".png").c_str());
    if (!frame)
        frame = frames->spriteFrameByName("item___rare0.png");
    return frame ? CCSprite::createWithSpriteFrame(frame) : nullptr;
}

// An icon not downloaded yet stands in as the missing texture.
CCSprite* itemIcon(const std::string& file)
{
    // Both an empty name and "0" stand for an item without an icon.
    if (!file.empty() && file != "0") {
        const std::string path = getDownloadPath("item/" + file);
        const char* full = CCFileUtils::sharedFileUtils()->fullPathFromRelativePath(path.c_str());
        // The file is tested before a sprite is made from it. One that can be read but does not
        // decode as a picture also falls through to the missing texture.
        if (full && access(full, R_OK) == 0)
            if (CCSprite* icon = CCSprite::create(path.c_str()))
                return icon;
    }
    return CCSprite::create("missing-texture.png");
}

}  // namespace

PANEL_BINDINGS(CMStatueArenaRanking, PanelBinding, PANEL_MEMBER(CMStatueArenaRanking, m_pItemList),
    PANEL_MEMBER(CMStatueArenaRanking, m_pBgItemList),
    PANEL_MENU(CMStatueArenaRanking, "onButtonCloseForm", onButtonCloseForm))

CMStatueArenaRanking* CMStatueArenaRanking::create()
{
    return createPanelWithOwnInit<CMStatueArenaRanking>();
}

bool CMStatueArenaRanking::init()
{
    return CCLayer::init();
}

void CMStatueArenaRanking::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    if (!m_pItemList)
        return;
    // Clipping keeps rows that are scrolled past the list's edge from being drawn over the rest of
    // the panel.
    m_pItemList->setClippingEnabled(true);
    m_pItemList->setKnobImage(nullptr);
}

void CMStatueArenaRanking::onSceneEnter()
{
    CCLayer::onSceneEnter();
    // Paired with removeHandler in onSceneExit, so the panel takes touches while it is in the
    // scene. The last argument makes the handler non-swallowing: a tap that closes the board still
    // reaches the list and the buttons.
    if (CCTouchDispatcher* dispatcher = CCDirector::sharedDirector()->getTouchDispatcher())
        dispatcher->addTargetedHandler(this, kTouchPriority, false);
}

void CMStatueArenaRanking::onSceneEnterTransitionDone()
{
    CCLayer::onSceneEnterTransitionDone();
}

void CMStatueArenaRanking::onSceneExit()
{
    if (CCTouchDispatcher* dispatcher = CCDirector::sharedDirector()->getTouchDispatcher())
        dispatcher->removeHandler(this);
    CCLayer::onSceneExit();
}

void CMStatueArenaRanking::onSceneExitTransitionStart()
{
    CCLayer::onSceneExitTransitionStart();
}

void CMStatueArenaRanking::setBonusList(const JsonValue& tiers)
{
    // Kept before the check for the list, and as a copy, because the rows are built later from
    // callbacks, when the caller's value may be gone.
    _tiers = tiers;
    if (!m_pItemList)
        return;
    // This row is loaded only to be measured: the list needs the final row size of each
    // placeholder before any real row exists.
    CCNode* sample = loadCCBPanel("arena_rr_item.ccbi", this, library(), nullptr);
    if (!sample)
        return;
    const CCSize rowSize = sample->getContentSize();
    // The sample never enters the scene, so its actions and timers are stopped by hand.
    sample->cleanup();
    m_pItemList->removeAllItems();
    const size_t count = static_cast<const JsonValue&>(_tiers).arrayOrEmpty().size();
    for (size_t i = 0; i < count; ++i) {
        HGListNode* placeholder = HGListNode::create();
        placeholder->setContentSize(rowSize);
        placeholder->setShowCallback(this, CC_CALLFUNCN_HANDLER(CMStatueArenaRanking::buildBonusRow));
        // The tag is the way back to the data: the third placeholder has tag 2 and buildBonusRow
        // reads _tiers[2] for it. Reordering _tiers without refilling the list would mix up the
        // rows.
        placeholder->setTag(static_cast<int>(i));
        m_pItemList->addItem(placeholder);
    }
}

// Builds the text line by line from the name, one value and the skill. An item with batk "0", bdef
// "35" and Skill "0" gives its name, an empty line, then the item_hint_033 text followed by "+35".
std::string CMStatueArenaRanking::describeItem(const JsonValue& item)
{
    const JsonValue& equip = item["equip"];
    std::string text = item["name_sc"].stringOrEmpty() + "\n";
    // A column the row leaves out counts as "0": the table writes only the
    // values an item has.
    const auto shown = [](const JsonValue& value) {
        const std::string& text = value.stringOrEmpty();
        return !text.empty() && text != "0";
    };
    // Only the first value the item has is told; an attack follows the name
    // directly, the others after an empty line.
    if (shown(equip["batk"]))
        text += getLocalizedString("item_hint_034") + "+" + equip["batk"].stringOrEmpty();
    else if (shown(equip["bdef"]))
        text += "\n" + getLocalizedString("item_hint_033") + "+" + equip["bdef"].stringOrEmpty();
    else if (shown(equip["bhp"]))
        text += "\n" + getLocalizedString("item_hint_032") + "+" + equip["bhp"].stringOrEmpty();
    // As with the values, "0" or an empty id means no skill. Otherwise the description is fetched
    // from the skill table by that id, in the column of the current language, and set off by an
    // empty line.
    const std::string skill = equip["Skill"].stringOrEmpty();
    if (skill != "0" && !skill.empty()) {
        DatModule* data = DatModule::sharedDatModule();
        text += "\n\n";
        const JsonValue row =
            findRowById(static_cast<const JsonValue&>(data->_skillBase)["base"]["base"], skill);
        text += row["SkillDesc" + data->getLanguageSuffix()].stringOrEmpty();
    }
    return text;
}

// Fills one placeholder from the tier its tag points to. The row is attached as the last step, as
// a child, so the placeholder keeps its position and size in the list.
void CMStatueArenaRanking::buildBonusRow(CCNode* placeholder)
{
    if (!placeholder)
        return;
    const JsonValue& tier = static_cast<const JsonValue&>(_tiers)[static_cast<size_t>(placeholder->getTag())];
    CCNode* row = loadCCBPanel("arena_rr_item.ccbi", this, library(), nullptr);
    if (!row)
        return;
    if (CCLabelTTF* title = dynamic_cast<CCLabelTTF*>(row->getChildByTag(1)))
        title->setString(tier["name"].stringOrEmpty().c_str());
    // A place the layout lacks stays null and is skipped below. The others, found under tags 2, 3
    // and 4, start disabled, so a place without a reward cannot be tapped.
    CCMenuItem* places[kPlaces] = {};
    for (int i = 0; i < kPlaces; ++i) {
        CCNode* place = row->getChildByTag(kFirstPlaceTag + i);
        places[i] = place ? dynamic_cast<CCMenuItem*>(place->getChildByTag(1)) : nullptr;
        if (places[i])
            places[i]->setEnabled(false);
    }
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile("ui/programmable.plist");
    // The const view picks the read-only lookup, so asking for a missing key cannot add it to the
    // shared item table.
    const JsonValue& items =
        static_cast<const JsonValue&>(DatModule::sharedDatModule()->_itemBase)["base"]["base"];
    const JsonBox::JsonArray& rewards = tier["bonus"].arrayOrEmpty();
    // A row has three places: rewards beyond them are not shown.
    for (size_t l = 0; l < rewards.size() && l < static_cast<size_t>(kPlaces); ++l) {
        CCMenuItem* item = places[l];
        if (!item)
            continue;
        item->setEnabled(true);
        const JsonValue& reward = rewards[l];
        const JsonValue* found = getRowById(items, reward["id"].intOrZero());
        // Stands in for an id the item table does not have: the lookups below then yield empty
        // strings, and the place still gets the fallback frame and the missing texture. It is a
        // named local because entry refers to it until the end of the pass.
        const JsonValue row0;
        const JsonValue& entry = found ? *found : row0;
        setLabel(row->getChildByTag(kRewardRowFirstNameTag + static_cast<int>(l)),
            itemName(std::to_string(reward["id"].intOrZero())));
        CCSprite* frame = rarityFrame(entry["equip"]["rare"].stringOrEmpty());
        item->setHandler(this, CC_MENU_HANDLER(CMStatueArenaRanking::onButtonBonusItem));
        // The text is made now and travels with the menu item, so a tap needs neither the tier nor
        // the item table.
        item->setUserObject(CCString::create(describeItem(entry)));
        // The icon and the quantity are children of the frame, so without a frame the place shows
        // neither, but it keeps its name and can still be tapped.
        if (!frame)
            continue;
        const CCSize box = item->getContentSize();
        frame->setPosition(CCPoint(box.width / 2, box.height / 2));
        if (CCSprite* icon = itemIcon(entry["image"]["imageicon"].stringOrEmpty())) {
            icon->setAnchorPoint(CCPoint(0, 0));
            frame->addChild(icon);
        }
        const std::string count = "x " + std::to_string(reward["number"].intOrZero());
        if (CCLabelTTF* quantity = CCLabelTTF::create(count.c_str(), "Helvetica", 24)) {
            quantity->setColor(ccc3(253, 193, 71));
            quantity->setAnchorPoint(CCPoint(1, 0));
            // With its anchor at the bottom right, the text ends at 90% of the width: in a box 100
            // wide it grows leftwards from x = 90, whatever its length.
            quantity->setPosition(CCPoint(0.9f * box.width, 0));
            frame->addChild(quantity);
        }
        item->addChild(frame);
    }
    placeholder->addChild(row);
}

// _board is a plain pointer to a child of this layer, so it must be cleared together with the
// removal or it would point to a freed node.
void CMStatueArenaRanking::closeBoard()
{
    if (_board)
        _board->removeFromParentAndCleanup(true);
    _board = nullptr;
}

void CMStatueArenaRanking::onButtonBonusItem(CCObject* sender)
{
    playClickSound();
    CCNode* item = dynamic_cast<CCNode*>(sender);
    CCString* text = item ? dynamic_cast<CCString*>(item->getUserObject()) : nullptr;
    // The old board goes before the new one is made, and also when the tapped item has no text.
    if (_board && _board->isVisible())
        closeBoard();
    if (!text)
        return;
    // The board's frame is looked up by name in the cache, so its sheet has to be loaded first.
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile("ui/level.plist");
    CCSprite* board = CCSprite::createWithSpriteFrameName("mmstar_board.png");
    if (!board)
        return;
    addChild(board, kBoardZOrder);
    // The board stands over the middle of the list's frame: the item's
    // seventh ancestor (menu, row, placeholder, container, list, the list's
    // parent, that one's parent).
    CCNode* anchor = item;
    // Stops early when the chain of parents is shorter; the board then keeps its default position.
    for (int i = 0; i < 7 && anchor; ++i)
        anchor = anchor->getParent();
    if (anchor) {
        const CCSize box = anchor->getContentSize();
        board->setPosition(CCPoint(box.width / 2, box.height / 2));
    }
    const CCSize size = board->getContentSize();
    // The text box is 15 narrower and 10 lower than the board. On a board of 300 x 200 it is 285 x
    // 190, centred on (155, 95), which leaves 12.5 free at the left, 2.5 at the right and 10 at
    // the top.
    if (CCLabelTTF* label = CCLabelTTF::create(text->getCString(), "Marker Felt", 20,
            CCSize(size.width - 15, size.height - 10), kCCTextAlignmentLeft, kCCVerticalTextAlignmentTop)) {
        label->setColor(ccc3(0, 0, 0));
        label->setPosition(CCPoint(size.width / 2 + 5, size.height / 2 - 5));
        board->addChild(label);
    }
    _board = board;
}

// False when no board is shown, so a true result also promises that _board is set; touchBegan
// relies on that when it reads the id. A touch exactly on the edge counts as inside.
bool CMStatueArenaRanking::outsideBoard(CCTouch* touch)
{
    if (!_board || !touch)
        return false;
    // The board is a child of this layer and its boundingBox is in the layer's coordinates, so the
    // touch is converted to the same space.
    const CCPoint at = convertToNodeSpace(touch->getLocation());
    const CCRect box = _board->boundingBox();
    return at.x < box.getMinX() || at.x > box.getMaxX() || at.y < box.getMinY() || at.y > box.getMaxY();
}

bool CMStatueArenaRanking::touchBegan(CCTouch* touch, CCEvent*)
{
    // The board closes when the touch ends, as a button acts: a touch taken
    // back (cancelled) leaves it, and so does one that opened another
    // item's board meanwhile.
    _closingBoard = outsideBoard(touch) ? _board->m_uID : 0;
    // Claimed but not swallowed: the touch goes on to the list and buttons.
    return true;
}

void CMStatueArenaRanking::touchEnded(CCTouch*, CCEvent*)
{
    // Ids are compared, not pointers, since a new board may get the address of a freed one. If the
    // touch began with board 41 shown and the button has since opened board 57, 41 differs from 57
    // and the new board stays.
    if (_board && _closingBoard == _board->m_uID)
        closeBoard();
    _closingBoard = 0;
}

void CMStatueArenaRanking::touchCancelled(CCTouch*, CCEvent*)
{
    _closingBoard = 0;
}

void CMStatueArenaRanking::onButtonCloseForm(CCObject*)
{
    removeFromParentAndCleanup(true);
}
