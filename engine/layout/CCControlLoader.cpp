/*
 * Applies the properties that control nodes share: the two state switches and a handler bound to
 * control events. A name it does not know goes on to CCNodeLoader. The node is cast without a
 * check, so a derived loader must create a CCControl.
 */
#include "engine/layout/CCControlLoader.h"

#include "engine/base/CCString.h"
#include "engine/ui/CCControl.h"

namespace engine {
namespace extension {

void CCControlLoader::applyCheckProperty(
    CCNode* node, CCNode* parent, CCString* propertyName, bool check, CCBReader* reader)
{
    if (isProperty(propertyName, "enabled"))
        static_cast<CCControl*>(node)->setEnabledState(check);
    else if (isProperty(propertyName, "selected"))
        static_cast<CCControl*>(node)->setSelectedState(check);
    else
        CCNodeLoader::applyCheckProperty(node, parent, propertyName, check, reader);
}

void CCControlLoader::applyBlockCCControlProperty(
    CCNode* node, CCNode* parent, CCString* propertyName, BlockCCControlData* block, CCBReader* reader)
{
    if (isProperty(propertyName, "ccControl")) {
        // An unresolved block or one without a handler is skipped, yet the name still counts as
        // known.
        if (block && block->handler)
            static_cast<CCControl*>(node)->addHandlerForControlEvents(
                block->target, block->handler, block->controlEvents);
    } else {
        CCNodeLoader::applyBlockCCControlProperty(node, parent, propertyName, block, reader);
    }
}

}  // namespace extension
}  // namespace engine
