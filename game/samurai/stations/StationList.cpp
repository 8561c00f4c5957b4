/*
 * Builds and updates the samurai rows the station panels show, and ties each draggable picture to
 * its samurai. The key travels on the picture as its user object, so whichever slot holds the
 * picture tells who stands there. A row holds three cells tagged 0 to 2, and the way between cell,
 * slot and picture goes through child tags and parents, so the helpers depend on that nesting.
 */
#include "game/samurai/stations/StationList.h"

#include "engine/base/CCArray.h"
#include "engine/base/CCPointExtension.h"
#include "engine/base/CCString.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/sprites/CCSprite.h"
#include "game/samurai/shared/SamuraiPanels.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoading.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;
using namespace samuraipanels;

namespace stationlist {

CCSprite* samuraiPicture(const std::string& key)
{
    const std::string sid = player()["samuri"][key]["sid"].stringOrEmpty();
    CCSpriteFrame* frame = frameOfFile(smallPicturePath(sid));
    // An unknown samurai or a missing image falls back to the placeholder, and without that to a
    // bare sprite. The key is attached in each case, so the slot still tells who it holds.
    if (!frame)
        frame = frameOfFile("missing-texture.png");
    CCSprite* picture = frame ? CCSprite::createWithSpriteFrame(frame) : CCSprite::create();
    if (picture)
        picture->setUserObject(CCString::create(key));
    return picture;
}

std::string pictureKey(CCNode* picture)
{
    // A missing picture, or one with no string attached, gives an empty key, which callers read as
    // nobody there.
    CCString* key = picture ? dynamic_cast<CCString*>(picture->getUserObject()) : nullptr;
    return key ? std::string(key->getCString()) : std::string();
}

std::string slotKey(HGDroppableMenuItemImage* slot)
{
    return slot ? pictureKey(slot->getDraggable()) : std::string();
}

void putSamurai(HGDroppableMenuItemImage* slot, const std::string& key)
{
    if (!slot)
        return;
    CCSprite* picture = samuraiPicture(key);
    // The new picture is made before the old one is replaced, so a failure leaves the slot as it
    // was.
    if (!picture)
        return;
    const CCSize size = slot->getContentSize();
    picture->setPosition(ccp(size.width / 2, size.height / 2));
    slot->setDraggable(picture);
}

HGDroppableMenuItemImage* cellSlot(CCNode* cell)
{
    CCNode* menu = cell ? cell->getChildByTag(kCellMenu) : nullptr;
    return dynamic_cast<HGDroppableMenuItemImage*>(menu ? menu->getChildByTag(kCellSlot) : nullptr);
}

CCNode* cellOf(CCNode* slot)
{
    // Climbs the two levels that cellSlot goes down: slot to menu, menu to cell.
    CCNode* menu = slot ? slot->getParent() : nullptr;
    return menu ? menu->getParent() : nullptr;
}

namespace {

bool isFormationKey(const JsonValue& corp, const std::string& key)
{
    // The formation keeps its samurai under the text keys "1" to "9"; a position without one reads
    // as an empty string and matches no real key.
    for (int i = 1; i <= 9; ++i)
        if (corp[std::to_string(i)].stringOrEmpty() == key)
            return true;
    return false;
}

}  // namespace

int buildSamuraiList(HGVList* list, const std::string& building, CCObject* target, HGDropAcceptHandler accept)
{
    if (!list)
        return 0;
    // Copies: a reply merged while the list is built must not move the walk.
    const JsonValue samurai = player()["samuri"];
    const JsonValue corp = player()["corp"];
    list->setClippingEnabled(true);
    list->setKnobImage(nullptr);
    CCNodeLoaderLibrary* library = CCNodeLoaderLibrary::sharedLoaderLibrary();
    CCNode* row = nullptr;
    int n = 0;
    for (const auto& entry : samurai.objectOrEmpty()) {
        const std::string& key = entry.first;
        const JsonValue& record = entry.second;
        if (record.holdsNull() || isFormationKey(corp, key))
            continue;
        const std::string duty = record["duty"].stringOrEmpty();
        // For building "house", samurai with no duty or with duty "house" are listed, and one
        // posted to "barrack" is left out. Those already posted here are marked and disabled
        // further down.
        if (!duty.empty() && duty != building)
            continue;
        // A row is loaded only when a samurai needs it. The fifth one has n = 4 and goes to cell 1
        // of the second row.
        if (n % 3 == 0) {
            row = loadCCBPanel("menu_station_item.ccbi", list, library, nullptr);
            if (!row)
                return n;
            list->addItem(row);
        }
        CCNode* cell = row->getChildByTag(n % 3);
        ++n;
        HGDroppableMenuItemImage* slot = cellSlot(cell);
        if (!slot)
            continue;
        putSamurai(slot, key);
        // The cell has a sprite of its own with the same image, which stays in place while the
        // slot's picture is dragged away.
        if (CCSprite* kept = dynamic_cast<CCSprite*>(cell->getChildByTag(kCellPicture)))
            if (CCSprite* picture = dynamic_cast<CCSprite*>(slot->getDraggable()))
                kept->setDisplayFrame(picture->displayFrame());
        slot->setAcceptCallback(target, accept);
        if (!duty.empty()) {
            if (CCNode* mark = cell->getChildByTag(kCellMark))
                mark->setVisible(true);
            slot->setEnabled(false);
        }
        setLabel(cell->getChildByTag(kCellLevel), "Lv." + std::to_string(record["lv"].intOrZero()));
    }
    // Hides the unused cells of the last row: five samurai leave a remainder of 2, so cell 2 goes;
    // six leave 0 and nothing is hidden.
    for (int rest = n % 3; row && rest > 0 && rest < 3; ++rest)
        if (CCNode* cell = row->getChildByTag(rest))
            cell->setVisible(false);
    // A new player's samurai all stand in the formation: the list says why
    // it is empty rather than leave the board bare.
    showListEmptyNote(list, n == 0, "station_list_empty");
    return n;
}

void forEachFilledCell(HGVList* list, const std::function<void(CCNode*, HGDroppableMenuItemImage*)>& each)
{
    CCArray* rows = list ? list->getContainer()->getChildren() : nullptr;
    for (unsigned int r = 0; rows && r < rows->count(); ++r) {
        CCNode* row = static_cast<CCNode*>(rows->objectAtIndex(r));
        for (int c = 0; c < 3; ++c) {
            CCNode* cell = row->getChildByTag(c);
            HGDroppableMenuItemImage* slot = cellSlot(cell);
            // Unused cells have no picture put in them and are passed over. A slot is found only
            // through its cell, so `each` never receives a null cell.
            if (slot && slot->getDraggable())
                each(cell, slot);
        }
    }
}

void releaseMarks(HGVList* list)
{
    // Frees each filled cell, whoever it holds; a caller that wants one to stay chosen has to mark
    // it afterwards.
    forEachFilledCell(list, [](CCNode* cell, HGDroppableMenuItemImage* slot) {
        if (CCNode* mark = cell->getChildByTag(kCellMark))
            mark->setVisible(false);
        slot->setEnabled(true);
    });
}

}  // namespace stationlist
