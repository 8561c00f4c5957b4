/*
 * Creates the menu node and inherits its property handling from CCLayerLoader, whose casts require
 * a CCMenu to be a CCLayer.
 */
#include "engine/layout/CCMenuLoader.h"

#include "engine/base/CCString.h"
#include "engine/menus/CCMenu.h"

namespace engine {
namespace extension {

CCMenuLoader* CCMenuLoader::create()
{
    CCMenuLoader* loader = new CCMenuLoader();
    loader->autorelease();
    return loader;
}

CCNode* CCMenuLoader::createNode(CCNode* parent, CCBReader* reader)
{
    (void)parent;
    (void)reader;
    return CCMenu::create();
}

}  // namespace extension
}  // namespace engine
