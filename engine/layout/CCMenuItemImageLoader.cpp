/*
 * Creates image menu items and gives them a sprite frame for the normal, selected and disabled
 * states. The handler and the enabled switch come from CCMenuItemLoader.
 */
#include "engine/layout/CCMenuItemImageLoader.h"

#include "engine/base/CCString.h"
#include "engine/menus/CCMenuItem.h"

namespace engine {
namespace extension {

// Autoreleased, so retain it to keep it.
CCMenuItemImageLoader* CCMenuItemImageLoader::create()
{
    CCMenuItemImageLoader* loader = new CCMenuItemImageLoader();
    loader->autorelease();
    return loader;
}

CCNode* CCMenuItemImageLoader::createNode(CCNode* parent, CCBReader* reader)
{
    (void)parent;
    (void)reader;
    return CCMenuItemImage::create();
}

void CCMenuItemImageLoader::applySpriteFrameProperty(
    CCNode* node, CCNode* parent, CCString* propertyName, CCSpriteFrame* frame, CCBReader* reader)
{
    CCMenuItemImage* item = static_cast<CCMenuItemImage*>(node);
    // The null test sits inside the name match: a known name with no frame is dropped quietly
    // instead of going on to the base loader as unknown.
    if (isProperty(propertyName, "normalSpriteFrame")) {
        if (frame)
            item->setNormalSpriteFrame(frame);
    } else if (isProperty(propertyName, "selectedSpriteFrame")) {
        if (frame)
            item->setSelectedSpriteFrame(frame);
    } else if (isProperty(propertyName, "disabledSpriteFrame")) {
        if (frame)
            item->setDisabledSpriteFrame(frame);
    } else {
        CCMenuItemLoader::applySpriteFrameProperty(node, parent, propertyName, frame, reader);
    }
}

}  // namespace extension
}  // namespace engine
