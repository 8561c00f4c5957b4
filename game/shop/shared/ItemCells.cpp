/*
 * Fills the bag's item cells from the player's entries and finds those cells again afterwards.
 * fillItemCell stores the entry's key on the cell's button, and itemCellButtonOf walks the built
 * rows comparing that string, so the key on the button is the only link from a cell back to the
 * player's data. Children are reached by tag alone, and a child that is absent is skipped rather
 * than reported.
 */
#include "game/shop/shared/ItemCells.h"

#include "engine/base/CCArray.h"
#include "engine/base/CCString.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/text/LabelText.h"

using namespace engine;
using JsonBox::JsonValue;

bool setFrame(CCNode* node, const std::string& frameName)
{
    // The cast also yields null for a null node, so callers can pass the result of getChildByTag
    // unchecked.
    CCSprite* sprite = dynamic_cast<CCSprite*>(node);
    CCSpriteFrame* frame = CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(frameName.c_str());
    if (!sprite || !frame)
        return false;
    sprite->setDisplayFrame(frame);
    return true;
}

std::string suffix()
{
    return DatModule::sharedDatModule()->getLanguageSuffix();
}

const JsonValue& itemTableRow(const std::string& iid)
{
    // A missing id needs a reference that outlives the call, so one static empty value serves all
    // of them.
    static const JsonValue none;
    const JsonValue& rows =
        static_cast<const JsonValue&>(DatModule::sharedDatModule()->_itemBase)["base"]["base"];
    const JsonValue* row = getRowById(rows, iid);
    return row ? *row : none;
}

CCNode* itemCellButton(CCNode* cell)
{
    CCNode* menu = cell ? cell->getChildByTag(4) : nullptr;
    return menu ? menu->getChildByTag(5) : nullptr;
}

std::vector<CCNode*> builtItemCells(HGVList* list)
{
    std::vector<CCNode*> cells;
    CCArray* rows = list ? list->getContainer()->getChildren() : nullptr;
    // A null list or a container without children ends the loop before the first row.
    for (unsigned int r = 0; rows && r < rows->count(); ++r) {
        CCNode* content = static_cast<CCNode*>(rows->objectAtIndex(r))->getChildByTag(0);
        for (int i = 0; content && i < 4; ++i)
            if (CCNode* cell = content->getChildByTag(i))
                cells.push_back(cell);
    }
    return cells;
}

CCNode* itemCellButtonOf(HGVList* list, const std::string& key)
{
    for (CCNode* cell : builtItemCells(list)) {
        CCNode* button = itemCellButton(cell);
        CCString* text = button ? dynamic_cast<CCString*>(button->getUserObject()) : nullptr;
        // The first match in row order wins should two cells carry the same key.
        if (text && key == text->getCString())
            return button;
    }
    return nullptr;
}

bool isItemCellLocked(CCNode* cell)
{
    CCNode* lock = cell ? cell->getChildByTag(7) : nullptr;
    return lock && lock->isVisible();
}

void fillItemCell(
    CCNode* cell, const std::string& key, const JsonValue& entry, CCObject* target, CCMenuHandler handler)
{
    if (!cell)
        return;
    if (CCMenuItem* button = dynamic_cast<CCMenuItem*>(itemCellButton(cell))) {
        button->setHandler(target, handler);
        button->setUserObject(CCString::create(key));
    }
    const JsonValue& item = itemTableRow(entry["iid"].stringOrEmpty());
    const std::string suffix = DatModule::sharedDatModule()->getLanguageSuffix();
    CCSprite* frame = dynamic_cast<CCSprite*>(cell->getChildByTag(6));
    // The frame is shown before the picture is checked, so an item without a picture still gets
    // its frame.
    if (frame)
        frame->setVisible(true);
    setLabel(cell->getChildByTag(2), item["name" + suffix].stringOrEmpty());
    setLabel(cell->getChildByTag(3), "Lv." + std::to_string(entry["lv"].intOrZero()));
    setLabel(cell->getChildByTag(8), std::to_string(entry["num"].intOrZero()));
    const std::string picture = item["image"]["imageicon"].stringOrEmpty();
    // The tables write "0" as well as an empty text for no picture. The texts are already set by
    // now, so leaving here loses only the icon.
    if (picture.empty() || picture == "0" || !frame)
        return;
    CCSprite* icon = CCSprite::create(getDownloadPath("item/" + picture).c_str());
    if (!icon)
        return;
    CCSpriteFrameCache* frames = CCSpriteFrameCache::sharedSpriteFrameCache();
    // A rarity of "3" asks for "item___rare3.png"; when the cache lacks that frame, the rare0 one
    // stands in.
    const std::string rarity = "item___rare" + item["equip"]["rare"].stringOrEmpty() + ".png";
    CCSpriteFrame* rarityFrame = frames->spriteFrameByName(rarity.c_str());
    if (!rarityFrame)
        rarityFrame = frames->spriteFrameByName("item___rare0.png");
    if (rarityFrame)
        frame->setDisplayFrame(rarityFrame);
    // With its anchor at the lower left corner, the icon lines up with the frame's origin instead
    // of being centred on it.
    icon->setAnchorPoint(CCPoint(0, 0));
    frame->addChild(icon);
}
