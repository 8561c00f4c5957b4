/*
 * Creates plain layers and applies their touch and accelerometer switches, passing unknown names
 * to CCNodeLoader.
 */
#include "engine/layout/CCLayerLoader.h"

#include "engine/base/CCString.h"
#include "engine/scene/CCLayer.h"

namespace engine {
namespace extension {

// Returns an autoreleased loader.
CCLayerLoader* CCLayerLoader::create()
{
    CCLayerLoader* loader = new CCLayerLoader();
    loader->autorelease();
    return loader;
}

CCNode* CCLayerLoader::createNode(CCNode* parent, CCBReader* reader)
{
    (void)parent;
    (void)reader;
    return CCLayer::create();
}

void CCLayerLoader::applyCheckProperty(
    CCNode* node, CCNode* parent, CCString* propertyName, bool check, CCBReader* reader)
{
    // The mouse and keyboard names end in an early return; in the final else they would reach
    // CCNodeLoader as names this class does not know.
    if (isProperty(propertyName, "isTouchEnabled"))
        static_cast<CCLayer*>(node)->setTouchEnabled(check);
    else if (isProperty(propertyName, "isAccelerometerEnabled"))
        static_cast<CCLayer*>(node)->setAccelerometerEnabled(check);
    else if (isProperty(propertyName, "isMouseEnabled") || isProperty(propertyName, "isKeyboardEnabled"))
        return;  // desktop switches the layouts carry and the game never uses
    else
        CCNodeLoader::applyCheckProperty(node, parent, propertyName, check, reader);
}

}  // namespace extension
}  // namespace engine
