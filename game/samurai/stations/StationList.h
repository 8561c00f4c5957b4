#pragma once

#include <functional>
#include <string>

#include "game/ui/lists/HGDroppableMenuItemImage.h"

namespace engine {
class CCNode;
class CCObject;
class CCSprite;
}  // namespace engine
class HGVList;

// What the garrison panels share: the list of samurai that may be posted,
// three to a row ("menu_station_item.ccbi"), and the samurai pictures that
// travel between its cells and the posts. A picture carries its samurai's
// key as its user object; the key is always read back from there.
namespace stationlist {

// Children of a list cell by tag.
constexpr int kCellPicture = 2;  // keeps the picture's frame while it is lifted out
constexpr int kCellMark = 3;  // posted here, or chosen for the post
constexpr int kCellMenu = 4;
constexpr int kCellSlot = 5;  // in the menu
constexpr int kCellLevel = 6;

// The small picture of samurai `key`, its key attached. A picture that does
// not load is the missing-texture picture, so the samurai can still be
// listed and dragged; never null.
engine::CCSprite* samuraiPicture(const std::string& key);
// The samurai key a picture carries; "" for none.
std::string pictureKey(engine::CCNode* picture);
// The key of the picture `slot` holds; "" when empty.
std::string slotKey(HGDroppableMenuItemImage* slot);
// Puts a new picture of `key` into the middle of `slot`, in place of what
// it held.
void putSamurai(HGDroppableMenuItemImage* slot, const std::string& key);

// The droppable of a list cell.
HGDroppableMenuItemImage* cellSlot(engine::CCNode* cell);
// The cell a droppable sits in (the droppable's parent's parent).
engine::CCNode* cellOf(engine::CCNode* slot);

// Fills `list` with the samurai that may be posted to `building`: every
// samurai outside formation places "1" to "9" that is free or posted to
// `building`. Those posted there are marked and cannot be dragged. Every
// cell's droppable answers drops through `accept` on `target`. An empty
// list says why it is. Returns how many samurai were listed.
int buildSamuraiList(
    HGVList* list, const std::string& building, engine::CCObject* target, HGDropAcceptHandler accept);

// Calls `each` for every cell of `list` whose droppable holds a picture.
void forEachFilledCell(
    HGVList* list, const std::function<void(engine::CCNode* cell, HGDroppableMenuItemImage* slot)>& each);
// Hides every filled cell's mark and lets its samurai be dragged again.
void releaseMarks(HGVList* list);

}  // namespace stationlist
