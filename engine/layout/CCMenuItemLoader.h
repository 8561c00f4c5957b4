#ifndef ENGINE_LAYOUT_CCMENUITEMLOADER_H
#define ENGINE_LAYOUT_CCMENUITEMLOADER_H

#include "engine/layout/CCNodeLoader.h"

namespace engine {
namespace extension {

// Shared base of the menu item loaders: the handler and the enabled switch.
class CCMenuItemLoader : public CCNodeLoader {
protected:
    void applyBlockProperty(
        CCNode* node, CCNode* parent, CCString* propertyName, BlockData* block, CCBReader* reader) override;
    void applyCheckProperty(
        CCNode* node, CCNode* parent, CCString* propertyName, bool check, CCBReader* reader) override;
};

}  // namespace extension
}  // namespace engine

#endif
