/*
 * Creates an HGMenu for a layout record and sets its delayTouch flag from the property of that
 * name, handing other check properties to CCMenuLoader. The cast is unchecked, so the node must
 * come from createNode.
 */
#include "game/ui/lists/HGMenuLoader.h"
#include "engine/base/CCString.h"
#include "game/ui/lists/HGMenu.h"

using namespace engine;
using namespace engine::extension;

HGMenuLoader* HGMenuLoader::create()
{
    HGMenuLoader* loader = new HGMenuLoader();
    loader->autorelease();
    return loader;
}

CCNode* HGMenuLoader::createNode(CCNode* parent, CCBReader* reader)
{
    (void)parent;
    (void)reader;
    return HGMenu::create();
}

void HGMenuLoader::applyCheckProperty(
    CCNode* node, CCNode* parent, CCString* propertyName, bool check, CCBReader* reader)
{
    if (isProperty(propertyName, "delayTouch"))
        static_cast<HGMenu*>(node)->delayTouch = check;
    else
        CCMenuLoader::applyCheckProperty(node, parent, propertyName, check, reader);
}
