/*
 * Builds an HGUILayer for the layout reader and sets its clipping switch from the check property
 * of that name. Other check properties go on to CCLayerLoader, so a derived loader that calls this
 * one reaches both levels.
 */
#include "game/ui/lists/HGUILayerLoader.h"
#include "engine/base/CCString.h"
#include "game/ui/lists/HGUILayer.h"

using namespace engine;
using namespace engine::extension;

HGUILayerLoader* HGUILayerLoader::create()
{
    HGUILayerLoader* loader = new HGUILayerLoader();
    loader->autorelease();
    return loader;
}

CCNode* HGUILayerLoader::createNode(CCNode* parent, CCBReader* reader)
{
    (void)parent;
    (void)reader;
    return HGUILayer::create();
}

void HGUILayerLoader::applyCheckProperty(
    CCNode* node, CCNode* parent, CCString* propertyName, bool check, CCBReader* reader)
{
    if (isProperty(propertyName, "isClippingEnabled"))
        static_cast<HGUILayer*>(node)->setClippingEnabled(check);
    else
        CCLayerLoader::applyCheckProperty(node, parent, propertyName, check, reader);
}
