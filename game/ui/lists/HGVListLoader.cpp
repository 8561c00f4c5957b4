/*
 * Creates an HGVList and fills it from layout properties, matched by name. Each apply method
 * handles the names it knows and passes the others to HGUILayerLoader, which takes the clipping
 * switch and leads on to CCLayerLoader. Values go straight into the list as they are read, with no
 * state kept in the loader.
 */
#include "game/ui/lists/HGVListLoader.h"
#include "engine/base/CCString.h"
#include "engine/sprites/CCSprite.h"
#include "game/ui/lists/HGVList.h"

using namespace engine;
using namespace engine::extension;

HGVListLoader* HGVListLoader::create()
{
    HGVListLoader* loader = new HGVListLoader();
    loader->autorelease();
    return loader;
}

CCNode* HGVListLoader::createNode(CCNode* parent, CCBReader* reader)
{
    (void)parent;
    (void)reader;
    return HGVList::create();
}

void HGVListLoader::applyCheckProperty(
    CCNode* node, CCNode* parent, CCString* propertyName, bool check, CCBReader* reader)
{
    // The cast is unchecked and relies on the node being the one createNode made; a derived loader
    // must create an HGVList too.
    HGVList* list = static_cast<HGVList*>(node);
    if (isProperty(propertyName, "isPagingEnabled"))
        list->pagingEnabled = check;
    else if (isProperty(propertyName, "isScrollEnabled"))
        list->scrollEnabled = check;
    else
        HGUILayerLoader::applyCheckProperty(node, parent, propertyName, check, reader);
}

void HGVListLoader::applyFloatProperty(
    CCNode* node, CCNode* parent, CCString* propertyName, float value, CCBReader* reader)
{
    HGVList* list = static_cast<HGVList*>(node);
    if (isProperty(propertyName, "padding"))
        list->setPadding(value);
    else if (isProperty(propertyName, "knobImageFadeInOutDuration"))
        list->setKnobFadeDuration(value);
    else
        HGUILayerLoader::applyFloatProperty(node, parent, propertyName, value, reader);
}

void HGVListLoader::applyStringProperty(
    CCNode* node, CCNode* parent, CCString* propertyName, CCString* text, CCBReader* reader)
{
    HGVList* list = static_cast<HGVList*>(node);
    // Replaces the default knob made in init. If no sprite comes back, setKnobImage gets null and
    // the list is left without a knob.
    if (isProperty(propertyName, "knobImage"))
        list->setKnobImage(CCSprite::create(text ? text->getCString() : ""));
    else if (isProperty(propertyName, "backgroundImage"))
        list->setBackgroundImage(CCSprite::create(text ? text->getCString() : ""));
    else
        HGUILayerLoader::applyStringProperty(node, parent, propertyName, text, reader);
}
