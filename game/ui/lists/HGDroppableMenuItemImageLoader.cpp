/*
 * Builds drop slots for the layout reader and turns the "draggable" string into the sprite a slot
 * holds, leaving other string properties to the menu item loader.
 */
#include "game/ui/lists/HGDroppableMenuItemImageLoader.h"
#include "engine/base/CCString.h"
#include "engine/sprites/CCSprite.h"
#include "game/ui/lists/HGDroppableMenuItemImage.h"

using namespace engine;
using namespace engine::extension;

HGDroppableMenuItemImageLoader* HGDroppableMenuItemImageLoader::create()
{
    HGDroppableMenuItemImageLoader* loader = new HGDroppableMenuItemImageLoader();
    loader->autorelease();
    return loader;
}

CCNode* HGDroppableMenuItemImageLoader::createNode(CCNode* parent, CCBReader* reader)
{
    (void)parent;
    (void)reader;
    return HGDroppableMenuItemImage::create();
}

void HGDroppableMenuItemImageLoader::applyStringProperty(
    CCNode* node, CCNode* parent, CCString* propertyName, CCString* text, CCBReader* reader)
{
    // The cast relies on createNode having made the node. Going through setDraggable means that a
    // second "draggable" replaces the first sprite.
    if (isProperty(propertyName, "draggable"))
        static_cast<HGDroppableMenuItemImage*>(node)->setDraggable(
            CCSprite::create(text ? text->getCString() : ""));
    else
        CCMenuItemImageLoader::applyStringProperty(node, parent, propertyName, text, reader);
}
