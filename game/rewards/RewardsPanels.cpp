/*
 * Gives the rewards panels their common lookups in the item table, conversions of loosely typed
 * values and the filling of item slots. Values pass through textOf or leadingNumber because ids
 * and counts may be numbers or text. fillItemSlot leaves the item id on the slot's button, and
 * itemDescriptionOf reads it back when that button is pressed.
 */
#include "game/rewards/RewardsPanels.h"

#include <cctype>
#include <cstdlib>

#include "engine/base/CCString.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/scene/CCNode.h"
#include "engine/sprites/CCSprite.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/ItemIcons.h"
#include "game/foundation/data/TableLookups.h"
#include "game/ui/links/CityLink.h"
#include "game/ui/panels/PanelHelpers.h"

using namespace engine;
using JsonBox::JsonValue;

namespace rewardspanels {

// Returns a reference into the table, not a copy, so it must not be kept across a reload of the
// item table.
const JsonValue& itemRow(const std::string& id)
{
    const JsonValue& items = DatModule::sharedDatModule()->_itemBase;
    const JsonValue* row = id.empty() ? nullptr : getRowById(items["base"]["base"], id);
    return row ? *row : sharedNullValue();
}

std::string localized(const JsonValue& row, const std::string& key)
{
    return row[key + DatModule::sharedDatModule()->getLanguageSuffix()].stringOrEmpty();
}

std::string textOf(const JsonValue& value)
{
    return value.holdsInt() ? std::to_string(value.intOrZero()) : value.stringOrEmpty();
}

// Stops after nine digits, so the result fits an int: "12abc" gives 12, "1234567890" gives
// 123456789 and "-5" gives 0. A value held as a number is returned whole, sign included.
int leadingNumber(const JsonValue& value)
{
    if (value.holdsInt())
        return value.intOrZero();
    const std::string text = value.stringOrEmpty();
    size_t digits = 0;
    while (digits < text.size() && digits < 9 && std::isdigit(static_cast<unsigned char>(text[digits])))
        ++digits;
    return digits ? std::atoi(text.substr(0, digits).c_str()) : 0;
}

CCNode* childOf(CCNode* node, int tag)
{
    return node ? node->getChildByTag(tag) : nullptr;
}

CCSprite* itemPicture(const std::string& file)
{
    CCSprite* picture = nullptr;
    if (!file.empty() && file != "0")
        picture = CCSprite::create(getDownloadPath("item/" + file).c_str());
    return picture ? picture : CCSprite::create("missing-texture.png");
}

CCNode* cityHudAbove(CCNode* node)
{
    // Starts at the parent, so a node that is itself the HUD does not count.
    for (CCNode* at = node ? node->getParent() : nullptr; at; at = at->getParent())
        if (CityLinks::get().isCityHud(at))
            return at;
    return nullptr;
}

bool fillItemSlot(CCNode* slot, const JsonValue& item, CCObject* target, CCMenuHandler handler)
{
    const std::string id = textOf(item["id"]);
    if (!slot || id.empty() || id == "0")
        return false;
    CCNode* placeholder = slot->getChildByTag(4);
    if (CCSprite* icon = createItemIcon(id)) {
        if (placeholder && placeholder->getParent()) {
            icon->setPosition(placeholder->getPosition());
            // The icon takes the placeholder's depth, and the count is lifted one above it further
            // down; otherwise the icon could cover the count.
            placeholder->getParent()->addChild(icon, placeholder->getZOrder());
        } else {
            slot->addChild(icon);
        }
    }
    CCNode* count = slot->getChildByTag(5);
    setLabel(count, textOf(item["count"]));
    if (count && placeholder)
        count->getParent()->reorderChild(count, placeholder->getZOrder() + 1);
    setLabel(slot->getChildByTag(2), localized(itemRow(id), "name"));
    if (CCMenuItem* button = dynamic_cast<CCMenuItem*>(childOf(slot->getChildByTag(1), 5))) {
        button->setHandler(target, handler);
        button->setUserObject(CCString::create(id));
    }
    return true;
}

std::string itemDescriptionOf(CCObject* button)
{
    CCNode* node = dynamic_cast<CCNode*>(button);
    CCString* id = node ? dynamic_cast<CCString*>(node->getUserObject()) : nullptr;
    return id ? localized(itemRow(id->getCString()), "itemdesc") : std::string();
}

}  // namespace rewardspanels
