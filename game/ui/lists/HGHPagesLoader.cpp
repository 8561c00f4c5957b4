/*
 * Creates an HGHPages for a layout record and adds no properties of its own, leaving them to
 * HGUILayerLoader.
 */
#include "game/ui/lists/HGHPagesLoader.h"
#include "engine/base/CCString.h"
#include "game/ui/lists/HGHPages.h"

using namespace engine;
using namespace engine::extension;

HGHPagesLoader* HGHPagesLoader::create()
{
    HGHPagesLoader* loader = new HGHPagesLoader();
    loader->autorelease();
    return loader;
}

CCNode* HGHPagesLoader::createNode(CCNode* parent, CCBReader* reader)
{
    (void)parent;
    (void)reader;
    return HGHPages::create();
}
