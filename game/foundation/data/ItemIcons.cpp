/*
 * Builds item icons as small sprite trees: a frame chosen by rarity, the item's picture centred in
 * it and, for owned items, an evolution badge on top. createItemIcon starts from an item id, while
 * the createOwnedItemIcon overloads first find the owned entry by uuid and take the item id from
 * its "iid". Both routes go through buildIcon and end in finish, so an item that cannot be drawn
 * still yields an empty sprite carrying its id.
 */
#include "game/foundation/data/ItemIcons.h"

#include "engine/base/CCCommon.h"
#include "engine/base/CCString.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"

using engine::CCPoint;
using engine::CCSprite;
using JsonBox::JsonValue;

namespace {

const char kSheet[] = "ui/programmable.plist";
const char kPlainFrame[] = "item___rare0.png";
const char kMissingPicture[] = "missing-texture.png";

// Anchored at its centre, carrying `tag` as its user object.
CCSprite* finish(CCSprite* icon, const std::string& tag)
{
    icon->setAnchorPoint(CCPoint(0.5f, 0.5f));
    icon->setUserObject(engine::CCString::create(tag));
    return icon;
}

void centreOn(CCSprite* frame, CCSprite* child)
{
    // The child's position is measured from the frame's lower left corner, so half the frame's
    // size is its middle.
    const engine::CCSize& size = frame->getContentSize();
    child->setPosition(CCPoint(size.width / 2, size.height / 2));
    frame->addChild(child);
}

CCSprite* pictureFor(const std::string& file)
{
    // An empty name or "0" means the item has no picture, so the placeholder is used without a log
    // line.
    const bool none = file.empty() || file == "0";
    CCSprite* picture = none ? nullptr : CCSprite::create(getDownloadPath("item/" + file).c_str());
    if (!picture && !none)
        engine::CCConsoleLog("Item picture %s cannot be loaded", file.c_str());
    if (!picture)
        picture = CCSprite::create(kMissingPicture);
    return picture;
}

// The frame with the picture inside, not yet finished; null when the item or
// the frames are missing (logged).
CCSprite* buildIcon(const std::string& itemId)
{
    // The sheet must be in the shared cache before frames are looked up by name; the badge in
    // ownedIcon relies on this call too.
    engine::CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(kSheet);
    const JsonValue& items = DatModule::sharedDatModule()->_itemBase;
    const JsonValue* row = itemId.empty() ? nullptr : getRowById(items["base"]["base"], itemId);
    if (!row) {
        engine::CCConsoleLog("No item %s for an icon", itemId.c_str());
        return nullptr;
    }
    // A rarity of "3" asks for item___rare3.png; a rarity with no frame of its own falls back to
    // the plain one.
    const std::string frameName = "item___rare" + (*row)["equip"]["rare"].stringOrEmpty() + ".png";
    CCSprite* frame = CCSprite::createWithSpriteFrameName(frameName.c_str());
    if (!frame)
        frame = CCSprite::createWithSpriteFrameName(kPlainFrame);
    if (!frame) {
        engine::CCConsoleLog("No frame %s or %s in %s", frameName.c_str(), kPlainFrame, kSheet);
        return nullptr;
    }
    if (CCSprite* picture = pictureFor((*row)["image"]["imageicon"].stringOrEmpty()))
        centreOn(frame, picture);
    return frame;
}

CCSprite* ownedIcon(const JsonValue& entry, const std::string& uuid)
{
    CCSprite* icon = buildIcon(entry["iid"].stringOrEmpty());
    if (!icon)
        return finish(CCSprite::create(), uuid);
    const JsonValue& evolution = entry["evolution"];
    const int level = evolution["lv"].intOrZero();
    // Level 2 asks for ui_evolution_level_2.png. A missing badge is only logged, and the icon is
    // returned without it.
    if (!evolution.holdsNull() && level >= 1) {
        const std::string badgeName = "ui_evolution_level_" + std::to_string(level) + ".png";
        if (CCSprite* badge = CCSprite::createWithSpriteFrameName(badgeName.c_str()))
            centreOn(icon, badge);
        else
            engine::CCConsoleLog("No frame %s in %s", badgeName.c_str(), kSheet);
    }
    return finish(icon, uuid);
}

}  // namespace

CCSprite* createItemIcon(const std::string& itemId)
{
    CCSprite* icon = buildIcon(itemId);
    return finish(icon ? icon : CCSprite::create(), itemId);
}

CCSprite* createOwnedItemIcon(const std::string& uuid)
{
    const JsonValue& player = DatModule::sharedDatModule()->_userDataServer;
    return ownedIcon(player["item"][uuid], uuid);
}

CCSprite* createOwnedItemIcon(const JsonValue& items, const std::string& uuid)
{
    // Reads the caller's item map instead of the player's own, with the same lookup by uuid.
    return ownedIcon(items[uuid], uuid);
}
