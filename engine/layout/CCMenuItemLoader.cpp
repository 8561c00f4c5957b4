/*
 * Applies what menu items share, the activation handler and the enabled switch, and leaves other
 * names to CCNodeLoader. Derived loaders must create a CCMenuItem, since the casts are unchecked.
 */
#include "engine/layout/CCMenuItemLoader.h"

#include "engine/base/CCString.h"
#include "engine/menus/CCMenuItem.h"

namespace engine {
namespace extension {

void CCMenuItemLoader::applyBlockProperty(
    CCNode* node, CCNode* parent, CCString* propertyName, BlockData* block, CCBReader* reader)
{
    if (isProperty(propertyName, "block")) {
        // A null block means the handler was not resolved; the item then keeps its current
        // handler.
        if (block && block->handler)
            static_cast<CCMenuItem*>(node)->setHandler(block->target, block->handler);
    } else {
        CCNodeLoader::applyBlockProperty(node, parent, propertyName, block, reader);
    }
}

void CCMenuItemLoader::applyCheckProperty(
    CCNode* node, CCNode* parent, CCString* propertyName, bool check, CCBReader* reader)
{
    if (isProperty(propertyName, "isEnabled"))
        static_cast<CCMenuItem*>(node)->setEnabled(check);
    else
        CCNodeLoader::applyCheckProperty(node, parent, propertyName, check, reader);
}

}  // namespace extension
}  // namespace engine
