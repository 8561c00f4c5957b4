/*
 * Builds an HGHList for a layout record and feeds it the record's properties. Each apply method
 * tests the property name for the one it handles, writes the value to the list and passes other
 * names on to HGUILayerLoader. The casts to HGHList are unchecked, so these methods must be given
 * a node that createNode made.
 */
#include "game/ui/lists/HGHListLoader.h"
#include "engine/base/CCString.h"
#include "engine/sprites/CCSprite.h"
#include "game/ui/lists/HGHList.h"

using namespace engine;
using namespace engine::extension;

HGHListLoader* HGHListLoader::create()
{
    HGHListLoader* loader = new HGHListLoader();
    loader->autorelease();
    return loader;
}

CCNode* HGHListLoader::createNode(CCNode* parent, CCBReader* reader)
{
    (void)parent;
    (void)reader;
    return HGHList::create();
}

void HGHListLoader::applyCheckProperty(
    CCNode* node, CCNode* parent, CCString* propertyName, bool check, CCBReader* reader)
{
    if (isProperty(propertyName, "isScrollEnabled"))
        static_cast<HGHList*>(node)->scrollEnabled = check;
    else
        HGUILayerLoader::applyCheckProperty(node, parent, propertyName, check, reader);
}

void HGHListLoader::applyFloatProperty(
    CCNode* node, CCNode* parent, CCString* propertyName, float value, CCBReader* reader)
{
    if (isProperty(propertyName, "padding"))
        static_cast<HGHList*>(node)->setPadding(value);
    else
        HGUILayerLoader::applyFloatProperty(node, parent, propertyName, value, reader);
}

void HGHListLoader::applyStringProperty(
    CCNode* node, CCNode* parent, CCString* propertyName, CCString* text, CCBReader* reader)
{
    // The text may be null, so getCString() is called only when there is one.
    if (isProperty(propertyName, "backgroundImage"))
        static_cast<HGHList*>(node)->setBackgroundImage(CCSprite::create(text ? text->getCString() : ""));
    else
        HGUILayerLoader::applyStringProperty(node, parent, propertyName, text, reader);
}
